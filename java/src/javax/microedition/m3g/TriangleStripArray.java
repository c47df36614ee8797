package javax.microedition.m3g;

// Null arrays are reported by the library, as IllegalArgumentException.
public class TriangleStripArray extends IndexBuffer {
    public TriangleStripArray(int firstIndex, int[] stripLengths) {
        super(createTriangleStripArrayN(firstIndex, stripLengths));
    }

    public TriangleStripArray(int[] indices, int[] stripLengths) {
        super(createTriangleStripArrayN(indices, stripLengths));
    }

    // The peer of an engine object: made by the library with the object's handle.
    TriangleStripArray(long handle) {
        super(handle);
    }

    static native long createTriangleStripArrayN(int firstIndex, int[] stripLengths);

    static native long createTriangleStripArrayN(int[] indices, int[] stripLengths);
}
