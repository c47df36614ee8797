package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

public class ImageTextureNativesTest {
    @Test
    public void mutableImages() {
        for (int format = Image2D.ALPHA; format <= Image2D.RGBA; ++format) {
            Image2D image = new Image2D(format, 3, 2);
            assertEquals(format, image.getFormat());
            assertEquals(3, image.getWidth());
            assertEquals(2, image.getHeight());
            assertTrue(image.isMutable());
        }
        for (int format : new int[] {95, 101})
            assertThrowsExactly(IllegalArgumentException.class, "Invalid format passed to Image2D constructor",
                    () -> new Image2D(format, 2, 2));
    }

    // Sizes of 0 or below and sizes beyond the engine's pixel limit are refused, by the Java
    // class and by the native alike.
    @Test
    public void mutableImageSizes() {
        int[][] bad = {{0, 1}, {1, 0}, {-1, 5}, {5, Integer.MIN_VALUE}};
        for (int[] size : bad) {
            assertThrowsExactly(IllegalArgumentException.class, "Bad dimension for Image2D",
                    () -> new Image2D(Image2D.RGB, size[0], size[1]));
            assertThrowsExactly(IllegalArgumentException.class, "Bad dimension for Image2D",
                    () -> Image2D.createImage2DN(Image2D.RGB, size[0], size[1]));
        }
        int[][] huge = {{65536, 65536}, {Integer.MAX_VALUE, Integer.MAX_VALUE}, {16384, 4097}};
        for (int[] size : huge)
            assertThrowsExactly(IllegalArgumentException.class, "Image2D: image size out of range",
                    () -> new Image2D(Image2D.RGBA, size[0], size[1]));
    }

    @Test
    public void immutableImageChecksInTheirOrder() {
        Object[][] rows = {
            {Image2D.RGB, 2, 2, new byte[11], IllegalArgumentException.class,
                "Insufficient image data for Image2D construction"},
            {Image2D.RGB, 0, 2, new byte[0], IllegalArgumentException.class, "Bad dimension for Image2D"},
            {101, 2, 2, new byte[16], IllegalArgumentException.class, "Invalid format for Image2D"},
            {101, 0, 2, null, NullPointerException.class, "Null image for Image2D"},
            // 46341 x 46341 x 4 wraps to a small positive number in 32 bits
            {Image2D.RGBA, 46341, 46341, new byte[64], IllegalArgumentException.class,
                "Insufficient image data for Image2D construction"},
            {Image2D.RGB, 0x40000000, 4, new byte[12], IllegalArgumentException.class,
                "Insufficient image data for Image2D construction"},
            // the byte count passes even 64 bits
            {Image2D.RGB, 2147483646, 2147483646, new byte[11], IllegalArgumentException.class,
                "Insufficient image data for Image2D construction"},
        };
        for (Object[] row : rows) {
            int format = (Integer) row[0];
            int width = (Integer) row[1];
            int height = (Integer) row[2];
            byte[] pixels = (byte[]) row[3];
            @SuppressWarnings("unchecked")
            Class<? extends Throwable> type = (Class<? extends Throwable>) row[4];
            assertThrowsExactly(type, (String) row[5], () -> new Image2D(format, width, height, pixels));
            assertThrowsExactly(type, (String) row[5], () -> Image2D.createImage2DN(format, width, height, pixels));
        }
        Image2D image = new Image2D(Image2D.RGB, 2, 2, new byte[12]);
        assertFalse(image.isMutable());
    }

    @Test
    public void palettedImageChecksInTheirOrder() {
        Object[][] rows = {
            {Image2D.RGB, 2, 2, null, null, NullPointerException.class, "Null image for Image2D"},
            {Image2D.RGB, 2, 2, new byte[4], null, NullPointerException.class, "Null palette for Image2D"},
            {Image2D.RGB, -2, 2, new byte[4], new byte[768], IllegalArgumentException.class,
                "Bad dimension for Image2D"},
            {Image2D.RGB, 2, 2, new byte[3], new byte[768], IllegalArgumentException.class,
                "Insufficient image data for Image2D construction"},
            {102, 2, 2, new byte[4], new byte[768], IllegalArgumentException.class, "Invalid format for Image2D"},
            {Image2D.RGBA, 2, 2, new byte[4], new byte[1020], IllegalArgumentException.class,
                "Insufficient palette data for Image2D construction"},
            {Image2D.ALPHA, 65536, 65536, new byte[4], new byte[256], IllegalArgumentException.class,
                "Insufficient image data for Image2D construction"},
        };
        for (Object[] row : rows) {
            int format = (Integer) row[0];
            int width = (Integer) row[1];
            int height = (Integer) row[2];
            byte[] indices = (byte[]) row[3];
            byte[] palette = (byte[]) row[4];
            @SuppressWarnings("unchecked")
            Class<? extends Throwable> type = (Class<? extends Throwable>) row[5];
            assertThrowsExactly(type, (String) row[6], () -> new Image2D(format, width, height, indices, palette));
            assertThrowsExactly(type, (String) row[6],
                    () -> Image2D.createImage2DN(format, width, height, indices, palette));
        }
        Image2D image = new Image2D(Image2D.RGBA, 2, 2, new byte[4], new byte[1024]);
        assertEquals(Image2D.RGBA, image.getFormat());
        assertFalse(image.isMutable());
    }

    @Test
    public void setChecks() {
        Image2D immutable = new Image2D(Image2D.RGB, 2, 2, new byte[12]);
        assertThrowsExactly(IllegalStateException.class,
                "Image2D.set(x, y, w, h, byteImage ) -- This Image2D is immutable",
                () -> immutable.set(0, 0, 2, 2, new byte[12]));
        assertThrowsExactly(IllegalArgumentException.class, "Insufficient data to set image",
                () -> Image2D.setN(immutable.handle, 0, 0, 2, 2, new byte[11]));
        Image2D image = new Image2D(Image2D.LUMINANCE, 2, 2);
        assertThrowsExactly(IllegalArgumentException.class,
                "Image2D.set(x, y, w, h, byteImage ) -- supplied image does not fit within this image",
                () -> image.set(1, 0, 2, 2, new byte[4]));
        assertThrowsExactly(IllegalArgumentException.class, "Insufficient data to set image",
                () -> image.set(0, 0, 65536, 65536, new byte[16]));
        assertThrowsExactly(NullPointerException.class, "Null image for Image2D.set",
                () -> image.set(0, 0, 1, 1, null));
        assertThrowsExactly(NullPointerException.class, "Null image for Image2D.set",
                () -> Image2D.setN(image.handle, 0, 0, 1, 1, null));
        image.set(1, 1, 1, 1, new byte[] {7});

        // Sides whose byte count passes 64 bits: negative ones do not fit, huge ones lack data.
        Image2D rgb = new Image2D(Image2D.RGB, 4, 4);
        Object[][] rows = {
            {Integer.MIN_VALUE, Integer.MIN_VALUE,
                "Image2D.set(x, y, w, h, byteImage ) -- supplied image does not fit within this image"},
            {Integer.MAX_VALUE, Integer.MAX_VALUE, "Insufficient data to set image"},
        };
        for (Object[] row : rows) {
            int width = (Integer) row[0];
            int height = (Integer) row[1];
            assertThrowsExactly(IllegalArgumentException.class, (String) row[2],
                    () -> rgb.set(2, 1, width, height, new byte[6]));
            assertThrowsExactly(IllegalArgumentException.class, (String) row[2],
                    () -> Image2D.setN(rgb.handle, 2, 1, width, height, new byte[6]));
        }
    }

    @Test
    public void textures() {
        Image2D image = new Image2D(Image2D.RGB, 4, 4);
        Texture2D texture = new Texture2D(image);
        assertSame(image, texture.getImage());
        assertThrowsExactly(IllegalArgumentException.class, "Texture2D.setImage() -- NULL image passed to Texture2D",
                () -> new Texture2D(null));
        assertThrowsExactly(IllegalArgumentException.class, "Texture2D.setImage() -- NULL image passed to Texture2D",
                () -> texture.setImage(null));
        assertSame(image, texture.getImage());
        texture.setFiltering(Texture2D.FILTER_LINEAR, Texture2D.FILTER_NEAREST);
        assertThrowsExactly(IllegalArgumentException.class, "Texture2D.setFiltering .. invalid imageFilter argument",
                () -> texture.setFiltering(Texture2D.FILTER_NEAREST, Texture2D.FILTER_BASE_LEVEL));
        assertEquals(Texture2D.FILTER_LINEAR, texture.getLevelFilter());
        assertEquals(Texture2D.FILTER_NEAREST, texture.getImageFilter());
        texture.setWrapping(Texture2D.WRAP_CLAMP, Texture2D.WRAP_REPEAT);
        assertEquals(Texture2D.WRAP_CLAMP, texture.getWrappingS());
        assertEquals(Texture2D.WRAP_REPEAT, texture.getWrappingT());
        texture.setBlending(Texture2D.FUNC_DECAL);
        assertEquals(Texture2D.FUNC_DECAL, texture.getBlending());
        texture.setBlendColor(0x7F123456);
        assertEquals("kept as given, alpha byte included", 0x7F123456, texture.getBlendColor());
    }

    // The Java class checks the enumerations the API documents; the natives store what they get.
    @Test
    public void enumerationsAreCheckedInJavaOnly() {
        Texture2D texture = new Texture2D(new Image2D(Image2D.RGB, 2, 2));
        assertThrowsExactly(IllegalArgumentException.class, "Invalid wrapping mode", () -> texture.setWrapping(1, 240));
        assertThrowsExactly(IllegalArgumentException.class, "Invalid blending function", () -> texture.setBlending(0));
        assertThrowsExactly(IllegalArgumentException.class, "Invalid level filter",
                () -> texture.setFiltering(0, Texture2D.FILTER_LINEAR));
        Texture2D.setWrappingN(texture.handle, 5, 6);
        assertEquals(5, Texture2D.getWrappingS(texture.handle));
        assertEquals(6, Texture2D.getWrappingT(texture.handle));
        Texture2D.setBlendingN(texture.handle, 1);
        assertEquals(1, texture.getBlending());
    }

    @Test
    public void aBackgroundTakesOnlyRgbAndRgbaImages() {
        Background background = new Background();
        assertNull(background.getImage());
        assertThrowsExactly(IllegalArgumentException.class, "image format must be one of Image2D.RGB or Image2D.RGBA",
                () -> background.setImage(new Image2D(Image2D.LUMINANCE, 2, 2)));
        Image2D image = new Image2D(Image2D.RGBA, 2, 2);
        background.setImage(image);
        assertSame(image, background.getImage());
        background.setImage(null);
        assertNull(background.getImage());
    }
}
