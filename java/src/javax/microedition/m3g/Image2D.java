package javax.microedition.m3g;

import java.lang.ref.Reference;

// Images from MIDP Image objects are not offered: this library has no MIDP.
public class Image2D extends Object3D {
    public static final int ALPHA = 96;
    public static final int LUMINANCE = 97;
    public static final int LUMINANCE_ALPHA = 98;
    public static final int RGB = 99;
    public static final int RGBA = 100;

    // A mutable image, every byte 0xFF.
    public Image2D(int format, int width, int height) {
        super(createMutable(format, width, height));
    }

    public Image2D(int format, int width, int height, byte[] image) {
        super(createImmutable(format, width, height, image));
    }

    public Image2D(int format, int width, int height, byte[] image, byte[] palette) {
        super(createPalettised(format, width, height, image, palette));
    }

    // The peer of an engine object: made by the library with the object's handle.
    Image2D(long handle) {
        super(handle);
    }

    private static long createMutable(int format, int width, int height) {
        Checks.within(format, ALPHA, RGBA, "Invalid format passed to Image2D constructor");
        checkDimensions(width, height);
        return createImage2DN(format, width, height);
    }

    private static long createImmutable(int format, int width, int height, byte[] image) {
        Checks.nonNull(image, "Null image for Image2D");
        checkDimensions(width, height);
        Checks.atLeast(image.length, (long) width * height * bytesPerPixel(format),
                "Insufficient image data for Image2D construction");
        return createImage2DN(format, width, height, image);
    }

    private static long createPalettised(int format, int width, int height, byte[] image, byte[] palette) {
        Checks.nonNull(image, "Null image for Image2D");
        Checks.nonNull(palette, "Null palette for Image2D");
        checkDimensions(width, height);
        Checks.atLeast(image.length, (long) width * height, "Insufficient image data for Image2D construction");
        Checks.atLeast(palette.length, 256L * bytesPerPixel(format), "Insufficient palette data for Image2D construction");
        return createImage2DN(format, width, height, image, palette);
    }

    private static void checkDimensions(int width, int height) {
        if (width <= 0 || height <= 0)
            throw new IllegalArgumentException("Bad dimension for Image2D");
    }

    private static int bytesPerPixel(int format) {
        switch (format) {
        case ALPHA:
        case LUMINANCE:
            return 1;
        case LUMINANCE_ALPHA:
            return 2;
        case RGB:
            return 3;
        case RGBA:
            return 4;
        default:
            throw new IllegalArgumentException("Invalid format for Image2D");
        }
    }

    public int getFormat() {
        try {
            return getFormatN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getWidth() {
        try {
            return getWidthN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getHeight() {
        try {
            return getHeightN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public boolean isMutable() {
        try {
            return isMutableN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void set(int x, int y, int width, int height, byte[] image) {
        Checks.nonNull(image, "Null image for Image2D.set");
        try {
            Checks.atLeast(image.length, (long) width * height * bytesPerPixel(getFormatN(handle)),
                    "Insufficient data to set image");
            setN(handle, x, y, width, height, image);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createImage2DN(int format, int width, int height);

    static native long createImage2DN(int format, int width, int height, byte[] image);

    static native long createImage2DN(int format, int width, int height, byte[] image, byte[] palette);

    static native int getFormatN(long image);

    static native int getWidthN(long image);

    static native int getHeightN(long image);

    static native boolean isMutableN(long image);

    static native void setN(long image, int x, int y, int width, int height, byte[] pixels);
}
