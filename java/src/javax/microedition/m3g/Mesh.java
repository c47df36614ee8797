package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Mesh extends Node {
    public Mesh(VertexBuffer vertices, IndexBuffer submesh, Appearance appearance) {
        super(create(vertices, submesh, appearance));
    }

    // A null appearance array gives every submesh no appearance.
    public Mesh(VertexBuffer vertices, IndexBuffer[] submeshes, Appearance[] appearances) {
        super(create(vertices, submeshes, appearances));
    }

    // The peer of an engine object: made by the library with the object's handle.
    Mesh(long handle) {
        super(handle);
    }

    private static long create(VertexBuffer vertices, IndexBuffer submesh, Appearance appearance) {
        try {
            return createMeshN(handleOf(vertices), handleOf(submesh), handleOf(appearance));
        } finally {
            Reference.reachabilityFence(vertices);
            Reference.reachabilityFence(submesh);
            Reference.reachabilityFence(appearance);
        }
    }

    private static long create(VertexBuffer vertices, IndexBuffer[] submeshes, Appearance[] appearances) {
        try {
            return createMeshN(handleOf(vertices), submeshHandles(submeshes), appearanceHandles(appearances, submeshes));
        } finally {
            Reference.reachabilityFence(vertices);
            Reference.reachabilityFence(submeshes);
            Reference.reachabilityFence(appearances);
        }
    }

    // The handles of the submesh array, which must not be null.
    static long[] submeshHandles(IndexBuffer[] submeshes) {
        Checks.nonNull(submeshes, "Null submesh array for Mesh");
        return handlesOf(submeshes);
    }

    // The handles of the appearance array (null for none), which must cover every submesh.
    static long[] appearanceHandles(Appearance[] appearances, IndexBuffer[] submeshes) {
        if (appearances == null)
            return null;
        Checks.atLeast(appearances.length, submeshes.length, "Appearance array is shorter than the submesh array");
        return handlesOf(appearances);
    }

    static long[] handlesOf(Object3D[] objects) {
        long[] handles = new long[objects.length];
        for (int i = 0; i < objects.length; ++i)
            handles[i] = handleOf(objects[i]);
        return handles;
    }

    public Appearance getAppearance(int index) {
        try {
            return (Appearance) getAppearanceN(handle, index);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // null removes the submesh's appearance.
    public void setAppearance(int index, Appearance appearance) {
        try {
            setAppearanceN(handle, index, handleOf(appearance));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(appearance);
        }
    }

    public IndexBuffer getIndexBuffer(int index) {
        try {
            return (IndexBuffer) getIndexBufferN(handle, index);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public VertexBuffer getVertexBuffer() {
        try {
            return (VertexBuffer) getVertexBufferN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getSubmeshCount() {
        try {
            return getSubmeshCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native long createMeshN(long vertices, long submesh, long appearance);

    static native long createMeshN(long vertices, long[] submeshes, long[] appearances);

    static native Object3D getAppearanceN(long mesh, int index);

    static native Object3D getIndexBufferN(long mesh, int index);

    static native int getSubmeshCountN(long mesh);

    static native Object3D getVertexBufferN(long mesh);

    static native void setAppearanceN(long mesh, int index, long appearance);
}
