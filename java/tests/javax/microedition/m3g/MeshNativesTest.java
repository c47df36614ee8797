package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.util.function.Consumer;
import org.junit.Test;

public class MeshNativesTest {
    private final VertexBuffer vertices = Geometry.squareVertices();
    private final TriangleStripArray strip = Geometry.strip();
    private final Appearance appearance = new Appearance();

    @Test
    public void submeshesKeepTheirIndexBuffersAndAppearances() {
        TriangleStripArray second = Geometry.strip();
        Mesh mesh = new Mesh(vertices, new IndexBuffer[] {strip, second}, new Appearance[] {appearance, null});
        assertEquals(2, mesh.getSubmeshCount());
        assertSame(vertices, mesh.getVertexBuffer());
        assertSame(strip, mesh.getIndexBuffer(0));
        assertSame(second, mesh.getIndexBuffer(1));
        assertSame(appearance, mesh.getAppearance(0));
        assertNull("a null entry leaves that submesh without appearance", mesh.getAppearance(1));
        mesh.setAppearance(1, appearance);
        assertSame(appearance, mesh.getAppearance(1));
        mesh.setAppearance(0, null);
        assertNull(mesh.getAppearance(0));
    }

    // Arrays are checked against the positions as they are set, so positions replaced by way of
    // null by fewer leave the arrays disagreeing: no mesh or copy is made of that buffer.
    @Test
    public void aBufferWhoseArraysDisagreeMakesNoMesh() {
        VertexArray three = new VertexArray(3, 3, 2);
        Object[][] rows = {
            {(Consumer<VertexBuffer>) b -> b.setNormals(new VertexArray(4, 3, 2)), "normals have 4"},
            {(Consumer<VertexBuffer>) b -> b.setColors(new VertexArray(4, 4, 1)), "colors have 4"},
            {(Consumer<VertexBuffer>) b -> b.setTexCoords(0, new VertexArray(4, 2, 2), 1, null),
                "texture coordinates of unit 0 have 4"},
        };
        for (Object[] row : rows) {
            @SuppressWarnings("unchecked")
            Consumer<VertexBuffer> setArray = (Consumer<VertexBuffer>) row[0];
            VertexBuffer buffer = Geometry.squareVertices();
            setArray.accept(buffer);
            buffer.setPositions(null, 1, null);
            buffer.setPositions(three, 1, null);
            String message = "VertexBuffer arrays disagree: positions have 3 vertices, " + row[1];
            assertThrowsExactly(IllegalStateException.class, message, () -> new Mesh(buffer, strip, appearance));
            assertThrowsExactly(IllegalStateException.class, message,
                    () -> new Mesh(buffer, new IndexBuffer[] {strip}, null));
            assertThrowsExactly(IllegalStateException.class, message, () -> buffer.duplicate());
        }
    }

    @Test
    public void aNullAppearanceArrayLeavesEverySubmeshWithout() {
        Mesh mesh = new Mesh(vertices, new IndexBuffer[] {strip, strip}, null);
        assertNull(mesh.getAppearance(0));
        assertNull(mesh.getAppearance(1));
        long handle = Mesh.createMeshN(vertices.handle, new long[] {strip.handle}, null);
        assertEquals(1, Mesh.getSubmeshCountN(handle));
        assertNull(Mesh.getAppearanceN(handle, 0));
        Object3D.destroyObject3DN(handle);
    }

    @Test
    public void indicesOutOfRange() {
        Mesh mesh = new Mesh(vertices, strip, appearance);
        assertThrowsExactly(IndexOutOfBoundsException.class, "Mesh.getAppearance() the index is out of bounds",
                () -> mesh.getAppearance(1));
        assertThrowsExactly(IndexOutOfBoundsException.class, "Mesh.getIndexBuffer() the index is out of bounds",
                () -> mesh.getIndexBuffer(-1));
        assertThrowsExactly(IndexOutOfBoundsException.class, "Mesh.setAppearance() the index is out of bounds",
                () -> mesh.setAppearance(Integer.MAX_VALUE, appearance));
    }

    // The one-submesh constructors report null arguments as NullPointerException, the array
    // forms as IllegalArgumentException, with the engine's text either way.
    @Test
    public void theSameEngineFailureByConstructorForm() {
        assertThrowsExactly(NullPointerException.class, "Mesh constructor called with vertices = null",
                () -> new Mesh(null, strip, appearance));
        assertThrowsExactly(IllegalArgumentException.class, "Mesh constructor called with vertices = null",
                () -> new Mesh(null, new IndexBuffer[] {strip}, null));
        assertThrowsExactly(NullPointerException.class, "Mesh constructor called with submesh = null",
                () -> new Mesh(vertices, (IndexBuffer) null, null));
        assertThrowsExactly(IllegalArgumentException.class,
                "Mesh constructor called with submesh array containing null mesh entry",
                () -> new Mesh(vertices, new IndexBuffer[] {strip, null}, null));
        assertThrowsExactly(IllegalArgumentException.class, "Mesh constructor called with empty submesh array",
                () -> new Mesh(vertices, new IndexBuffer[0], new Appearance[0]));
    }

    @Test
    public void nullAndShortArraysAreRefusedInJavaAndInTheNative() {
        assertThrowsExactly(NullPointerException.class, "Null submesh array for Mesh",
                () -> new Mesh(vertices, (IndexBuffer[]) null, new Appearance[1]));
        assertThrowsExactly(NullPointerException.class, "Null submesh array for Mesh",
                () -> Mesh.createMeshN(vertices.handle, null, new long[1]));
        assertThrowsExactly(IllegalArgumentException.class, "Appearance array is shorter than the submesh array",
                () -> new Mesh(vertices, new IndexBuffer[] {strip, strip}, new Appearance[] {appearance}));
        assertThrowsExactly(IllegalArgumentException.class, "Appearance array is shorter than the submesh array",
                () -> Mesh.createMeshN(vertices.handle, new long[] {strip.handle, strip.handle},
                        new long[] {appearance.handle}));
        assertThrowsExactly(NullPointerException.class, "Null target array for MorphingMesh",
                () -> new MorphingMesh(vertices, null, strip, appearance));
        assertThrowsExactly(NullPointerException.class, "Null target array for MorphingMesh",
                () -> MorphingMesh.createMorphingMeshN(vertices.handle, null, new long[] {strip.handle}, null));
    }

    @Test
    public void morphingMeshWithArraysAndNoAppearancesIsAMorphingMesh() {
        VertexBuffer target = Geometry.squareVertices();
        MorphingMesh mesh = new MorphingMesh(vertices, new VertexBuffer[] {target}, new IndexBuffer[] {strip}, null);
        assertEquals(1, mesh.getMorphTargetCount());
        assertSame(target, mesh.getMorphTarget(0));
        assertNull(mesh.getAppearance(0));
        assertThrowsExactly(IndexOutOfBoundsException.class, "Given index 1; number of targets: 1",
                () -> mesh.getMorphTarget(1));
    }

    @Test
    public void morphingMeshTargetsAreChecked() {
        assertThrowsExactly(NullPointerException.class, "Empty targets for MorphingMesh",
                () -> new MorphingMesh(vertices, new VertexBuffer[0], strip, appearance));
        assertThrowsExactly(IllegalArgumentException.class, "Empty targets for MorphingMesh",
                () -> new MorphingMesh(vertices, new VertexBuffer[0], new IndexBuffer[] {strip}, null));
        assertThrowsExactly(NullPointerException.class, "NULL targets[1] for MorphingMesh",
                () -> new MorphingMesh(vertices, new VertexBuffer[] {vertices, null}, strip, appearance));
    }

    @Test
    public void weights() {
        MorphingMesh mesh = new MorphingMesh(vertices, new VertexBuffer[] {Geometry.squareVertices(),
                Geometry.squareVertices()}, strip, appearance);
        mesh.setWeights(new float[] {0.25f, 0.5f, 99f});
        float[] weights = {7, 7, 7};
        mesh.getWeights(weights);
        assertArrayEquals(new float[] {0.25f, 0.5f, 7}, weights, 0);
        assertThrowsExactly(NullPointerException.class, "MorphMesh::setWeight called with null weights array",
                () -> mesh.setWeights(null));
        assertThrowsExactly(NullPointerException.class, "MorphMesh::getWeight called with null weights array",
                () -> mesh.getWeights(null));
        assertThrowsExactly(IllegalArgumentException.class, "Weights array is shorter than the morph target count",
                () -> mesh.setWeights(new float[1]));
        float[] shortArray = {3};
        assertThrowsExactly(IllegalArgumentException.class, "Weights array is shorter than the morph target count",
                () -> MorphingMesh.getWeightsN(mesh.handle, shortArray));
        assertThrowsExactly(IllegalArgumentException.class, "Weights array is shorter than the morph target count",
                () -> MorphingMesh.setWeightsN(mesh.handle, new float[1]));
        assertArrayEquals("nothing written", new float[] {3}, shortArray, 0);
        mesh.getWeights(weights);
        assertArrayEquals("nothing set", new float[] {0.25f, 0.5f, 7}, weights, 0);
    }

    @Test
    public void theMeshRefersToThePeersJavaGaveIt() {
        Mesh mesh = new Mesh(vertices, strip, appearance);
        Object3D[] references = new Object3D[mesh.getReferences(null)];
        mesh.getReferences(references);
        java.util.List<Object3D> found = java.util.Arrays.asList(references);
        assertTrue(found.contains(vertices));
        assertTrue(found.contains(strip));
        assertTrue(found.contains(appearance));
    }
}
