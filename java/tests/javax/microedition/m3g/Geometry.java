package javax.microedition.m3g;

// Small vertex data for the tests of the mesh and vertex natives.
final class Geometry {
    private Geometry() {
    }

    // A square of four corners at z = 0, as 16-bit positions.
    static VertexArray squarePositions() {
        VertexArray positions = new VertexArray(4, 3, 2);
        positions.set(0, 4, new short[] {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
        return positions;
    }

    static VertexBuffer squareVertices() {
        VertexBuffer vertices = new VertexBuffer();
        vertices.setPositions(squarePositions(), 1.0f, null);
        return vertices;
    }

    // One strip over the four corners: two triangles.
    static TriangleStripArray strip() {
        return new TriangleStripArray(0, new int[] {4});
    }
}
