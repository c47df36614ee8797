package javax.microedition.m3g;

import java.lang.ref.Reference;

public class SkinnedMesh extends Mesh {
    public SkinnedMesh(VertexBuffer vertices, IndexBuffer submesh, Appearance appearance, Group skeleton) {
        super(create(vertices, submesh, appearance, skeleton));
    }

    public SkinnedMesh(VertexBuffer vertices, IndexBuffer[] submeshes, Appearance[] appearances, Group skeleton) {
        super(create(vertices, submeshes, appearances, skeleton));
    }

    // The peer of an engine object: made by the library with the object's handle.
    SkinnedMesh(long handle) {
        super(handle);
    }

    private static long create(VertexBuffer vertices, IndexBuffer submesh, Appearance appearance, Group skeleton) {
        try {
            return createSkinnedMeshN(handleOf(vertices), handleOf(submesh), handleOf(appearance), handleOf(skeleton));
        } finally {
            Reference.reachabilityFence(vertices);
            Reference.reachabilityFence(submesh);
            Reference.reachabilityFence(appearance);
            Reference.reachabilityFence(skeleton);
        }
    }

    private static long create(VertexBuffer vertices, IndexBuffer[] submeshes, Appearance[] appearances,
            Group skeleton) {
        try {
            return createSkinnedMeshN(handleOf(vertices), submeshHandles(submeshes),
                    appearanceHandles(appearances, submeshes), handleOf(skeleton));
        } finally {
            Reference.reachabilityFence(vertices);
            Reference.reachabilityFence(submeshes);
            Reference.reachabilityFence(appearances);
            Reference.reachabilityFence(skeleton);
        }
    }

    public void addTransform(Node bone, int weight, int firstVertex, int numVertices) {
        try {
            addTransformN(handle, handleOf(bone), weight, firstVertex, numVertices);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(bone);
        }
    }

    public Group getSkeleton() {
        try {
            return (Group) getSkeletonN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void getBoneTransform(Node bone, Transform transform) {
        Checks.nonNull(transform, "transform is null");
        try {
            getBoneTransformN(handle, handleOf(bone), transform.handle);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(bone);
            Reference.reachabilityFence(transform);
        }
    }

    // With both arrays null only counts; otherwise fills both up to the shorter one's length.
    public int getBoneVertices(Node bone, int[] indices, float[] weights) {
        try {
            return getBoneVerticesN(handle, handleOf(bone), indices, weights);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(bone);
        }
    }

    static native void addTransformN(long mesh, long bone, int weight, int firstVertex, int numVertices);

    static native long createSkinnedMeshN(long vertices, long submesh, long appearance, long skeleton);

    static native long createSkinnedMeshN(long vertices, long[] submeshes, long[] appearances, long skeleton);

    static native void getBoneTransformN(long mesh, long bone, long transform);

    static native int getBoneVerticesN(long mesh, long bone, int[] indices, float[] weights);

    static native Object3D getSkeletonN(long mesh);
}
