package javax.microedition.m3g;

import java.lang.ref.Reference;

public abstract class Object3D {
    // The address of the native cell that holds this object's engine object.
    final long handle;

    // Kept here rather than in the engine object, so that a user object that refers back to
    // this object leaves a cycle the collector can see.
    private Object userObject;

    // The Java objects of what the engine object refers to (a node's children apart), kept by
    // the library so that Java reaches them exactly while it reaches this object.
    Object3D[] links;

    static {
        NativeLibrary.load();
    }

    // Every Java object of an engine object comes through here, whether Java or the library
    // made it: it registers as the engine object's peer and releases its cell once unreachable.
    Object3D(long handle) {
        this.handle = handle;
        setBackReference(handle);
        if (handle != 0)
            NativeLibrary.releaseWhenUnreachable(this, () -> destroyObject3DN(handle));
    }

    // The handle of an argument, 0 for null.
    static long handleOf(Object3D object) {
        return object != null ? object.handle : 0;
    }

    public final int animate(int time) {
        try {
            return animateN(handle, time);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public final Object3D duplicate() {
        try {
            return duplicateN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public Object3D find(int userID) {
        try {
            return findN(handle, userID);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // With a null array only the number of references is returned.
    public int getReferences(Object3D[] references) {
        try {
            return getReferencesN(handle, references);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setUserID(int userID) {
        try {
            setUserIDN(handle, userID);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getUserID() {
        try {
            return getUserIDN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setUserObject(Object userObject) {
        this.userObject = userObject;
    }

    public Object getUserObject() {
        return userObject;
    }

    public void addAnimationTrack(AnimationTrack animationTrack) {
        Checks.nonNull(animationTrack, "animationTrack is null");
        try {
            addAnimationTrackN(handle, animationTrack.handle);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(animationTrack);
        }
    }

    public AnimationTrack getAnimationTrack(int index) {
        try {
            return (AnimationTrack) getAnimationTrackN(handle, index);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void removeAnimationTrack(AnimationTrack animationTrack) {
        try {
            removeAnimationTrackN(handle, handleOf(animationTrack));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(animationTrack);
        }
    }

    public int getAnimationTrackCount() {
        try {
            return getAnimationTrackCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    private native void setBackReference(long handle);

    static native void destroyObject3DN(long handle);

    static native Object3D duplicateN(long handle);

    static native Object3D findN(long handle, int userID);

    static native int getReferencesN(long handle, Object3D[] references);

    static native void addAnimationTrackN(long handle, long track);

    static native void removeAnimationTrackN(long handle, long track);

    static native Object3D getAnimationTrackN(long handle, int index);

    static native int getAnimationTrackCountN(long handle);

    static native int animateN(long handle, int worldTime);

    static native void setUserIDN(long handle, int id);

    static native int getUserIDN(long handle);
}
