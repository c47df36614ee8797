package ombrix.viewer;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import javax.imageio.ImageIO;

// Saves what an X window shows as a PNG: the window is dumped with xwd (package x11-apps) and
// its ZPixmap image converted.
final class WindowCapture {
    private WindowCapture() {
    }

    static void savePng(String windowName, File png) throws IOException, InterruptedException {
        Process xwd = new ProcessBuilder("xwd", "-silent", "-name", windowName)
                .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        byte[] dump;
        try (InputStream in = xwd.getInputStream()) {
            dump = in.readAllBytes();
        }
        if (xwd.waitFor() != 0)
            throw new IOException("xwd could not dump the window \"" + windowName + "\"");
        if (!ImageIO.write(decode(dump), "png", png))
            throw new IOException("no PNG writer");
    }

    // An XWD dump of a 24- or 32-bit TrueColor window.
    static BufferedImage decode(byte[] dump) throws IOException {
        ByteBuffer header = ByteBuffer.wrap(dump).order(ByteOrder.BIG_ENDIAN);
        if (dump.length < 100)
            throw new IOException("not an XWD dump");
        int headerSize = header.getInt(0);
        int format = header.getInt(8);
        int width = header.getInt(16);
        int height = header.getInt(20);
        int byteOrder = header.getInt(28);
        int bitsPerPixel = header.getInt(44);
        int bytesPerLine = header.getInt(48);
        int redMask = header.getInt(56);
        int greenMask = header.getInt(60);
        int blueMask = header.getInt(64);
        int colors = header.getInt(76);
        final int zPixmap = 2;
        if (format != zPixmap || (bitsPerPixel != 32 && bitsPerPixel != 24))
            throw new IOException("unsupported XWD image: format " + format + ", " + bitsPerPixel + " bits");
        int data = headerSize + colors * 12;
        if (width <= 0 || height <= 0 || (long) data + (long) bytesPerLine * height > dump.length)
            throw new IOException("truncated XWD dump");
        ByteBuffer pixels = ByteBuffer.wrap(dump).order(byteOrder == 0 ? ByteOrder.LITTLE_ENDIAN : ByteOrder.BIG_ENDIAN);
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        int bytesPerPixel = bitsPerPixel / 8;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int at = data + y * bytesPerLine + x * bytesPerPixel;
                int value = bytesPerPixel == 4 ? pixels.getInt(at) : readThreeBytes(pixels, at);
                image.setRGB(x, y, (channel(value, redMask) << 16) | (channel(value, greenMask) << 8)
                        | channel(value, blueMask));
            }
        return image;
    }

    private static int readThreeBytes(ByteBuffer b, int at) {
        int b0 = b.get(at) & 0xFF, b1 = b.get(at + 1) & 0xFF, b2 = b.get(at + 2) & 0xFF;
        return b.order() == ByteOrder.LITTLE_ENDIAN ? b0 | (b1 << 8) | (b2 << 16) : (b0 << 16) | (b1 << 8) | b2;
    }

    // An 8-bit channel from the bits under its mask.
    private static int channel(int value, int mask) {
        if (mask == 0)
            return 0;
        int shift = Integer.numberOfTrailingZeros(mask);
        int bits = Integer.bitCount(mask);
        int v = (value & mask) >>> shift;
        return bits >= 8 ? v >>> (bits - 8) : v * 255 / ((1 << bits) - 1);
    }
}
