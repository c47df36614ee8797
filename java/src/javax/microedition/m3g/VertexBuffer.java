package javax.microedition.m3g;

public class VertexBuffer extends Object3D {
    // The peer of an engine object: made by the library with the object's handle.
    VertexBuffer(long handle) {
        super(handle);
    }
}
