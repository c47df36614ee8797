package javax.microedition.m3g;

import java.lang.ref.Reference;
import java.util.Arrays;

public abstract class Node extends Transformable {
    public static final int NONE = 144;
    public static final int ORIGIN = 145;
    public static final int X_AXIS = 146;
    public static final int Y_AXIS = 147;
    public static final int Z_AXIS = 148;

    // The Java side of the engine's parent and children, in the engine's order, kept by the
    // library: a child keeps its parent reachable, and a parent its children.
    Node parentLink;
    Node[] childLinks;
    int childLinkCount;

    // Subclasses pass the handle of their engine object up to Object3D.
    Node(long handle) {
        super(handle);
    }

    // The library calls these as the engine adds or removes a child: room for one more child
    // when the array is full, before the engine adds it (the library then fills the slot), and
    // the removal.
    static void reserveChildLink(Node parent) {
        Node[] links = parent.childLinks;
        if (links == null)
            parent.childLinks = new Node[4];
        else if (parent.childLinkCount == links.length)
            parent.childLinks = Arrays.copyOf(links, links.length * 2);
    }

    static void unlinkChild(Node parent, Node child) {
        Node[] links = parent.childLinks;
        for (int i = parent.childLinkCount - 1; i >= 0; --i) {
            if (links[i] == child) {
                System.arraycopy(links, i + 1, links, i, parent.childLinkCount - i - 1);
                links[--parent.childLinkCount] = null;
                break;
            }
        }
        if (child.parentLink == parent)
            child.parentLink = null;
    }

    // The library numbers the alignment targets and axes from 0 (NONE) in the constants' order.
    private static int engineCode(int target, String what) {
        Checks.within(target, NONE, Z_AXIS, "Invalid alignment " + what + ": " + target);
        return target - NONE;
    }

    public void setRenderingEnable(boolean enable) {
        try {
            setRenderingEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isRenderingEnabled() {
        try {
            return isRenderingEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setPickingEnable(boolean enable) {
        try {
            setPickingEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isPickingEnabled() {
        try {
            return isPickingEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setScope(int scope) {
        try {
            setScopeN(handle, scope);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getScope() {
        try {
            return getScopeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setAlphaFactor(float alphaFactor) {
        try {
            setAlphaFactorN(handle, alphaFactor);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public float getAlphaFactor() {
        try {
            return getAlphaFactorN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public Node getParent() {
        try {
            return (Node) getParentN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // False, with transform untouched, when the two nodes are in different trees.
    public boolean getTransformTo(Node target, Transform transform) {
        try {
            return getTransformToN(handle, handleOf(target), Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(target);
            Reference.reachabilityFence(transform);
        }
    }

    public void setAlignment(Node zRef, int zTarget, Node yRef, int yTarget) {
        int z = engineCode(zTarget, "zTarget");
        int y = engineCode(yTarget, "yTarget");
        try {
            setAlignmentN(handle, handleOf(zRef), z, handleOf(yRef), y);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(zRef);
            Reference.reachabilityFence(yRef);
        }
    }

    public int getAlignmentTarget(int axis) {
        try {
            return getAlignmentTargetN(handle, axis - NONE) + NONE;
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public Node getAlignmentReference(int axis) {
        try {
            return (Node) getAlignmentReferenceN(handle, axis - NONE);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // A null reference aligns to this node itself.
    public final void align(Node reference) {
        try {
            alignN(handle, handleOf(reference));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(reference);
        }
    }

    static native void setRenderingEnableN(long n, boolean enable);

    static native boolean isRenderingEnabledN(long n);

    static native void setPickingEnableN(long n, boolean enable);

    static native boolean isPickingEnabledN(long n);

    static native void setScopeN(long n, int scope);

    static native int getScopeN(long n);

    static native void setAlphaFactorN(long n, float alpha);

    static native float getAlphaFactorN(long n);

    static native Object3D getParentN(long n);

    static native boolean getTransformToN(long n, long target, long transform);

    static native void setAlignmentN(long n, long zReference, int zTarget, long yReference, int yTarget);

    static native int getAlignmentTargetN(long n, int axis);

    static native Object3D getAlignmentReferenceN(long n, int axis);

    static native void alignN(long n, long reference);
}
