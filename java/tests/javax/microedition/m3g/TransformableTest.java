package javax.microedition.m3g;

import static org.junit.Assert.assertArrayEquals;

import java.io.IOException;
import org.junit.Test;

public class TransformableTest {
    private static final float[] NON_AFFINE = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1};

    @Test
    public void componentsComposeAsTranslationRotationScaleMatrix() {
        Group node = new Group();
        node.setTranslation(1, 2, 3);
        node.translate(1, 1, 1);
        node.setScale(2, 2, 2);
        node.scale(1, 2, 3);
        node.setOrientation(90, 0, 0, 1);
        float[] xyz = new float[3];
        node.getTranslation(xyz);
        assertArrayEquals(new float[] {2, 3, 4}, xyz, 0);
        node.getScale(xyz);
        assertArrayEquals(new float[] {2, 4, 6}, xyz, 0);
        float[] angleAxis = new float[4];
        node.getOrientation(angleAxis);
        assertArrayEquals(new float[] {90, 0, 0, 1}, angleAxis, 1e-4f);

        Transform composite = new Transform();
        node.getCompositeTransform(composite);
        float[] p = {1, 0, 0, 1};
        composite.transform(p);
        assertArrayEquals("scaled by 2, turned onto y, moved", new float[] {2, 5, 4, 1}, p, 1e-5f);
    }

    @Test
    public void setTransformStoresTheMatrixAndNullMeansIdentity() {
        Group node = new Group();
        Transform m = new Transform();
        m.postTranslate(5, 0, 0);
        node.setTransform(m);
        Transform back = new Transform();
        node.getTransform(back);
        assertArrayEquals(TransformTest.matrixOf(m), TransformTest.matrixOf(back), 0);
        node.setTransform(null);
        node.getTransform(back);
        assertArrayEquals(TransformTest.matrixOf(new Transform()), TransformTest.matrixOf(back), 0);
    }

    // A texture's matrix may be projective; a node's may not.
    @Test
    public void nonAffineTransformsSuitTexturesOnly() throws IOException {
        Transform projective = new Transform();
        projective.set(NON_AFFINE);
        Texture2D texture = null;
        for (Object3D o : Scenes.loadAll("viewer"))
            if (o instanceof Texture2D)
                texture = (Texture2D) o;
        texture.setTransform(projective);
        Transform back = new Transform();
        texture.getTransform(back);
        assertArrayEquals(NON_AFFINE, TransformTest.matrixOf(back), 0);
        Group node = new Group();
        Scenes.assertThrowsExactly(IllegalArgumentException.class, "Non-affine transform applied to Node",
                () -> node.setTransform(projective));
    }

    @Test
    public void errorsOfTheJavaApi() {
        Group node = new Group();
        node.setTranslation(7, 8, 9);
        float[] short2 = {-1, -1};
        float[] short3 = {-1, -1, -1};
        new ErrorTable()
                .row("setOrientation zero axis", IllegalArgumentException.class,
                        "setOrientation called with zero length rotation vector. ",
                        () -> node.setOrientation(30, 0, 0, 0))
                .row("preRotate zero axis", IllegalArgumentException.class,
                        "preRotate called with zero length rotation vector. ", () -> node.preRotate(30, 0, 0, 0))
                .row("postRotate zero axis", IllegalArgumentException.class,
                        "postRotate called with zero length rotation vector. ", () -> node.postRotate(30, 0, 0, 0))
                .row("getOrientation(null)", NullPointerException.class, "angleAxis is null",
                        () -> node.getOrientation(null))
                .row("getOrientation(3 floats)", IllegalArgumentException.class,
                        "angleAxis must hold at least 4 elements", () -> node.getOrientation(short3))
                .row("getScale(null)", NullPointerException.class, "xyz is null", () -> node.getScale(null))
                .row("getScale(2 floats)", IllegalArgumentException.class, "xyz must hold at least 3 elements",
                        () -> node.getScale(short2))
                .row("getTranslation(null)", NullPointerException.class, "xyz is null",
                        () -> node.getTranslation(null))
                .row("getTranslation(2 floats)", IllegalArgumentException.class,
                        "xyz must hold at least 3 elements", () -> node.getTranslation(short2))
                .row("getTransform(null)", NullPointerException.class, "transform is null",
                        () -> node.getTransform(null))
                .row("getCompositeTransform(null)", NullPointerException.class, "transform is null",
                        () -> node.getCompositeTransform(null))
                .check();
        assertArrayEquals("short arrays are left alone", new float[] {-1, -1}, short2, 0);
        assertArrayEquals(new float[] {-1, -1, -1}, short3, 0);
        float[] xyz = new float[3];
        node.getTranslation(xyz);
        assertArrayEquals(new float[] {7, 8, 9}, xyz, 0);
    }
}
