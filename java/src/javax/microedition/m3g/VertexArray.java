package javax.microedition.m3g;

import java.lang.ref.Reference;

public class VertexArray extends Object3D {
    public VertexArray(int numVertices, int numComponents, int componentSize) {
        super(createVertexArrayN(numVertices, numComponents, componentSize));
    }

    // The peer of an engine object: made by the library with the object's handle.
    VertexArray(long handle) {
        super(handle);
    }

    public int getVertexCount() {
        try {
            return getVertexCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getComponentCount() {
        try {
            return getComponentCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // The size of a component in bytes: 1 or 2.
    public int getComponentType() {
        try {
            return getComponentTypeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void get(int firstVertex, int numVertices, byte[] values) {
        try {
            checkValues(values, numVertices, "Values array is too short");
            getN(handle, firstVertex, numVertices, values);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void get(int firstVertex, int numVertices, short[] values) {
        try {
            checkValues(values, numVertices, "Values array is too short");
            getN(handle, firstVertex, numVertices, values);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void set(int firstVertex, int numVertices, byte[] values) {
        try {
            checkValues(values, numVertices, "Insufficient data to VertexArray");
            setN(handle, firstVertex, numVertices, values);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void set(int firstVertex, int numVertices, short[] values) {
        try {
            checkValues(values, numVertices, "Insufficient data to VertexArray");
            setN(handle, firstVertex, numVertices, values);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    private void checkValues(Object values, int numVertices, String tooShort) {
        Checks.nonNull(values, "Null values array for VertexArray");
        Checks.atLeast(java.lang.reflect.Array.getLength(values), (long) getComponentCountN(handle) * numVertices,
                tooShort);
    }

    static native long createVertexArrayN(int numVertices, int numComponents, int componentSize);

    static native int getComponentCountN(long array);

    static native int getComponentTypeN(long array);

    static native int getVertexCountN(long array);

    static native void getN(long array, int firstVertex, int numVertices, byte[] values);

    static native void getN(long array, int firstVertex, int numVertices, short[] values);

    static native void setN(long array, int firstVertex, int numVertices, byte[] values);

    static native void setN(long array, int firstVertex, int numVertices, short[] values);
}
