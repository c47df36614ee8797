package ombrix.bench;

import com.sun.management.GarbageCollectionNotificationInfo;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import javax.management.NotificationEmitter;
import javax.management.openmbean.CompositeData;
import javax.microedition.m3g.Appearance;
import javax.microedition.m3g.Background;
import javax.microedition.m3g.Camera;
import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.Group;
import javax.microedition.m3g.Image2D;
import javax.microedition.m3g.Loader;
import javax.microedition.m3g.Mesh;
import javax.microedition.m3g.Node;
import javax.microedition.m3g.Transform;
import javax.microedition.m3g.TriangleStripArray;
import javax.microedition.m3g.VertexArray;
import javax.microedition.m3g.VertexBuffer;
import javax.microedition.m3g.World;

// What a Java program pays for the binding: the per-frame calls, building and collecting a
// large scene, holding much native memory, several threads, and rendering while another thread
// loads. Uses the public API alone, so the same program measures any build of the library.
// Prints one "bench name: value unit" line per figure.
//
// Usage: BindingBench [--quick] [--only NAME] [--scene FILE] [--groups FILE]
//   --quick   small sizes: checks that every workload runs, measures nothing worth quoting
//   --only    one workload: setters, getChild, postMultiply, newGroup, threads, throughput,
//             loadBeside, largeWorld, frames or waiting (needs a display: a trivial call every
//             2 ms beside an uncapped render loop, alone and beside 8 busy processes)
//   --scene   an M3G file that another thread loads ten times while frames are drawn (needs a
//             display; without one that workload is left out)
//   --groups  an M3G file of many objects, loaded by name alone and beside 8 and 16 threads
//             that call a short native back to back (without it that workload is left out)
public final class BindingBench {
    private final boolean quick;
    private final String only;
    private final String scene;
    private final String groups;

    private BindingBench(boolean quick, String only, String scene, String groups) {
        this.quick = quick;
        this.only = only;
        this.scene = scene;
        this.groups = groups;
    }

    public static void main(String[] args) throws Exception {
        boolean quick = false;
        String only = null;
        String scene = null;
        String groups = null;
        for (int i = 0; i < args.length; ++i) {
            if (args[i].equals("--quick"))
                quick = true;
            else if (args[i].equals("--only") && i + 1 < args.length)
                only = args[++i];
            else if (args[i].equals("--scene") && i + 1 < args.length)
                scene = args[++i];
            else if (args[i].equals("--groups") && i + 1 < args.length)
                groups = args[++i];
            else
                throw new IllegalArgumentException(
                        "usage: BindingBench [--quick] [--only NAME] [--scene FILE] [--groups FILE]");
        }
        new BindingBench(quick, only, scene, groups).run();
    }

    private int scaled(int full) {
        return quick ? Math.max(1, full / 100) : full;
    }

    private static void print(String name, double value, String unit) {
        System.out.printf("bench %s: %.3f %s%n", name, value, unit);
    }

    private static boolean hasDisplay() {
        String display = System.getenv("DISPLAY");
        return display != null && !display.isEmpty();
    }

    private boolean chosen(String name) {
        return only == null || only.equals(name);
    }

    private void run() throws Exception {
        if (chosen("setters"))
            transformSetters();
        if (chosen("getChild"))
            getChild();
        if (chosen("postMultiply"))
            postMultiply();
        if (chosen("newGroup"))
            newGroup();
        if (chosen("threads"))
            threads();
        if (chosen("throughput"))
            throughputByThreads();
        if (chosen("loadBeside") && groups != null)
            loadBesideBusyCallers();
        if (chosen("largeWorld"))
            largeWorld();
        if (chosen("frames") && scene != null && hasDisplay())
            renderWhileLoading();
        if (chosen("waiting") && hasDisplay()) {
            callsBesideARenderLoop(0);
            callsBesideARenderLoop(8);
        }
    }

    // Nanoseconds per call of `calls` calls made by body, after a warm-up of the same.
    private static double nanosPerCall(long calls, Runnable body) {
        body.run();
        final long start = System.nanoTime();
        body.run();
        return (System.nanoTime() - start) / (double) calls;
    }

    private static List<Group> groupsIn(Group parent, int count) {
        List<Group> groups = new ArrayList<>(count);
        for (int i = 0; i < count; ++i) {
            Group g = new Group();
            parent.addChild(g);
            groups.add(g);
        }
        return groups;
    }

    private void transformSetters() {
        World world = new World();
        List<Group> nodes = groupsIn(world, 1000);
        final int rounds = scaled(400);
        print("setters per call", nanosPerCall(3L * rounds * nodes.size(), () -> {
            for (int r = 0; r < rounds; ++r) {
                for (Group node : nodes) {
                    node.setTranslation(r, 1, 2);
                    node.postRotate(1, 0, 1, 0);
                    node.setOrientation(r, 0, 0, 1);
                }
            }
        }), "ns");
    }

    private void getChild() {
        World world = new World();
        groupsIn(world, 10000);
        final int calls = scaled(3_000_000);
        final Node[] last = new Node[1];
        print("getChild per call", nanosPerCall(calls, () -> {
            for (int i = 0; i < calls; ++i)
                last[0] = world.getChild(i % 10000);
        }), "ns");
    }

    private void postMultiply() {
        Transform t = new Transform();
        Transform step = new Transform();
        step.postRotate(0.001f, 0, 1, 0);
        final int calls = scaled(5_000_000);
        print("Transform.postMultiply per call", nanosPerCall(calls, () -> {
            for (int i = 0; i < calls; ++i)
                t.postMultiply(step);
        }), "ns");
    }

    private void newGroup() {
        final int calls = scaled(1_000_000);
        final Object[] last = new Object[1];
        print("new Group dropped per object", nanosPerCall(calls, () -> {
            for (int i = 0; i < calls; ++i)
                last[0] = new Group();
        }), "ns");
    }

    // Calls per second of `threads` threads, each on objects of its own, for about a second.
    private double throughput(int threads, ThreadWork work) throws InterruptedException {
        AtomicLong calls = new AtomicLong();
        Thread[] running = new Thread[threads];
        final long millis = quick ? 50 : 1000;
        for (int t = 0; t < threads; ++t) {
            running[t] = new Thread(() -> {
                Runnable step = work.prepare();
                long made = 0;
                final long end = System.nanoTime() + millis * 1_000_000L;
                while (System.nanoTime() < end) {
                    for (int i = 0; i < 1000; ++i)
                        step.run();
                    made += 1000;
                }
                calls.addAndGet(made);
            });
        }
        final long start = System.nanoTime();
        for (Thread t : running)
            t.start();
        for (Thread t : running)
            t.join();
        return calls.get() / ((System.nanoTime() - start) / 1e9);
    }

    private interface ThreadWork {
        Runnable prepare();
    }

    private void threads() throws InterruptedException {
        ThreadWork addRemove = () -> {
            Group parent = new Group();
            Group child = new Group();
            boolean[] in = {false};
            return () -> {
                if (in[0])
                    parent.removeChild(child);
                else
                    parent.addChild(child);
                in[0] = !in[0];
            };
        };
        throughput(1, SET_TRANSLATION); // warm-up
        print("4 threads vs 1, setTranslation", throughput(4, SET_TRANSLATION) / throughput(1, SET_TRANSLATION), "x");
        throughput(1, addRemove);
        print("4 threads vs 1, addChild/removeChild", throughput(4, addRemove) / throughput(1, addRemove), "x");
    }

    // A thread's own Group in a World of its own, moved by each call: a short native.
    private static final ThreadWork SET_TRANSLATION = () -> {
        World world = new World();
        Group node = new Group();
        world.addChild(node);
        float[] x = {0};
        return () -> node.setTranslation(x[0]++, 0, 0);
    };

    // Calls per second of setTranslation with more and more threads, more than cores too.
    private void throughputByThreads() throws InterruptedException {
        throughput(1, SET_TRANSLATION); // warm-up
        for (int threads : new int[] {1, 4, 8, 16, 64})
            print("setTranslation calls, " + threads + " threads", throughput(threads, SET_TRANSLATION) / 1e6, "M/s");
    }

    // Threads calling setTranslation back to back until stopped; while measuring, the longest
    // call any of them made.
    private static final class BusyCallers implements AutoCloseable {
        private final AtomicInteger stop = new AtomicInteger();
        private final List<Thread> threads = new ArrayList<>();
        volatile boolean measuring;
        private final AtomicLong longestNanos = new AtomicLong();

        BusyCallers(int count) {
            for (int i = 0; i < count; ++i) {
                Thread t = new Thread(() -> {
                    Runnable step = SET_TRANSLATION.prepare();
                    while (stop.get() == 0) {
                        final long start = System.nanoTime();
                        step.run();
                        final long took = System.nanoTime() - start;
                        if (measuring)
                            longestNanos.accumulateAndGet(took, Math::max);
                    }
                });
                t.start();
                threads.add(t);
            }
        }

        @Override
        public void close() throws InterruptedException {
            stop.set(1);
            for (Thread t : threads)
                t.join();
        }
    }

    // Milliseconds a load by name of the groups file takes beside `busy` callers, and the
    // longest call one of them made meanwhile.
    private double[] loadMillisBeside(int busy) throws Exception {
        try (BusyCallers callers = new BusyCallers(busy)) {
            Thread.sleep(busy == 0 ? 0 : 200); // the callers are under way
            callers.measuring = true;
            final long start = System.nanoTime();
            if (Loader.load(groups).length == 0)
                throw new IllegalStateException("the load found nothing");
            final double took = (System.nanoTime() - start) / 1e6;
            callers.measuring = false;
            return new double[] {took, callers.longestNanos.get() / 1e6};
        }
    }

    private void loadBesideBusyCallers() throws Exception {
        loadMillisBeside(0); // warm-up
        final double alone = loadMillisBeside(0)[0];
        print("load of the groups file, alone", alone, "ms");
        for (int busy : new int[] {8, 16}) {
            final double[] beside = loadMillisBeside(busy);
            print("load of the groups file, beside " + busy + " busy callers", beside[0], "ms");
            print("load beside " + busy + " busy callers vs alone", beside[0] / alone, "x");
            print("longest call of a busy caller during the load, beside " + busy, beside[1], "ms");
        }
    }

    // Collections with the cause "System.gc()": this program asks for none while it counts.
    private static final class ExplicitCollections {
        final AtomicInteger count = new AtomicInteger();

        ExplicitCollections() {
            for (GarbageCollectorMXBean bean : ManagementFactory.getGarbageCollectorMXBeans()) {
                ((NotificationEmitter) bean).addNotificationListener((notification, handback) -> {
                    if (!notification.getType().equals(GarbageCollectionNotificationInfo.GARBAGE_COLLECTION_NOTIFICATION))
                        return;
                    GarbageCollectionNotificationInfo info =
                            GarbageCollectionNotificationInfo.from((CompositeData) notification.getUserData());
                    if (info.getGcCause().equals("System.gc()"))
                        count.incrementAndGet();
                }, null, null);
            }
        }
    }

    private static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return sorted[sorted.length / 2];
    }

    private void largeWorld() throws InterruptedException {
        final int nodes = scaled(200_000);
        long start = System.nanoTime();
        World world = new World();
        for (int i = 0; i < nodes; ++i)
            world.addChild(new Group());
        print("building a " + nodes + "-node World", (System.nanoTime() - start) / 1e6, "ms");

        double[] collections = new double[5];
        double[] firstCalls = new double[5];
        for (int i = 0; i < collections.length; ++i) {
            start = System.nanoTime();
            System.gc();
            collections[i] = (System.nanoTime() - start) / 1e6;
            Thread.sleep(100); // the Cleaner has run by now
            start = System.nanoTime();
            world.getChildCount();
            firstCalls[i] = (System.nanoTime() - start) / 1e3;
        }
        print("System.gc() with the World held", median(collections), "ms");
        print("first native call after a collection", median(firstCalls), "us");

        ExplicitCollections explicit = new ExplicitCollections();
        final int images = scaled(256);
        final byte[] pixels = new byte[1024 * 1024 * 4];
        List<Image2D> held = new ArrayList<>(images);
        start = System.nanoTime();
        for (int i = 0; i < images; ++i)
            held.add(new Image2D(Image2D.RGBA, 1024, 1024, pixels));
        final double loadMillis = (System.nanoTime() - start) / 1e6;
        Thread.sleep(200); // notifications arrive on a thread of their own
        print("holding " + images + " 1024x1024 RGBA images, World held", loadMillis, "ms");
        print("library collections while holding them", explicit.count.get(), "");
        held.clear();
        if (world.getChildCount() != nodes)
            throw new IllegalStateException("the World lost children");
    }

    private void renderWhileLoading() throws Exception {
        World world = new World();
        Camera camera = new Camera();
        camera.setPerspective(60, 1, 1, 100);
        world.addChild(camera);
        world.setActiveCamera(camera);
        Background background = new Background();
        background.setColor(0xff203040);
        world.setBackground(background);
        Graphics3D g3d = Graphics3D.getInstance();
        Object target = new Object();
        AtomicInteger loads = new AtomicInteger();
        Thread loader = new Thread(() -> {
            try {
                for (int i = 0; i < 10; ++i) {
                    Loader.load(scene);
                    loads.incrementAndGet();
                }
            } catch (java.io.IOException e) {
                throw new IllegalStateException(e);
            }
        });
        RenderFrames.frame(g3d, world, target); // the first sets the window up
        final long frameNanos = 1_000_000_000L / 30;
        long last = System.nanoTime();
        long longest = 0;
        int frames = 0;
        loader.start();
        while (loader.isAlive() || frames < 30) {
            RenderFrames.frame(g3d, world, target);
            final long now = System.nanoTime();
            longest = Math.max(longest, now - last);
            last = now;
            ++frames;
            final long sleep = frameNanos - (System.nanoTime() - now);
            if (sleep > 0)
                Thread.sleep(sleep / 1_000_000, (int) (sleep % 1_000_000));
        }
        loader.join();
        if (loads.get() != 10)
            throw new IllegalStateException("the loads failed");
        print("longest gap between frames while loading", longest / 1e6, "ms");
    }

    // A World of 100 small squares sharing one appearance, seen by a parallel camera.
    private static World hundredMeshWorld() {
        World world = new World();
        Camera camera = new Camera();
        camera.setParallel(24, 1, -10, 10);
        world.addChild(camera);
        world.setActiveCamera(camera);
        VertexArray positions = new VertexArray(4, 3, 2);
        positions.set(0, 4, new short[] {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
        VertexBuffer vertices = new VertexBuffer();
        vertices.setPositions(positions, 1.0f, null);
        TriangleStripArray strip = new TriangleStripArray(0, new int[] {4});
        Appearance appearance = new Appearance();
        for (int i = 0; i < 100; ++i) {
            Mesh mesh = new Mesh(vertices, strip, appearance);
            mesh.setTranslation(i % 10 * 2 - 9, i / 10 * 2 - 9, 0);
            world.addChild(mesh);
        }
        return world;
    }

    // A thread calling a trivial native every 2 ms beside an uncapped render loop of a 100-mesh
    // World, beside `busy` processes that spin: the most whole frames that completed while one
    // call waited, and how many calls waited through two or more.
    private void callsBesideARenderLoop(int busy) throws Exception {
        List<Process> spinners = new ArrayList<>();
        for (int i = 0; i < busy; ++i)
            spinners.add(new ProcessBuilder("sh", "-c", "while :; do :; done").start());
        try {
            World world = hundredMeshWorld();
            Graphics3D g3d = Graphics3D.getInstance();
            Object target = new Object();
            AtomicLong frames = new AtomicLong();
            AtomicInteger stop = new AtomicInteger();
            RenderFrames.frame(g3d, world, target); // the first sets the window up
            Thread renderer = new Thread(() -> {
                while (stop.get() == 0) {
                    RenderFrames.frame(g3d, world, target);
                    frames.incrementAndGet();
                }
            });
            renderer.start();
            final long end = System.nanoTime() + (quick ? 300_000_000L : 5_000_000_000L);
            long most = 0;
            int calls = 0;
            int waitedTwo = 0;
            while (System.nanoTime() < end) {
                Thread.sleep(2);
                final long before = frames.get();
                world.getChildCount();
                // Frames that both began and ended while the call waited.
                final long whole = Math.max(0, frames.get() - before - 1);
                most = Math.max(most, whole);
                if (whole >= 2)
                    ++waitedTwo;
                ++calls;
            }
            stop.set(1);
            renderer.join();
            String beside = busy == 0 ? "alone" : "beside " + busy + " busy processes";
            print("most whole frames while one call waited, " + beside, most, "frames");
            print("calls that waited through 2 or more frames, " + beside, waitedTwo, "of " + calls);
            print("frames drawn, " + beside, frames.get(), "frames");
        } finally {
            for (Process spinner : spinners)
                spinner.destroyForcibly();
        }
    }
}
