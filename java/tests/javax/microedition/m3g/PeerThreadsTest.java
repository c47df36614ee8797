package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.Test;

// Peers are made, dropped and released on whatever thread calls in next, while other threads
// work on objects of their own. The JNI checks (-Xcheck:jni) report a peer reference that one
// thread reads while another replaces or deletes it.
public class PeerThreadsTest {
    private static final int THREADS = 4;
    private static final int CHILDREN = 200;
    private static final long RUN_MILLIS = 12_000;
    private static final long LOAD_RUN_MILLIS = Long.getLong("ombrix.peers.loadMillis", 8_000);

    @Test
    public void threadsWithObjectsOfTheirOwnSurviveCollections() throws InterruptedException {
        runTogether(THREADS, 0, RUN_MILLIS, 5);
    }

    // A load makes its peers without the library's lock: none of them may be collected, and its
    // cell released by another thread, before the load has handed them all out. (Run longer
    // with -Dombrix.peers.loadMillis=N.)
    @Test
    public void loadsBesideCallersAndCollectionsKeepEveryPeer() throws InterruptedException {
        runTogether(THREADS, 2, LOAD_RUN_MILLIS, 0);
    }

    // Beside `workers` and `loaders`, a thread collects, then sleeps `pause` to 5 * `pause` + 20
    // ms (none for 0: back to back, so that collections keep landing inside loads).
    private static void runTogether(int workers, int loaders, long millis, int pause) throws InterruptedException {
        AtomicBoolean stop = new AtomicBoolean();
        AtomicReference<Throwable> failure = new AtomicReference<>();
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < workers + loaders; ++t) {
            final boolean loads = t >= workers;
            threads.add(new Thread(() -> {
                try {
                    if (loads)
                        load(stop);
                    else
                        work(stop);
                } catch (Throwable e) {
                    failure.compareAndSet(null, e);
                }
            }));
        }
        threads.add(new Thread(() -> collect(stop, pause)));
        threads.forEach(Thread::start);
        Thread.sleep(millis);
        stop.set(true);
        for (Thread thread : threads)
            thread.join();
        if (failure.get() != null)
            throw new AssertionError(failure.get());
    }

    // Loads a scene of many objects again and again; every object comes back as a usable peer.
    private static void load(AtomicBoolean stop) throws java.io.IOException {
        while (!stop.get()) {
            Object3D[] all = Scenes.loadAll("crowd");
            for (int i = 1; i < all.length; ++i)
                all[i].setUserID(i);
            for (int i = 1; i < all.length; ++i)
                assertEquals(i, all[i].getUserID());
        }
    }

    // Reads and writes the children of a group of its own, and now and then replaces one, so
    // that dropped peers keep reaching the release queue.
    private static void work(AtomicBoolean stop) {
        Group group = new Group();
        for (int i = 0; i < CHILDREN; ++i)
            group.addChild(new Group());
        for (int round = 0; !stop.get(); ++round) {
            for (int i = 0; i < CHILDREN; ++i) {
                Node child = group.getChild(i);
                child.setUserID(round + i);
                assertEquals(round + i, child.getUserID());
            }
            Node replaced = group.getChild(round % CHILDREN);
            group.removeChild(replaced);
            group.addChild(new Group());
            group.duplicate().getUserID();
        }
    }

    private static void collect(AtomicBoolean stop, int pause) {
        Random random = new Random(184);
        while (!stop.get()) {
            System.gc();
            if (pause == 0)
                continue;
            try {
                Thread.sleep(pause + random.nextInt(4 * pause + 20));
            } catch (InterruptedException e) {
                return;
            }
        }
    }
}
