package javax.microedition.m3g;

public class Transform {
    // The address of the native matrix, owned by this object alone.
    final long handle;

    static {
        NativeLibrary.load();
    }

    public Transform() {
        this(createTransformN());
    }

    public Transform(Transform transform) {
        this(createTransformN(checked(transform).handle));
    }

    private Transform(long handle) {
        this.handle = handle;
        NativeLibrary.releaseWhenUnreachable(this, () -> destroyTransformN(handle));
    }

    private static Transform checked(Transform transform) {
        if (transform == null)
            throw new NullPointerException("transform is null");
        return transform;
    }

    // The handle of an argument, 0 for null.
    static long handleOf(Transform transform) {
        return transform != null ? transform.handle : 0;
    }

    static native long createTransformN();

    static native long createTransformN(long other);

    static native void destroyTransformN(long handle);
}
