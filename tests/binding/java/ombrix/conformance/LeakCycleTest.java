package ombrix.conformance;

import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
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
import javax.microedition.m3g.PolygonMode;
import javax.microedition.m3g.SkinnedMesh;
import javax.microedition.m3g.Texture2D;
import javax.microedition.m3g.VertexBuffer;
import org.junit.Test;

// Thousands of create, use and drop cycles of every class of meshes, vertex data, images and
// appearances: neither the Java heap nor the process grows. Each cycle's objects all lead to a
// 64 KiB image, so a cycle that leaked any of them would add at least that much.
public class LeakCycleTest {
    private static final int WARM_UP = 1000;
    private static final int CYCLES = 3000;
    private static final long HEAP_SLACK = 2L << 20;
    private static final long RSS_SLACK = 8L << 20;

    @Test
    public void memoryStaysFlat() throws Exception {
        Scene scene = Scene.load();
        run(scene.skeleton, WARM_UP);
        long[] before = settle();
        run(scene.skeleton, CYCLES);
        long[] after = settle();
        System.out.printf("LeakCycleTest: %d cycles after %d warm-up cycles: heap used %d -> %d KiB, "
                + "process RSS %d -> %d KiB%n", CYCLES, WARM_UP, before[0] >> 10, after[0] >> 10,
                before[1] >> 10, after[1] >> 10);
        assertTrue("the Java heap grew", after[0] - before[0] < HEAP_SLACK);
        assertTrue("the process grew", after[1] - before[1] < RSS_SLACK);
    }

    // A small Java heap fills slowly with these small Java objects, so without a collection now
    // and then the native memory they hold would pile up between collections and leave the
    // process at a high-water mark that tells nothing about leaks.
    private static void run(Group skeleton, int cycles) {
        for (int i = 0; i < cycles; ++i) {
            cycle(skeleton, i);
            if (i % 25 == 24)
                System.gc();
        }
    }

    private static void cycle(Group skeletonTemplate, int i) {
        Image2D image = new Image2D(Image2D.RGBA, 128, 128);
        image.set(0, 0, 1, 1, new byte[] {(byte) i, 0, 0, 0});
        Texture2D texture = new Texture2D(image);
        Appearance appearance = new Appearance();
        appearance.setTexture(0, texture);
        appearance.setMaterial(new Material());
        appearance.setCompositingMode(new CompositingMode());
        appearance.setPolygonMode(new PolygonMode());
        appearance.setFog(new Fog());
        Background background = new Background();
        background.setImage(image);

        VertexBuffer vertices = Scene.square(0, 0, -50);
        IndexBuffer strip = Scene.strip();
        Mesh mesh = new Mesh(vertices, new IndexBuffer[] {strip}, new Appearance[] {appearance});
        MorphingMesh morphing = new MorphingMesh(vertices, new VertexBuffer[] {Scene.square(0.2, 0, -50)}, strip,
                appearance);
        morphing.setWeights(new float[] {0.5f});
        Group skeleton = (Group) skeletonTemplate.duplicate();
        SkinnedMesh skinned = new SkinnedMesh(vertices, strip, appearance, skeleton);
        skinned.addTransform((Node) skeleton.find(201), 1, 0, 4);

        // Peers the library makes for objects Java did not create.
        Mesh copy = (Mesh) mesh.duplicate();
        copy.getAppearance(0).getTexture(0).getImage().getWidth();
        copy.getVertexBuffer().getPositions(new float[4]).getVertexCount();
        skinned.getSkeleton().getUserID();
        if (i % 50 == 0)
            draw(background, mesh, morphing, skinned);
    }

    private static void draw(Background background, Node... nodes) {
        Graphics3D g3d = Graphics3D.getInstance();
        g3d.bindTarget(g3d);
        try {
            g3d.clear(background);
            for (Node node : nodes)
                g3d.render(node, null);
        } catch (IllegalStateException noCamera) {
            // nodes need a camera to draw; the texture upload is what counts here
        } finally {
            g3d.releaseTarget();
        }
    }

    // Heap in use and process RSS once unreachable objects are collected and their handles released.
    private static long[] settle() throws Exception {
        for (int i = 0; i < 5; ++i) {
            System.gc();
            Thread.sleep(50);
            new Appearance().getLayer(); // a call into the library deletes the released handles
        }
        Runtime runtime = Runtime.getRuntime();
        return new long[] {runtime.totalMemory() - runtime.freeMemory(), residentBytes()};
    }

    private static long residentBytes() throws IOException {
        for (String line : Files.readAllLines(Paths.get("/proc/self/status")))
            if (line.startsWith("VmRSS:"))
                return Long.parseLong(line.replaceAll("[^0-9]", "")) << 10;
        throw new IOException("no VmRSS in /proc/self/status");
    }
}
