package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;

import org.junit.Test;

public class VertexDataNativesTest {
    @Test
    public void badConstructorValuesGiveOneFixedMessage() {
        int[][] cases = {{0, 3, 2}, {1, 5, 2}, {1, 3, 4}, {-1, 3, 1}, {65537, 3, 2}};
        for (int[] c : cases)
            assertThrowsExactly(IllegalArgumentException.class, "Bad values to VertexArray constructor",
                    () -> new VertexArray(c[0], c[1], c[2]));
    }

    @Test
    public void valuesRoundTripForBothComponentSizes() {
        VertexArray bytes = new VertexArray(3, 2, 1);
        assertEquals(3, bytes.getVertexCount());
        assertEquals(2, bytes.getComponentCount());
        assertEquals(1, bytes.getComponentType());
        bytes.set(1, 2, new byte[] {1, 2, -3, 4, 99});
        byte[] readBack = {9, 9, 9, 9, 9};
        bytes.get(1, 2, readBack);
        assertArrayEquals(new byte[] {1, 2, -3, 4, 9}, readBack);
        VertexArray shorts = new VertexArray(2, 4, 2);
        shorts.set(0, 2, new short[] {1, -2, 3, 32767, -32768, 6, 7, 8});
        short[] values = new short[8];
        shorts.get(0, 2, values);
        assertArrayEquals(new short[] {1, -2, 3, 32767, -32768, 6, 7, 8}, values);
    }

    // Each row: what is passed, and the exception class and message expected.
    @Test
    public void getAndSetChecks() {
        VertexArray threeBytes = new VertexArray(4, 3, 1);
        VertexArray threeShorts = new VertexArray(4, 3, 2);
        long b = threeBytes.handle;
        long s = threeShorts.handle;
        Object[][] rows = {
            {(Scenes.ThrowingRunnable) () -> VertexArray.getN(b, 0, 4, new byte[11]), IllegalArgumentException.class,
                "Values array is too short"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.setN(b, 0, 4, new byte[11]), IllegalArgumentException.class,
                "Insufficient data to VertexArray"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.getN(s, 0, 4, new byte[12]), IllegalStateException.class,
                " this is not an 8-bit VertexArray"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.setN(b, 0, 1, new short[3]), IllegalStateException.class,
                " this is not a 16-bit VertexArray"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.getN(s, 0, 4, new short[11]), IllegalArgumentException.class,
                "Values array is too short"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.setN(b, 0, -1, new byte[0]), IllegalArgumentException.class,
                "negative number of vertices to be set"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.setN(b, -1, 1, new byte[3]), IndexOutOfBoundsException.class,
                "negative index for first vertex"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.setN(b, 2, 3, new byte[9]), IndexOutOfBoundsException.class,
                "Index out of range on values[firstVertex + numComponents"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.setN(b, Integer.MAX_VALUE, 1, new byte[3]),
                IndexOutOfBoundsException.class, "Index out of range on values[firstVertex + numComponents"},
            // 3 x 0x55555556 wraps to 2 in 32 bits: still far too many for a 3-byte array
            {(Scenes.ThrowingRunnable) () -> VertexArray.getN(b, 0, 0x55555556, new byte[3]),
                IllegalArgumentException.class, "Values array is too short"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.setN(b, 0, 1, (byte[]) null), NullPointerException.class,
                "Null values array for VertexArray"},
            {(Scenes.ThrowingRunnable) () -> VertexArray.getN(s, 0, 1, (short[]) null), NullPointerException.class,
                "Null values array for VertexArray"},
            {(Scenes.ThrowingRunnable) () -> threeBytes.set(0, 1, (byte[]) null), NullPointerException.class,
                "Null values array for VertexArray"},
            {(Scenes.ThrowingRunnable) () -> threeShorts.get(0, 0x55555556, new short[3]),
                IllegalArgumentException.class, "Values array is too short"},
        };
        for (Object[] row : rows)
            assertThrowsExactly((Class<? extends Throwable>) row[1], (String) row[2], (Scenes.ThrowingRunnable) row[0]);
    }

    @Test
    public void scaleAndBiasComeBackIntoTheArray() {
        VertexBuffer buffer = new VertexBuffer();
        VertexArray positions = Geometry.squarePositions();
        buffer.setPositions(positions, 2.0f, new float[] {1, 2, 3});
        assertEquals(4, buffer.getVertexCount());
        float[] scaleBias = new float[5];
        assertSame(positions, buffer.getPositions(scaleBias));
        assertArrayEquals(new float[] {2, 1, 2, 3, 0}, scaleBias, 0);
        assertSame(positions, buffer.getPositions(null));
        assertThrowsExactly(IllegalArgumentException.class, "Scale and bias array must hold at least 4 floats",
                () -> buffer.getPositions(new float[3]));
        float[] three = {5, 5, 5};
        assertThrowsExactly(IllegalArgumentException.class, "Scale and bias array must hold at least 4 floats",
                () -> VertexBuffer.getPositionsN(buffer.handle, three));
        assertArrayEquals(new float[] {5, 5, 5}, three, 0);
        assertThrowsExactly(IllegalArgumentException.class, "Bias array must hold at least 3 floats",
                () -> buffer.setPositions(positions, 1, new float[2]));
        assertThrowsExactly(IllegalArgumentException.class, "Bias array must hold at least 3 floats",
                () -> VertexBuffer.setPositionsN(buffer.handle, positions.handle, 1, new float[2]));
        buffer.getPositions(scaleBias);
        assertArrayEquals("unchanged", new float[] {2, 1, 2, 3, 0}, scaleBias, 0);
    }

    @Test
    public void textureCoordinatesAndTheirIndexChecks() {
        VertexBuffer buffer = new VertexBuffer();
        buffer.setPositions(Geometry.squarePositions(), 1, null);
        VertexArray coordinates = new VertexArray(4, 2, 1);
        buffer.setTexCoords(0, coordinates, 0.5f, new float[] {0.25f, 0, 0});
        float[] scaleBias = new float[4];
        assertSame(coordinates, buffer.getTexCoords(0, scaleBias));
        assertArrayEquals(new float[] {0.5f, 0.25f, 0, 0}, scaleBias, 0);
        assertThrowsExactly(IndexOutOfBoundsException.class, "Texture index is out of range",
                () -> buffer.getTexCoords(99, null));
        assertThrowsExactly(IndexOutOfBoundsException.class, "Texture index is out of range",
                () -> buffer.getTexCoords(-1, null));
        assertThrowsExactly(IllegalArgumentException.class,
                "VertexBuffer.setTexCoords() -- Texture unit index exceeds system limits",
                () -> buffer.setTexCoords(99, coordinates, 1, null));
        buffer.setTexCoords(0, null, 1, null);
        assertNull(buffer.getTexCoords(0, null));
    }

    @Test
    public void normalsColoursAndDefaultColour() {
        VertexBuffer buffer = new VertexBuffer();
        assertEquals(0, buffer.getVertexCount());
        buffer.setPositions(Geometry.squarePositions(), 1, null);
        VertexArray normals = new VertexArray(4, 3, 1);
        VertexArray colours = new VertexArray(4, 4, 1);
        buffer.setNormals(normals);
        buffer.setColors(colours);
        assertSame(normals, buffer.getNormals());
        assertSame(colours, buffer.getColors());
        assertThrowsExactly(IllegalArgumentException.class, "normals array size doesn't match vertex array",
                () -> buffer.setNormals(new VertexArray(5, 3, 1)));
        assertThrowsExactly(IllegalArgumentException.class, "color array component size incorrect",
                () -> buffer.setColors(new VertexArray(4, 3, 2)));
        buffer.setDefaultColor(0x80112233);
        assertEquals(0x80112233, buffer.getDefaultColor());
    }

    @Test
    public void indicesOfStrips() {
        TriangleStripArray strips = new TriangleStripArray(new int[] {0, 1, 2, 3, 7, 8, 9}, new int[] {4, 3});
        assertEquals(9, strips.getIndexCount());
        int[] indices = new int[11];
        java.util.Arrays.fill(indices, -5);
        strips.getIndices(indices);
        assertArrayEquals(new int[] {0, 1, 2, 2, 1, 3, 7, 8, 9, -5, -5}, indices);
        assertThrowsExactly(IllegalArgumentException.class, "Array passed to getIndices is too short.",
                () -> strips.getIndices(new int[8]));
        assertThrowsExactly(IllegalArgumentException.class, "Array passed to getIndices is too short.",
                () -> IndexBuffer.getIndicesN(strips.handle, new int[8]));
        assertThrowsExactly(NullPointerException.class, "Null indices array for getIndices",
                () -> strips.getIndices(null));
        assertThrowsExactly(NullPointerException.class, "Null indices array for getIndices",
                () -> IndexBuffer.getIndicesN(strips.handle, null));
        assertEquals(6, new TriangleStripArray(5, new int[] {3, 3}).getIndexCount());
    }

    @Test
    public void stripConstructorChecks() {
        assertThrowsExactly(IllegalArgumentException.class,
                "TriangleStripArray constructor.  Null stripLengths array passed in",
                () -> new TriangleStripArray(0, null));
        assertThrowsExactly(IllegalArgumentException.class,
                "TriangleStripArray constructor.  Null or empty indices array passed in",
                () -> new TriangleStripArray(null, new int[] {3}));
        assertThrowsExactly(IllegalArgumentException.class,
                "TriangleStripArray constructor.  stripLengths array is empty (length = 0)",
                () -> new TriangleStripArray(0, new int[0]));
        assertThrowsExactly(IndexOutOfBoundsException.class,
                "TriangleStripArray constructor.   firstIndex has a negative value -- invalid array index",
                () -> new TriangleStripArray(-1, new int[] {3}));
        assertThrowsExactly(IllegalArgumentException.class,
                "TriangleStripArray constructor.   strip length less than 3 elements -- can't make a triangle",
                () -> new TriangleStripArray(new int[] {0, 1}, new int[] {2}));
        assertThrowsExactly(IndexOutOfBoundsException.class,
                "TriangleStripArray constructor.   index greater than 65535 -- exceeds 16 bit capacity",
                () -> new TriangleStripArray(new int[] {0, 1, 65536}, new int[] {3}));
    }
}
