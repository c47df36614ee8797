package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;

import org.junit.Test;

// A chain of groups far deeper than a native thread's stack could follow by recursion.
public class DeepChainTest {
    private static final int DEPTH = 12000;
    private static final int SEGMENT = 200;

    @Test
    public void findReachesTheDeepestNode() {
        Group head = new Group();
        Group bottom = head;
        // Hung a segment at a time, each built top-down on its own: adding a child checks the
        // parent's ancestry, so node by node from the top would take quadratic time.
        for (int built = 1; built < DEPTH; built += SEGMENT) {
            Group top = new Group();
            Group last = top;
            for (int i = 1; i < SEGMENT && built + i < DEPTH; ++i) {
                Group next = new Group();
                last.addChild(next);
                last = next;
            }
            bottom.addChild(top);
            bottom = last;
        }
        bottom.setUserID(7);

        assertSame(bottom, head.find(7));
        assertNull(head.find(8));
        assertEquals(0, head.getUserID());
    }
}
