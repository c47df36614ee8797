package javax.microedition.m3g;

// A game level as Java programs build them: a World, 4 rooms 3 Groups deep, 24 Mesh subclasses
// with a texture and an animation track each; optionally with the back-references games keep
// (a room's user object, an enemy's field and a track's user object naming the level).
final class Levels {
    private Levels() {
    }

    static final class Enemy extends Mesh {
        World level;

        Enemy(VertexBuffer vertices, IndexBuffer strip, Appearance appearance) {
            super(vertices, strip, appearance);
        }
    }

    static World build(boolean backReferences) {
        World world = new World();
        Camera camera = new Camera();
        world.addChild(camera);
        world.setActiveCamera(camera);
        Image2D image = new Image2D(Image2D.RGB, 4, 4, new byte[4 * 4 * 3]);
        VertexBuffer vertices = Geometry.squareVertices();
        TriangleStripArray strip = Geometry.strip();
        KeyframeSequence sequence = new KeyframeSequence(2, 3, KeyframeSequence.LINEAR);
        sequence.setKeyframe(0, 0, new float[] {0, 0, 0});
        sequence.setKeyframe(1, 1000, new float[] {1, 0, 0});
        sequence.setDuration(1000);
        AnimationController controller = new AnimationController();
        for (int r = 0; r < 4; ++r) {
            Group room = new Group();
            world.addChild(room);
            if (backReferences)
                room.setUserObject(world);
            Group inner = room;
            for (int d = 0; d < 2; ++d) {
                Group deeper = new Group();
                inner.addChild(deeper);
                inner = deeper;
            }
            for (int m = 0; m < 6; ++m) {
                Appearance appearance = new Appearance();
                appearance.setTexture(0, new Texture2D(image));
                Enemy enemy = new Enemy(vertices, strip, appearance);
                AnimationTrack track = new AnimationTrack(sequence, AnimationTrack.TRANSLATION);
                track.setController(controller);
                enemy.addAnimationTrack(track);
                if (backReferences) {
                    enemy.level = world;
                    track.setUserObject(enemy);
                }
                inner.addChild(enemy);
            }
        }
        return world;
    }

    // A frame of play: the level animates.
    static void play(World level, int time) {
        level.animate(time);
    }
}
