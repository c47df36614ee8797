package javax.microedition.m3g;

import java.lang.ref.Reference;

public class Appearance extends Object3D {
    public Appearance() {
        super(createAppearance());
    }

    // The peer of an engine object: made by the library with the object's handle.
    Appearance(long handle) {
        super(handle);
    }

    public int getLayer() {
        try {
            return getLayerN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setLayer(int layer) {
        try {
            setLayerN(handle, layer);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public CompositingMode getCompositingMode() {
        try {
            return (CompositingMode) getCompositingModeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    // null removes the component; so for every component setter.
    public void setCompositingMode(CompositingMode compositingMode) {
        try {
            setCompositingModeN(handle, handleOf(compositingMode));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(compositingMode);
        }
    }

    public Fog getFog() {
        try {
            return (Fog) getFogN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setFog(Fog fog) {
        try {
            setFogN(handle, handleOf(fog));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(fog);
        }
    }

    public Material getMaterial() {
        try {
            return (Material) getMaterialN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setMaterial(Material material) {
        try {
            setMaterialN(handle, handleOf(material));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(material);
        }
    }

    public PolygonMode getPolygonMode() {
        try {
            return (PolygonMode) getPolygonModeN(handle);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setPolygonMode(PolygonMode polygonMode) {
        try {
            setPolygonModeN(handle, handleOf(polygonMode));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(polygonMode);
        }
    }

    public Texture2D getTexture(int index) {
        try {
            return (Texture2D) getTextureN(handle, index);
        } finally {
            Reference.reachabilityFence(this);
        }
    }

    public void setTexture(int index, Texture2D texture) {
        try {
            setTextureN(handle, index, handleOf(texture));
        } finally {
            Reference.reachabilityFence(this);
            Reference.reachabilityFence(texture);
        }
    }

    static native long createAppearance();

    static native int getLayerN(long appearance);

    static native void setLayerN(long appearance, int layer);

    static native Object3D getCompositingModeN(long appearance);

    static native void setCompositingModeN(long appearance, long mode);

    static native Object3D getFogN(long appearance);

    static native void setFogN(long appearance, long fog);

    static native Object3D getMaterialN(long appearance);

    static native void setMaterialN(long appearance, long material);

    static native Object3D getPolygonModeN(long appearance);

    static native void setPolygonModeN(long appearance, long mode);

    static native Object3D getTextureN(long appearance, int index);

    static native void setTextureN(long appearance, int index, long texture);
}
