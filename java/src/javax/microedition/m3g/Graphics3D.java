package javax.microedition.m3g;

import java.lang.ref.Reference;
import java.util.Hashtable;

// The single rendering context. Whatever target is bound, the library draws into a window of
// its own; the target is only remembered for getTarget.
public class Graphics3D {
    public static final int ANTIALIAS = 2;
    public static final int DITHER = 4;
    public static final int TRUE_COLOR = 8;
    public static final int OVERWRITE = 16;

    // The address of the native instance, which lives as long as the process.
    final long handle;

    // The Java objects of the camera and lights, kept by the library.
    Object3D[] links;

    private static final Hashtable<String, Object> properties = new Hashtable<>();

    static {
        NativeLibrary.load();
    }

    Graphics3D(long handle) {
        this.handle = handle;
    }

    public static Graphics3D getInstance() {
        return getInstanceN();
    }

    // The capability properties, asked of the library until it has given them.
    public static synchronized Hashtable<String, Object> getProperties() {
        if (properties.isEmpty())
            initPropsN();
        return new Hashtable<>(properties);
    }

    // The library hands over the properties one by one.
    static void addProp(String key, int value) {
        properties.put(key, Integer.valueOf(value));
    }

    static void addProp(String key, boolean value) {
        properties.put(key, Boolean.valueOf(value));
    }

    public void bindTarget(Object target) {
        Checks.nonNull(target, "target is null");
        bindTargetN(handle, target);
    }

    public void bindTarget(Object target, boolean depthBuffer, int hints) {
        Checks.nonNull(target, "target is null");
        bindTargetN(handle, target, depthBuffer, hints);
    }

    public void releaseTarget() {
        releaseTargetN(handle);
    }

    public Object getTarget() {
        return getTargetN(handle);
    }

    public int getHints() {
        return getHintsN(handle);
    }

    public boolean isDepthBufferEnabled() {
        return isDepthBufferEnabledN(handle);
    }

    public void setViewport(int x, int y, int width, int height) {
        setViewportN(handle, x, y, width, height);
    }

    public int getViewportX() {
        return getViewportXN(handle);
    }

    public int getViewportY() {
        return getViewportYN(handle);
    }

    public int getViewportWidth() {
        return getViewportWidthN(handle);
    }

    public int getViewportHeight() {
        return getViewportHeightN(handle);
    }

    public void setDepthRange(float near, float far) {
        setDepthRangeN(handle, near, far);
    }

    public float getDepthRangeNear() {
        return getDepthRangeNearN(handle);
    }

    public float getDepthRangeFar() {
        return getDepthRangeFarN(handle);
    }

    // A null background clears with the default one.
    public void clear(Background background) {
        try {
            clearN(handle, Object3D.handleOf(background));
        } finally {
            Reference.reachabilityFence(background);
        }
    }

    public void render(World world) {
        Checks.nonNull(world, "world is null");
        try {
            renderN(handle, world.handle);
        } finally {
            Reference.reachabilityFence(world);
        }
    }

    public void render(Node node, Transform transform) {
        Checks.nonNull(node, "node is null");
        try {
            renderN(handle, node.handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(node);
            Reference.reachabilityFence(transform);
        }
    }

    public void render(VertexBuffer vertices, IndexBuffer triangles, Appearance appearance, Transform transform) {
        checkSubmesh(vertices, triangles, appearance);
        try {
            renderN(handle, vertices.handle, triangles.handle, appearance.handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(vertices);
            Reference.reachabilityFence(triangles);
            Reference.reachabilityFence(appearance);
            Reference.reachabilityFence(transform);
        }
    }

    public void render(VertexBuffer vertices, IndexBuffer triangles, Appearance appearance, Transform transform,
            int scope) {
        checkSubmesh(vertices, triangles, appearance);
        try {
            renderN(handle, vertices.handle, triangles.handle, appearance.handle, Transform.handleOf(transform),
                    scope);
        } finally {
            Reference.reachabilityFence(vertices);
            Reference.reachabilityFence(triangles);
            Reference.reachabilityFence(appearance);
            Reference.reachabilityFence(transform);
        }
    }

    private static void checkSubmesh(VertexBuffer vertices, IndexBuffer triangles, Appearance appearance) {
        Checks.nonNull(vertices, "vertices is null");
        Checks.nonNull(triangles, "triangles is null");
        Checks.nonNull(appearance, "appearance is null");
    }

    public void setCamera(Camera camera, Transform transform) {
        try {
            setCameraN(handle, Object3D.handleOf(camera), Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(camera);
            Reference.reachabilityFence(transform);
        }
    }

    public Camera getCamera(Transform transform) {
        try {
            return (Camera) getCameraN(handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(transform);
        }
    }

    public int addLight(Light light, Transform transform) {
        Checks.nonNull(light, "light is null");
        try {
            return addLightN(handle, light.handle, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(light);
            Reference.reachabilityFence(transform);
        }
    }

    public void setLight(int index, Light light, Transform transform) {
        try {
            setLightN(handle, index, Object3D.handleOf(light), Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(light);
            Reference.reachabilityFence(transform);
        }
    }

    public Light getLight(int index, Transform transform) {
        try {
            return (Light) getLightN(handle, index, Transform.handleOf(transform));
        } finally {
            Reference.reachabilityFence(transform);
        }
    }

    public int getLightCount() {
        return getLightCountN(handle);
    }

    public void resetLights() {
        resetLightsN(handle);
    }

    static native Graphics3D getInstanceN();

    static native void initPropsN();

    static native void bindTargetN(long g, Object target);

    static native void bindTargetN(long g, Object target, boolean depthBuffer, int hints);

    static native void releaseTargetN(long g);

    static native Object getTargetN(long g);

    static native int getHintsN(long g);

    static native boolean isDepthBufferEnabledN(long g);

    static native void setViewportN(long g, int x, int y, int width, int height);

    static native int getViewportXN(long g);

    static native int getViewportYN(long g);

    static native int getViewportWidthN(long g);

    static native int getViewportHeightN(long g);

    static native void setDepthRangeN(long g, float near, float far);

    static native float getDepthRangeNearN(long g);

    static native float getDepthRangeFarN(long g);

    static native void clearN(long g, long background);

    static native void renderN(long g, long world);

    static native void renderN(long g, long node, long transform);

    static native void renderN(long g, long vertices, long triangles, long appearance, long transform);

    static native void renderN(long g, long vertices, long triangles, long appearance, long transform, int scope);

    static native void setCameraN(long g, long camera, long transform);

    static native Object3D getCameraN(long g, long transform);

    static native int addLightN(long g, long light, long transform);

    static native void setLightN(long g, int index, long light, long transform);

    static native Object3D getLightN(long g, int index, long transform);

    static native int getLightCountN(long g);

    static native void resetLightsN(long g);
}
