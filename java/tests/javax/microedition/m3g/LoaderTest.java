package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotSame;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;

import java.io.IOException;
import org.junit.Test;

public class LoaderTest {
    @Test
    public void nativeListsEveryObjectInFileOrderAfterTheHeadersPlace() throws IOException {
        Object3D[] all = Scenes.loadAll("quad");
        Class<?>[] expected = {null, VertexArray.class, VertexBuffer.class, TriangleStripArray.class,
                Appearance.class, Camera.class, Mesh.class, Background.class, World.class};
        assertEquals(expected.length, all.length);
        assertNull(all[0]);
        for (int i = 1; i < all.length; ++i)
            assertEquals("object " + i, expected[i], all[i].getClass());
    }

    @Test
    public void loadReturnsTheRootsAsTheSamePeersTheGraphHolds() throws IOException {
        World world = Scenes.world("quad");
        assertEquals(30, world.getUserID());
        Object3D mesh = world.find(20);
        assertEquals(Mesh.class, mesh.getClass());
        assertSame("one peer per engine object", mesh, world.find(20));
    }

    @Test
    public void eachLoadMakesNewObjects() throws IOException {
        assertNotSame(Scenes.world("quad"), Scenes.world("quad"));
    }

    @Test
    public void aMissingFileIsAnIOException() {
        assertThrowsExactly(IOException.class, "Loader::load:  Can't load file",
                () -> Loader.load(Scenes.path("no-such-scene")));
        assertThrowsExactly(IOException.class, "Loader::load:  Can't load file",
                () -> Loader.loadN(Scenes.path("no-such-scene")));
    }

    @Test
    public void loadingFromBytesIsNotImplemented() {
        assertThrowsExactly(IOException.class, "This version of Loader::load() not implemented",
                () -> Loader.load(new byte[16], 0));
        assertThrowsExactly(IOException.class, "This version of Loader::load() not implemented",
                () -> Loader.loadN(new byte[0], 0));
    }

    @Test
    public void argumentsAreCheckedBeforeTheLibrarySeesThem() {
        assertThrowsExactly(NullPointerException.class, "name is null", () -> Loader.load((String) null));
        assertThrowsExactly(NullPointerException.class, "data is null", () -> Loader.load(null, 0));
        assertThrowsExactly(IndexOutOfBoundsException.class, "offset is outside the data",
                () -> Loader.load(new byte[4], 4));
        assertThrowsExactly(IndexOutOfBoundsException.class, "offset is outside the data",
                () -> Loader.load(new byte[4], -1));
        // The natives check too, for callers inside the package.
        assertThrowsExactly(NullPointerException.class, "Loader.load: name is null", () -> Loader.loadN((String) null));
        assertThrowsExactly(NullPointerException.class, "Loader.load: data is null", () -> Loader.loadN(null, 0));
        assertThrowsExactly(NullPointerException.class, "handles is null", () -> Loader.markRootsN(null, new boolean[1]));
        assertThrowsExactly(NullPointerException.class, "isRoot is null", () -> Loader.markRootsN(new long[1], null));
        assertThrowsExactly(IllegalArgumentException.class, "isRoot is too short",
                () -> Loader.markRootsN(new long[2], new boolean[1]));
    }

    @Test
    public void theRootsAreTheObjectsThatNoOtherObjectOfTheFileRefersTo() throws IOException {
        Object3D[] all = Scenes.loadAll("quad");
        long[] handles = new long[all.length];
        for (int i = 0; i < all.length; ++i)
            handles[i] = Object3D.handleOf(all[i]);
        boolean[] isRoot = new boolean[all.length];
        Loader.markRootsN(handles, isRoot);
        for (int i = 0; i < all.length; ++i)
            assertEquals("object " + i, all[i] instanceof World, isRoot[i]);
    }
    // A keyframe sequence as a file holds it: 32-bit float keyframes.
    private static OneObjectFile.Bytes sequence(int interpolation, int components, int first, int last,
            int... times) {
        OneObjectFile.Bytes body = OneObjectFile.object3D().uint8(interpolation).uint8(KeyframeSequence.CONSTANT)
                .uint8(0).uint32(1000).uint32(first).uint32(last).uint32(components).uint32(times.length);
        for (int time : times) {
            body.uint32(time);
            for (int c = 0; c < components; ++c)
                body.float32(c);
        }
        return body;
    }

    // Whatever a well-formed file's content makes the engine refuse is invalid data, as JSR 184
    // documents: IOException with the engine's message, never NullPointerException or
    // IndexOutOfBoundsException.
    @Test
    public void contentTheEngineRefusesIsAnIOException() {
        final int sequence = OneObjectFile.KEYFRAME_SEQUENCE;
        Object[][] cases = {
            {sequence, sequence(KeyframeSequence.LINEAR, 3, 0, 1, 0, -1), "Keyframe time < 0"},
            {sequence, sequence(KeyframeSequence.LINEAR, 3, 0, 5, 0, 10), "Invalid keyframe range"},
            {sequence, sequence(KeyframeSequence.SLERP, 3, 0, 0, 0), "SLERP & SQUAD require 4 components"},
            {OneObjectFile.TRIANGLE_STRIP_ARRAY,
                OneObjectFile.object3D().uint8(0).uint32(65535).uint32(1).uint32(3), // start 65535, one strip of 3
                "TriangleStripArray constructor.   index greater than 65535 -- exceeds 16 bit capacity"},
        };
        for (Object[] c : cases)
            assertThrowsExactly(IOException.class, (String) c[2],
                    () -> OneObjectFile.load((Integer) c[0], (OneObjectFile.Bytes) c[1]));
    }
}
