package javax.microedition.m3g;

import java.lang.ref.Reference;

public class CompositingMode extends Object3D {
    public static final int ALPHA = 64;
    public static final int ALPHA_ADD = 65;
    public static final int MODULATE = 66;
    public static final int MODULATE_X2 = 67;
    public static final int REPLACE = 68;

    public CompositingMode() {
        super(createCompositingModeN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    CompositingMode(long handle) {
        super(handle);
    }

    public int getBlending() {
        try {
            return getBlendingN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setBlending(int mode) {
        Checks.oneOf(mode, "Invalid blending mode", ALPHA, ALPHA_ADD, MODULATE, MODULATE_X2, REPLACE);
        try {
            setBlendingN(handle, mode);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getAlphaThreshold() {
        try {
            return getAlphaThresholdN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setAlphaThreshold(float threshold) {
        try {
            setAlphaThresholdN(handle, threshold);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getDepthOffsetFactor() {
        try {
            return getDepthOffsetFactorN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getDepthOffsetUnits() {
        try {
            return getDepthOffsetUnitsN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setDepthOffset(float factor, float units) {
        try {
            setDepthOffsetN(handle, factor, units);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isAlphaWriteEnabled() {
        try {
            return isAlphaWriteEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setAlphaWriteEnable(boolean enable) {
        try {
            setAlphaWriteEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isColorWriteEnabled() {
        try {
            return isColorWriteEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setColorWriteEnable(boolean enable) {
        try {
            setColorWriteEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isDepthTestEnabled() {
        try {
            return isDepthTestEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setDepthTestEnable(boolean enable) {
        try {
            setDepthTestEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isDepthWriteEnabled() {
        try {
            return isDepthWriteEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setDepthWriteEnable(boolean enable) {
        try {
            setDepthWriteEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createCompositingModeN();

    static native int getBlendingN(long mode);

    static native void setBlendingN(long mode, int blending);

    static native float getAlphaThresholdN(long mode);

    static native void setAlphaThresholdN(long mode, float threshold);

    static native float getDepthOffsetFactorN(long mode);

    static native float getDepthOffsetUnitsN(long mode);

    static native void setDepthOffsetN(long mode, float factor, float units);

    static native boolean isAlphaWriteEnabledN(long mode);

    static native void setAlphaWriteEnableN(long mode, boolean enable);

    static native boolean isColorWriteEnabledN(long mode);

    static native void setColorWriteEnableN(long mode, boolean enable);

    static native boolean isDepthTestEnabledN(long mode);

    static native void setDepthTestEnableN(long mode, boolean enable);

    static native boolean isDepthWriteEnabledN(long mode);

    static native void setDepthWriteEnableN(long mode, boolean enable);
}
