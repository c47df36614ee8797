package javax.microedition.m3g;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;

import org.junit.Before;
import org.junit.Test;

// Alignment from Java: the constants NONE .. Z_AXIS reach the library and come back unchanged.
public class AlignmentTest {
    private World world;
    private Camera camera;
    private Group billboard;

    @Before
    public void build() {
        world = new World();
        camera = new Camera();
        camera.setTranslation(5, 0, 0);
        world.addChild(camera);
        billboard = new Group();
        world.addChild(billboard);
        // Alignment reads the cached transforms to the root; asking for one brings them up to date.
        camera.getTransformTo(world, new Transform());
    }

    // Where the billboard's local axis ends up in world coordinates.
    private float[] worldAxis(float x, float y, float z) {
        Transform toWorld = new Transform();
        billboard.getCompositeTransform(toWorld);
        float[] v = {x, y, z, 0};
        toWorld.transform(v);
        return new float[] {v[0], v[1], v[2]};
    }

    @Test
    public void settingsComeBackAsTheJavaConstants() {
        assertEquals(Node.NONE, billboard.getAlignmentTarget(Node.Z_AXIS));
        billboard.setAlignment(camera, Node.ORIGIN, world, Node.Y_AXIS);
        assertEquals(Node.ORIGIN, billboard.getAlignmentTarget(Node.Z_AXIS));
        assertEquals(Node.Y_AXIS, billboard.getAlignmentTarget(Node.Y_AXIS));
        assertSame(camera, billboard.getAlignmentReference(Node.Z_AXIS));
        assertSame(world, billboard.getAlignmentReference(Node.Y_AXIS));
        billboard.setAlignment(null, Node.NONE, null, Node.NONE);
        assertNull(billboard.getAlignmentReference(Node.Z_AXIS));
    }

    @Test
    public void zAxisTurnsTowardsTheReferenceOrigin() {
        billboard.setAlignment(camera, Node.ORIGIN, null, Node.NONE);
        billboard.align(null);
        assertArrayEquals(new float[] {1, 0, 0}, worldAxis(0, 0, 1), 1e-5f);
    }

    @Test
    public void zAxisFollowsTheReferenceAxis() {
        camera.setOrientation(90, 1, 0, 0); // the camera's z axis now points down
        camera.getTransformTo(world, new Transform());
        billboard.setAlignment(camera, Node.Z_AXIS, null, Node.NONE);
        world.align(null);
        assertArrayEquals(new float[] {0, -1, 0}, worldAxis(0, 0, 1), 1e-5f);
    }

    @Test
    public void alignmentErrorsByTheirMessage() {
        billboard.setAlignment(null, Node.ORIGIN, null, Node.NONE);
        World other = new World();
        Group stranger = new Group();
        other.addChild(stranger);
        Group squashed = new Group();
        squashed.setScale(0, 0, 0);
        Group flat = new Group();
        squashed.addChild(flat);
        world.addChild(squashed);
        flat.setAlignment(camera, Node.ORIGIN, null, Node.NONE);
        flat.getTransformTo(world, new Transform());
        new ErrorTable()
                .row("reference in another scene graph", IllegalStateException.class,
                        "Node.align - z-axis reference is not in the same scene graph as this node",
                        () -> billboard.align(stranger))
                .row("aligned to itself", IllegalStateException.class,
                        "Node.align - z-axis reference is aligned to itself or a decendent",
                        () -> billboard.align(null))
                .row("under a parent scaled to nothing", ArithmeticException.class,
                        "Unable to invert matrix -- singularity encountered in the matrix", () -> squashed.align(null))
                .check();
    }
}
