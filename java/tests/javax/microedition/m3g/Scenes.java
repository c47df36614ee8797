package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.fail;

import java.io.File;
import java.io.IOException;

// The scene files written for the tests (see java/scenes) and helpers shared by the tests.
final class Scenes {
    private Scenes() {
    }

    static String path(String scene) {
        return new File(System.getProperty("ombrix.test.data"), scene + ".m3g").getPath();
    }

    // Every object of the file, in file order after the header's null entry.
    static Object3D[] loadAll(String scene) throws IOException {
        return Loader.loadN(path(scene));
    }

    // The only root of a scene file: its World.
    static World world(String scene) throws IOException {
        Object3D[] roots = Loader.load(path(scene));
        assertEquals(1, roots.length);
        return (World) roots[0];
    }

    // Runs body and checks that it throws exactly `type` with exactly `message`.
    static void assertThrowsExactly(Class<? extends Throwable> type, String message, ThrowingRunnable body) {
        try {
            body.run();
        } catch (Throwable t) {
            assertEquals("exception class (" + t + ")", type, t.getClass());
            assertEquals("exception message", message, t.getMessage());
            return;
        }
        fail("threw nothing, expected " + type.getName());
    }

    interface ThrowingRunnable {
        void run() throws Throwable;
    }

    // Collections, each followed by a call into the library that releases what it freed.
    static void collect(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            System.gc();
            try {
                Thread.sleep(50);
            } catch (InterruptedException e) {
                throw new AssertionError(e);
            }
            new Group().getUserID();
        }
    }

    // Collects garbage until `collected` says it is done; false when it never is.
    static boolean collectUntil(java.util.function.BooleanSupplier collected) throws InterruptedException {
        for (int i = 0; i < 50; ++i) {
            System.gc();
            if (collected.getAsBoolean())
                return true;
            Thread.sleep(20);
        }
        return false;
    }
}
