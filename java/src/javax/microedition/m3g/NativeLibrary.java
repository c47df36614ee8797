package javax.microedition.m3g;

import com.sun.management.HotSpotDiagnosticMXBean;
import java.lang.management.ManagementFactory;
import java.lang.ref.Cleaner;
import java.util.concurrent.TimeUnit;

// Loads the native library once, releases native handles when their Java objects become
// unreachable and closes the library when the virtual machine shuts down. The library is found
// by the system property "ombrix.scenebridge.library" (a path) when set, else as "scenebridge"
// on java.library.path.
final class NativeLibrary {
    private static final Cleaner CLEANER = Cleaner.create();

    static {
        // Threads that render, load or call in may still run while the process ends: once
        // the native inside has returned, no other enters, so the graphics driver is torn
        // down with no thread inside it. Later calls raise IllegalStateException.
        CloseAtShutdown hook = new CloseAtShutdown();
        boolean closeAtShutdown;
        try {
            Runtime.getRuntime().addShutdownHook(new Thread(hook, "scenebridge shutdown"));
            closeAtShutdown = true;
        } catch (IllegalStateException shuttingDown) {
            closeAtShutdown = false;
        }
        boolean loaded = false;
        boolean shutdownWentOn;
        try {
            String path = System.getProperty("ombrix.scenebridge.library");
            if (path != null && !path.isEmpty())
                System.load(path);
            else
                System.loadLibrary("scenebridge");
            loaded = true;
        } finally {
            shutdownWentOn = hook.loadEnded(loaded);
        }
        // First used while the virtual machine already shuts down, or loaded only after the
        // shutdown stopped waiting for it: closed from the start, as it would have been by the
        // hook.
        if (!closeAtShutdown || shutdownWentOn)
            closeN();
    }

    // Closes the library when the virtual machine shuts down, once it is loaded. A load still
    // running then (one that opens a display that never answers may never return) is waited for
    // no longer than the close waits for a native inside; the shutdown then goes on. Where the
    // load failed it does nothing: it refers to nothing of NativeLibrary, whose start-up then
    // failed, unless the load succeeded. The load holds nothing the hook waits for.
    private static final class CloseAtShutdown implements Runnable {
        private static final long PATIENCE_NANOS = TimeUnit.SECONDS.toNanos(10); // the close's, in closeN
        private static final int LOADING = 0;
        private static final int LOADED = 1;
        private static final int FAILED = 2;
        private int load = LOADING; // guarded by this
        private boolean wentOn; // guarded by this: the shutdown stopped waiting for the load

        // Records the load's outcome; true when the library loaded after the shutdown went on
        // without it, so that it is for the loader to close.
        synchronized boolean loadEnded(boolean loaded) {
            load = loaded ? LOADED : FAILED;
            notifyAll();
            return loaded && wentOn;
        }

        @Override
        public void run() {
            synchronized (this) {
                final long giveUp = System.nanoTime() + PATIENCE_NANOS;
                try {
                    for (long left = PATIENCE_NANOS; load == LOADING && left > 0; left = giveUp - System.nanoTime())
                        TimeUnit.NANOSECONDS.timedWait(this, left);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
                if (load == LOADING)
                    wentOn = true;
                if (load != LOADED)
                    return;
            }
            closeN();
        }
    }

    private NativeLibrary() {
    }

    // Runs the static initialiser: call from the static initialiser of every class with natives.
    static void load() {
    }

    // release runs once owner is unreachable; it must not refer to owner. The natives it calls
    // only queue the handle: the library deletes it on the next thread that calls in.
    static void releaseWhenUnreachable(Object owner, Runnable release) {
        CLEANER.register(owner, release);
    }

    // Waits for the native inside the library, if any, then lets no other in.
    private static native void closeN();

    // Whether System.gc() does nothing in this JVM: the library then never asks for it.
    static boolean explicitCollectionDisabled() {
        try {
            HotSpotDiagnosticMXBean bean = ManagementFactory.getPlatformMXBean(HotSpotDiagnosticMXBean.class);
            return bean != null && Boolean.parseBoolean(bean.getVMOption("DisableExplicitGC").getValue());
        } catch (RuntimeException | LinkageError e) {
            return false;
        }
    }

}
