package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import org.junit.Test;

// A scene is garbage as a whole once Java drops it, for any collection, young ones included,
// however its fields and user objects point back into it; and Java reaches what a reachable
// object's engine object reaches, a node's parent included.
public class SceneCollectionTest {
    static final class Ship extends Group {
        final String name;

        Ship(String name) {
            this.name = name;
        }
    }

    // Levels built, played and dropped, as a game does, with no System.gc(): ordinary
    // collections free them, and the process stops growing.
    @Test
    public void droppedLevelsGoWithOrdinaryCollections() throws Exception {
        for (boolean backReferences : new boolean[] {false, true}) {
            final int levels = 1500;
            List<WeakReference<World>> early = new ArrayList<>();
            long residentAtHalf = 0;
            byte[][] frameData = new byte[8][];
            for (int i = 0; i < levels; ++i) {
                World level = Levels.build(backReferences);
                for (int frame = 0; frame < 8; ++frame) {
                    Levels.play(level, frame * 33);
                    frameData[frame] = new byte[16 << 10]; // what a frame allocates besides
                }
                if (i < levels / 2 && i % 50 == 0)
                    early.add(new WeakReference<>(level));
                if (i == levels / 2)
                    residentAtHalf = PeerReachabilityTest.residentBytes();
            }
            final long perLevel = (PeerReachabilityTest.residentBytes() - residentAtHalf) / (levels / 2);
            int alive = 0;
            for (WeakReference<World> level : early)
                if (level.get() != null)
                    ++alive;
            // A level that a young collection caught alive may have moved to the old generation,
            // which ordinary collections reach later.
            assertTrue("levels of the first half still alive, back-references " + backReferences + ": " + alive
                    + " of " + early.size(), alive <= early.size() / 10);
            // Under the sanitizer, whose allocator keeps freed memory in quarantine for a while,
            // the process size says nothing.
            String preloaded = System.getenv("LD_PRELOAD");
            if (preloaded == null || !preloaded.contains("asan"))
                assertTrue("the process grew by " + perLevel + " bytes a level, back-references " + backReferences,
                        perLevel < 64 << 10);
        }
    }

    // The ways entities know their level: a room's user object, a field, a track's user object.
    @Test
    public void cyclesThroughFieldsAndUserObjectsAreCollected() {
        List<WeakReference<World>> dropped = new ArrayList<>();
        for (int i = 0; i < 1000; ++i) {
            World world = new World();
            Mesh mesh = new Mesh(Geometry.squareVertices(), Geometry.strip(), new Appearance());
            world.addChild(mesh);
            mesh.setUserObject(world);
            dropped.add(new WeakReference<>(world));
        }
        for (int i = 0; i < 50; ++i)
            dropped.add(new WeakReference<>(Levels.build(true)));
        Scenes.collect(3);
        int alive = 0;
        for (WeakReference<World> world : dropped)
            if (world.get() != null)
                ++alive;
        assertEquals("worlds alive of " + dropped.size(), 0, alive);
    }

    @Test
    public void aDroppedChainGoesInOneCollection() {
        Group top = new Group();
        Group leaf = top;
        for (int i = 0; i < 40; ++i) {
            Group next = new Group();
            leaf.addChild(next);
            leaf = next;
        }
        WeakReference<Group> leafRef = new WeakReference<>(leaf);
        top = null;
        leaf = null;
        int collections = 0;
        while (leafRef.get() != null && collections < 10) {
            Scenes.collect(1);
            ++collections;
        }
        assertTrue("collections until the leaf went: " + collections, collections <= 3);
    }

    // In Java a child's parent is reachable through the child.
    @Test
    public void aParentHeldOnlyThroughItsChildrenStaysTheirParent() {
        Ship ship = new Ship("Argo");
        List<Node> turrets = new ArrayList<>();
        for (int i = 0; i < 3; ++i) {
            Group turret = new Group();
            ship.addChild(turret);
            turrets.add(turret);
        }
        ship = null;
        Scenes.collect(3);
        Node parent = turrets.get(0).getParent();
        assertNotNull("the ship went", parent);
        assertEquals("Argo", ((Ship) parent).name);
        for (Node turret : turrets)
            assertSame(parent, turret.getParent());
        assertEquals(3, ((Group) parent).getChildCount());
    }
}
