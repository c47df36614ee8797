package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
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
}
