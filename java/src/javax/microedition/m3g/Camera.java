package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Camera extends Node {
    public static final int GENERIC = 48;
    public static final int PARALLEL = 49;
    public static final int PERSPECTIVE = 50;

    public Camera() {
        super(createCamera());
    }

    // The peer of an engine object: made by the library with the object's handle.
    Camera(long handle) {
        super(handle);
    }

    public void setParallel(float height, float aspectRatio, float near, float far) {
        try {
            setParallelN(handle, height, aspectRatio, near, far);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setPerspective(float fovy, float aspectRatio, float near, float far) {
        try {
            setPerspectiveN(handle, fovy, aspectRatio, near, far);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setGeneric(Transform transform) {
        try {
            setGenericN(handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(transform);
        }
    }

    // The projection type; transform, when given, receives the projection matrix.
    public int getProjection(Transform transform) {
        try {
            return getProjectionN(handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(transform);
        }
    }

    // The projection type; params, when given, receives the 4 parameters (not for GENERIC).
    public int getProjection(float[] params) {
        try {
            return getProjectionN(handle, params);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createCamera();

    static native void setParallelN(long c, float height, float aspectRatio, float near, float far);

    static native void setPerspectiveN(long c, float fovy, float aspectRatio, float near, float far);

    static native void setGenericN(long c, long transform);

    static native int getProjectionN(long c, long transform);

    static native int getProjectionN(long c, float[] params);
}
