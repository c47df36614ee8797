package javax.microedition.m3g;

import java.lang.ref.Reference;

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
        this(copyOf(transform));
    }

    private Transform(long handle) {
        this.handle = handle;
        NativeLibrary.releaseWhenUnreachable(this, () -> destroyTransformN(handle));
    }

    private static long copyOf(Transform transform) {
        Checks.nonNull(transform, "transform is null");
        try {
            return createTransformN(transform.handle);
        } finally {
            Reference.reachabilityFence(transform);
        }
    }

    // The handle of an argument, 0 for null.
    static long handleOf(Transform transform) {
        return transform != null ? transform.handle : 0;
    }

    public void setIdentity() {
        try {
            setIdentityN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void set(Transform transform) {
        try {
            setN(handle, handleOf(transform));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(transform);
        }
    }

    // 16 floats, row by row.
    public void set(float[] matrix) {
        try {
            setN(handle, matrix);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void get(float[] matrix) {
        try {
            getN(handle, matrix);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void invert() {
        try {
            invertN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void transpose() {
        try {
            transposeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void postMultiply(Transform transform) {
        try {
            postMultiplyN(handle, handleOf(transform));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(transform);
        }
    }

    public void postScale(float sx, float sy, float sz) {
        try {
            postScaleN(handle, sx, sy, sz);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void postRotate(float angle, float ax, float ay, float az) {
        try {
            postRotateN(handle, angle, ax, ay, az);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void postRotateQuat(float qx, float qy, float qz, float qw) {
        try {
            postRotateQuatN(handle, qx, qy, qz, qw);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void postTranslate(float tx, float ty, float tz) {
        try {
            postTranslateN(handle, tx, ty, tz);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // Every vertex of in becomes four floats of out: (x, y, z, W ? 1 : 0) times the matrix.
    public void transform(VertexArray in, float[] out, boolean W) {
        try {
            transformN(handle, Object3D.handleOf(in), out, W);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(in);
        }
    }

    // Four floats per vector, transformed in place.
    public void transform(float[] vectors) {
        try {
            transformN(handle, vectors);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createTransformN();

    static native long createTransformN(long other);

    static native void destroyTransformN(long handle);

    static native void setN(long t, long other);

    static native void setN(long t, float[] matrix);

    static native void getN(long t, float[] matrix);

    static native void setIdentityN(long t);

    static native void invertN(long t);

    static native void transposeN(long t);

    static native void postMultiplyN(long t, long other);

    static native void postScaleN(long t, float sx, float sy, float sz);

    static native void postRotateN(long t, float angle, float ax, float ay, float az);

    static native void postRotateQuatN(long t, float qx, float qy, float qz, float qw);

    static native void postTranslateN(long t, float tx, float ty, float tz);

    static native void transformN(long t, float[] vectors);

    static native void transformN(long t, long vertexArray, float[] out, boolean w);
}
