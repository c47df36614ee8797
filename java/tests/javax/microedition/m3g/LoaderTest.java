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
    }
}
