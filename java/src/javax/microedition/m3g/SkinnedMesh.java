package javax.microedition.m3g;

public class SkinnedMesh extends Mesh {
    // The peer of an engine object: made by the library with the object's handle.
    SkinnedMesh(long handle) {
        super(handle);
    }
}
