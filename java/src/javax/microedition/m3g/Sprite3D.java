package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Sprite3D extends Node {
    public Sprite3D(boolean scaled, Image2D image, Appearance appearance) {
        super(create(scaled, image, appearance));
    }

    // The peer of an engine object: made by the library with the object's handle.
    Sprite3D(long handle) {
        super(handle);
    }

    private static long create(boolean scaled, Image2D image, Appearance appearance) {
        try {
            return createSprite3DN(scaled, handleOf(image), handleOf(appearance));
        } finally {
            Reference.reachabilityFence(image);
            Reference.reachabilityFence(appearance);
        }
    }

    public boolean isScaled() {
        try {
            return isScaledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setImage(Image2D image) {
        try {
            setImageN(handle, handleOf(image));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(image);
        }
    }

    public Image2D getImage() {
        try {
            return (Image2D) getImageN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // null removes the appearance.
    public void setAppearance(Appearance appearance) {
        try {
            setAppearanceN(handle, handleOf(appearance));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(appearance);
        }
    }

    public Appearance getAppearance() {
        try {
            return (Appearance) getAppearanceN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setCrop(int cropX, int cropY, int width, int height) {
        try {
            setCropN(handle, cropX, cropY, width, height);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getCropX() {
        try {
            return getCropXN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getCropY() {
        try {
            return getCropYN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getCropWidth() {
        try {
            return getCropWidthN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getCropHeight() {
        try {
            return getCropHeightN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createSprite3DN(boolean scaled, long image, long appearance);

    static native boolean isScaledN(long s);

    static native void setImageN(long s, long image);

    static native Object3D getImageN(long s);

    static native void setAppearanceN(long s, long appearance);

    static native Object3D getAppearanceN(long s);

    static native void setCropN(long s, int x, int y, int width, int height);

    static native int getCropXN(long s);

    static native int getCropYN(long s);

    static native int getCropWidthN(long s);

    static native int getCropHeightN(long s);
}
