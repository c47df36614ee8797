package javax.microedition.m3g;

import java.lang.ref.Reference;

public class MorphingMesh extends Mesh {
    public MorphingMesh(VertexBuffer base, VertexBuffer[] targets, IndexBuffer submesh, Appearance appearance) {
        super(create(base, targets, submesh, appearance));
    }

    public MorphingMesh(VertexBuffer base, VertexBuffer[] targets, IndexBuffer[] submeshes, Appearance[] appearances) {
        super(create(base, targets, submeshes, appearances));
    }

    // The peer of an engine object: made by the library with the object's handle.
    MorphingMesh(long handle) {
        super(handle);
    }

    private static long create(VertexBuffer base, VertexBuffer[] targets, IndexBuffer submesh, Appearance appearance) {
        try {
            return createMorphingMeshN(handleOf(base), targetHandles(targets), handleOf(submesh), handleOf(appearance));
        } finally {
            Reference.reachabilityFence(base);
            Reference.reachabilityFence(targets);
            Reference.reachabilityFence(submesh);
            Reference.reachabilityFence(appearance);
        }
    }

    private static long create(VertexBuffer base, VertexBuffer[] targets, IndexBuffer[] submeshes,
            Appearance[] appearances) {
        try {
            long[] targetHandles = targetHandles(targets);
            return createMorphingMeshN(handleOf(base), targetHandles, submeshHandles(submeshes),
                    appearanceHandles(appearances, submeshes));
        } finally {
            Reference.reachabilityFence(base);
            Reference.reachabilityFence(targets);
            Reference.reachabilityFence(submeshes);
            Reference.reachabilityFence(appearances);
        }
    }

    private static long[] targetHandles(VertexBuffer[] targets) {
        Checks.nonNull(targets, "Null target array for MorphingMesh");
        return handlesOf(targets);
    }

    public VertexBuffer getMorphTarget(int index) {
        try {
            return (VertexBuffer) getMorphTargetN(handle, index);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getMorphTargetCount() {
        try {
            return getMorphTargetCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // A null array is reported by the library.
    public void setWeights(float[] weights) {
        try {
            checkWeights(weights);
            setWeightsN(handle, weights);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void getWeights(float[] weights) {
        try {
            checkWeights(weights);
            getWeightsN(handle, weights);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    private void checkWeights(float[] weights) {
        if (weights != null)
            Checks.atLeast(weights.length, getMorphTargetCountN(handle),
                    "Weights array is shorter than the morph target count");
    }

    static native long createMorphingMeshN(long base, long[] targets, long submesh, long appearance);

    static native long createMorphingMeshN(long base, long[] targets, long[] submeshes, long[] appearances);

    static native int getMorphTargetCountN(long mesh);

    static native Object3D getMorphTargetN(long mesh, int index);

    static native void getWeightsN(long mesh, float[] weights);

    static native void setWeightsN(long mesh, float[] weights);
}
