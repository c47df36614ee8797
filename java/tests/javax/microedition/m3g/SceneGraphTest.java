package javax.microedition.m3g;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotSame;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import org.junit.Test;

public class SceneGraphTest {
    // A copy's active camera is the copy of the original's when that camera is in the copied
    // tree, at any depth; a camera outside the tree is shared, as every outside reference is.
    @Test
    public void aDuplicatedWorldHasAnActiveCamera() {
        World world = new World();
        Group group = new Group();
        Camera inside = new Camera();
        inside.setUserID(7);
        world.addChild(new Group());
        world.addChild(group);
        group.addChild(new Light());
        group.addChild(inside);
        world.setActiveCamera(inside);

        World copy = (World) world.duplicate();
        Camera copied = copy.getActiveCamera();
        assertNotSame(inside, copied);
        assertSame(copy.find(7), copied);
        assertSame(copy, copied.getParent().getParent());
        assertSame("the original keeps its own", inside, world.getActiveCamera());

        Camera outside = new Camera();
        world.setActiveCamera(outside);
        assertSame(outside, ((World) world.duplicate()).getActiveCamera());
    }

    @Test
    public void nodeSettings() {
        Group n = new Group();
        assertTrue(n.isRenderingEnabled());
        n.setRenderingEnable(false);
        assertFalse(n.isRenderingEnabled());
        n.setPickingEnable(false);
        assertFalse(n.isPickingEnabled());
        assertEquals(-1, n.getScope());
        n.setScope(6);
        assertEquals(6, n.getScope());
        n.setAlphaFactor(0.5f);
        assertEquals(0.5f, n.getAlphaFactor(), 0);
        assertNull("a root has no parent", n.getParent());
    }

    @Test
    public void groupsHoldChildrenAsTheirPeers() {
        Group g = new Group();
        Light a = new Light();
        Camera b = new Camera();
        g.addChild(a);
        g.addChild(b);
        assertEquals(2, g.getChildCount());
        assertSame(b, g.getChild(1));
        assertSame(g, a.getParent());
        g.removeChild(a);
        g.removeChild(null);
        assertEquals(1, g.getChildCount());
        assertNull(a.getParent());
    }

    @Test
    public void getTransformToBetweenNodesOfOneTree() {
        World w = new World();
        Group g = new Group();
        g.setTranslation(1, 2, 3);
        Light l = new Light();
        l.setTranslation(0, 0, 5);
        g.addChild(l);
        w.addChild(g);
        Transform t = new Transform();
        assertTrue(l.getTransformTo(w, t));
        float[] origin = {0, 0, 0, 1};
        t.transform(origin);
        assertArrayEquals(new float[] {1, 2, 8, 1}, origin, 1e-6f);

        Group elsewhere = new Group();
        Transform untouched = new Transform();
        untouched.postScale(3, 3, 3);
        float[] before = TransformTest.matrixOf(untouched);
        assertFalse(l.getTransformTo(elsewhere, untouched));
        assertArrayEquals("left as it was", before, TransformTest.matrixOf(untouched), 0);
    }

    @Test
    public void nodeErrors() {
        World w = new World();
        Group g = new Group();
        w.addChild(g);
        Transform t = new Transform();
        new ErrorTable()
                .row("alpha 1.5", IllegalArgumentException.class,
                        "Node.setAlphaFactor  invalid value for alphaFactor arg.", () -> g.setAlphaFactor(1.5f))
                .row("getTransformTo(null)", NullPointerException.class, "The target of getTransformTo is null",
                        () -> g.getTransformTo(null, t))
                .row("getTransformTo(w, null)", NullPointerException.class, "transform is null",
                        () -> g.getTransformTo(w, null))
                .row("alignment target axis X", IllegalArgumentException.class,
                        "Node.getAlignment( )  -- axis not valid. ", () -> g.getAlignmentTarget(Node.X_AXIS))
                .row("alignment reference axis ORIGIN", IllegalArgumentException.class,
                        "Node.getAlignment( )  -- axis not valid. ", () -> g.getAlignmentReference(Node.ORIGIN))
                .row("alignment target 149", IllegalArgumentException.class, "Invalid alignment zTarget: 149",
                        () -> g.setAlignment(null, 149, null, Node.NONE))
                .row("alignment target 0", IllegalArgumentException.class, "Invalid alignment yTarget: 0",
                        () -> g.setAlignment(null, Node.NONE, null, 0))
                .row("same reference and target twice", IllegalArgumentException.class,
                        "Invalid configuration of alignment.  zRef == yRef and zTarget == yTarget != NONE",
                        () -> g.setAlignment(w, Node.Z_AXIS, w, Node.Z_AXIS))
                .row("reference in another tree", IllegalArgumentException.class,
                        "Node.setAlignment -- no common ancestors between this node and zRef",
                        () -> g.setAlignment(new Group(), Node.ORIGIN, null, Node.NONE))
                .check();
    }

    @Test
    public void groupErrors() {
        Group g = new Group();
        World w = new World();
        g.addChild(new Group());
        new ErrorTable()
                .row("addChild(null)", NullPointerException.class, "child is null", () -> g.addChild(null))
                .row("native addChild 0", IllegalArgumentException.class, "child is null.",
                        () -> Group.addChildN(g.handle, 0))
                .row("addChild(itself)", IllegalArgumentException.class, "Attempt to add this Node as own child",
                        () -> g.addChild(g))
                .row("addChild(world)", IllegalArgumentException.class,
                        "Child is a instance of World and must remain the root of the scene.", () -> g.addChild(w))
                .row("addChild(another's child)", IllegalArgumentException.class,
                        "Attempt to add a child that already has a parent", () -> w.addChild(g.getChild(0)))
                .row("getChild(count)", IndexOutOfBoundsException.class,
                        "child index must be non-negative and less than the size of the child array",
                        () -> g.getChild(1))
                .row("getChild(-1)", IndexOutOfBoundsException.class,
                        "child index must be non-negative and less than the size of the child array",
                        () -> g.getChild(-1))
                .check();
        assertEquals(1, g.getChildCount());
    }

    @Test
    public void worldBackgroundAndActiveCamera() throws IOException {
        World w = new World();
        assertNull(w.getBackground());
        assertNull(w.getActiveCamera());
        Background b = Scenes.world("quad").getBackground();
        w.setBackground(b);
        assertSame(b, w.getBackground());
        w.setBackground(null);
        assertNull(w.getBackground());
        Camera c = new Camera();
        w.setActiveCamera(c);
        assertSame(c, w.getActiveCamera());
        Scenes.assertThrowsExactly(NullPointerException.class, "trying to setActiveCamera to null",
                () -> w.setActiveCamera(null));
        assertSame(c, w.getActiveCamera());
    }

    @Test
    public void cameraProjections() {
        Camera c = new Camera();
        c.setPerspective(60, 2, 1, 50);
        float[] params = new float[5];
        assertEquals(Camera.PERSPECTIVE, c.getProjection(params));
        assertArrayEquals(new float[] {60, 2, 1, 50, 0}, params, 0);
        assertEquals(Camera.PERSPECTIVE, c.getProjection((float[]) null));
        assertEquals(Camera.PERSPECTIVE, c.getProjection((Transform) null));
        c.setParallel(4, 1, 1, 10);
        Transform projection = new Transform();
        assertEquals(Camera.PARALLEL, c.getProjection(projection));
        assertEquals(0.5f, TransformTest.matrixOf(projection)[0], 1e-6f);

        Transform generic = new Transform();
        generic.postScale(2, 3, 4);
        c.setGeneric(generic);
        float[] untouched = {9, 9, 9, 9};
        assertEquals(Camera.GENERIC, c.getProjection(untouched));
        assertArrayEquals(new float[] {9, 9, 9, 9}, untouched, 0);
        assertEquals(Camera.GENERIC, c.getProjection(projection));
        assertArrayEquals(TransformTest.matrixOf(generic), TransformTest.matrixOf(projection), 0);

        new ErrorTable()
                .row("fovy 180", IllegalArgumentException.class,
                        "Camera.setPerspective - fovy argument must be less than 180 degrees",
                        () -> c.setPerspective(180, 1, 1, 10))
                .row("negative height", IllegalArgumentException.class,
                        "Camera.setParallel - fovy argument must be >= 0.0", () -> c.setParallel(-1, 1, 1, 10))
                .row("setGeneric(null)", NullPointerException.class, "transform is null", () -> c.setGeneric(null))
                .row("3 projection parameters", IllegalArgumentException.class,
                        "params must hold at least 4 elements", () -> c.getProjection(new float[3]))
                .check();
        assertEquals(Camera.GENERIC, c.getProjection((float[]) null));
    }

    @Test
    public void lightParameters() {
        Light l = new Light();
        assertEquals(Light.DIRECTIONAL, l.getMode());
        l.setMode(Light.SPOT);
        assertEquals(Light.SPOT, l.getMode());
        l.setColor(0x123456);
        assertEquals(0x123456, l.getColor());
        l.setIntensity(2.5f);
        assertEquals(2.5f, l.getIntensity(), 0);
        l.setAttenuation(1, 2, 3);
        assertEquals(1f, l.getConstantAttenuation(), 0);
        assertEquals(2f, l.getLinearAttenuation(), 0);
        assertEquals(3f, l.getQuadraticAttenuation(), 0);
        l.setSpotAngle(90);
        assertEquals(90f, l.getSpotAngle(), 0);
        l.setSpotExponent(128);
        assertEquals(128f, l.getSpotExponent(), 0);
        new ErrorTable()
                .row("mode 127", IllegalArgumentException.class, "Invalid light mode: 127", () -> l.setMode(127))
                .row("spot angle 90.5", IllegalArgumentException.class,
                        "Invalid spotlight angle -- value out of range.", () -> l.setSpotAngle(90.5f))
                .row("spot exponent 129", IllegalArgumentException.class,
                        "Invalid spotlight exponent -- value out of range.", () -> l.setSpotExponent(129))
                .row("negative attenuation", IllegalArgumentException.class,
                        "Invalid Attenuation value - negative values not allowed.", () -> l.setAttenuation(-1, 0, 0))
                .row("zero attenuation", IllegalArgumentException.class, "Invalid Attenuation values - all are zero.",
                        () -> l.setAttenuation(0, 0, 0))
                .check();
        assertEquals(90f, l.getSpotAngle(), 0);
        assertEquals(Light.SPOT, l.getMode());
    }

    @Test
    public void spriteImageAndCrop() throws IOException {
        Image2D image = null;
        for (Object3D o : Scenes.loadAll("viewer"))
            if (o instanceof Image2D)
                image = (Image2D) o;
        Sprite3D s = new Sprite3D(true, image, null);
        assertTrue(s.isScaled());
        assertSame(image, s.getImage());
        assertNull(s.getAppearance());
        assertArrayEquals("the whole 8 x 8 image", new int[] {0, 0, 8, 8},
                new int[] {s.getCropX(), s.getCropY(), s.getCropWidth(), s.getCropHeight()});
        s.setCrop(1, 2, -3, 4);
        assertArrayEquals(new int[] {1, 2, -3, 4},
                new int[] {s.getCropX(), s.getCropY(), s.getCropWidth(), s.getCropHeight()});
        new ErrorTable()
                .row("setImage(null)", NullPointerException.class, "Sprite.setImage() called with null image",
                        () -> s.setImage(null))
                .row("new sprite without image", NullPointerException.class,
                        "Sprite.setImage() called with null image", () -> new Sprite3D(false, null, null))
                .row("crop 257 wide", IllegalArgumentException.class,
                        "m3g.Sprite3D.setCrop .. width and/or height exceed limits", () -> s.setCrop(0, 0, 257, 1))
                .check();
        assertSame(image, s.getImage());
    }
}
