package javax.microedition.m3g;

public class Appearance extends Object3D {
    // The peer of an engine object: made by the library with the object's handle.
    Appearance(long handle) {
        super(handle);
    }
}
