package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Background extends Object3D {
    public static final int BORDER = 32;
    public static final int REPEAT = 33;

    public Background() {
        super(createBackgroundN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    Background(long handle) {
        super(handle);
    }

    public int getColor() {
        try {
            return getColorN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setColor(int ARGB) {
        try {
            setColorN(handle, ARGB);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isColorClearEnabled() {
        try {
            return isColorClearEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setColorClearEnable(boolean enable) {
        try {
            setColorClearEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isDepthClearEnabled() {
        try {
            return isDepthClearEnabledN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setDepthClearEnable(boolean enable) {
        try {
            setDepthClearEnableN(handle, enable);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public Image2D getImage() {
        try {
            return (Image2D) getImageN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // null removes the image.
    public void setImage(Image2D image) {
        try {
            setImageN(handle, handleOf(image));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(image);
        }
    }

    public int getImageModeX() {
        try {
            return getImageModeXN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getImageModeY() {
        try {
            return getImageModeYN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setImageMode(int modeX, int modeY) {
        Checks.oneOf(modeX, "Invalid image mode", BORDER, REPEAT);
        Checks.oneOf(modeY, "Invalid image mode", BORDER, REPEAT);
        try {
            setImageModeN(handle, modeX, modeY);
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

    public void setCrop(int cropX, int cropY, int width, int height) {
        try {
            setCropN(handle, cropX, cropY, width, height);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createBackgroundN();

    static native int getColorN(long background);

    static native void setColorN(long background, int argb);

    static native boolean isColorClearEnabledN(long background);

    static native void setColorClearEnableN(long background, boolean enable);

    static native boolean isDepthClearEnabledN(long background);

    static native void setDepthClearEnableN(long background, boolean enable);

    static native Object3D getImageN(long background);

    static native void setImageN(long background, long image);

    static native int getImageModeXN(long background);

    static native int getImageModeYN(long background);

    static native void setImageModeN(long background, int modeX, int modeY);

    static native int getCropXN(long background);

    static native int getCropYN(long background);

    static native int getCropWidthN(long background);

    static native int getCropHeightN(long background);

    static native void setCropN(long background, int x, int y, int width, int height);
}
