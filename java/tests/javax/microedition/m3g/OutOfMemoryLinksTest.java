package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

// A change of links made while the Java heap is full: it either completes with the Java links
// or leaves the engine as it was. The heap is filled down to its last bytes, so the change's
// own allocation is the one that fails, every time.
public class OutOfMemoryLinksTest {
    static final class Kid extends Group {
        final int number;

        Kid(int number) {
            this.number = number;
        }
    }

    private interface Change {
        void run();
    }

    private static Object[] hog;

    // What the change threw with the heap full, null for nothing.
    private static Throwable underFullHeap(Change change) {
        Throwable thrown = null;
        for (int size = 1 << 20; size > 0;) {
            try {
                Object[] block = new Object[size];
                block[0] = hog;
                hog = block;
            } catch (OutOfMemoryError full) {
                size /= 2;
            }
        }
        try {
            change.run();
        } catch (Throwable t) {
            thrown = t;
        }
        hog = null;
        return thrown;
    }

    private static void assertOutOfMemory(Throwable thrown) {
        assertTrue("expected OutOfMemoryError, got " + thrown, thrown instanceof OutOfMemoryError);
    }

    @Test
    public void aChildAddedWithoutRoomIsNotAdded() {
        Group group = new Group();
        for (int i = 0; i < 4; ++i)
            group.addChild(new Kid(i)); // the child links are full
        final Kid kid = new Kid(4);
        assertOutOfMemory(underFullHeap(() -> group.addChild(kid)));
        assertEquals("children in the engine", 4, group.getChildCount());
        assertNull(kid.getParent());

        group.addChild(new Kid(4));
        System.gc();
        Node fifth = group.getChild(4);
        assertTrue("the program's subclass is kept: " + fifth, fifth instanceof Kid);
        assertEquals(4, ((Kid) fifth).number);
    }

    @Test
    public void componentsTracksCameraAndLightsStayWhenJavaCannotMakeRoom() {
        Appearance appearance = new Appearance();
        Material before = new Material();
        appearance.setMaterial(before);
        Material after = new Material();
        assertOutOfMemory(underFullHeap(() -> appearance.setMaterial(after)));
        assertSame(before, appearance.getMaterial());

        Group group = new Group();
        AnimationTrack track = new AnimationTrack(new KeyframeSequence(1, 1, KeyframeSequence.STEP),
                AnimationTrack.ALPHA);
        assertOutOfMemory(underFullHeap(() -> group.addAnimationTrack(track)));
        assertEquals(0, group.getAnimationTrackCount());

        Node aligned = new Group();
        Node reference = new Group();
        assertOutOfMemory(underFullHeap(() -> aligned.setAlignment(reference, Node.ORIGIN, null, Node.NONE)));
        assertNull(aligned.getAlignmentReference(Node.Z_AXIS));

        Graphics3D g3d = Graphics3D.getInstance();
        Camera camera = new Camera();
        g3d.setCamera(camera, null);
        Camera other = new Camera();
        assertOutOfMemory(underFullHeap(() -> g3d.setCamera(other, null)));
        assertSame(camera, g3d.getCamera(null));
        int lights = g3d.getLightCount();
        Light light = new Light();
        assertOutOfMemory(underFullHeap(() -> g3d.addLight(light, null)));
        assertEquals(lights, g3d.getLightCount());
    }
}
