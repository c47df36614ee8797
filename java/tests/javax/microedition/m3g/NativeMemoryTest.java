package javax.microedition.m3g;

import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.util.function.Supplier;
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
