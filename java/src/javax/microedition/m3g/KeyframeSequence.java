package javax.microedition.m3g;

import java.lang.ref.Reference;

public class KeyframeSequence extends Object3D {
    public static final int LINEAR = 176;
    public static final int SLERP = 177;
    public static final int SPLINE = 178;
    public static final int SQUAD = 179;
    public static final int STEP = 180;
    public static final int CONSTANT = 192;
    public static final int LOOP = 193;

    public KeyframeSequence(int numKeyframes, int numComponents, int interpolation) {
        super(createKeyframeSequence(numKeyframes, numComponents, interpolation));
    }

    // The peer of an engine object: made by the library with the object's handle.
    KeyframeSequence(long handle) {
        super(handle);
    }

    // value holds at least getComponentCount() floats.
    public void setKeyframe(int index, int time, float[] value) {
        try {
            setKeyframeN(handle, index, time, value);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // The keyframe's time; with an array, its value too.
    public int getKeyframe(int index, float[] value) {
        try {
            return getKeyframeN(handle, index, value);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setValidRange(int first, int last) {
        try {
            setValidRangeN(handle, first, last);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getValidRangeFirst() {
        try {
            return getValidRangeFirstN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getValidRangeLast() {
        try {
            return getValidRangeLastN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setDuration(int duration) {
        try {
            setDurationN(handle, duration);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getDuration() {
        try {
            return getDurationN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setRepeatMode(int mode) {
        try {
            setRepeatModeN(handle, mode);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getRepeatMode() {
        try {
            return getRepeatModeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getComponentCount() {
        try {
            return getComponentCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getKeyframeCount() {
        try {
            return getKeyframeCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getInterpolationType() {
        try {
            return getInterpolationTypeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createKeyframeSequence(int numKeyframes, int numComponents, int interpolation);

    static native int getComponentCountN(long k);

    static native int getKeyframeCountN(long k);

    static native int getInterpolationTypeN(long k);

    static native void setKeyframeN(long k, int index, int time, float[] value);

    static native int getKeyframeN(long k, int index, float[] value);

    static native void setValidRangeN(long k, int first, int last);

    static native int getValidRangeFirstN(long k);

    static native int getValidRangeLastN(long k);

    static native void setDurationN(long k, int duration);

    static native int getDurationN(long k);

    static native void setRepeatModeN(long k, int mode);

    static native int getRepeatModeN(long k);
}
