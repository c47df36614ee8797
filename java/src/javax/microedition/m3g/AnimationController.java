package javax.microedition.m3g;

import java.lang.ref.Reference;

public class AnimationController extends Object3D {
    public AnimationController() {
        super(createAnimationControllerN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    AnimationController(long handle) {
        super(handle);
    }

    public void setActiveInterval(int start, int end) {
        try {
            setActiveIntervalN(handle, start, end);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getActiveIntervalStart() {
        try {
            return getActiveIntervalStartN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getActiveIntervalEnd() {
        try {
            return getActiveIntervalEndN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setSpeed(float speed, int worldTime) {
        try {
            setSpeedN(handle, speed, worldTime);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getSpeed() {
        try {
            return getSpeedN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setPosition(float sequenceTime, int worldTime) {
        try {
            setPositionN(handle, sequenceTime, worldTime);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getPosition(int worldTime) {
        try {
            return getPositionN(handle, worldTime);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getRefWorldTime() {
        try {
            return getRefWorldTimeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setWeight(float weight) {
        try {
            setWeightN(handle, weight);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getWeight() {
        try {
            return getWeightN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createAnimationControllerN();

    static native void setActiveIntervalN(long c, int start, int end);

    static native int getActiveIntervalStartN(long c);

    static native int getActiveIntervalEndN(long c);

    static native void setSpeedN(long c, float speed, int worldTime);

    static native float getSpeedN(long c);

    static native void setPositionN(long c, float sequenceTime, int worldTime);

    static native float getPositionN(long c, int worldTime);

    static native int getRefWorldTimeN(long c);

    static native void setWeightN(long c, float weight);

    static native float getWeightN(long c);
}
