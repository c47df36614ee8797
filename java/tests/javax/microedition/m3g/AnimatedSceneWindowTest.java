package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;

import org.junit.Test;

// A scene put together in Java, animated by a keyframe sequence and drawn into the library's
// window: the square slides from the left half of the view to the right half.
public class AnimatedSceneWindowTest {
    private static final int RED = 0xFF0000;
    private static final int BACKGROUND = 0x102040;
    private static final float SQUARE_X = 0.8f;

    @Test
    public void keyframesMoveTheSquareAcrossTheWindow() throws Exception {
        Graphics3D g3d = Graphics3D.getInstance();
        g3d.bindTarget(this);
        int width = g3d.getViewportWidth();
        int height = g3d.getViewportHeight();
        g3d.releaseTarget();
        // The parallel view is 2 units high and as wide as the window's aspect makes it.
        float aspect = (float) width / height;
        int left = Math.round((1 - SQUARE_X / aspect) * width / 2);
        int right = width - left;
        int middle = height / 2;

        World world = new World();
        Background background = new Background();
        background.setColor(0xFF000000 | BACKGROUND);
        world.setBackground(background);

        Camera camera = new Camera();
        camera.setParallel(2, aspect, 1, 100);
        camera.setTranslation(0, 0, 10);
        world.addChild(camera);
        world.setActiveCamera(camera);
        Light light = new Light();
        light.setMode(Light.AMBIENT);
        world.addChild(light);

        Group slider = new Group();
        slider.addChild(redSquare());
        world.addChild(slider);

        KeyframeSequence path = new KeyframeSequence(2, 3, KeyframeSequence.LINEAR);
        path.setKeyframe(0, 0, new float[] {-SQUARE_X, 0, 0});
        path.setKeyframe(1, 1000, new float[] {SQUARE_X, 0, 0});
        path.setDuration(1000);
        AnimationTrack track = new AnimationTrack(path, AnimationTrack.TRANSLATION);
        track.setController(new AnimationController());
        slider.addAnimationTrack(track);

        ScreenPixels start = renderAt(world, 0);
        assertEquals(RED, start.rgb(left, middle));
        assertEquals(BACKGROUND, start.rgb(right, middle));

        ScreenPixels end = renderAt(world, 1000);
        assertEquals(BACKGROUND, end.rgb(left, middle));
        assertEquals(RED, end.rgb(right, middle));
        float[] translation = new float[3];
        slider.getTranslation(translation);
        assertEquals(SQUARE_X, translation[0], 1e-6f);
    }

    // A square over the middle half of the view's height, in its vertices' default colour:
    // the appearance has no material, so the light leaves it unlit.
    private static Mesh redSquare() {
        VertexBuffer vertices = new VertexBuffer();
        vertices.setPositions(Geometry.squarePositions(), 0.5f, null);
        vertices.setDefaultColor(0xFF000000 | RED);
        return new Mesh(vertices, Geometry.strip(), new Appearance());
    }

    private static ScreenPixels renderAt(World world, int time) throws Exception {
        world.animate(time);
        return ScreenPixels.afterFrame(g3d -> g3d.render(world));
    }
}
