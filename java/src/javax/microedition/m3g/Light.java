package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Light extends Node {
    public static final int AMBIENT = 128;
    public static final int DIRECTIONAL = 129;
    public static final int OMNI = 130;
    public static final int SPOT = 131;

    public Light() {
        super(createLightN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    Light(long handle) {
        super(handle);
    }

    public void setMode(int mode) {
        Checks.within(mode, AMBIENT, SPOT, "Invalid light mode: " + mode);
        try {
            setModeN(handle, mode);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getMode() {
        try {
            return getModeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setColor(int rgb) {
        try {
            setColorN(handle, rgb);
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

    public void setIntensity(float intensity) {
        try {
            setIntensityN(handle, intensity);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getIntensity() {
        try {
            return getIntensityN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setAttenuation(float constant, float linear, float quadratic) {
        try {
            setAttenuationN(handle, constant, linear, quadratic);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getConstantAttenuation() {
        try {
            return getConstantAttenuationN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getLinearAttenuation() {
        try {
            return getLinearAttenuationN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getQuadraticAttenuation() {
        try {
            return getQuadraticAttenuationN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setSpotAngle(float angle) {
        try {
            setSpotAngleN(handle, angle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getSpotAngle() {
        try {
            return getSpotAngleN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setSpotExponent(float exponent) {
        try {
            setSpotExponentN(handle, exponent);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getSpotExponent() {
        try {
            return getSpotExponentN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createLightN();

    static native void setModeN(long l, int mode);

    static native int getModeN(long l);

    static native void setColorN(long l, int rgb);

    static native int getColorN(long l);

    static native void setIntensityN(long l, float intensity);

    static native float getIntensityN(long l);

    static native void setAttenuationN(long l, float constant, float linear, float quadratic);

    static native float getConstantAttenuationN(long l);

    static native float getLinearAttenuationN(long l);

    static native float getQuadraticAttenuationN(long l);

    static native void setSpotAngleN(long l, float angle);

    static native float getSpotAngleN(long l);

    static native void setSpotExponentN(long l, float exponent);

    static native float getSpotExponentN(long l);
}
