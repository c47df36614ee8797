package javax.microedition.m3g;

import static org.junit.Assert.assertArrayEquals;

import java.io.IOException;
import org.junit.Test;

public class TransformTest {
    private static final float[] IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static float[] matrixOf(Transform t) {
        float[] m = new float[16];
        t.get(m);
        return m;
    }

    // The quad's only array: (-1, -1, 0) (1, -1, 0) (-1, 1, 0) (1, 1, 0).
    static VertexArray quadPositions() throws IOException {
        for (Object3D o : Scenes.loadAll("quad"))
            if (o instanceof VertexArray)
                return (VertexArray) o;
        throw new AssertionError("the quad has no vertex array");
    }

    @Test
    public void setGetAndCopyKeepRowMajorOrder() {
        float[] rows = new float[16];
        for (int i = 0; i < 16; ++i)
            rows[i] = i + 1;
        Transform t = new Transform();
        assertArrayEquals(IDENTITY, matrixOf(t), 0);
        t.set(rows);
        assertArrayEquals(rows, matrixOf(t), 0);
        Transform copy = new Transform(t);
        t.setIdentity();
        assertArrayEquals(rows, matrixOf(copy), 0);
        t.set(copy);
        assertArrayEquals(rows, matrixOf(t), 0);
        t.transpose();
        assertArrayEquals(new float[] {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}, matrixOf(t), 0);
    }

    @Test
    public void postOperationsMultiplyFromTheRight() {
        Transform t = new Transform();
        t.postRotate(90, 0, 0, 1);
        t.postTranslate(1, 2, 3);
        float[] m = matrixOf(t);
        assertArrayEquals("the translation is rotated", new float[] {-2, 1, 3}, new float[] {m[3], m[7], m[11]},
                1e-6f);
        Transform scale = new Transform();
        scale.postScale(2, 3, 4);
        Transform product = new Transform(scale);
        product.postMultiply(scale);
        assertArrayEquals(new float[] {4, 0, 0, 0, 0, 9, 0, 0, 0, 0, 16, 0, 0, 0, 0, 1}, matrixOf(product), 0);
        Transform quat = new Transform();
        quat.postRotateQuat(0, 0, 0, 5);
        assertArrayEquals("a pure w quaternion turns nothing", IDENTITY, matrixOf(quat), 0);
    }

    @Test
    public void invertUndoesAndLeavesTheIdentityAlone() {
        Transform t = new Transform();
        t.invert();
        assertArrayEquals(IDENTITY, matrixOf(t), 0);
        t.postTranslate(1, 2, 3);
        t.postScale(2, 2, 2);
        Transform inverse = new Transform(t);
        inverse.invert();
        inverse.postMultiply(t);
        assertArrayEquals(IDENTITY, matrixOf(inverse), 1e-6f);
    }

    @Test
    public void transformVectorsInPlace() {
        Transform t = new Transform();
        t.postTranslate(10, 20, 30);
        float[] v = {1, 2, 3, 1, 1, 2, 3, 0};
        t.transform(v);
        assertArrayEquals(new float[] {11, 22, 33, 1, 1, 2, 3, 0}, v, 0);
        float[] none = {};
        t.transform(none);
    }

    @Test
    public void transformVertexArrayWritesFourFloatsPerVertex() throws IOException {
        VertexArray positions = quadPositions();
        Transform t = new Transform();
        t.postTranslate(10, 20, 30);
        float[] out = new float[17];
        out[16] = 99;
        t.transform(positions, out, true);
        assertArrayEquals(new float[] {9, 19, 30, 1, 11, 19, 30, 1, 9, 21, 30, 1, 11, 21, 30, 1, 99}, out, 0);
        t.transform(positions, out, false);
        assertArrayEquals("no translation without w",
                new float[] {-1, -1, 0, 0, 1, -1, 0, 0, -1, 1, 0, 0, 1, 1, 0, 0, 99}, out, 0);
    }

    @Test
    public void transformOfFourComponentsIsRefusedAfterTheLengthCheck() throws IOException {
        VertexArray fourD = OneObjectFile.vertexArray(4, new byte[] {1, 2, 3, 4, 5, 6, 7, 8});
        Transform t = new Transform();
        float[] out = new float[8];
        new ErrorTable()
                .row("4 x count - 1 floats", IllegalArgumentException.class,
                        "Array length too short in transform method", () -> t.transform(fourD, new float[7], true))
                .row("4 components", IllegalArgumentException.class,
                        "May only transform 2 or 3 dimensional vertex arrays.", () -> t.transform(fourD, out, true))
                .check();
        assertArrayEquals(new float[8], out, 0);
        VertexArray flat = OneObjectFile.vertexArray(2, new byte[] {1, 2, 3, 4});
        t.transform(flat, out, true);
        assertArrayEquals(new float[] {1, 2, 0, 1, 3, 4, 0, 1}, out, 0);
    }

    @Test
    public void errorsOfTheJavaApi() throws IOException {
        Transform t = new Transform();
        VertexArray positions = quadPositions();
        float[] short15 = new float[15];
        Transform zeros = new Transform();
        zeros.set(new float[16]);
        new ErrorTable()
                .row("copy of null", NullPointerException.class, "transform is null", () -> new Transform(null))
                .row("set(null transform)", NullPointerException.class, "transform is null",
                        () -> t.set((Transform) null))
                .row("postMultiply(null)", NullPointerException.class, "transform is null", () -> t.postMultiply(null))
                .row("set(null array)", NullPointerException.class, "matrix is null", () -> t.set((float[]) null))
                .row("set(15 floats)", IllegalArgumentException.class, "matrix must hold at least 16 elements",
                        () -> t.set(short15))
                .row("get(null)", NullPointerException.class, "matrix is null", () -> t.get(null))
                .row("get(15 floats)", IllegalArgumentException.class, "matrix must hold at least 16 elements",
                        () -> t.get(short15))
                .row("invert zeros", ArithmeticException.class, "Unable to invert matrix", zeros::invert)
                .row("postRotate zero axis", IllegalArgumentException.class,
                        "Transform.postRotate rotation axis is zero vector ", () -> t.postRotate(90, 0, 0, 0))
                .row("postRotateQuat zero", IllegalArgumentException.class,
                        "Transform.postRotateQuat quaternion is all zero", () -> t.postRotateQuat(0, 0, 0, 0))
                .row("transform(null vectors)", NullPointerException.class, "vectors is null",
                        () -> t.transform((float[]) null))
                .row("transform(6 floats)", IllegalArgumentException.class,
                        "Transform.transform called with vertex array of improper length.  Must be multiple of 3",
                        () -> t.transform(new float[6]))
                .row("transform(null array, out)", NullPointerException.class, "in is null",
                        () -> t.transform(null, new float[16], true))
                .row("transform(array, null out)", NullPointerException.class, "out is null",
                        () -> t.transform(positions, null, true))
                .row("transform(array, 4 x count - 1)", IllegalArgumentException.class,
                        "Array length too short in transform method", () -> t.transform(positions, short15, true))
                .check();
        assertArrayEquals("a refused get writes nothing", new float[15], short15, 0);
        assertArrayEquals("a failed invert keeps the matrix", new float[16], matrixOf(zeros), 0);
        assertArrayEquals("nothing failed changed t", IDENTITY, matrixOf(t), 0);
    }

    // What the Java class never passes still meets no null transform in the library.
    @Test
    public void nativesRefuseAMissingTransform() {
        Transform t = new Transform();
        new ErrorTable()
                .row("copy of 0", NullPointerException.class, "transform is null", () -> Transform.createTransformN(0))
                .row("set 0", NullPointerException.class, "transform is null", () -> Transform.setN(t.handle, 0L))
                .row("postMultiply 0", NullPointerException.class, "transform is null",
                        () -> Transform.postMultiplyN(t.handle, 0))
                .row("transform of vertex array 0", NullPointerException.class, "in is null",
                        () -> Transform.transformN(t.handle, 0, new float[4], true))
                .check();
        Transform.destroyTransformN(0);
        RayIntersection.destroyRayIntersectionN(0);
        assertArrayEquals(IDENTITY, matrixOf(t), 0);
    }
}
