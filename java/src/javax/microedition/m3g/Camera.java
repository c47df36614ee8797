package javax.microedition.m3g;

public class Camera extends Node {
    public static final int GENERIC = 48;
    public static final int PARALLEL = 49;
    public static final int PERSPECTIVE = 50;

    // The peer of an engine object: made by the library with the object's handle.
    Camera(long handle) {
        super(handle);
    }
}
