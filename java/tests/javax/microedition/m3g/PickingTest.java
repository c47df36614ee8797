package javax.microedition.m3g;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import org.junit.Before;
import org.junit.Test;

// Picking from Java: two copies of the quad's square, one in front of the other.
public class PickingTest {
    private World world;
    private Camera camera;
    private Mesh near;
    private Mesh far;

    @Before
    public void build() throws IOException {
        World quad = Scenes.world("quad");
        world = new World();
        camera = new Camera();
        camera.setParallel(2, 1, 1, 100);
        camera.setTranslation(0, 0, 10);
        world.addChild(camera);
        Group pair = new Group();
        far = (Mesh) quad.find(20).duplicate();
        near = (Mesh) quad.find(20).duplicate();
        near.setTranslation(0, 0, 2);
        pair.addChild(far);
        pair.addChild(near);
        world.addChild(pair);
    }

    @Test
    public void aRayFindsTheNearestMesh() {
        RayIntersection ri = new RayIntersection();
        assertTrue(world.pick(-1, 0.1f, 0.1f, 10, 0, 0, -1, ri));
        assertSame(near, ri.getIntersected());
        assertEquals(8f, ri.getDistance(), 1e-5f);
        assertEquals(0, ri.getSubmeshIndex());
        float[] ray = new float[6];
        ri.getRay(ray);
        assertArrayEquals(new float[] {0.1f, 0.1f, 10, 0, 0, -1}, ray, 0);
        assertEquals(1f, Math.abs(ri.getNormalZ()), 1e-5f);

        near.setPickingEnable(false);
        assertTrue(world.pick(-1, 0.1f, 0.1f, 10, 0, 0, -1, ri));
        assertSame(far, ri.getIntersected());
        assertEquals(10f, ri.getDistance(), 1e-5f);
        far.setScope(2);
        assertFalse("out of scope", world.pick(1, 0.1f, 0.1f, 10, 0, 0, -1, ri));
        assertTrue("no record needed", world.pick(2, 0.1f, 0.1f, 10, 0, 0, -1, null));
    }

    @Test
    public void aRayThroughTheCameraViewport() {
        RayIntersection ri = new RayIntersection();
        assertTrue(world.pick(-1, 0.5f, 0.5f, camera, ri));
        assertSame(near, ri.getIntersected());
        RayIntersection miss = new RayIntersection();
        assertFalse("the corner shows only background", world.pick(-1, 0.05f, 0.05f, camera, miss));
        assertNull(miss.getIntersected());
    }

    @Test
    public void aFreshRecordHitNothing() {
        RayIntersection ri = new RayIntersection();
        assertNull(ri.getIntersected());
        assertEquals(0f, ri.getDistance(), 0);
        new ErrorTable()
                .row("getRay(null)", NullPointerException.class, "ray is null", () -> ri.getRay(null))
                .row("getRay(5 floats)", IllegalArgumentException.class, "ray must hold at least 6 elements",
                        () -> ri.getRay(new float[5]))
                .row("getTextureS(-1)", IndexOutOfBoundsException.class,
                        "RayIntersection::getTextureS called with invalid index", () -> ri.getTextureS(-1))
                .row("getTextureT(-1)", IndexOutOfBoundsException.class,
                        "RayIntersection::getTextureT called with invalid index", () -> ri.getTextureT(-1))
                .row("pick without direction", IllegalArgumentException.class, "No direction vector specified!",
                        () -> world.pick(-1, 0, 0, 0, 0, 0, 0, ri))
                .row("pick through null camera", NullPointerException.class, "camera is null",
                        () -> world.pick(-1, 0.5f, 0.5f, null, ri))
                .row("native pick through camera 0", IllegalArgumentException.class,
                        "Group.pick called with null camera argument ",
                        () -> Group.pickN(world.handle, -1, 0.5f, 0.5f, 0, ri.handle))
                .check();
    }
}
