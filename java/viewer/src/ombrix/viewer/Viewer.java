package ombrix.viewer;

import java.io.File;
import java.io.IOException;
import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.Loader;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.World;

// Loads an M3G file, finds its World and shows it animated in the library's window for a few
// seconds; optionally saves the last frame as a PNG.
//   java ombrix.viewer.Viewer [--seconds N] [--png FILE] SCENE.m3g
public final class Viewer {
    private static final int FRAME_MILLIS = 33;

    private Viewer() {
    }

    public static void main(String[] args) throws Exception {
        double seconds = 5;
        File png = null;
        String scene = null;
        for (int i = 0; i < args.length; ++i) {
            if (args[i].equals("--seconds") && i + 1 < args.length)
                seconds = Double.parseDouble(args[++i]);
            else if (args[i].equals("--png") && i + 1 < args.length)
                png = new File(args[++i]);
            else if (scene == null && !args[i].startsWith("--"))
                scene = args[i];
            else
                usage();
        }
        if (scene == null)
            usage();
        World world = null;
        try {
            world = findWorld(Loader.load(scene));
        } catch (IOException e) {
            fail("cannot load " + scene + ": " + e.getMessage());
        }
        if (world == null)
            fail(scene + " holds no World");
        try {
            show(world, (long) (seconds * 1000));
        } catch (IllegalArgumentException | IllegalStateException e) {
            fail("cannot show the scene: " + e.getMessage());
        }
        if (png != null) {
            try {
                WindowCapture.savePng("Sample", png);
            } catch (IOException e) {
                fail("cannot save the frame: " + e.getMessage());
            }
            System.out.println("viewer: saved the last frame to " + png.getAbsolutePath());
        }
    }

    private static void fail(String message) {
        System.err.println("viewer: " + message);
        System.exit(1);
    }

    private static void usage() {
        System.err.println("usage: java ombrix.viewer.Viewer [--seconds N] [--png FILE] SCENE.m3g");
        System.exit(2);
    }

    private static World findWorld(Object3D[] roots) {
        for (Object3D root : roots)
            if (root instanceof World)
                return (World) root;
        return null;
    }

    // Renders frames for the given time, the scene's animation following the clock.
    private static void show(World world, long millis) throws InterruptedException {
        Graphics3D g3d = Graphics3D.getInstance();
        Object target = new Object(); // the library draws into its own window whatever the target
        long start = System.currentTimeMillis();
        long elapsed = 0;
        int frames = 0;
        do {
            world.animate((int) elapsed);
            g3d.bindTarget(target);
            try {
                g3d.render(world);
            } finally {
                g3d.releaseTarget();
            }
            ++frames;
            long next = (long) frames * FRAME_MILLIS;
            elapsed = System.currentTimeMillis() - start;
            if (next > elapsed)
                Thread.sleep(next - elapsed);
            elapsed = System.currentTimeMillis() - start;
        } while (elapsed < millis);
        System.out.println("viewer: " + frames + " frames in " + elapsed + " ms");
    }
}
