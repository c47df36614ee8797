package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;

import org.junit.Test;

// A scene put together in Java, animated by a keyframe sequence and drawn into the library's
// window: the square slides from the left half of the view to the right half.
public class AnimatedSceneWindowTest {
    private static final int RED = 0xFF0000;
    private static final int BACKGROUND = 0x102040;
    // The window is 640 x 480; the parallel view is 2 units high, so x = -0.8 and 0.8 fall
    // on the columns 128 and 512 of the middle row.
    private static final int LEFT = 128;
    private static final int RIGHT = 512;
    private static final int MIDDLE = 240;

    @Test
    public void keyframesMoveTheSquareAcrossTheWindow() throws Exception {
        World quad = Scenes.world("quad");
        World world = new World();
        world.setBackground((Background) quad.getBackground().duplicate());

        Camera camera = new Camera();
        camera.setParallel(2, 640f / 480f, 1, 100);
        camera.setTranslation(0, 0, 10);
        world.addChild(camera);
        world.setActiveCamera(camera);
        Light light = new Light();
        light.setMode(Light.AMBIENT);
        world.addChild(light);

        Group slider = new Group();
        slider.addChild((Mesh) quad.find(20).duplicate());
        world.addChild(slider);

        KeyframeSequence path = new KeyframeSequence(2, 3, KeyframeSequence.LINEAR);
        path.setKeyframe(0, 0, new float[] {-0.8f, 0, 0});
        path.setKeyframe(1, 1000, new float[] {0.8f, 0, 0});
        path.setDuration(1000);
        AnimationTrack track = new AnimationTrack(path, AnimationTrack.TRANSLATION);
        track.setController(new AnimationController());
        slider.addAnimationTrack(track);

        ScreenPixels start = renderAt(world, 0);
        assertEquals(RED, start.rgb(LEFT, MIDDLE));
        assertEquals(BACKGROUND, start.rgb(RIGHT, MIDDLE));

        ScreenPixels end = renderAt(world, 1000);
        assertEquals(BACKGROUND, end.rgb(LEFT, MIDDLE));
        assertEquals(RED, end.rgb(RIGHT, MIDDLE));
        float[] translation = new float[3];
        slider.getTranslation(translation);
        assertEquals(0.8f, translation[0], 1e-6f);
    }

    private static ScreenPixels renderAt(World world, int time) throws Exception {
        world.animate(time);
        Graphics3D g3d = Graphics3D.getInstance();
        g3d.bindTarget(world);
        try {
            g3d.render(world);
        } finally {
            g3d.releaseTarget();
        }
        return ScreenPixels.capture();
    }
}
