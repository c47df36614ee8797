package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import org.junit.Test;

public class ManyObjectsTest {
    // Thousands of peers made in one native call: each local reference is dropped once stored
    // (-Xcheck:jni reports a native that exceeds its local reference capacity).
    @Test
    public void aFileOfThousandsOfObjectsLoads() throws IOException {
        Object3D[] all = Scenes.loadAll("crowd");
        assertEquals(3002, all.length);
        assertNull(all[0]);
        assertEquals(3000, all[3000].getUserID());
        World world = (World) all[3001];
        Object3D[] children = new Object3D[3000];
        assertEquals(3000, world.getReferences(children));
        assertSame(all[1], children[0]);
        assertSame(all[3000], children[2999]);
    }

    // Java has no destroy call: dropped objects must go with their peers, or every object made
    // stays in memory for good.
    @Test
    public void memoryStaysFlatAsObjectsAreMadeAndDropped() throws IOException, InterruptedException {
        Object3D mesh = Scenes.world("quad").find(20);
        makeAndDrop(mesh, 30000); // the VM and the allocator settle
        long before = nativeBytes();
        makeAndDrop(mesh, 60000);
        long grown = nativeBytes() - before;
        assertTrue("memory grew by " + grown / 1024 + " KiB over 60000 objects", grown < 16L << 20);
    }

    private static void makeAndDrop(Object3D original, int count) throws InterruptedException {
        for (int i = 0; i < count; ++i) {
            Object3D copy = original.duplicate();
            copy.setUserID(i);
            if (i % 5000 == 4999)
                System.gc();
        }
        System.gc();
        Thread.sleep(100); // the Cleaner queues the last handles...
        original.getUserID(); // ...and the next call deletes them
    }

    // What the process holds beyond the Java heap.
    private static long nativeBytes() throws IOException, InterruptedException {
        System.gc();
        Thread.sleep(50);
        long rss = 0;
        for (String line : Files.readAllLines(Paths.get("/proc/self/status")))
            if (line.startsWith("VmRSS:"))
                rss = Long.parseLong(line.replaceAll("[^0-9]", "")) * 1024;
        return rss - Runtime.getRuntime().totalMemory();
    }
}
