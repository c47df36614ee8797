package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;

import java.io.IOException;
import java.lang.ref.Reference;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import org.junit.Test;

// The misuses for which this library's exception differs from what the JSR 184 documentation
// gives: another class, one where the documentation gives none, or none where it gives one.
// Every row runs, and the README's table is these rows: it cannot drift from what the code does.
public class Jsr184DifferencesTest {
    private static final String TABLE_START =
            "<!-- exception table: rows of java/tests/javax/microedition/m3g/Jsr184DifferencesTest.java -->";
    private static final String TABLE_END = "<!-- end of exception table -->";

    private static final class Row {
        final String method;
        final String argument;
        final Class<? extends Throwable> documented; // null: none documented
        final Class<? extends Throwable> thrown;     // null: returns normally
        final String message;                         // thrown: its message; else what the call does
        final Scenes.ThrowingRunnable call;

        Row(String method, String argument, Class<? extends Throwable> documented, Class<? extends Throwable> thrown,
                String message, Scenes.ThrowingRunnable call) {
            this.method = method;
            this.argument = argument;
            this.documented = documented;
            this.thrown = thrown;
            this.message = message;
            this.call = call;
        }

        String markdown() {
            String library = thrown != null ? code(thrown.getSimpleName()) : "none: " + message;
            String jsr = documented != null ? code(documented.getSimpleName()) : "none";
            return "| " + method + " | " + argument + " | " + jsr + " | " + library + " |";
        }

        private static String code(String text) {
            return "`" + text + "`";
        }
    }

    private static final List<Row> ROWS = new ArrayList<>();

    private static void throwing(String method, String argument, Class<? extends Throwable> documented,
            Class<? extends Throwable> thrown, String message, Scenes.ThrowingRunnable call) {
        ROWS.add(new Row(method, argument, documented, thrown, message, call));
    }

    private static void returning(String method, String argument, Class<? extends Throwable> documented,
            String outcome, Scenes.ThrowingRunnable call) {
        ROWS.add(new Row(method, argument, documented, null, outcome, call));
    }

    private static Group skeletonWithBone() {
        Group skeleton = new Group();
        skeleton.addChild(new Group());
        return skeleton;
    }

    private static SkinnedMesh skinnedMesh() {
        return new SkinnedMesh(Geometry.squareVertices(), Geometry.strip(), new Appearance(), skeletonWithBone());
    }

    private static VertexBuffer[] twoTargets() {
        return new VertexBuffer[] {Geometry.squareVertices(), Geometry.squareVertices()};
    }

    // Runs the call while another thread holds the bound target (the library's window: this
    // test runs with a display).
    private static void whileAnotherThreadHoldsTheTarget(Scenes.ThrowingRunnable call) throws Throwable {
        Graphics3D g3d = Graphics3D.getInstance();
        CountDownLatch bound = new CountDownLatch(1);
        CountDownLatch done = new CountDownLatch(1);
        Thread holder = new Thread(() -> {
            g3d.bindTarget(new Object());
            try {
                bound.countDown();
                done.await();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } finally {
                g3d.releaseTarget();
            }
        });
        holder.start();
        try {
            if (!bound.await(10, TimeUnit.SECONDS))
                throw new AssertionError("the holder thread did not bind");
            call.run();
        } finally {
            done.countDown();
            holder.join();
        }
    }

    // Runs the call after a thread bound the target and ended without releasing it; then binds
    // and releases here, which lets go of what the ended thread had bound.
    private static void afterTheHolderEndedWithoutReleasing(Scenes.ThrowingRunnable call) throws Throwable {
        Graphics3D g3d = Graphics3D.getInstance();
        Thread holder = new Thread(() -> g3d.bindTarget(new Object()));
        holder.start();
        holder.join();
        try {
            call.run();
        } finally {
            g3d.bindTarget(new Object());
            g3d.releaseTarget();
        }
    }

    static {
        Graphics3D g3d = Graphics3D.getInstance();
        throwing("`Graphics3D.setViewport`", "any, with no target bound", null, IllegalStateException.class,
                "setViewport called when renderingTarget has not been set.", () -> g3d.setViewport(0, 0, 16, 16));
        throwing("`Graphics3D.setDepthRange`", "any, with no target bound", null, IllegalStateException.class,
                "setDepthRange called when renderingTarget has not been set.", () -> g3d.setDepthRange(0, 1));
        final String elsewhere = "Exception: GLDrawable bound on another thread.  Rendering calls must be made on that thread";
        final String whileHeld = "any, while another thread holds the bound target";
        throwing("`Graphics3D.render` (all four forms)", whileHeld, null, IllegalStateException.class, elsewhere,
                () -> whileAnotherThreadHoldsTheTarget(() -> g3d.render(new World())));
        throwing("`Graphics3D.clear`", whileHeld, null, IllegalStateException.class, elsewhere,
                () -> whileAnotherThreadHoldsTheTarget(() -> g3d.clear(null)));
        throwing("`Graphics3D.setViewport`", whileHeld, null, IllegalStateException.class, elsewhere,
                () -> whileAnotherThreadHoldsTheTarget(() -> g3d.setViewport(0, 0, 16, 16)));
        throwing("`Graphics3D.setDepthRange`", whileHeld, null, IllegalStateException.class, elsewhere,
                () -> whileAnotherThreadHoldsTheTarget(() -> g3d.setDepthRange(0, 1)));
        throwing("`Graphics3D.render`, `clear`, `setViewport`, `setDepthRange`",
                "any, after the thread that bound the target ended without releasing it", null,
                IllegalStateException.class, elsewhere, () -> afterTheHolderEndedWithoutReleasing(() -> {
                    assertThrowsExactly(IllegalStateException.class, elsewhere, () -> g3d.clear(null));
                    assertThrowsExactly(IllegalStateException.class, elsewhere, () -> g3d.setViewport(0, 0, 16, 16));
                    assertThrowsExactly(IllegalStateException.class, elsewhere, () -> g3d.setDepthRange(0, 1));
                    g3d.render(new World());
                }));
        throwing("`KeyframeSequence.setKeyframe`", "index outside 0 to `getKeyframeCount()` - 1",
                IndexOutOfBoundsException.class, IllegalArgumentException.class, "Invalid keyframe index",
                () -> new KeyframeSequence(2, 3, KeyframeSequence.LINEAR).setKeyframe(2, 0, new float[3]));
        returning("`KeyframeSequence.setDuration`", "0", IllegalArgumentException.class, "accepted",
                () -> new KeyframeSequence(2, 3, KeyframeSequence.LINEAR).setDuration(0));
        returning("`AnimationTrack(sequence, property)`", "`ALPHA` with a 3-component sequence",
                IllegalArgumentException.class, "accepted",
                () -> new AnimationTrack(new KeyframeSequence(2, 3, KeyframeSequence.LINEAR), AnimationTrack.ALPHA));
        returning("`Object3D.addAnimationTrack`", "a `COLOR` track on a `Group`", IllegalArgumentException.class,
                "accepted", () -> new Group().addAnimationTrack(
                        new AnimationTrack(new KeyframeSequence(2, 3, KeyframeSequence.LINEAR), AnimationTrack.COLOR)));
        returning("`Object3D.getAnimationTrack`", "0, on an object without tracks", IndexOutOfBoundsException.class,
                "returns null", () -> assertNull(new Group().getAnimationTrack(0)));
        throwing("`Object3D.getReferences`", "on a `Mesh`, an array shorter than its appearances and index buffers",
                IllegalArgumentException.class, IllegalStateException.class,
                "Object3D::processArrayReferences: number of references exceeds max",
                () -> new Mesh(Geometry.squareVertices(), Geometry.strip(), new Appearance())
                        .getReferences(new Object3D[1]));
        throwing("`Mesh(vertices, submeshes, appearances)`", "a null element in `submeshes`",
                NullPointerException.class, IllegalArgumentException.class,
                "Mesh constructor called with submesh array containing null mesh entry",
                () -> new Mesh(Geometry.squareVertices(), new IndexBuffer[] {null}, new Appearance[1]));
        throwing("`MorphingMesh(base, targets, submesh, appearance)`", "an empty `targets`",
                IllegalArgumentException.class, NullPointerException.class, "Empty targets for MorphingMesh",
                () -> new MorphingMesh(Geometry.squareVertices(), new VertexBuffer[0], Geometry.strip(),
                        new Appearance()));
        throwing("`SkinnedMesh(vertices, submesh, appearance, skeleton)`", "a `World` as `skeleton`",
                IllegalArgumentException.class, NullPointerException.class, "Skeleton can not be instance of World",
                () -> new SkinnedMesh(Geometry.squareVertices(), Geometry.strip(), new Appearance(), new World()));
        throwing("`SkinnedMesh(vertices, submesh, appearance, skeleton)`", "a `skeleton` that has a parent",
                IllegalArgumentException.class, NullPointerException.class, "Given skeleton already had a parent",
                () -> {
                    Group parent = skeletonWithBone();
                    new SkinnedMesh(Geometry.squareVertices(), Geometry.strip(), new Appearance(),
                            (Group) parent.getChild(0));
                    Reference.reachabilityFence(parent);
                });
        throwing("`SkinnedMesh(vertices, submeshes, appearances, skeleton)`", "a null `skeleton`",
                NullPointerException.class, IllegalArgumentException.class, "Null Skeleton",
                () -> new SkinnedMesh(Geometry.squareVertices(), new IndexBuffer[] {Geometry.strip()},
                        new Appearance[] {new Appearance()}, null));
        throwing("`SkinnedMesh.addTransform`", "a null `bone`", NullPointerException.class,
                IllegalArgumentException.class, "NULL bone", () -> skinnedMesh().addTransform(null, 1, 0, 4));
        throwing("`SkinnedMesh.getBoneTransform`", "a null `bone`", NullPointerException.class,
                IllegalArgumentException.class, "getBone called with a null bone instance as an argument",
                () -> skinnedMesh().getBoneTransform(null, new Transform()));
        returning("`SkinnedMesh.getBoneVertices`", "a null `bone`", NullPointerException.class, "returns 0",
                () -> assertEquals(0, skinnedMesh().getBoneVertices(null, null, null)));
        returning("`SkinnedMesh.getBoneVertices`", "a `bone` outside the skeleton", IllegalArgumentException.class,
                "returns 0", () -> assertEquals(0, skinnedMesh().getBoneVertices(new Group(), null, null)));
        throwing("`Texture2D(image)`", "null", NullPointerException.class, IllegalArgumentException.class,
                "Texture2D.setImage() -- NULL image passed to Texture2D", () -> new Texture2D(null));
        throwing("`Texture2D.setImage`", "null", NullPointerException.class, IllegalArgumentException.class,
                "Texture2D.setImage() -- NULL image passed to Texture2D",
                () -> new Texture2D(new Image2D(Image2D.RGB, 4, 4)).setImage(null));
        returning("`Texture2D(image)`", "a 3 by 3 image (sides not powers of two)", IllegalArgumentException.class,
                "accepted", () -> new Texture2D(new Image2D(Image2D.RGB, 3, 3)));
        throwing("`TriangleStripArray(firstIndex, stripLengths)`", "a null `stripLengths`",
                NullPointerException.class, IllegalArgumentException.class,
                "TriangleStripArray constructor.  Null stripLengths array passed in",
                () -> new TriangleStripArray(0, null));
        returning("`TriangleStripArray(firstIndex, stripLengths)`", "a strip length of 2",
                IllegalArgumentException.class, "accepted", () -> new TriangleStripArray(0, new int[] {2}));
        throwing("`VertexBuffer.setTexCoords`", "an index outside the texture units (-1, say)",
                IndexOutOfBoundsException.class, IllegalArgumentException.class,
                "VertexBuffer.setTexCoords() -- Texture unit index exceeds system limits",
                () -> new VertexBuffer().setTexCoords(-1, new VertexArray(4, 2, 2), 1, null));
    }

    private static String markdownTable() {
        StringBuilder table = new StringBuilder("| Method | Argument | JSR 184 documents | This library |\n|---|---|---|---|\n");
        for (Row row : ROWS)
            table.append(row.markdown()).append('\n');
        return table.toString();
    }

    @Test
    public void everyRowBehavesAsItsLibraryColumnSays() {
        ErrorTable table = new ErrorTable();
        for (Row row : ROWS) {
            String name = row.method + " " + row.argument;
            if (row.thrown != null)
                table.row(name, row.thrown, row.message, row.call);
            else
                table.returns(name, row.call);
        }
        table.check();
    }

    @Test
    public void readmeHoldsTheseRows() throws IOException {
        String readme = new String(Files.readAllBytes(Paths.get(System.getProperty("ombrix.readme"))),
                StandardCharsets.UTF_8);
        int start = readme.indexOf(TABLE_START);
        int end = readme.indexOf(TABLE_END);
        String expected = TABLE_START + "\n" + markdownTable() + TABLE_END;
        String found = start >= 0 && end > start ? readme.substring(start, end + TABLE_END.length()) : "(no table)";
        assertEquals("README.md's exception table; the expected block is:\n" + expected + "\n", expected, found);
    }
}
