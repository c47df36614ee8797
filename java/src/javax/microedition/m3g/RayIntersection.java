package javax.microedition.m3g;

public class RayIntersection {
    // The address of the native record, owned by this object alone.
    final long handle;

    static {
        NativeLibrary.load();
    }

    public RayIntersection() {
        long h = createRayIntersectionN();
        handle = h;
        NativeLibrary.releaseWhenUnreachable(this, () -> destroyRayIntersectionN(h));
    }

    // The handle of an argument, 0 for null.
    static long handleOf(RayIntersection ray) {
        return ray != null ? ray.handle : 0;
    }

    static native long createRayIntersectionN();

    static native void destroyRayIntersectionN(long handle);
}
