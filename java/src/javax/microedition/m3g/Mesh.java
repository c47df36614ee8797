package javax.microedition.m3g;

public class Mesh extends Node {
    // The peer of an engine object: made by the library with the object's handle.
    Mesh(long handle) {
        super(handle);
    }
}
