package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Material extends Object3D {
    public static final int AMBIENT = 1024;
    public static final int DIFFUSE = 2048;
    public static final int EMISSIVE = 4096;
    public static final int SPECULAR = 8192;

    public Material() {
        super(createMaterialN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    Material(long handle) {
        super(handle);
    }

    public int getColor(int target) {
        try {
            return getColorN(handle, target);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // target is one or more of the four colours; the library checks for other bits.
    public void setColor(int target, int ARGB) {
        if (target == 0)
            throw new IllegalArgumentException("Invalid target argument.  Value is out of expected range");
        try {
            setColorN(handle, target, ARGB);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getShininess() {
        try {
            return getShininessN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setShininess(float shininess) {
        if (!(shininess >= 0 && shininess <= 128))
            throw new IllegalArgumentException("Shininess must be in [0, 128]");
        try {
            setShininessN(handle, shininess);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isVertexColorTrackingEnabled() {
        try {
            return isVertexColorTrackingEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setVertexColorTrackingEnable(boolean enable) {
        try {
            setVertexColorTrackingEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createMaterialN();

    static native int getColorN(long material, int target);

    static native void setColorN(long material, int target, int argb);

    static native float getShininessN(long material);

    static native void setShininessN(long material, float shininess);

    static native boolean isVertexColorTrackingEnabledN(long material);

    static native void setVertexColorTrackingEnableN(long material, boolean enable);
}
