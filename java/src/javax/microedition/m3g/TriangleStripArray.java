package javax.microedition.m3g;

public class TriangleStripArray extends IndexBuffer {
    // The peer of an engine object: made by the library with the object's handle.
    TriangleStripArray(long handle) {
        super(handle);
    }
}
