package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Texture2D extends Transformable {
    public static final int FILTER_BASE_LEVEL = 208;
    public static final int FILTER_LINEAR = 209;
    public static final int FILTER_NEAREST = 210;
    public static final int FUNC_ADD = 224;
    public static final int FUNC_BLEND = 225;
    public static final int FUNC_DECAL = 226;
    public static final int FUNC_MODULATE = 227;
    public static final int FUNC_REPLACE = 228;
    public static final int WRAP_CLAMP = 240;
    public static final int WRAP_REPEAT = 241;

    public Texture2D(Image2D image) {
        super(create(image));
    }

    // The peer of an engine object: made by the library with the object's handle.
    Texture2D(long handle) {
        super(handle);
    }

    private static long create(Image2D image) {
        try {
            return createTexture2DN(handleOf(image));
        } finally {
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

    public void setImage(Image2D image) {
        try {
            setImageN(handle, handleOf(image));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(image);
        }
    }

    public int getLevelFilter() {
        try {
            return getLevelFilterN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getImageFilter() {
        try {
            return getImageFilterN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // The image filter is checked by the library.
    public void setFiltering(int levelFilter, int imageFilter) {
        Checks.oneOf(levelFilter, "Invalid level filter", FILTER_BASE_LEVEL, FILTER_LINEAR, FILTER_NEAREST);
        try {
            setFilteringN(handle, levelFilter, imageFilter);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getWrappingS() {
        try {
            return getWrappingS(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getWrappingT() {
        try {
            return getWrappingT(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setWrapping(int wrapS, int wrapT) {
        Checks.oneOf(wrapS, "Invalid wrapping mode", WRAP_CLAMP, WRAP_REPEAT);
        Checks.oneOf(wrapT, "Invalid wrapping mode", WRAP_CLAMP, WRAP_REPEAT);
        try {
            setWrappingN(handle, wrapS, wrapT);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getBlending() {
        try {
            return getBlendingN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setBlending(int func) {
        Checks.oneOf(func, "Invalid blending function", FUNC_ADD, FUNC_BLEND, FUNC_DECAL, FUNC_MODULATE, FUNC_REPLACE);
        try {
            setBlendingN(handle, func);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getBlendColor() {
        try {
            return getBlendColorN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setBlendColor(int RGB) {
        try {
            setBlendColorN(handle, RGB);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createTexture2DN(long image);

    static native Object3D getImageN(long texture);

    static native void setImageN(long texture, long image);

    static native int getLevelFilterN(long texture);

    static native int getImageFilterN(long texture);

    static native void setFilteringN(long texture, int levelFilter, int imageFilter);

    static native int getWrappingS(long texture);

    static native int getWrappingT(long texture);

    static native void setWrappingN(long texture, int wrapS, int wrapT);

    static native int getBlendingN(long texture);

    static native void setBlendingN(long texture, int func);

    static native int getBlendColorN(long texture);

    static native void setBlendColorN(long texture, int rgb);
}
