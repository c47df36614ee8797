package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Group extends Node {
    public Group() {
        super(createGroupN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    Group(long handle) {
        super(handle);
    }

    public void addChild(Node child) {
        Checks.nonNull(child, "child is null");
        try {
            addChildN(handle, child.handle);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(child);
        }
    }

    // A null child, or a node that is no child of this group, is ignored.
    public void removeChild(Node child) {
        try {
            removeChildN(handle, handleOf(child));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(child);
        }
    }

    public int getChildCount() {
        try {
            return getChildCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public Node getChild(int index) {
        try {
            return (Node) getChildN(handle, index);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // A ray in this group's coordinates; ri, when given, receives the nearest hit.
    public boolean pick(int scope, float ox, float oy, float oz, float dx, float dy, float dz, RayIntersection ri) {
        try {
            return pickN(handle, scope, ox, oy, oz, dx, dy, dz, RayIntersection.handleOf(ri));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(ri);
        }
    }

    // A ray through the point (x, y) of the camera's viewport, 0..1 from its top left corner.
    public boolean pick(int scope, float x, float y, Camera camera, RayIntersection ri) {
        Checks.nonNull(camera, "camera is null");
        try {
            return pickN(handle, scope, x, y, camera.handle, RayIntersection.handleOf(ri));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(camera);
            Reference.reachabilityFence(ri);
        }
    }

    static native long createGroupN();

    static native void addChildN(long g, long child);

    static native void removeChildN(long g, long child);

    static native int getChildCountN(long g);

    static native Object3D getChildN(long g, int index);

    static native boolean pickN(long g, int scope, float ox, float oy, float oz, float dx, float dy, float dz,
            long rayIntersection);

    static native boolean pickN(long g, int scope, float x, float y, long camera, long rayIntersection);
}
