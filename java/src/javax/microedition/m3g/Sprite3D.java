package javax.microedition.m3g;

public class Sprite3D extends Node {
    // The peer of an engine object: made by the library with the object's handle.
    Sprite3D(long handle) {
        super(handle);
    }
}
