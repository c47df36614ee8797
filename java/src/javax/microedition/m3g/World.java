package javax.microedition.m3g;

public class World extends Group {
    // The peer of an engine object: made by the library with the object's handle.
    World(long handle) {
        super(handle);
    }
}
