package ombrix.conformance;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import javax.microedition.m3g.AnimationController;
import javax.microedition.m3g.AnimationTrack;
import javax.microedition.m3g.Appearance;
import javax.microedition.m3g.Background;
import javax.microedition.m3g.Camera;
import javax.microedition.m3g.CompositingMode;
import javax.microedition.m3g.Group;
import javax.microedition.m3g.Image2D;
import javax.microedition.m3g.KeyframeSequence;
import javax.microedition.m3g.Light;
import javax.microedition.m3g.Mesh;
import javax.microedition.m3g.MorphingMesh;
import javax.microedition.m3g.Node;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.RayIntersection;
import javax.microedition.m3g.SkinnedMesh;
import javax.microedition.m3g.Texture2D;
import javax.microedition.m3g.Transform;
import javax.microedition.m3g.VertexBuffer;
import javax.microedition.m3g.World;
import org.junit.Before;
import org.junit.Test;

// A whole scene built from Java alone: world, camera, light, groups, a textured, a lit and a
// blended mesh, a skinned mesh whose bone moves by keyframes and a morphing mesh whose weights
// the application sets (morph weights are no animation target of this engine); drawn, picked,
// changed while in use, and read back from the window.
public class SceneBuildTest {
    private static final int RED = 0xFF0000;
    private static final int GREEN = 0x00FF00;
    private static final int BLACK = 0x000000;

    private World world;
    private Camera camera;
    private Group group;
    private Mesh textured;
    private MorphingMesh morphing;
    private SkinnedMesh skinned;
    private Group bone;

    @Before
    public void build() {
        world = new World();
        world.setUserID(100);
        camera = new Camera();
        camera.setParallel(2, Frame.WIDTH / (float) Frame.HEIGHT, 1, 100);
        camera.setTranslation(0, 0, 10);
        world.addChild(camera);
        world.setActiveCamera(camera);
        Background background = new Background();
        background.setColor(0xFF000000 | Scene.BACKGROUND);
        world.setBackground(background);
        Light ambient = new Light();
        ambient.setMode(Light.AMBIENT);
        ambient.setColor(0xFFFFFF);
        world.addChild(ambient);
        group = new Group();
        world.addChild(group);

        Image2D red = new Image2D(Image2D.RGB, 2, 2, new byte[] {-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0});
        Texture2D texture = new Texture2D(red);
        texture.setBlending(Texture2D.FUNC_REPLACE);
        Appearance texturedLook = new Appearance();
        texturedLook.setTexture(0, texture);
        textured = new Mesh(Scene.square(-1.0, 0.6, 0), Scene.strip(), texturedLook);
        textured.setUserID(1);
        group.addChild(textured);

        VertexBuffer halfRed = Scene.square(-0.4, 0.6, 0);
        halfRed.setDefaultColor(0x80FF0000);
        CompositingMode alpha = new CompositingMode();
        alpha.setBlending(CompositingMode.ALPHA);
        Appearance blendedLook = new Appearance();
        blendedLook.setCompositingMode(alpha);
        Mesh blended = new Mesh(halfRed, Scene.strip(), blendedLook);
        blended.setUserID(2);
        group.addChild(blended);

        Appearance litLook = Scene.greyUnderAmbientLight();
        group.addChild(new Mesh(Scene.square(0.2, 0.6, 0), Scene.strip(), litLook));

        morphing = new MorphingMesh(Scene.square(0.8, 0.6, 0), new VertexBuffer[] {Scene.square(0.8, 0.0, 0)},
                Scene.strip(), Scene.glowing(GREEN));
        world.addChild(morphing);

        Group skeleton = new Group();
        bone = new Group();
        bone.setUserID(201);
        skeleton.addChild(bone);
        skinned = new SkinnedMesh(Scene.square(-1.0, 0.0, 0), Scene.strip(), Scene.glowing(GREEN), skeleton);
        skinned.addTransform(bone, 1, 0, 4);
        bone.addAnimationTrack(track(AnimationTrack.TRANSLATION, new float[] {0, 0, 0}, new float[] {0.6f, 0, 0}));
        world.addChild(skinned);
    }

    // A linear change from `from` at time 0 to `to` at time 1000, then held.
    private static AnimationTrack track(int property, float[] from, float[] to) {
        KeyframeSequence sequence = new KeyframeSequence(2, from.length, KeyframeSequence.LINEAR);
        sequence.setKeyframe(0, 0, from);
        sequence.setKeyframe(1, 1000, to);
        sequence.setDuration(1000);
        AnimationTrack track = new AnimationTrack(sequence, property);
        track.setController(new AnimationController());
        return track;
    }

    @Test
    public void drawsAndAnimates() {
        world.animate(0);
        Frame start = Frame.draw(g3d -> g3d.render(world));
        start.assertColour("textured", -1.0, 0.6, RED, 0);
        start.assertColour("blended", -0.4, 0.6, 0x871020, 3);
        start.assertGrey("lit", 0.2, 0.6, 100, 200);
        start.assertColour("morph base", 0.8, 0.6, GREEN, 0);
        start.assertColour("skin at rest", -1.0, 0.0, GREEN, 0);
        start.assertColour("background", 0.5, -0.6, Scene.BACKGROUND, 0);

        world.animate(1000);
        morphing.setWeights(new float[] {1});
        Frame end = Frame.draw(g3d -> g3d.render(world));
        end.assertColour("morph target", 0.8, 0.0, GREEN, 0);
        end.assertColour("morph base left", 0.8, 0.6, Scene.BACKGROUND, 0);
        end.assertColour("skin moved", -0.4, 0.0, GREEN, 0);
        end.assertColour("skin left its rest", -1.0, 0.0, Scene.BACKGROUND, 0);
        Transform boneTransform = new Transform();
        skinned.getBoneTransform(bone, boneTransform);
    }

    // Picking works on what was drawn last: the nodes' transforms to the world are brought up to
    // date by drawing. The ray goes where the parallel camera looks, down -z through the textured
    // square; through the camera, the engine casts its rays from the camera's origin even for a
    // parallel projection, so only the middle of the view is picked there.
    @Test
    public void picksDuplicatesAndFinds() {
        Frame.draw(g3d -> g3d.render(world));
        RayIntersection hit = new RayIntersection();
        assertTrue(group.pick(-1, -1.0f, 0.6f, 10, 0, 0, -1, hit));
        assertSame(textured, hit.getIntersected());
        assertEquals(10, hit.getDistance(), 1e-4f);
        assertEquals(0, hit.getSubmeshIndex());
        assertFalse("nothing in the middle", world.pick(-1, 0.5f, 0.5f, camera, new RayIntersection()));
        assertSame(textured, world.find(1));
        World copy = (World) world.duplicate();
        Mesh copied = (Mesh) copy.find(1);
        assertEquals(Mesh.class, copied.getClass());
        assertSame("components are shared", textured.getAppearance(0), copied.getAppearance(0));
        assertSame(bone, skinned.getSkeleton().find(201));
    }

    // A mesh moved between worlds, a node removed while its world is drawn, an appearance shared
    // by two worlds and changed between frames.
    @Test
    public void sceneChangesMidUse() {
        World other = new World();
        Camera otherCamera = (Camera) camera.duplicate();
        other.addChild(otherCamera);
        other.setActiveCamera(otherCamera);
        group.removeChild(textured);
        assertNull(textured.getParent());
        other.addChild(textured);
        Frame.draw(g3d -> g3d.render(world)).assertColour("moved away", -1.0, 0.6, Scene.BACKGROUND, 0);
        Frame.draw(g3d -> g3d.render(other)).assertColour("moved in", -1.0, 0.6, RED, 0);

        Mesh twin = new Mesh(Scene.square(-1.0, 0.6, 0), Scene.strip(), textured.getAppearance(0));
        world.addChild(twin);
        textured.getAppearance(0).getTexture(0).setImage(new Image2D(Image2D.RGB, 1, 1, new byte[] {0, -1, 0}));
        Frame.draw(g3d -> g3d.render(world)).assertColour("shared change", -1.0, 0.6, GREEN, 0);
        Frame.draw(g3d -> g3d.render(other)).assertColour("shared change", -1.0, 0.6, GREEN, 0);
        world.removeChild(twin);
        twin = null;
        System.gc();
        Frame.draw(g3d -> g3d.render(world)).assertColour("removed", -1.0, 0.6, Scene.BACKGROUND, 0);
        Object3D[] references = new Object3D[other.getReferences(null)];
        other.getReferences(references);
        assertTrue(java.util.Arrays.asList(references).contains(textured));
        Frame.draw(g3d -> {
            g3d.setCamera(otherCamera, null);
            Transform down = new Transform();
            down.postTranslate(0, -1.2f, -5);
            g3d.render(textured, down);
        }).assertColour("drawn alone, moved down", -1.0, -0.6, GREEN, 0);
        Frame.draw(g3d -> g3d.render(other)).assertColour("no background", 0.5, -0.6, BLACK, 0);
    }
}
