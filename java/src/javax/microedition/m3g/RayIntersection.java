package javax.microedition.m3g;

import java.lang.ref.Reference;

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

    public Node getIntersected() {
        try {
            return (Node) getIntersectedN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // Origin then direction: 6 floats.
    public void getRay(float[] ray) {
        try {
            getRayN(handle, ray);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getDistance() {
        try {
            return getDistanceN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getSubmeshIndex() {
        try {
            return getSubmeshIndexN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getTextureS(int index) {
        try {
            return getTextureSN(handle, index);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getTextureT(int index) {
        try {
            return getTextureTN(handle, index);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getNormalX() {
        try {
            return getNormalXN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getNormalY() {
        try {
            return getNormalYN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getNormalZ() {
        try {
            return getNormalZN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createRayIntersectionN();

    static native void destroyRayIntersectionN(long handle);

    static native Object3D getIntersectedN(long r);

    static native void getRayN(long r, float[] ray);

    static native float getDistanceN(long r);

    static native int getSubmeshIndexN(long r);

    static native float getTextureSN(long r, int index);

    static native float getTextureTN(long r, int index);

    static native float getNormalXN(long r);

    static native float getNormalYN(long r);

    static native float getNormalZN(long r);
}
