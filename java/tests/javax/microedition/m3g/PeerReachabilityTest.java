package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.lang.ref.WeakReference;
import java.nio.file.Files;
import java.nio.file.Paths;
import org.junit.Test;

// A peer lives as long as its object can be reached from Java, through the scene or directly,
// and no longer: a node that only the scene holds keeps its Java object (class, fields, user
// object), and a user object that refers back to its node goes with it.
public class PeerReachabilityTest {
    static final class Ship extends Group {
        final String name;

        Ship(String name) {
            this.name = name;
        }
    }

    static final class Entity {
        Node node;
    }

    @Test
    public void aSubclassOnlyTheSceneHoldsKeepsItsClassFieldsIdentityAndUserObject() {
        World world = new World();
        Entity entity = new Entity();
        WeakReference<Ship> direct = adopt(world, new Ship("direct"), entity);
        Group fleet = new Group();
        world.addChild(fleet);
        WeakReference<Ship> nested = adopt(fleet, new Ship("nested"), null);
        fleet = null;

        Scenes.collect(5);

        Node first = world.getChild(0);
        assertNotNull("the peer is still the ship", direct.get());
        assertSame(direct.get(), first);
        assertEquals("direct", ((Ship) first).name);
        assertSame(entity, first.getUserObject());
        assertSame(first, entity.node);
        Node second = ((Group) world.getChild(1)).getChild(0);
        assertSame(nested.get(), second);
        assertEquals("nested", ((Ship) second).name);
    }

    // A node and the user object that refers back to it go together, below a dropped parent too.
    @Test
    public void aUserObjectThatRefersBackToItsNodeIsCollected() {
        WeakReference<Entity> alone = cycle(new Group());
        Group parent = new Group();
        Group child = new Group();
        parent.addChild(child);
        WeakReference<Entity> belowADroppedParent = cycle(child);
        WeakReference<Group> childRef = new WeakReference<>(child);
        parent = null;
        child = null;

        for (int round = 0; round < 20 && (alone.get() != null || belowADroppedParent.get() != null); ++round)
            Scenes.collect(1);
        assertNull("a node's user object", alone.get());
        assertNull("the user object of a node in a dropped group", belowADroppedParent.get());
        assertNull("the node in the dropped group", childRef.get());
    }

    @Test
    public void memoryStaysFlatOverManyNodesWithUserObjectCycles() throws Exception {
        Group keeper = new Group();
        makeAndDrop(keeper, 20_000);
        long[] before = settle();
        makeAndDrop(keeper, 100_000);
        long[] after = settle();
        assertTrue("the heap grew by " + (after[0] - before[0]) / 1024 + " KiB", after[0] - before[0] < 4L << 20);
        assertTrue("the process grew by " + (after[1] - before[1]) / 1024 + " KiB", after[1] - before[1] < 24L << 20);
    }

    // Half of the nodes hang below a group dropped with them, half stand alone.
    private static void makeAndDrop(Group keeper, int count) {
        Group parent = new Group();
        for (int i = 0; i < count; ++i) {
            Group node = new Group();
            Entity entity = new Entity();
            entity.node = node;
            node.setUserObject(entity);
            if (i % 2 == 0)
                parent.addChild(node);
            if (i % 100 == 99)
                parent = new Group();
            if (i % 5000 == 4999)
                System.gc();
        }
        keeper.getUserID();
    }

    // A duplicate carries the user objects of the original and of every node copied with it.
    @Test
    public void duplicatesCarryTheUserObjects() {
        Group original = new Group();
        Group child = new Group();
        Group grandchild = new Group();
        original.addChild(child);
        child.addChild(grandchild);
        Object top = "top";
        Object below = "below";
        original.setUserObject(top);
        grandchild.setUserObject(below);
        child = null;
        grandchild = null;

        Group copy = (Group) original.duplicate();
        original = null;
        Scenes.collect(3);
        assertSame(top, copy.getUserObject());
        Group copiedChild = (Group) copy.getChild(0);
        assertNull(copiedChild.getUserObject());
        assertSame(below, copiedChild.getChild(0).getUserObject());
    }

    private static WeakReference<Ship> adopt(Group parent, Ship ship, Entity entity) {
        if (entity != null) {
            ship.setUserObject(entity);
            entity.node = ship;
        }
        parent.addChild(ship);
        return new WeakReference<>(ship);
    }

    private static WeakReference<Entity> cycle(Node node) {
        Entity entity = new Entity();
        entity.node = node;
        node.setUserObject(entity);
        return new WeakReference<>(entity);
    }

    private static long[] settle() throws IOException {
        Scenes.collect(6);
        Runtime runtime = Runtime.getRuntime();
        return new long[] {runtime.totalMemory() - runtime.freeMemory(), residentBytes()};
    }

    static long residentBytes() throws IOException {
        for (String line : Files.readAllLines(Paths.get("/proc/self/status")))
            if (line.startsWith("VmRSS:"))
                return Long.parseLong(line.replaceAll("[^0-9]", "")) << 10;
        throw new IOException("no VmRSS in /proc/self/status");
    }
}
