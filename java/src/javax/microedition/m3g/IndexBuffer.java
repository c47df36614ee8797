package javax.microedition.m3g;

import java.lang.ref.Reference;

public abstract class IndexBuffer extends Object3D {
    // Subclasses pass the handle of their engine object up to Object3D.
    IndexBuffer(long handle) {
        super(handle);
    }

    public int getIndexCount() {
        try {
            return getIndexCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // Writes getIndexCount() indices (triangles, three each); the rest of the array is left as it was.
    public void getIndices(int[] indices) {
        Checks.nonNull(indices, "Null indices array for getIndices");
        try {
            Checks.atLeast(indices.length, getIndexCountN(handle), "Array passed to getIndices is too short.");
            getIndicesN(handle, indices);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    static native int getIndexCountN(long buffer);

    static native void getIndicesN(long buffer, int[] indices);
}
