package ombrix.conformance;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.fail;

import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import javax.microedition.m3g.Appearance;
import javax.microedition.m3g.Background;
import javax.microedition.m3g.CompositingMode;
import javax.microedition.m3g.Fog;
import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.Group;
import javax.microedition.m3g.Image2D;
import javax.microedition.m3g.IndexBuffer;
import javax.microedition.m3g.Material;
import javax.microedition.m3g.Mesh;
import javax.microedition.m3g.MorphingMesh;
import javax.microedition.m3g.Node;
import javax.microedition.m3g.SkinnedMesh;
import javax.microedition.m3g.Texture2D;
import javax.microedition.m3g.TriangleStripArray;
import javax.microedition.m3g.VertexArray;
import javax.microedition.m3g.VertexBuffer;
import javax.microedition.m3g.World;
import org.junit.Before;
import org.junit.Test;

// Misuse through the public API: null arguments, hostile sizes, counts and indices, objects
// shared between scenes and taken away while in use. Each row ends in the Java exception it
// names (class and message exactly) or in its documented result; the VM never goes down.
public class MisuseTableTest {
    private static final String NPE = "java.lang.NullPointerException";
    private static final String IAE = "java.lang.IllegalArgumentException";
    private static final String IOOBE = "java.lang.IndexOutOfBoundsException";
    private static final String ISE = "java.lang.IllegalStateException";

    interface Action {
        void run() throws Exception;
    }

    private static final class Row {
        final String what;
        final Action action;
        final String exception; // null: the action checks its own documented result
        final String message;

        Row(String what, Action action, String exception, String message) {
            this.what = what;
            this.action = action;
            this.exception = exception;
            this.message = message;
        }
    }

    private final List<Row> rows = new ArrayList<>();
    private Scene scene;
    private VertexBuffer vertices;
    private TriangleStripArray strip;
    private Appearance appearance;
    private VertexArray bytes;
    private Image2D image;
    private int textureUnits;

    private void fails(String what, String exception, String message, Action action) {
        rows.add(new Row(what, action, exception, message));
    }

    private void gives(String what, Action action) {
        rows.add(new Row(what, action, null, null));
    }

    @Before
    public void setUp() throws IOException {
        textureUnits = (Integer) Graphics3D.getProperties().get("maxTextureUnits");
        scene = Scene.load();
        vertices = Scene.square(0, 0, -50);
        strip = Scene.strip();
        appearance = new Appearance();
        bytes = new VertexArray(4, 3, 1);
        image = new Image2D(Image2D.RGB, 4, 4);
    }

    private void run() {
        List<String> failures = new ArrayList<>();
        for (Row row : rows) {
            try {
                row.action.run();
                if (row.exception != null)
                    failures.add(row.what + ": threw nothing, expected " + row.exception);
            } catch (AssertionError e) {
                failures.add(row.what + ": " + e.getMessage());
            } catch (Throwable t) {
                if (!t.getClass().getName().equals(row.exception) || !t.getMessage().equals(row.message))
                    failures.add(row.what + ": " + t + ", expected " + row.exception + ": " + row.message);
            }
        }
        if (!failures.isEmpty())
            fail(failures.size() + " of " + rows.size() + " rows:\n  " + String.join("\n  ", failures));
    }

    @Test
    public void nullArguments() {
        fails("mesh without vertices", NPE, "Mesh constructor called with vertices = null",
                () -> new Mesh(null, strip, appearance));
        fails("mesh without submesh", NPE, "Mesh constructor called with submesh = null",
                () -> new Mesh(vertices, (IndexBuffer) null, appearance));
        fails("null submesh array", NPE, "Null submesh array for Mesh",
                () -> new Mesh(vertices, (IndexBuffer[]) null, new Appearance[1]));
        fails("null submesh entry", IAE, "Mesh constructor called with submesh array containing null mesh entry",
                () -> new Mesh(vertices, new IndexBuffer[] {null}, null));
        fails("null target array", NPE, "Null target array for MorphingMesh",
                () -> new MorphingMesh(vertices, null, new IndexBuffer[] {strip}, null));
        fails("null target", NPE, "NULL targets[0] for MorphingMesh",
                () -> new MorphingMesh(vertices, new VertexBuffer[] {null}, strip, appearance));
        fails("null skeleton", NPE, "Null Skeleton", () -> new SkinnedMesh(vertices, strip, appearance, null));
        fails("null skeleton, arrays", IAE, "Null Skeleton",
                () -> new SkinnedMesh(vertices, new IndexBuffer[] {strip}, null, null));
        fails("null submesh array, skinned", NPE, "Null submesh array for Mesh",
                () -> new SkinnedMesh(vertices, (IndexBuffer[]) null, null, skeleton()));
        fails("null bone", IAE, "NULL bone", () -> skinned().addTransform(null, 1, 0, 1));
        fails("null bone transform", NPE, "transform is null",
                () -> skinned().getBoneTransform((Node) skeleton().find(201), null));
        gives("null bone has no vertices", () -> assertEquals(0, skinned().getBoneVertices(null, null, null)));
        fails("null weights to set", NPE, "MorphMesh::setWeight called with null weights array",
                () -> morphing().setWeights(null));
        fails("null weights to get", NPE, "MorphMesh::getWeight called with null weights array",
                () -> morphing().getWeights(null));
        fails("null byte values", NPE, "Null values array for VertexArray", () -> bytes.set(0, 1, (byte[]) null));
        fails("null short values", NPE, "Null values array for VertexArray",
                () -> new VertexArray(1, 2, 2).get(0, 1, (short[]) null));
        fails("null indices", NPE, "Null indices array for getIndices", () -> strip.getIndices(null));
        fails("null strip lengths", IAE, "TriangleStripArray constructor.  Null stripLengths array passed in",
                () -> new TriangleStripArray(0, null));
        fails("null explicit indices", IAE, "TriangleStripArray constructor.  Null or empty indices array passed in",
                () -> new TriangleStripArray(null, new int[] {3}));
        fails("null pixels", NPE, "Null image for Image2D", () -> new Image2D(Image2D.RGB, 1, 1, null));
        fails("null palette", NPE, "Null palette for Image2D", () -> new Image2D(Image2D.RGB, 1, 1, new byte[1], null));
        fails("null pixels to set", NPE, "Null image for Image2D.set", () -> image.set(0, 0, 1, 1, null));
        fails("texture of no image", IAE, "Texture2D.setImage() -- NULL image passed to Texture2D",
                () -> new Texture2D(null));
        fails("null render appearance", NPE, "appearance is null",
                () -> Graphics3D.getInstance().render(vertices, strip, null, null));
        gives("null components remove them", () -> {
            Appearance a = new Appearance();
            a.setMaterial(new Material());
            a.setMaterial(null);
            a.setFog(null);
            a.setCompositingMode(null);
            a.setPolygonMode(null);
            a.setTexture(0, null);
            assertNull(a.getMaterial());
        });
        gives("null arrays of a vertex buffer remove them", () -> {
            VertexBuffer v = Scene.square(0, 0, -50);
            v.setNormals(null);
            v.setColors(null);
            v.setTexCoords(0, null, 1, null);
            v.setPositions(null, 1, null);
            assertNull(v.getNormals());
            assertNull(v.getTexCoords(0, null));
        });
        gives("null background image removes it", () -> {
            Background b = new Background();
            b.setImage(null);
            assertNull(b.getImage());
        });
        run();
    }

    @Test
    public void hostileSizesCountsAndIndices() {
        int max = Integer.MAX_VALUE;
        int min = Integer.MIN_VALUE;
        for (int[] c : new int[][] {{max, 3, 2}, {-1, 3, 2}, {1, max, 1}, {1, 3, min}, {0, 0, 0}})
            fails("vertex array " + c[0] + "x" + c[1] + "x" + c[2], IAE, "Bad values to VertexArray constructor",
                    () -> new VertexArray(c[0], c[1], c[2]));
        fails("values for max vertices", IAE, "Insufficient data to VertexArray",
                () -> bytes.set(0, max, new byte[3]));
        fails("values wrapping in 32 bits", IAE, "Values array is too short",
                () -> bytes.get(0, 0x55555556, new byte[3]));
        fails("negative vertex count", IAE, "negative number of vertices to be set",
                () -> bytes.set(0, min, new byte[0]));
        fails("negative first vertex", IOOBE, "negative index for first vertex", () -> bytes.get(min, 1, new byte[3]));
        fails("first vertex at the end", IOOBE, "Index out of range on values[firstVertex + numComponents",
                () -> bytes.set(max, 1, new byte[3]));
        fails("huge mutable image", IAE, "Image2D: image size out of range",
                () -> new Image2D(Image2D.RGBA, max, max));
        fails("negative mutable image", IAE, "Bad dimension for Image2D", () -> new Image2D(Image2D.RGB, min, 1));
        fails("image size wrapping in 32 bits", IAE, "Insufficient image data for Image2D construction",
                () -> new Image2D(Image2D.RGBA, 46341, 46341, new byte[16]));
        fails("short palette", IAE, "Insufficient palette data for Image2D construction",
                () -> new Image2D(Image2D.RGB, 1, 1, new byte[1], new byte[767]));
        fails("set outside the image", IAE,
                "Image2D.set(x, y, w, h, byteImage ) -- supplied image does not fit within this image",
                () -> image.set(max, 0, 1, 1, new byte[3]));
        fails("set with negative size", IAE,
                "Image2D.set(x, y, w, h, byteImage ) -- supplied image does not fit within this image",
                () -> image.set(0, 0, -1, -1, new byte[3]));
        fails("set larger than its data", IAE, "Insufficient data to set image",
                () -> image.set(0, 0, 65536, 65536, new byte[4]));
        fails("layer", IOOBE, "Invalid layer value", () -> appearance.setLayer(min));
        fails("texture slot", IOOBE, "Index out texture units boundary: " + max + " " + textureUnits,
                () -> appearance.setTexture(max, null));
        fails("texture coordinates unit", IOOBE, "Texture index is out of range",
                () -> vertices.getTexCoords(min, null));
        fails("texture coordinates unit to set", IAE,
                "VertexBuffer.setTexCoords() -- Texture unit index exceeds system limits",
                () -> vertices.setTexCoords(max, bytes, 1, null));
        fails("short bias", IAE, "Bias array must hold at least 3 floats",
                () -> vertices.setPositions(new VertexArray(4, 3, 2), 1, new float[2]));
        fails("short scale and bias", IAE, "Scale and bias array must hold at least 4 floats",
                () -> vertices.getPositions(new float[0]));
        fails("submesh index", IOOBE, "Mesh.getIndexBuffer() the index is out of bounds",
                () -> new Mesh(vertices, strip, appearance).getIndexBuffer(max));
        fails("short appearance array", IAE, "Appearance array is shorter than the submesh array",
                () -> new Mesh(vertices, new IndexBuffer[] {strip, strip}, new Appearance[1]));
        fails("morph target index", IOOBE, "Given index -1; number of targets: 1",
                () -> morphing().getMorphTarget(-1));
        fails("short weights", IAE, "Weights array is shorter than the morph target count",
                () -> morphing().setWeights(new float[0]));
        fails("first vertex of a bone", IOOBE, "firstVertex < 0",
                () -> skinned().addTransform(bone(), 1, min, 1));
        fails("last vertex of a bone", IOOBE, "firstVertex+numVertices > 65535",
                () -> skinned().addTransform(bone(), 1, max, max));
        fails("bone weight", IAE, "weight <= 0", () -> skinned().addTransform(bone(), min, 0, 1));
        fails("bone vertex count", IAE, "numVertices <= 0", () -> skinned().addTransform(bone(), 1, 0, min));
        fails("a bone of another skeleton", IAE, "Given bone is not skeleton or its descendant",
                () -> skinned().addTransform(bone(), 1, 0, 1));
        fails("too little room for bone vertices", IAE, "Too small a value for nVertices in getBoneVertices",
                () -> {
                    SkinnedMesh mesh = skinned();
                    Node bone = (Node) mesh.getSkeleton().find(201);
                    mesh.addTransform(bone, 1, 0, 4);
                    mesh.getBoneVertices(bone, new int[3], new float[5]);
                });
        fails("strip past 16 bits", IOOBE,
                "TriangleStripArray constructor.   index greater than 65535 -- exceeds 16 bit capacity",
                () -> new TriangleStripArray(max, new int[] {3}));
        fails("strip longer than its indices", IAE,
                "TriangleStripArray constructor.   indices array out of bounds error",
                () -> new TriangleStripArray(new int[] {0, 1, 2}, new int[] {max}));
        fails("negative strip length", IAE,
                "TriangleStripArray constructor.   strip length less than 3 elements -- can't make a triangle",
                () -> new TriangleStripArray(new int[] {0, 1, 2}, new int[] {min}));
        fails("short index array", IAE, "Array passed to getIndices is too short.", () -> strip.getIndices(new int[5]));
        fails("material target", IAE, "Invalid target argument.", () -> new Material().getColor(min));
        fails("shininess", IAE, "Shininess must be in [0, 128]", () -> new Material().setShininess(Float.NaN));
        fails("alpha threshold", IAE, "CompositingMode.setAlphaThreshold -- threshold value out of range [0  1]",
                () -> new CompositingMode().setAlphaThreshold(Float.NaN));
        fails("fog density", IAE, "Fog.setDensity -- density < 0",
                () -> new Fog().setDensity(Float.NEGATIVE_INFINITY));
        fails("crop size", IAE, "Background.setCrop negative width/height",
                () -> new Background().setCrop(0, 0, min, 1));
        gives("a huge crop is kept", () -> {
            Background b = new Background();
            b.setCrop(max, min, max, max);
            assertEquals(max, b.getCropWidth());
        });
        run();
    }

    // Objects shared by several scenes (the file loaded twice, meshes made from Java) and taken
    // away while those scenes still draw them.
    @Test
    public void sharedObjectsTakenAwayMidUse() throws IOException {
        Scene other = Scene.load();
        Mesh first = (Mesh) scene.world.find(1);
        Mesh second = (Mesh) other.world.find(1);
        Appearance shared = new Appearance();
        Texture2D texture = new Texture2D(image);
        texture.setBlending(Texture2D.FUNC_REPLACE);
        shared.setTexture(0, texture);
        first.setAppearance(0, shared);
        second.setAppearance(0, shared);
        Background background = (Background) other.world.find(12);
        Image2D backgroundImage = new Image2D(Image2D.RGB, 4, 4);
        background.setImage(backgroundImage);

        image.set(0, 0, 4, 4, flat(16, 0, 0, 255));
        draw(scene.world).assertColour("shared appearance", -1.0, 0.6, 0x0000FF, 0);
        draw(other.world).assertColour("the same in the other world", -1.0, 0.6, 0x0000FF, 0);

        first.setAppearance(0, null);
        image.set(0, 0, 4, 4, flat(16, 255, 255, 255));
        texture.setImage(new Image2D(Image2D.RGB, 2, 2, flat(4, 0, 255, 0)));
        backgroundImage.set(0, 0, 4, 4, flat(16, 9, 9, 9));
        draw(scene.world).assertColour("no appearance, not drawn", -1.0, 0.6, Scene.BACKGROUND, 0);
        draw(other.world).assertColour("the new image", -1.0, 0.6, 0x00FF00, 0);

        // Java lets go of everything but the worlds: the engine still holds the parts, and
        // getters give new peers for them.
        shared = null;
        texture = null;
        backgroundImage = null;
        image = null;
        collect();
        Appearance again = second.getAppearance(0);
        assertNotNull(again);
        assertEquals(2, again.getTexture(0).getImage().getWidth());
        assertSame(again, second.getAppearance(0));
        draw(other.world).assertColour("still drawn", -1.0, 0.6, 0x00FF00, 0);

        // One skeleton cannot serve two meshes; a World is no skeleton.
        Group skeleton = skeleton();
        new SkinnedMesh(vertices, strip, appearance, skeleton);
        fails("a skeleton used twice", NPE, "Given skeleton already had a parent",
                () -> new SkinnedMesh(vertices, strip, appearance, skeleton));
        fails("a skeleton used twice, arrays", IAE, "Given skeleton already had a parent",
                () -> new SkinnedMesh(vertices, new IndexBuffer[] {strip}, null, skeleton));
        World world = other.world;
        fails("a world as skeleton", NPE, "Skeleton can not be instance of World",
                () -> new SkinnedMesh(vertices, strip, appearance, world));
        // A vertex buffer shared by meshes changes under them all.
        gives("a shared vertex buffer", () -> {
            Mesh a = new Mesh(vertices, strip, appearance);
            Mesh b = new Mesh(vertices, strip, null);
            vertices.setPositions(null, 1, null);
            assertSame(a.getVertexBuffer(), b.getVertexBuffer());
            assertEquals(0, b.getVertexBuffer().getVertexCount());
        });
        run();
    }

    private Frame draw(World world) {
        return Frame.draw(g3d -> g3d.render(world));
    }

    private static void collect() throws IOException {
        for (int i = 0; i < 5; ++i) {
            System.gc();
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                throw new IOException(e);
            }
        }
    }

    private Group skeleton() {
        return (Group) scene.skeleton.duplicate();
    }

    private Node bone() {
        return (Node) skeleton().find(201);
    }

    private SkinnedMesh skinned() {
        return new SkinnedMesh(Scene.square(0, 0, -50), strip, appearance, skeleton());
    }

    private MorphingMesh morphing() {
        return new MorphingMesh(vertices, new VertexBuffer[] {Scene.square(0, 0, -50)}, strip, appearance);
    }

    private static byte[] flat(int pixels, int r, int g, int b) {
        byte[] values = new byte[pixels * 3];
        for (int i = 0; i < values.length; i += 3) {
            values[i] = (byte) r;
            values[i + 1] = (byte) g;
            values[i + 2] = (byte) b;
        }
        return values;
    }
}
