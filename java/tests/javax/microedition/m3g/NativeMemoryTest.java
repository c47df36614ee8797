package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import com.sun.management.GarbageCollectionNotificationInfo;
import java.io.IOException;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;
import javax.management.NotificationEmitter;
import javax.management.openmbean.CompositeData;
import org.junit.Test;

// Objects whose memory lies mostly outside the Java heap, made and dropped without a single
// explicit collection: the library asks for collections itself once they hold much, so the
// process stays bounded while a gigabyte passes through it.
public class NativeMemoryTest {
    private static final long PASSED = 1L << 30;
    private static final long BOUND = 512L << 20;

    @Test
    public void droppedImagesAreFreed() throws IOException {
        makeAndDrop("256 x 256 RGBA images", 256 << 10, () -> new Image2D(Image2D.RGBA, 256, 256));
    }

    @Test
    public void droppedVertexArraysAreFreed() throws IOException {
        makeAndDrop("vertex arrays of 65535 x 4 shorts", 65535 * 8, () -> new VertexArray(65535, 4, 2));
    }

    @Test
    public void droppedKeyframeSequencesAreFreed() throws IOException {
        makeAndDrop("sequences of 16384 keyframes of 16 floats", 16384 * 64,
                () -> new KeyframeSequence(16384, 16, KeyframeSequence.LINEAR));
    }

    // What stays held is no reason to collect again and again: the budget grows with it.
    @Test
    public void holdingAGibibyteAsksForFewCollections() throws Exception {
        AtomicInteger explicit = new AtomicInteger();
        for (GarbageCollectorMXBean bean : ManagementFactory.getGarbageCollectorMXBeans()) {
            ((NotificationEmitter) bean).addNotificationListener((notification, handback) -> {
                if (notification.getType().equals(GarbageCollectionNotificationInfo.GARBAGE_COLLECTION_NOTIFICATION)
                        && GarbageCollectionNotificationInfo.from((CompositeData) notification.getUserData())
                                .getGcCause().equals("System.gc()"))
                    explicit.incrementAndGet();
            }, null, null);
        }
        List<Image2D> held = new ArrayList<>();
        byte[] pixels = new byte[1024 * 1024 * 4];
        for (int i = 0; i < 256; ++i)
            held.add(new Image2D(Image2D.RGBA, 1024, 1024, pixels));
        Thread.sleep(500); // notifications come on a thread of their own
        assertTrue("library collections while 1 GiB was taken: " + explicit.get(), explicit.get() <= 4);
        assertEquals(256, held.size());
    }

    private static void makeAndDrop(String what, long bytesEach, Supplier<Object3D> make) throws IOException {
        long before = PeerReachabilityTest.residentBytes();
        for (long made = 0; made < PASSED; made += bytesEach) {
            make.get().getUserID();
            if ((made / bytesEach) % 64 == 0) {
                long grown = PeerReachabilityTest.residentBytes() - before;
                assertTrue(what + ": the process grew by " + (grown >> 20) + " MiB after " + (made >> 20) + " MiB",
                        grown < BOUND);
            }
        }
    }
}
