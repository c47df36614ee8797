package ombrix.conformance;

import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.awt.AWTException;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.image.BufferedImage;
import javax.microedition.m3g.Graphics3D;

// One frame drawn into the library's window (640 x 480 at the screen's top left, where a
// display without a window manager puts it) and read back from the screen.
final class Frame {
    static final int WIDTH = 640;
    static final int HEIGHT = 480;

    interface Drawing {
        void draw(Graphics3D g3d);
    }

    private final BufferedImage pixels;

    private Frame(BufferedImage pixels) {
        this.pixels = pixels;
    }

    // Binds, clears with the default background (black), draws, releases (which shows the
    // frame) and reads the window back.
    static Frame draw(Drawing drawing) {
        Graphics3D g3d = Graphics3D.getInstance();
        g3d.bindTarget(g3d);
        try {
            g3d.clear(null);
            drawing.draw(g3d);
        } finally {
            g3d.releaseTarget();
        }
        return capture();
    }

    private static Frame capture() {
        try {
            return new Frame(new Robot().createScreenCapture(new Rectangle(0, 0, WIDTH, HEIGHT)));
        } catch (AWTException e) {
            throw new AssertionError("no screen to read", e);
        }
    }

    int rgb(int x, int y) {
        return pixels.getRGB(x, y) & 0xFFFFFF;
    }

    // The pixel at the point (x, y) of the scene's parallel view, which shows x -4/3..4/3 and y
    // -1..1 (y up), has the colour 0xRRGGBB within tolerance per channel.
    void assertColour(String what, double x, double y, int expected, int tolerance) {
        int px = (int) Math.round((x * 0.75 + 1) / 2 * WIDTH);
        int py = (int) Math.round((1 - y) / 2 * HEIGHT);
        int found = rgb(px, py);
        for (int shift = 0; shift <= 16; shift += 8) {
            int difference = Math.abs(((found >> shift) & 0xFF) - ((expected >> shift) & 0xFF));
            if (difference > tolerance)
                fail(String.format("%s at (%.2f, %.2f): expected %06X, found %06X", what, x, y, expected, found));
        }
    }

    void assertGrey(String what, double x, double y, int low, int high) {
        int found = rgb((int) Math.round((x * 0.75 + 1) / 2 * WIDTH), (int) Math.round((1 - y) / 2 * HEIGHT));
        int r = found >> 16;
        int g = (found >> 8) & 0xFF;
        int b = found & 0xFF;
        assertTrue(String.format("%s: %06X is no grey in %d..%d", what, found, low, high),
                Math.abs(r - g) <= 2 && Math.abs(g - b) <= 2 && r >= low && r <= high);
    }
}
