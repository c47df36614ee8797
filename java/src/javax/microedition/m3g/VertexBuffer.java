package javax.microedition.m3g;

import java.lang.ref.Reference;

public class VertexBuffer extends Object3D {
    public VertexBuffer() {
        super(createVertexBufferN());
    }

    // The peer of an engine object: made by the library with the object's handle.
    VertexBuffer(long handle) {
        super(handle);
    }

    public int getVertexCount() {
        try {
            return getVertexCountN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // A null bias means none; null positions remove them.
    public void setPositions(VertexArray positions, float scale, float[] bias) {
        checkBias(bias);
        try {
            setPositionsN(handle, handleOf(positions), scale, bias);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(positions);
        }
    }

    // With an array of at least 4 floats, the scale and the three bias components are written into it.
    public VertexArray getPositions(float[] scaleBias) {
        checkScaleBias(scaleBias);
        try {
            return (VertexArray) getPositionsN(handle, scaleBias);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setTexCoords(int index, VertexArray texCoords, float scale, float[] bias) {
        checkBias(bias);
        try {
            setTexCoordsN(handle, index, handleOf(texCoords), scale, bias);
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(texCoords);
        }
    }

    public VertexArray getTexCoords(int index, float[] scaleBias) {
        checkScaleBias(scaleBias);
        try {
            return (VertexArray) getTexCoordsN(handle, index, scaleBias);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setNormals(VertexArray normals) {
        try {
            setNormalsN(handle, handleOf(normals));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(normals);
        }
    }

    public VertexArray getNormals() {
        try {
            return (VertexArray) getNormalsN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setColors(VertexArray colors) {
        try {
            setColorsN(handle, handleOf(colors));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(colors);
        }
    }

    public VertexArray getColors() {
        try {
            return (VertexArray) getColorsN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setDefaultColor(int ARGB) {
        try {
            setDefaultColorN(handle, ARGB);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public int getDefaultColor() {
        try {
            return getDefaultColorN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    private static void checkBias(float[] bias) {
        if (bias != null)
            Checks.atLeast(bias.length, 3, "Bias array must hold at least 3 floats");
    }

    private static void checkScaleBias(float[] scaleBias) {
        if (scaleBias != null)
            Checks.atLeast(scaleBias.length, 4, "Scale and bias array must hold at least 4 floats");
    }

    static native long createVertexBufferN();

    static native int getVertexCountN(long buffer);

    static native void setPositionsN(long buffer, long array, float scale, float[] bias);

    static native Object3D getPositionsN(long buffer, float[] scaleBias);

    static native void setTexCoordsN(long buffer, int index, long array, float scale, float[] bias);

    static native Object3D getTexCoordsN(long buffer, int index, float[] scaleBias);

    static native void setNormalsN(long buffer, long array);

    static native Object3D getNormalsN(long buffer);

    static native void setColorsN(long buffer, long array);

    static native Object3D getColorsN(long buffer);

    static native void setDefaultColorN(long buffer, int argb);

    static native int getDefaultColorN(long buffer);
}
