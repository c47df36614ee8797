package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotSame;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.lang.ref.WeakReference;
import org.junit.Before;
import org.junit.Test;

public class Object3DTest {
    private World world;

    @Before
    public void load() throws IOException {
        world = Scenes.world("quad");
    }

    @Test
    public void findSearchesTheObjectAndWhatItRefersTo() {
        assertSame(world, world.find(30));
        assertEquals(Camera.class, world.find(10).getClass());
        assertNull(world.find(12345));
    }

    @Test
    public void getReferencesGivesThePeersOrCountsWithoutAnArray() {
        Camera camera = (Camera) world.find(10);
        Mesh mesh = (Mesh) world.find(20);
        assertEquals(4, world.getReferences(null));
        Object3D[] references = new Object3D[5];
        assertEquals(4, world.getReferences(references));
        assertSame(camera, references[0]);
        assertSame(mesh, references[1]);
        assertSame("the active camera", camera, references[2]);
        assertEquals(Background.class, references[3].getClass());
        assertNull(references[4]);
        Object3D[] again = new Object3D[4];
        world.getReferences(again);
        assertArrayEquals("the same peers each time", java.util.Arrays.copyOf(references, 4), again);
    }

    @Test
    public void getReferencesIntoTooShortAnArrayFailsAndWritesNothing() {
        Object3D[] references = new Object3D[3];
        assertThrowsExactly(IllegalArgumentException.class, "Background exceeds reference count in getReferences",
                () -> world.getReferences(references));
        assertArrayEquals(new Object3D[3], references);
        assertThrowsExactly(IllegalArgumentException.class, "Node::getReferences: maxReferences exceeded.",
                () -> world.getReferences(new Object3D[0]));
    }

    @Test
    public void userIdAndUserObject() {
        world.setUserID(-7);
        assertEquals(-7, world.getUserID());
        assertNull(world.getUserObject());
        Object data = new StringBuilder("data");
        world.setUserObject(data);
        assertSame(data, world.getUserObject());
        world.setUserObject(null);
        assertNull(world.getUserObject());
    }

    @Test
    public void userParametersOfAFileAreNoJavaObject() {
        assertNull(backgroundOf(world).getUserObject());
    }

    private static Object3D backgroundOf(World world) {
        Object3D[] references = new Object3D[4];
        world.getReferences(references);
        return references[3];
    }

    @Test
    public void duplicateMakesANewObjectWithItsOwnPeer() {
        Object3D mesh = world.find(20);
        Object3D copy = mesh.duplicate();
        assertNotSame(mesh, copy);
        assertEquals(Mesh.class, copy.getClass());
        assertEquals(20, copy.getUserID());
        copy.setUserID(21);
        assertEquals(20, mesh.getUserID());
    }

    @Test
    public void animationTracks() throws IOException {
        World turning = Scenes.world("viewer");
        Object3D cube = turning.find(1);
        assertEquals(1, cube.getAnimationTrackCount());
        AnimationTrack track = cube.getAnimationTrack(0);
        assertSame(track, cube.getAnimationTrack(0));
        assertThrowsExactly(IndexOutOfBoundsException.class, "Object3D::getAnimationTrack index out of range.",
                () -> cube.getAnimationTrack(1));
        assertThrowsExactly(IllegalArgumentException.class, "attempt to add an AnimationTrack multiple times",
                () -> cube.addAnimationTrack(track));
        assertThrowsExactly(NullPointerException.class, "animationTrack is null", () -> cube.addAnimationTrack(null));
        cube.removeAnimationTrack(null);
        assertEquals(1, cube.getAnimationTrackCount());
        cube.removeAnimationTrack(track);
        assertEquals(0, cube.getAnimationTrackCount());
        assertNull("no tracks", cube.getAnimationTrack(0));
        cube.addAnimationTrack(track);
        assertEquals(1, cube.getAnimationTrackCount());
    }

    @Test
    public void animateGivesTheValidityOfTheResult() throws IOException {
        assertEquals("nothing animated stays valid", Integer.MAX_VALUE, world.animate(0));
        World turning = Scenes.world("viewer");
        int validity = turning.animate(1000);
        assertTrue("a turning cube changes soon: " + validity, validity >= 0 && validity < Integer.MAX_VALUE);
    }

    @Test
    public void destroyOfHandleZeroDoesNothing() {
        Object3D.destroyObject3DN(0);
        assertEquals(30, world.getUserID());
    }

    // The world holds the mesh, so the mesh keeps its one peer however long Java drops it.
    @Test
    public void aPeerTheSceneHoldsOutlivesCollections() throws InterruptedException {
        WeakReference<Object3D> first = new WeakReference<>(world.find(20));
        assertFalse("the peer is collected", Scenes.collectUntil(() -> first.get() == null));
        assertSame(first.get(), world.find(20));
        assertEquals(20, first.get().getUserID());
    }

    // Peers whose cell a test released by hand: kept reachable, so that their Cleaner never
    // releases the cell a second time.
    private static final java.util.List<Object3D> releasedByHand = new java.util.ArrayList<>();

    // A cell released while its peer is still reachable must not be handed out again.
    @Test
    public void aReleasedCellIsNeverReachedThroughAGetter() {
        Object3D mesh = world.find(20);
        releasedByHand.add(mesh);
        Object3D.destroyObject3DN(mesh.handle);
        Object3D again = world.find(20); // deletes the queued cell first, then looks up the peer
        assertNotSame(mesh, again);
        assertEquals(20, again.getUserID());
        assertSame(again, world.find(20));
    }

    // A peer made with handle 0 (no engine object) registers nothing and releases nothing.
    @Test
    public void aPeerWithoutAnEngineObjectIsHarmless() throws InterruptedException {
        java.lang.ref.WeakReference<Group> empty = new java.lang.ref.WeakReference<>(new Group(0));
        assertTrue(Scenes.collectUntil(() -> empty.get() == null));
        assertEquals(30, world.getUserID());
    }
}
