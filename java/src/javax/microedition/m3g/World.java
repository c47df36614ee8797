package javax.microedition.m3g;

import java.lang.ref.Reference;

public class World extends Group {
    public World() {
        super(createWorld());
    }

    // The peer of an engine object: made by the library with the object's handle.
    World(long handle) {
        super(handle);
    }

    // null removes the background.
    public void setBackground(Background background) {
        try {
            setBackgroundN(handle, handleOf(background));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(background);
        }
    }

    public Background getBackground() {
        try {
            return (Background) getBackgroundN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setActiveCamera(Camera camera) {
        try {
            setActiveCameraN(handle, handleOf(camera));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(camera);
        }
    }

    public Camera getActiveCamera() {
        try {
            return (Camera) getActiveCameraN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createWorld();

    static native void setBackgroundN(long w, long background);

    static native Object3D getBackgroundN(long w);

    static native void setActiveCameraN(long w, long camera);

    static native Object3D getActiveCameraN(long w);
}
