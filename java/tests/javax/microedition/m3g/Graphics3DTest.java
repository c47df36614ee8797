package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.util.Hashtable;
import org.junit.After;
import org.junit.Test;

// Runs without an X display: the render target cannot be set up, everything else works.
public class Graphics3DTest {
    private final Graphics3D g3d = Graphics3D.getInstance();

    @After
    public void reset() {
        g3d.resetLights();
        g3d.setCamera(null, null);
    }

    @Test
    public void oneInstanceForTheProcess() {
        assertSame(g3d, Graphics3D.getInstance());
        assertSame(g3d, Graphics3D.getInstanceN());
    }

    @Test
    public void propertiesComeFromOpenGLES() {
        Hashtable<String, Object> properties = Graphics3D.getProperties();
        assertEquals(14, properties.size());
        String[] booleans = {"supportAntialiasing", "supportTrueColor", "supportDithering", "supportMipmapping",
                "supportPerspectiveCorrection", "supportLocalCameraLighting"};
        for (String key : booleans)
            assertEquals(key, Boolean.class, properties.get(key).getClass());
        String[] ints = {"maxLights", "maxViewportWidth", "maxViewportHeight", "maxViewportDimension",
                "maxTextureDimension", "maxSpriteCropDimension", "maxTransformsPerVertex", "maxTextureUnits"};
        for (String key : ints)
            assertEquals(key, Integer.class, properties.get(key).getClass());
        assertEquals(Boolean.FALSE, properties.get("supportLocalCameraLighting"));
        assertEquals(256, properties.get("maxSpriteCropDimension"));
        assertTrue((Integer) properties.get("maxLights") >= 8);
        properties.clear();
        assertEquals("a copy each time", 14, Graphics3D.getProperties().size());
    }

    // Without a display the set-up fails at its first step, is never retried, and every bind
    // reports it.
    @Test
    public void withoutADisplayEveryBindFails() {
        for (int i = 0; i < 2; ++i) {
            assertThrowsExactly(IllegalArgumentException.class, "Failed to get display", () -> g3d.bindTarget(this));
            assertThrowsExactly(IllegalArgumentException.class, "Couldn't initialize surface",
                    () -> g3d.bindTarget(this, true, 0));
        }
        assertNull(g3d.getTarget());
        g3d.releaseTarget(); // nothing bound, no surface: reports nothing
    }

    @Test
    public void bindChecksItsTargetInJava() {
        assertThrowsExactly(NullPointerException.class, "target is null", () -> g3d.bindTarget(null));
        assertThrowsExactly(NullPointerException.class, "target is null", () -> g3d.bindTarget(null, false, 0));
    }

    @Test
    public void viewportAndDepthRangeNeedATarget() {
        assertThrowsExactly(IllegalStateException.class, "setViewport called when renderingTarget has not been set.",
                () -> g3d.setViewport(0, 0, 10, 10));
        assertThrowsExactly(IllegalStateException.class, "setDepthRange called when renderingTarget has not been set.",
                () -> g3d.setDepthRange(0, 1));
        assertEquals(0.0f, g3d.getDepthRangeNear(), 0.0f);
        assertEquals(1.0f, g3d.getDepthRangeFar(), 0.0f);
    }

    @Test
    public void renderChecksItsArguments() throws IOException {
        assertThrowsExactly(NullPointerException.class, "world is null", () -> g3d.render((World) null));
        assertThrowsExactly(IllegalArgumentException.class, "Graphics3D.render(world) -- world is null ",
                () -> Graphics3D.renderN(g3d.handle, 0));
        World world = Scenes.world("viewer");
        Light light = firstLight(world);
        assertThrowsExactly(IllegalArgumentException.class,
                "m3g.Graphics3D.render(node, transform)  called on illegal Node subclass", () -> g3d.render(light, null));
        assertThrowsExactly(IllegalStateException.class, "Graphics3D.render(world) -- RenderTarget is null",
                () -> g3d.render(world));
        assertThrowsExactly(NullPointerException.class, "vertices is null", () -> g3d.render(null, null, null, null));
    }

    private static Light firstLight(World world) {
        Object3D[] references = new Object3D[world.getReferences(null)];
        world.getReferences(references);
        for (Object3D object : references)
            if (object instanceof Light)
                return (Light) object;
        throw new AssertionError("the scene has a light");
    }

    @Test
    public void lights() throws IOException {
        Light light = firstLight(Scenes.world("viewer"));
        assertThrowsExactly(NullPointerException.class, "light is null", () -> g3d.addLight(null, null));
        assertThrowsExactly(NullPointerException.class, "Graphics3D.addLight() -- light is null",
                () -> Graphics3D.addLightN(g3d.handle, 0, 0));
        assertEquals(0, g3d.addLight(light, null));
        assertEquals(1, g3d.addLight(light, null));
        assertEquals(2, g3d.getLightCount());
        assertSame(light, g3d.getLight(0, null));
        assertThrowsExactly(IndexOutOfBoundsException.class, "Graphics3D.getLight() index out of range",
                () -> g3d.getLight(2, null));
        assertThrowsExactly(IndexOutOfBoundsException.class, "index out of range", () -> g3d.setLight(2, light, null));
        g3d.setLight(1, null, null); // removes the entry
        assertEquals(1, g3d.getLightCount());
        g3d.resetLights();
        assertEquals(0, g3d.getLightCount());
    }

    // getLight writes the light-to-world transform each light was given, the identity for none;
    // a removed entry takes its transform along.
    @Test
    public void getLightWritesTheTransformOfItsEntry() {
        Light light = new Light();
        Light other = new Light();
        Transform placed = new Transform();
        placed.postTranslate(1, 2, 3);
        placed.postRotate(90, 0, 0, 1);
        placed.postScale(2, 2, 2);
        Transform moved = new Transform();
        moved.postTranslate(-4, 5, -6);
        float[] identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        g3d.addLight(light, placed);
        g3d.addLight(other, null);
        g3d.addLight(light, moved);

        Object[][] rows = {{0, light, matrixOf(placed)}, {1, other, identity}, {2, light, matrixOf(moved)}};
        for (Object[] row : rows) {
            Transform written = new Transform();
            written.postScale(7, 7, 7);
            assertSame(row[1], g3d.getLight((Integer) row[0], written));
            assertArrayEquals("entry " + row[0], (float[]) row[2], matrixOf(written), 0);
        }
        g3d.setLight(1, other, moved);
        Transform written = new Transform();
        g3d.getLight(1, written);
        assertArrayEquals(matrixOf(moved), matrixOf(written), 0);
        g3d.setLight(0, null, null);
        assertSame(other, g3d.getLight(0, written));
        assertArrayEquals(matrixOf(moved), matrixOf(written), 0);
    }

    private static float[] matrixOf(Transform transform) {
        float[] m = new float[16];
        transform.get(m);
        return m;
    }

    @Test
    public void cameraIsHandedBackAsItsPeer() throws IOException {
        World world = Scenes.world("quad");
        Camera camera = (Camera) world.find(10);
        g3d.setCamera(camera, null);
        assertSame(camera, g3d.getCamera(null));
        g3d.setCamera(null, null);
        assertNull(g3d.getCamera(null));
    }

    // A singular camera transform is an arithmetic failure, and the camera before it stays.
    @Test
    public void aSingularCameraTransformIsAnArithmeticException() {
        Camera camera = new Camera();
        g3d.setCamera(camera, null);
        Transform singular = new Transform();
        singular.set(new float[16]);
        assertThrowsExactly(ArithmeticException.class,
                "Unable to invert matrix -- singularity encountered in the matrix",
                () -> g3d.setCamera(new Camera(), singular));
        assertSame(camera, g3d.getCamera(null));
    }
}
