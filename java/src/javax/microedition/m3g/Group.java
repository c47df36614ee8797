package javax.microedition.m3g;

public class Group extends Node {
    // The peer of an engine object: made by the library with the object's handle.
    Group(long handle) {
        super(handle);
    }
}
