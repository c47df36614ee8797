package javax.microedition.m3g;

public class Fog extends Object3D {
    public static final int EXPONENTIAL = 80;
    public static final int LINEAR = 81;

    // The peer of an engine object: made by the library with the object's handle.
    Fog(long handle) {
        super(handle);
    }
}
