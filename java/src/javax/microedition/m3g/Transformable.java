package javax.microedition.m3g;

import java.lang.ref.Reference;

public abstract class Transformable extends Object3D {
    // Subclasses pass the handle of their engine object up to Object3D.
    Transformable(long handle) {
        super(handle);
    }

    public void setOrientation(float angle, float ax, float ay, float az) {
        try {
            setOrientationN(handle, angle, ax, ay, az);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void preRotate(float angle, float ax, float ay, float az) {
        try {
            preRotateN(handle, angle, ax, ay, az);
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

    // Angle then axis: 4 floats.
    public void getOrientation(float[] angleAxis) {
        try {
            getOrientationN(handle, angleAxis);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setScale(float sx, float sy, float sz) {
        try {
            setScaleN(handle, sx, sy, sz);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void scale(float sx, float sy, float sz) {
        try {
            scaleN(handle, sx, sy, sz);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void getScale(float[] xyz) {
        try {
            getScaleN(handle, xyz);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setTranslation(float tx, float ty, float tz) {
        try {
            setTranslationN(handle, tx, ty, tz);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void translate(float tx, float ty, float tz) {
        try {
            translateN(handle, tx, ty, tz);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void getTranslation(float[] xyz) {
        try {
            getTranslationN(handle, xyz);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // null stands for the identity.
    public void setTransform(Transform transform) {
        try {
            setTransformN(handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(transform);
        }
    }

    public void getTransform(Transform transform) {
        try {
            getTransformN(handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(transform);
        }
    }

    public void getCompositeTransform(Transform transform) {
        try {
            getCompositeTransformN(handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(transform);
        }
    }

    static native void setOrientationN(long h, float angle, float ax, float ay, float az);

    static native void preRotateN(long h, float angle, float ax, float ay, float az);

    static native void postRotateN(long h, float angle, float ax, float ay, float az);

    static native void getOrientationN(long h, float[] angleAxis);

    static native void setScaleN(long h, float sx, float sy, float sz);

    static native void scaleN(long h, float sx, float sy, float sz);

    static native void getScaleN(long h, float[] xyz);

    static native void setTranslationN(long h, float tx, float ty, float tz);

    static native void translateN(long h, float tx, float ty, float tz);

    static native void getTranslationN(long h, float[] xyz);

    static native void setTransformN(long h, long transform);

    static native void getTransformN(long h, long transform);

    static native void getCompositeTransformN(long h, long transform);
}
