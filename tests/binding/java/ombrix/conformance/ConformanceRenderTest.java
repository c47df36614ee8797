package ombrix.conformance;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotSame;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import javax.microedition.m3g.Appearance;
import javax.microedition.m3g.Background;
import javax.microedition.m3g.Camera;
import javax.microedition.m3g.CompositingMode;
import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.Group;
import javax.microedition.m3g.Image2D;
import javax.microedition.m3g.Light;
import javax.microedition.m3g.Mesh;
import javax.microedition.m3g.MorphingMesh;
import javax.microedition.m3g.Node;
import javax.microedition.m3g.PolygonMode;
import javax.microedition.m3g.SkinnedMesh;
import javax.microedition.m3g.Texture2D;
import javax.microedition.m3g.VertexBuffer;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

// The public API driven as an application drives it: a file with external PNG and JPEG images,
// and textured, lit, blended, morphing and skinned geometry built from Java, drawn into the
// library's window and read back.
public class ConformanceRenderTest {
    private static final int RED = 0xFF0000;
    private static final int GREEN = 0x00FF00;
    private static final int BLUE = 0x0000FF;
    private static final int BLACK = 0x000000;

    private Scene scene;
    private Camera camera;

    @Before
    public void load() throws IOException {
        scene = Scene.load();
        camera = (Camera) scene.world.find(10);
    }

    @After
    public void forgetCameraAndLights() {
        Graphics3D g3d = Graphics3D.getInstance();
        g3d.resetLights();
        g3d.setCamera(null, null);
    }

    @Test
    public void theFileBringsItsExternalImages() {
        Image2D png = imageOf((Mesh) scene.world.find(1));
        Image2D jpeg = imageOf((Mesh) scene.world.find(2));
        assertEquals(4, png.getWidth());
        assertEquals(8, jpeg.getWidth());
        assertEquals(Image2D.RGB, png.getFormat());
        assertEquals(Image2D.RGB, jpeg.getFormat());
        assertFalse(png.isMutable());
        Frame frame = Frame.draw(g3d -> g3d.render(scene.world));
        frame.assertColour("PNG-textured mesh", -1.0, 0.6, RED, 0);
        frame.assertColour("JPEG-textured mesh", -0.4, 0.6, GREEN, 4);
        frame.assertColour("background", 0.5, 0.0, Scene.BACKGROUND, 0);
    }

    @Test
    public void texturesMadeInJavaReplaceAndFollowTheirImage() {
        Mesh mesh = (Mesh) scene.world.find(1);
        Image2D image = new Image2D(Image2D.RGB, 2, 2);
        image.set(0, 0, 2, 2, flat(4, 0, 0, 255));
        Texture2D texture = new Texture2D(image);
        texture.setBlending(Texture2D.FUNC_REPLACE);
        texture.setFiltering(Texture2D.FILTER_BASE_LEVEL, Texture2D.FILTER_NEAREST);
        mesh.getAppearance(0).setTexture(0, texture);
        Frame.draw(g3d -> g3d.render(scene.world)).assertColour("Java texture", -1.0, 0.6, BLUE, 0);
        image.set(0, 0, 2, 2, flat(4, 255, 255, 0));
        Frame.draw(g3d -> g3d.render(scene.world)).assertColour("changed image", -1.0, 0.6, 0xFFFF00, 0);
        Background background = (Background) scene.world.find(12);
        background.setColor(0xFF336699);
        Frame.draw(g3d -> g3d.render(scene.world)).assertColour("background", 0.5, 0.0, 0x336699, 0);
    }

    @Test
    public void duplicatesAndFinds() {
        Mesh mesh = (Mesh) scene.world.find(2);
        Mesh copy = (Mesh) mesh.duplicate();
        assertNotSame(mesh, copy);
        assertEquals(2, copy.getUserID());
        assertEquals(1, copy.getSubmeshCount());
        assertSame(copy, copy.find(2));
        assertSame(mesh, scene.world.find(2));
        assertSame("components are shared", mesh.getAppearance(0), copy.getAppearance(0));
        Image2D image = imageOf(mesh);
        Image2D imageCopy = (Image2D) image.duplicate();
        assertEquals(image.getWidth(), imageCopy.getWidth());
        assertEquals(image.getFormat(), imageCopy.getFormat());
    }

    // Emissive and ambient lighting, alpha blending and a palette texture, drawn immediately.
    @Test
    public void litBlendedAndTexturedGeometry() {
        Appearance glowing = Scene.glowing(GREEN);
        Appearance ambientLit = Scene.greyUnderAmbientLight();

        VertexBuffer blendedVertices = Scene.square(0.2, -0.6, -50);
        blendedVertices.setDefaultColor(0x80FF0000);
        CompositingMode alpha = new CompositingMode();
        alpha.setBlending(CompositingMode.ALPHA);
        Appearance blended = new Appearance();
        blended.setCompositingMode(alpha);
        PolygonMode bothSides = new PolygonMode();
        bothSides.setCulling(PolygonMode.CULL_NONE);
        blended.setPolygonMode(bothSides);

        byte[] palette = new byte[256 * 3];
        palette[3 * 7 + 2] = (byte) 255; // entry 7: blue
        Texture2D paletted = new Texture2D(new Image2D(Image2D.RGB, 2, 2, new byte[] {7, 7, 7, 7}, palette));
        paletted.setBlending(Texture2D.FUNC_REPLACE);
        Appearance textured = new Appearance();
        textured.setTexture(0, paletted);

        Light ambient = (Light) scene.world.find(11);
        Background background = new Background();
        background.setColor(0xFF000000 | Scene.BACKGROUND);
        Frame frame = Frame.draw(g3d -> {
            g3d.clear(background);
            g3d.setCamera(camera, null);
            g3d.addLight(ambient, null);
            g3d.render(Scene.square(-1.0, -0.6, -50), Scene.strip(), glowing, null);
            g3d.render(Scene.square(-0.4, -0.6, -50), Scene.strip(), ambientLit, null);
            g3d.render(blendedVertices, Scene.strip(), blended, null);
            g3d.render(Scene.square(0.8, -0.6, -50), Scene.strip(), textured, null);
        });
        frame.assertColour("emissive", -1.0, -0.6, GREEN, 1);
        frame.assertGrey("ambient-lit", -0.4, -0.6, 100, 200);
        frame.assertColour("half red over the background", 0.2, -0.6, 0x871020, 3);
        frame.assertColour("palette texture", 0.8, -0.6, BLUE, 0);
        frame.assertColour("background", 0.5, 0.6, Scene.BACKGROUND, 0);
    }

    // Weight 1 draws the target's square, weight 0 the base's.
    @Test
    public void morphingMesh() {
        Appearance red = Scene.glowing(RED);
        MorphingMesh mesh = new MorphingMesh(Scene.square(0.8, -0.6, -50),
                new VertexBuffer[] {Scene.square(0.8, 0.0, -50)}, Scene.strip(), red);
        mesh.setWeights(new float[] {1});
        Frame morphed = Frame.draw(g3d -> {
            g3d.setCamera(camera, null);
            g3d.render(mesh, null);
        });
        morphed.assertColour("at the target", 0.8, 0.0, RED, 0);
        morphed.assertColour("not at the base", 0.8, -0.6, BLACK, 0);
        float[] weights = new float[1];
        mesh.getWeights(weights);
        assertArrayEquals(new float[] {1}, weights, 0);
        mesh.setWeights(new float[] {0});
        Frame.draw(g3d -> {
            g3d.setCamera(camera, null);
            g3d.render(mesh, null);
        }).assertColour("at the base", 0.8, -0.6, RED, 0);
    }

    // The square follows its bone when the skeleton animates.
    @Test
    public void skinnedMeshFollowsItsAnimatedBone() {
        Group skeleton = (Group) scene.skeleton.duplicate();
        Node bone = (Node) skeleton.find(201);
        SkinnedMesh mesh = new SkinnedMesh(Scene.square(-1.0, 0.0, -50), Scene.strip(), Scene.glowing(GREEN), skeleton);
        assertSame(skeleton, mesh.getSkeleton());
        mesh.addTransform(bone, 1, 0, 4);
        assertEquals(4, mesh.getBoneVertices(bone, null, null));
        int[] indices = new int[5];
        float[] weights = new float[4];
        assertEquals(4, mesh.getBoneVertices(bone, indices, weights));
        assertArrayEquals(new int[] {0, 1, 2, 3, 0}, indices);
        assertArrayEquals(new float[] {1, 1, 1, 1}, weights, 0);

        Frame.draw(g3d -> {
            g3d.setCamera(camera, null);
            g3d.render(mesh, null);
        }).assertColour("at rest", -1.0, 0.0, GREEN, 0);
        assertTrue(mesh.animate(1000) >= 0);
        Frame moved = Frame.draw(g3d -> {
            g3d.setCamera(camera, null);
            g3d.render(mesh, null);
        });
        moved.assertColour("moved with the bone", -0.4, 0.0, GREEN, 0);
        moved.assertColour("gone from rest", -1.0, 0.0, BLACK, 0);
    }

    private static Image2D imageOf(Mesh mesh) {
        return mesh.getAppearance(0).getTexture(0).getImage();
    }

    private static byte[] flat(int pixels, int r, int g, int b) {
        byte[] bytes = new byte[pixels * 3];
        for (int i = 0; i < bytes.length; i += 3) {
            bytes[i] = (byte) r;
            bytes[i + 1] = (byte) g;
            bytes[i + 2] = (byte) b;
        }
        return bytes;
    }
}
