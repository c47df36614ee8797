package javax.microedition.m3g;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.util.function.Consumer;

// The test display's screen as `xwd -root` dumps it, for reading back what the library's window
// shows. Without a window manager the window sits at the screen's top left corner. Only the
// true-colour dumps of Xvfb's 24-bit screens are read, with 24 or 32 bits a pixel.
final class ScreenPixels {
    private final ByteBuffer pixels;
    private final int width;
    private final int height;
    private final int bytesPerLine;
    private final int bytesPerPixel;

    private ScreenPixels(ByteBuffer pixels, int width, int height, int bytesPerLine, int bytesPerPixel) {
        this.pixels = pixels;
        this.width = width;
        this.height = height;
        this.bytesPerLine = bytesPerLine;
        this.bytesPerPixel = bytesPerPixel;
    }

    static ScreenPixels capture() throws IOException, InterruptedException {
        Process xwd = new ProcessBuilder("xwd", "-root", "-silent").redirectError(ProcessBuilder.Redirect.INHERIT)
                .start();
        byte[] dump = xwd.getInputStream().readAllBytes();
        if (xwd.waitFor() != 0)
            throw new IOException("xwd failed with " + xwd.exitValue());
        ByteBuffer header = ByteBuffer.wrap(dump); // the header is big-endian
        int headerSize = header.getInt(0);
        int width = header.getInt(4 * 4);
        int height = header.getInt(5 * 4);
        int byteOrder = header.getInt(7 * 4);
        int bitsPerPixel = header.getInt(11 * 4);
        int bytesPerLine = header.getInt(12 * 4);
        int redMask = header.getInt(14 * 4);
        int colourCount = header.getInt(19 * 4);
        if ((bitsPerPixel != 24 && bitsPerPixel != 32) || redMask != 0xFF0000 || byteOrder != 0)
            throw new IOException("unexpected screen format: " + bitsPerPixel + " bits, red mask " + redMask);
        int start = headerSize + colourCount * 12;
        ByteBuffer pixels = ByteBuffer.wrap(dump, start, dump.length - start).slice();
        return new ScreenPixels(pixels, width, height, bytesPerLine, bitsPerPixel / 8);
    }

    // The screen after one frame: the library's target bound, draw run, the target released.
    static ScreenPixels afterFrame(Consumer<Graphics3D> draw) throws IOException, InterruptedException {
        Graphics3D g3d = Graphics3D.getInstance();
        g3d.bindTarget(new Object());
        try {
            draw.accept(g3d);
        } finally {
            g3d.releaseTarget();
        }
        return capture();
    }

    // 0xRRGGBB
    int rgb(int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            throw new IndexOutOfBoundsException("(" + x + ", " + y + ") is off the screen");
        int at = y * bytesPerLine + x * bytesPerPixel; // least significant byte first: blue
        return (pixels.get(at + 2) & 0xFF) << 16 | (pixels.get(at + 1) & 0xFF) << 8 | (pixels.get(at) & 0xFF);
    }
}
