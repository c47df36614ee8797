package ombrix.conformance;

import static org.junit.Assert.assertEquals;

import java.io.File;
import java.io.IOException;
import javax.microedition.m3g.Appearance;
import javax.microedition.m3g.Group;
import javax.microedition.m3g.Loader;
import javax.microedition.m3g.Material;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.TriangleStripArray;
import javax.microedition.m3g.VertexArray;
import javax.microedition.m3g.VertexBuffer;
import javax.microedition.m3g.World;

// The conformance scene file (see WriteConformanceScene.cpp) and geometry built from Java.
final class Scene {
    static final int BACKGROUND = 0x102040;

    final World world;
    final Group skeleton;

    private Scene(World world, Group skeleton) {
        this.world = world;
        this.skeleton = skeleton;
    }

    static String path(String file) {
        return new File(System.getProperty("ombrix.conformance.data"), file).getPath();
    }

    // The file's two roots: the World and the skeleton outside it.
    static Scene load() throws IOException {
        Object3D[] roots = Loader.load(path("conformance.m3g"));
        assertEquals(2, roots.length);
        World world = roots[0] instanceof World ? (World) roots[0] : (World) roots[1];
        Group skeleton = (Group) (roots[0] == world ? roots[1] : roots[0]);
        assertEquals(100, world.getUserID());
        assertEquals(200, skeleton.getUserID());
        return new Scene(world, skeleton);
    }

    // A square of side 0.4 around (x, y) at depth z, in tenths, with normals towards +z and
    // texture coordinates over the whole image; the positions come back to Java as 16-bit values.
    static VertexBuffer square(double x, double y, int z) {
        short x0 = (short) Math.round(x * 10 - 2);
        short x1 = (short) (x0 + 4);
        short y0 = (short) Math.round(y * 10 - 2);
        short y1 = (short) (y0 + 4);
        VertexArray positions = new VertexArray(4, 3, 2);
        positions.set(0, 4, new short[] {x0, y0, (short) z, x1, y0, (short) z, x0, y1, (short) z, x1, y1, (short) z});
        VertexArray normals = new VertexArray(4, 3, 1);
        normals.set(0, 4, new byte[] {0, 0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127});
        VertexArray texCoords = new VertexArray(4, 2, 1);
        texCoords.set(0, 4, new byte[] {0, 1, 1, 1, 0, 0, 1, 0});
        VertexBuffer vertices = new VertexBuffer();
        vertices.setPositions(positions, 0.1f, null);
        vertices.setNormals(normals);
        vertices.setTexCoords(0, texCoords, 1, null);
        return vertices;
    }

    static TriangleStripArray strip() {
        return new TriangleStripArray(0, new int[] {4});
    }

    static Appearance plain() {
        return new Appearance();
    }

    // Whatever the lights, only the material's emission shows.
    static Appearance glowing(int rgb) {
        Material material = new Material();
        material.setColor(Material.AMBIENT | Material.DIFFUSE | Material.SPECULAR, 0);
        material.setColor(Material.EMISSIVE, rgb);
        Appearance appearance = new Appearance();
        appearance.setMaterial(material);
        return appearance;
    }

    // Reflects half of the ambient light and nothing else.
    static Appearance greyUnderAmbientLight() {
        Material grey = new Material();
        grey.setColor(Material.AMBIENT, 0x808080);
        grey.setColor(Material.DIFFUSE | Material.SPECULAR | Material.EMISSIVE, 0);
        Appearance appearance = new Appearance();
        appearance.setMaterial(grey);
        return appearance;
    }
}
