package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertSame;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.Test;

// Threads that each call methods only on objects of their own, where those objects share a
// component, as scenes do: every call is whole, whatever another thread does meanwhile.
public class SharedComponentThreadsTest {
    private interface Work {
        void run(int thread) throws Exception;
    }

    // Runs work on `threads` threads at once and rethrows the first failure.
    private static void onThreads(int threads, Work work) throws Exception {
        AtomicReference<Throwable> failure = new AtomicReference<>();
        List<Thread> running = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int index = t;
            running.add(new Thread(() -> {
                try {
                    work.run(index);
                } catch (Throwable e) {
                    failure.compareAndSet(null, e);
                }
            }));
        }
        running.forEach(Thread::start);
        for (Thread thread : running)
            thread.join();
        if (failure.get() != null)
            throw new AssertionError(failure.get());
    }

    @Test
    public void anObjectReachedFromTwoThreadsIsOneJavaObject() throws Exception {
        final int tries = 20_000;
        CyclicBarrier start = new CyclicBarrier(2);
        AtomicReference<World> copy = new AtomicReference<>();
        Node[][] seen = new Node[2][tries];
        World world = new World();
        Group child = new Group();
        child.setUserID(7);
        world.addChild(child);
        onThreads(2, thread -> {
            for (int i = 0; i < tries; ++i) {
                if (thread == 0)
                    copy.set((World) world.duplicate());
                start.await();
                if (thread == 0) {
                    Node got = copy.get().getChild(0);
                    got.setUserObject("set by thread A");
                    seen[0][i] = got;
                } else {
                    seen[1][i] = (Node) copy.get().find(7);
                }
                start.await();
            }
        });
        int split = 0;
        int lost = 0;
        for (int i = 0; i < tries; ++i) {
            if (seen[0][i] != seen[1][i])
                ++split;
            if (!"set by thread A".equals(seen[1][i].getUserObject()))
                ++lost;
        }
        assertEquals("two Java objects for one engine object", 0, split);
        assertEquals("user objects lost", 0, lost);
    }

    // Each thread duplicates its own meshes and detaches old copies, which collections take
    // and whichever thread calls in next destroys; all use one appearance.
    @Test
    public void meshesSharingAnAppearanceOnFourThreads() throws Exception {
        Appearance shared = new Appearance();
        VertexBuffer vertices = Geometry.squareVertices();
        TriangleStripArray strip = Geometry.strip();
        onThreads(4, thread -> {
            Group group = new Group();
            Mesh mesh = new Mesh(vertices, strip, shared);
            for (int i = 0; i < 20_000; ++i) {
                Mesh copy = (Mesh) mesh.duplicate();
                group.addChild(copy);
                for (int turn = 0; turn < 5; ++turn) {
                    copy.setAppearance(0, null);
                    copy.setAppearance(0, shared);
                }
                if (group.getChildCount() > 8)
                    group.removeChild(group.getChild(0));
                if (thread == 0 && i % 500 == 0)
                    System.gc();
            }
            assertEquals(8, group.getChildCount());
            assertSame(shared, ((Mesh) group.getChild(7)).getAppearance(0));
        });
    }

    // Each thread animates a track of its own over one shared sequence.
    @Test
    public void tracksSharingASequenceAnimateOnTheirOwnThreads() throws Exception {
        KeyframeSequence sequence = new KeyframeSequence(3, 3, KeyframeSequence.LINEAR);
        sequence.setKeyframe(0, 0, new float[] {0, 0, 0});
        sequence.setKeyframe(1, 500, new float[] {50, 0, 0});
        sequence.setKeyframe(2, 1000, new float[] {100, 0, 0});
        sequence.setDuration(1000);
        onThreads(2, thread -> {
            Group node = new Group();
            AnimationTrack track = new AnimationTrack(sequence, AnimationTrack.TRANSLATION);
            track.setController(new AnimationController());
            node.addAnimationTrack(track);
            float[] at = new float[3];
            for (int i = 0; i < 50_000; ++i) {
                final int time = (i * 7 + thread * 333) % 1000;
                node.animate(time);
                node.getTranslation(at);
                assertEquals("x at " + time, time / 10.0f, at[0], 1e-3f);
            }
        });
    }

    // Each thread moves a node of its own; the two are siblings under one group.
    @Test
    public void siblingsMovedOnTheirOwnThreadsKeepTheirTransforms() throws Exception {
        Group parent = new Group();
        Group[] nodes = {new Group(), new Group()};
        for (Group node : nodes)
            parent.addChild(node);
        AtomicInteger wrong = new AtomicInteger();
        onThreads(2, thread -> {
            Transform toParent = new Transform();
            float[] m = new float[16];
            for (int i = 0; i < 100_000; ++i) {
                nodes[thread].setTranslation(i, thread, 0);
                nodes[thread].getTransformTo(parent, toParent);
                toParent.get(m);
                if (m[3] != i || m[7] != thread)
                    wrong.incrementAndGet();
            }
        });
        assertEquals("wrong transforms", 0, wrong.get());
        Transform after = new Transform();
        float[] m = new float[16];
        for (int thread = 0; thread < 2; ++thread) {
            nodes[thread].getTransformTo(parent, after);
            after.get(m);
            assertEquals(99_999f, m[3], 0f);
            assertEquals(thread, m[7], 0f);
        }
    }
}
