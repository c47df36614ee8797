package javax.microedition.m3g;

public class Light extends Node {
    public static final int AMBIENT = 128;
    public static final int DIRECTIONAL = 129;
    public static final int OMNI = 130;
    public static final int SPOT = 131;

    // The peer of an engine object: made by the library with the object's handle.
    Light(long handle) {
        super(handle);
    }
}
