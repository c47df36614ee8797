package javax.microedition.m3g;

public class MorphingMesh extends Mesh {
    // The peer of an engine object: made by the library with the object's handle.
    MorphingMesh(long handle) {
        super(handle);
    }
}
