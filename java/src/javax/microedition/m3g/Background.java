package javax.microedition.m3g;

public class Background extends Object3D {
    public static final int BORDER = 32;
    public static final int REPEAT = 33;

    // The peer of an engine object: made by the library with the object's handle.
    Background(long handle) {
        super(handle);
    }
}
