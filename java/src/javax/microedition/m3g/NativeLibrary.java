package javax.microedition.m3g;

import com.sun.management.HotSpotDiagnosticMXBean;
import java.lang.management.ManagementFactory;
import java.lang.ref.Cleaner;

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
        // A hook that starts meanwhile waits for the load's outcome.
        synchronized (hook) {
            String path = System.getProperty("ombrix.scenebridge.library");
            if (path != null && !path.isEmpty())
                System.load(path);
            else
                System.loadLibrary("scenebridge");
            hook.loaded = true;
        }
        // First used while the virtual machine already shuts down: closed from the start, as
        // it would have been by the hook.
        if (!closeAtShutdown)
            closeN();
    }

    // Closes the library when the virtual machine shuts down, once it is loaded. Where the load
    // failed it does nothing: it refers to nothing of NativeLibrary, whose start-up then failed,
    // unless the load succeeded.
    private static final class CloseAtShutdown implements Runnable {
        private boolean loaded; // guarded by this

        @Override
        public synchronized void run() {
            if (loaded)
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
