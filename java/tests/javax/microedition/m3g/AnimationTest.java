package javax.microedition.m3g;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;

import org.junit.Test;

public class AnimationTest {
    @Test
    public void keyframesRoundTrip() {
        KeyframeSequence s = new KeyframeSequence(3, 2, KeyframeSequence.STEP);
        assertEquals(3, s.getKeyframeCount());
        assertEquals(2, s.getComponentCount());
        assertEquals(KeyframeSequence.STEP, s.getInterpolationType());
        assertEquals(KeyframeSequence.CONSTANT, s.getRepeatMode());
        s.setKeyframe(1, 40, new float[] {1.5f, -2, 99});
        float[] value = {7, 7, 7};
        assertEquals(40, s.getKeyframe(1, value));
        assertArrayEquals("only the components are written", new float[] {1.5f, -2, 7}, value, 0);
        assertEquals("the time alone", 40, s.getKeyframe(1, null));
        s.setValidRange(2, 0);
        assertEquals(2, s.getValidRangeFirst());
        assertEquals(0, s.getValidRangeLast());
        s.setDuration(500);
        assertEquals(500, s.getDuration());
        s.setRepeatMode(KeyframeSequence.LOOP);
        assertEquals(KeyframeSequence.LOOP, s.getRepeatMode());
    }

    @Test
    public void keyframeSequenceErrors() {
        KeyframeSequence s = new KeyframeSequence(2, 3, KeyframeSequence.LINEAR);
        s.setKeyframe(0, 10, new float[] {1, 2, 3});
        new ErrorTable()
                .row("interpolation 181", IllegalArgumentException.class,
                        "Invalid interpolation mode in KeyframeSequence constructor",
                        () -> new KeyframeSequence(1, 1, 181))
                .row("SLERP with 3 components", IllegalArgumentException.class, "SLERP & SQUAD require 4 components",
                        () -> new KeyframeSequence(1, 3, KeyframeSequence.SLERP))
                .row("no keyframes", IllegalArgumentException.class, "Number of keyframes < 1",
                        () -> new KeyframeSequence(0, 3, KeyframeSequence.LINEAR))
                .row("negative counts", IllegalArgumentException.class, "Number of keyframes < 1",
                        () -> new KeyframeSequence(-65536, -65536, KeyframeSequence.LINEAR))
                .row("keyframes x components past 2^31 - 1", OutOfMemoryError.class,
                        "KeyframeSequence too large: keyframes x components exceeds 2^31 - 1",
                        () -> new KeyframeSequence(65536, 32768, KeyframeSequence.LINEAR))
                .row("setKeyframe null value", NullPointerException.class, "null value array to setKeyframe",
                        () -> s.setKeyframe(0, 0, null))
                .row("setKeyframe 2 of 3 floats", IllegalArgumentException.class,
                        "Value array to setKeyframe is too short.", () -> s.setKeyframe(0, 0, new float[] {5, 5}))
                .row("setKeyframe index 2", IllegalArgumentException.class, "Invalid keyframe index",
                        () -> s.setKeyframe(2, 0, new float[3]))
                .row("setKeyframe negative time", IllegalArgumentException.class, "Keyframe time < 0",
                        () -> s.setKeyframe(0, -1, new float[3]))
                .row("getKeyframe -1", IndexOutOfBoundsException.class, "Invalid keyframe index",
                        () -> s.getKeyframe(-1, new float[3]))
                .row("getKeyframe 2 of 3 floats", IllegalArgumentException.class, "Keyframe too short",
                        () -> s.getKeyframe(0, new float[2]))
                .row("setValidRange(0, count)", IndexOutOfBoundsException.class, "Invalid keyframe range",
                        () -> s.setValidRange(0, 2))
                .row("negative duration", IllegalArgumentException.class, "Negative duration",
                        () -> s.setDuration(-1))
                .row("repeat mode 194", IllegalArgumentException.class, "Bad repeat mode for setRepeatMode",
                        () -> s.setRepeatMode(194))
                .check();
        float[] value = new float[3];
        assertEquals(10, s.getKeyframe(0, value));
        assertArrayEquals("refused keyframes change nothing", new float[] {1, 2, 3}, value, 0);
        assertEquals(KeyframeSequence.CONSTANT, s.getRepeatMode());
        assertEquals(0, s.getValidRangeFirst());
        assertEquals(1, s.getValidRangeLast());
    }

    @Test
    public void controllerSettings() {
        AnimationController c = new AnimationController();
        assertEquals(1f, c.getWeight(), 0);
        assertEquals(1f, c.getSpeed(), 0);
        c.setActiveInterval(10, 20);
        assertEquals(10, c.getActiveIntervalStart());
        assertEquals(20, c.getActiveIntervalEnd());
        c.setPosition(100, 1000);
        assertEquals(1000, c.getRefWorldTime());
        c.setSpeed(2, 1000);
        assertEquals(2f, c.getSpeed(), 0);
        assertEquals("two sequence units per world unit", 120f, c.getPosition(1010), 1e-4f);
        c.setWeight(0.25f);
        assertEquals(0.25f, c.getWeight(), 0);
        new ErrorTable()
                .row("interval (10, 5)", IllegalArgumentException.class, "Invalid active interval",
                        () -> c.setActiveInterval(10, 5))
                .row("weight -0.5", IllegalArgumentException.class, "Invalid blending weight",
                        () -> c.setWeight(-0.5f))
                .check();
        assertEquals(10, c.getActiveIntervalStart());
        assertEquals(0.25f, c.getWeight(), 0);
    }

    @Test
    public void trackBindsSequenceControllerAndProperty() {
        KeyframeSequence s = new KeyframeSequence(1, 1, KeyframeSequence.LINEAR);
        AnimationTrack t = new AnimationTrack(s, AnimationTrack.ALPHA);
        assertSame(s, t.getKeyframeSequence());
        assertEquals(AnimationTrack.ALPHA, t.getTargetProperty());
        assertNull(t.getController());
        AnimationController c = new AnimationController();
        t.setController(c);
        assertSame(c, t.getController());
        t.setController(null);
        assertNull(t.getController());
        new ErrorTable()
                .row("null sequence", NullPointerException.class, "sequence is null",
                        () -> new AnimationTrack(null, AnimationTrack.ALPHA))
                .row("property 277", IllegalArgumentException.class, "Invalid animation target property: 277",
                        () -> new AnimationTrack(s, 277))
                .row("native with sequence 0", IllegalArgumentException.class,
                        "AnimationTrack: Keyframe sequence is null",
                        () -> AnimationTrack.createAnimationTrackN(0, AnimationTrack.ALPHA))
                .check();
    }

    // Alpha animated from Java: half way along a linear sequence, weighted by the controller.
    @Test
    public void animateAppliesTheSampledValue() {
        KeyframeSequence s = new KeyframeSequence(2, 1, KeyframeSequence.LINEAR);
        s.setKeyframe(0, 0, new float[] {0});
        s.setKeyframe(1, 100, new float[] {1});
        s.setDuration(100);
        AnimationTrack t = new AnimationTrack(s, AnimationTrack.ALPHA);
        t.setController(new AnimationController());
        Group g = new Group();
        g.addAnimationTrack(t);
        g.animate(50);
        assertEquals(0.5f, g.getAlphaFactor(), 1e-6f);
        g.animate(100);
        assertEquals(1f, g.getAlphaFactor(), 1e-6f);
    }
}
