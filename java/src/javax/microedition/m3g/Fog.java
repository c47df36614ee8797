package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Fog extends Object3D {
    public static final int EXPONENTIAL = 80;
    public static final int LINEAR = 81;

    public Fog() {
        super(createFogN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    Fog(long handle) {
        super(handle);
    }

    public int getMode() {
        try {
            return getModeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setMode(int mode) {
        Checks.oneOf(mode, "Invalid fog mode", EXPONENTIAL, LINEAR);
        try {
            setModeN(handle, mode);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getColor() {
        try {
            return getColorN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setColor(int RGB) {
        try {
            setColorN(handle, RGB);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getDensity() {
        try {
            return getDensityN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setDensity(float density) {
        try {
            setDensityN(handle, density);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getNearDistance() {
        try {
            return getNearDistanceN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getFarDistance() {
        try {
            return getFarDistanceN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setLinear(float near, float far) {
        try {
            setLinearN(handle, near, far);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createFogN();

    static native int getModeN(long fog);

    static native void setModeN(long fog, int mode);

    static native int getColorN(long fog);

    static native void setColorN(long fog, int rgb);

    static native float getDensityN(long fog);

    static native void setDensityN(long fog, float density);

    static native float getNearDistanceN(long fog);

    static native float getFarDistanceN(long fog);

    static native void setLinearN(long fog, float near, float far);
}
