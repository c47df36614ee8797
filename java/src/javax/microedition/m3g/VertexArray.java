package javax.microedition.m3g;

public class VertexArray extends Object3D {
    // The peer of an engine object: made by the library with the object's handle.
    VertexArray(long handle) {
        super(handle);
    }
}
