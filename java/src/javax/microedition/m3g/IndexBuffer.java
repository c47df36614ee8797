package javax.microedition.m3g;

public abstract class IndexBuffer extends Object3D {
    // Subclasses pass the handle of their engine object up to Object3D.
    IndexBuffer(long handle) {
        super(handle);
    }
}
