package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import org.junit.After;
import org.junit.Test;

// Runs against a private X server: binding sets up the library's window.
public class Graphics3DWindowTest {
    private final Graphics3D g3d = Graphics3D.getInstance();
    private final Object target = new Object();

    @After
    public void release() {
        g3d.releaseTarget();
    }

    @Test
    public void bindSetsTheViewportToTheWindowAndRemembersTheTarget() {
        assertNull(g3d.getTarget());
        g3d.bindTarget(target, false, Graphics3D.DITHER | Graphics3D.OVERWRITE);
        assertSame(target, g3d.getTarget());
        assertEquals(Graphics3D.DITHER | Graphics3D.OVERWRITE, g3d.getHints());
        assertFalse(g3d.isDepthBufferEnabled());
        assertEquals(0, g3d.getViewportX());
        assertEquals(0, g3d.getViewportY());
        assertEquals(640, g3d.getViewportWidth());
        assertEquals(480, g3d.getViewportHeight());
        g3d.setViewport(10, 20, 30, 40);
        assertEquals(30, g3d.getViewportWidth());
        g3d.setDepthRange(0.25f, 0.75f);
        assertEquals(0.25f, g3d.getDepthRangeNear(), 0.0f);
        g3d.setDepthRange(0, 1);
        g3d.releaseTarget();
        assertNull("forgotten once released", g3d.getTarget());
        g3d.bindTarget(target);
        assertTrue(g3d.isDepthBufferEnabled());
        assertEquals(0, g3d.getHints());
    }

    @Test
    public void bindChecksItsStateAndHints() {
        assertThrowsExactly(IllegalArgumentException.class, "Exception: invalid hints argument.",
                () -> g3d.bindTarget(target, true, 31));
        assertNull(g3d.getTarget());
        g3d.bindTarget(target);
        assertThrowsExactly(IllegalStateException.class,
                "Exception: GLDrawable already bound.  releaseTarget must be called first", () -> g3d.bindTarget(target));
        assertSame("the first target stays bound", target, g3d.getTarget());
        assertThrowsExactly(IllegalArgumentException.class, "setViewport called with width or height =< 0.",
                () -> g3d.setViewport(0, 0, 0, 10));
        assertThrowsExactly(IllegalArgumentException.class, "near must be in interval 0 <= near <= 1",
                () -> g3d.setDepthRange(-0.5f, 1));
    }

    @Test
    public void framesRenderAndReleaseWithoutATargetIsQuiet() throws IOException {
        World world = Scenes.world("quad");
        for (int i = 0; i < 3; ++i) {
            g3d.bindTarget(target);
            g3d.clear(null);
            g3d.render(world);
            g3d.releaseTarget();
        }
        g3d.releaseTarget();
        g3d.releaseTarget();
    }

    @Test
    public void renderingWithoutACameraIsAnIllegalState() throws IOException {
        Object3D mesh = Scenes.world("quad").find(20);
        g3d.setCamera(null, null);
        g3d.bindTarget(target);
        assertThrowsExactly(IllegalStateException.class, "Render called when no currentCamera defined.",
                () -> g3d.render((Node) mesh, null));
    }

    // Thread A binds, draws and releases, and stays alive; thread B then binds and draws. While A
    // holds the target, B can neither bind (IllegalStateException, as for any target already
    // bound) nor release it.
    @Test
    public void anotherThreadBindsOnceTheHolderHasReleased() throws Exception {
        ExecutorService a = Executors.newSingleThreadExecutor();
        ExecutorService b = Executors.newSingleThreadExecutor();
        try {
            on(a, () -> clearedFrame(0x884422));
            assertEquals(0x2266AA, on(b, () -> clearedFrame(0x2266AA)).rgb(320, 240));

            on(a, () -> {
                g3d.bindTarget(target);
                return null;
            });
            on(b, () -> {
                assertThrowsExactly(IllegalStateException.class,
                        "Exception: GLDrawable already bound on another thread."
                                + "  releaseTarget must be called on that thread first",
                        () -> g3d.bindTarget(target));
                assertThrowsExactly(IllegalStateException.class,
                        "Exception: GLDrawable bound on another thread.  releaseTarget must be called on that thread",
                        () -> g3d.releaseTarget());
                return null;
            });
            assertSame("B left A's binding alone", target, g3d.getTarget());
            on(a, () -> {
                g3d.releaseTarget();
                return null;
            });
            assertEquals(0x4488CC, on(b, () -> clearedFrame(0x4488CC)).rgb(320, 240));
        } finally {
            a.shutdown();
            b.shutdown();
        }
    }

    // A game's level shares its appearance with a pooled mesh taken out of it, a mesh never
    // added and the previous level's mesh: a frame of the level shows the level's mesh alone.
    @Test
    public void aFrameShowsOnlyTheMeshesOfTheRenderedWorld() throws Exception {
        Appearance shared = new Appearance();
        World level = worldSeenFromAbove();
        level.addChild(squareAt(-3, 0, shared));
        Mesh pooled = squareAt(3, 0, shared);
        level.addChild(pooled);
        Mesh parentless = squareAt(0, 3, shared);
        World previous = worldSeenFromAbove();
        previous.addChild(squareAt(0, -3, shared));

        ScreenPixels.afterFrame(g -> g.render(previous));
        ScreenPixels.afterFrame(g -> g.render(level));
        level.removeChild(pooled);
        ScreenPixels frame = ScreenPixels.afterFrame(g -> g.render(level));
        assertEquals("the level's mesh", 0xFFFFFF, frame.rgb(176, 240));
        assertEquals("the mesh taken out of the level", 0, frame.rgb(464, 240));
        assertEquals("the mesh never added", 0, frame.rgb(320, 96));
        assertEquals("the previous level's mesh", 0, frame.rgb(320, 384));
        assertSame(null, parentless.getParent());
    }

    // A World of a parallel camera 10 units high over the window (48 pixels a unit).
    private static World worldSeenFromAbove() {
        World world = new World();
        Camera camera = new Camera();
        camera.setParallel(10, 640f / 480f, -10, 10);
        world.addChild(camera);
        world.setActiveCamera(camera);
        return world;
    }

    // A white 2 x 2 square centred at (x, y).
    private static Mesh squareAt(float x, float y, Appearance appearance) {
        Mesh mesh = new Mesh(Geometry.squareVertices(), Geometry.strip(), appearance);
        mesh.setTranslation(x, y, 0);
        return mesh;
    }

    // While A holds the target, B's calls that draw into it or change its viewport or depth range
    // are refused and change nothing: A's viewport stays, and the texture and background image
    // that B named draw whole in A's next frames.
    @Test
    public void anotherThreadCannotDrawIntoTheTargetItDoesNotHold() throws Exception {
        Appearance appearance = new Appearance();
        appearance.setTexture(0, new Texture2D(new Image2D(Image2D.RGB, 1, 1, new byte[] {0x20, (byte) 0xC0, 0x40})));
        World world = texturedSquareWorld(appearance);
        Mesh mesh = (Mesh) world.getChild(1);
        VertexBuffer vertices = mesh.getVertexBuffer();
        Background pictured = new Background();
        pictured.setImage(new Image2D(Image2D.RGB, 1, 1, new byte[] {0x60, 0x30, (byte) 0x90}));
        Transform identity = new Transform();

        ExecutorService a = Executors.newSingleThreadExecutor();
        ExecutorService b = Executors.newSingleThreadExecutor();
        try {
            on(a, () -> {
                g3d.bindTarget(target);
                return null;
            });
            on(b, () -> {
                String message = "Exception: GLDrawable bound on another thread.  Rendering calls must be made on that thread";
                Scenes.ThrowingRunnable[] calls = {
                    () -> g3d.render(world),
                    () -> g3d.render(mesh, identity),
                    () -> g3d.render(vertices, Geometry.strip(), appearance, identity),
                    () -> g3d.render(vertices, Geometry.strip(), appearance, identity, -1),
                    () -> g3d.clear(pictured),
                    () -> g3d.setViewport(0, 0, 10, 10),
                    () -> g3d.setDepthRange(0.5f, 0.6f),
                };
                for (Scenes.ThrowingRunnable call : calls)
                    assertThrowsExactly(IllegalStateException.class, message, call);
                return null;
            });
            on(a, () -> {
                assertEquals(640, g3d.getViewportWidth());
                assertEquals(0.0f, g3d.getDepthRangeNear(), 0.0f);
                g3d.render(world);
                g3d.releaseTarget();
                return null;
            });
            assertEquals("the texture", 0x20C040, ScreenPixels.capture().rgb(320, 240));
            assertEquals("the background image", 0x603090,
                    on(a, () -> ScreenPixels.afterFrame(g -> g.clear(pictured))).rgb(320, 240));
        } finally {
            a.shutdown();
            b.shutdown();
        }
    }

    // A thread that ends while it holds the target lets go of it: the next thread binds.
    @Test
    public void aThreadThatEndsHoldingTheTargetLetsItGo() throws Exception {
        Thread holder = new Thread(() -> g3d.bindTarget(target));
        holder.start();
        holder.join();
        assertEquals(0x6644AA, clearedFrame(0x6644AA).rgb(320, 240));
        assertSame(null, g3d.getTarget());
    }

    // A thread that never bound cannot draw into the target that an ended thread left bound:
    // nothing is current on it, and what it would upload would count as uploaded. The textures
    // its frame named draw whole in the frames of the next thread that binds.
    @Test
    public void aThreadThatNeverBoundCannotDrawAfterTheHolderEnded() throws Exception {
        Texture2D red = new Texture2D(new Image2D(Image2D.RGB, 1, 1, new byte[] {(byte) 0xE0, 0x10, 0x10}));
        Texture2D green = new Texture2D(new Image2D(Image2D.RGB, 1, 1, new byte[] {0x10, (byte) 0xD0, 0x20}));
        Appearance appearance = new Appearance();
        appearance.setTexture(0, red);
        World world = texturedSquareWorld(appearance);

        Thread holder = new Thread(() -> g3d.bindTarget(target));
        holder.start();
        holder.join();
        ExecutorService stray = Executors.newSingleThreadExecutor();
        try {
            on(stray, () -> {
                assertThrowsExactly(IllegalStateException.class,
                        "Exception: GLDrawable bound on another thread.  Rendering calls must be made on that thread",
                        () -> g3d.render(world));
                appearance.setTexture(0, green);
                assertThrowsExactly(IllegalStateException.class,
                        "Exception: GLDrawable bound on another thread.  Rendering calls must be made on that thread",
                        () -> g3d.render(world));
                return null;
            });
        } finally {
            stray.shutdown();
        }
        for (int frame = 0; frame < 4; ++frame) {
            boolean isRed = frame % 2 == 0;
            appearance.setTexture(0, isRed ? red : green);
            assertEquals("frame " + frame, isRed ? 0xE01010 : 0x10D020,
                    ScreenPixels.afterFrame(g -> g.render(world)).rgb(320, 240));
        }
    }

    // A refused bind leaves the target free for every thread.
    @Test
    public void aRefusedBindHoldsNothing() throws Exception {
        ExecutorService a = Executors.newSingleThreadExecutor();
        try {
            on(a, () -> {
                assertThrowsExactly(IllegalArgumentException.class, "Exception: invalid hints argument.",
                        () -> g3d.bindTarget(target, true, 31));
                return null;
            });
            assertEquals(0x336699, clearedFrame(0x336699).rgb(320, 240));
        } finally {
            a.shutdown();
        }
    }

    // The copy of a World draws as the World does, through its own copy of the active camera.
    @Test
    public void aDuplicatedWorldRendersAsTheOriginal() throws Exception {
        World world = Scenes.world("quad");
        World copy = (World) world.duplicate();
        ScreenPixels original = ScreenPixels.afterFrame(g -> g.render(world));
        ScreenPixels copied = ScreenPixels.afterFrame(g -> g.render(copy));
        assertTrue("the quad covers the middle, not the corner", original.rgb(320, 240) != original.rgb(4, 4));
        for (int[] at : new int[][] {{320, 240}, {4, 4}})
            assertEquals(original.rgb(at[0], at[1]), copied.rgb(at[0], at[1]));
    }

    // A World whose parallel camera (its child 0) sees a square (its child 1) that covers the
    // window's centre, textured through the appearance's unit 0.
    private static World texturedSquareWorld(Appearance appearance) {
        VertexBuffer vertices = Geometry.squareVertices();
        VertexArray texCoords = new VertexArray(4, 2, 2);
        texCoords.set(0, 4, new short[] {0, 0, 1, 0, 0, 1, 1, 1});
        vertices.setTexCoords(0, texCoords, 1.0f, null);
        World world = new World();
        Camera camera = new Camera();
        camera.setParallel(2, 640f / 480f, -10, 10);
        world.addChild(camera);
        world.setActiveCamera(camera);
        world.addChild(new Mesh(vertices, Geometry.strip(), appearance));
        return world;
    }

    private static <T> T on(ExecutorService thread, Callable<T> task) throws Exception {
        return thread.submit(task).get();
    }

    // One frame cleared to rgb, as the screen then shows it.
    private static ScreenPixels clearedFrame(int rgb) throws Exception {
        Background background = new Background();
        background.setColor(0xFF000000 | rgb);
        return ScreenPixels.afterFrame(g -> g.clear(background));
    }
}
