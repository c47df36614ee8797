package javax.microedition.m3g;

import java.lang.ref.Reference;

public class PolygonMode extends Object3D {
    public static final int CULL_BACK = 160;
    public static final int CULL_FRONT = 161;
    public static final int CULL_NONE = 162;
    public static final int SHADE_FLAT = 164;
    public static final int SHADE_SMOOTH = 165;
    public static final int WINDING_CCW = 168;
    public static final int WINDING_CW = 169;

    public PolygonMode() {
        super(createPolygonModeN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    PolygonMode(long handle) {
        super(handle);
    }

    public int getCulling() {
        try {
            return getCullingN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setCulling(int mode) {
        Checks.oneOf(mode, "Invalid culling mode", CULL_BACK, CULL_FRONT, CULL_NONE);
        try {
            setCullingN(handle, mode);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getShading() {
        try {
            return getShadingN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setShading(int mode) {
        Checks.oneOf(mode, "Invalid shading mode", SHADE_FLAT, SHADE_SMOOTH);
        try {
            setShadingN(handle, mode);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getWinding() {
        try {
            return getWindingN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setWinding(int mode) {
        Checks.oneOf(mode, "Invalid winding mode", WINDING_CCW, WINDING_CW);
        try {
            setWindingN(handle, mode);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isTwoSidedLightingEnabled() {
        try {
            return isTwoSidedLightingEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setTwoSidedLightingEnable(boolean enable) {
        try {
            setTwoSidedLightingEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isLocalCameraLightingEnabled() {
        try {
            return isLocalCameraLightingEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setLocalCameraLightingEnable(boolean enable) {
        try {
            setLocalCameraLightingEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isPerspectiveCorrectionEnabled() {
        try {
            return isPerspectiveCorrectionEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setPerspectiveCorrectionEnable(boolean enable) {
        try {
            setPerspectiveCorrectionEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createPolygonModeN();

    static native int getCullingN(long mode);

    static native void setCullingN(long mode, int culling);

    static native int getShadingN(long mode);

    static native void setShadingN(long mode, int shading);

    static native int getWindingN(long mode);

    static native void setWindingN(long mode, int winding);

    static native boolean isTwoSidedLightingEnabledN(long mode);

    static native void setTwoSidedLightingEnableN(long mode, boolean enable);

    static native boolean isLocalCameraLightingEnabledN(long mode);

    static native void setLocalCameraLightingEnableN(long mode, boolean enable);

    static native boolean isPerspectiveCorrectionEnabledN(long mode);

    static native void setPerspectiveCorrectionEnableN(long mode, boolean enable);
}
