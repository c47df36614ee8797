package javax.microedition.m3g;

public abstract class Transformable extends Object3D {
    // Subclasses pass the handle of their engine object up to Object3D.
    Transformable(long handle) {
        super(handle);
    }
}
