package javax.microedition.m3g;

public class Material extends Object3D {
    public static final int AMBIENT = 1024;
    public static final int DIFFUSE = 2048;
    public static final int EMISSIVE = 4096;
    public static final int SPECULAR = 8192;

    // The peer of an engine object: made by the library with the object's handle.
    Material(long handle) {
        super(handle);
    }
}
