package javax.microedition.m3g;

import java.lang.ref.Reference;

public class AnimationTrack extends Object3D {
    public static final int ALPHA = 256;
    public static final int AMBIENT_COLOR = 257;
    public static final int COLOR = 258;
    public static final int CROP = 259;
    public static final int DENSITY = 260;
    public static final int DIFFUSE_COLOR = 261;
    public static final int EMISSIVE_COLOR = 262;
    public static final int FAR_DISTANCE = 263;
    public static final int FIELD_OF_VIEW = 264;
    public static final int INTENSITY = 265;
    public static final int MORPH_WEIGHTS = 266;
    public static final int NEAR_DISTANCE = 267;
    public static final int ORIENTATION = 268;
    public static final int PICKABILITY = 269;
    public static final int SCALE = 270;
    public static final int SHININESS = 271;
    public static final int SPECULAR_COLOR = 272;
    public static final int SPOT_ANGLE = 273;
    public static final int SPOT_EXPONENT = 274;
    public static final int TRANSLATION = 275;
    public static final int VISIBILITY = 276;

    public AnimationTrack(KeyframeSequence sequence, int property) {
        super(create(sequence, property));
    }

    // The peer of an engine object: made by the library with the object's handle.
    AnimationTrack(long handle) {
        super(handle);
    }

    private static long create(KeyframeSequence sequence, int property) {
        Checks.nonNull(sequence, "sequence is null");
        Checks.within(property, ALPHA, VISIBILITY, "Invalid animation target property: " + property);
        try {
            return createAnimationTrackN(sequence.handle, property);
        } finally {
            Reference.reachabilityFence(sequence);
        }
    }

    // null detaches the track from its controller.
    public void setController(AnimationController controller) {
        try {
            setControllerN(handle, handleOf(controller));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(controller);
        }
    }

    public AnimationController getController() {
        try {
            return (AnimationController) getControllerN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public KeyframeSequence getKeyframeSequence() {
        try {
            return (KeyframeSequence) getKeyframeSequenceN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getTargetProperty() {
        try {
            return getTargetPropertyN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createAnimationTrackN(long sequence, int property);

    static native void setControllerN(long t, long controller);

    static native Object3D getControllerN(long t);

    static native Object3D getKeyframeSequenceN(long t);

    static native int getTargetPropertyN(long t);
}
