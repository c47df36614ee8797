#ifndef OMBRIX_M3G_GRAPHICS3D_H
#define OMBRIX_M3G_GRAPHICS3D_H

#include "ombrix_m3g/LightList.h"
#include "ombrix_m3g/Rect.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/Variant.h"

#include <EGL/egl.h>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

namespace ombrix_m3g {

class Appearance;
class Background;
class Camera;
class Image2D;
class IndexBuffer;
class Light;
class Node;
class VertexBuffer;
class World;

// The single rendering context: the bound target (an EGL surface made current by the caller),
// viewport and depth range, hints, the camera and the lights of immediate rendering.
class Graphics3D {
public:
    static Graphics3D* getInstance();

    // target points to a variable that holds an EGLSurface current on the calling thread.
    void bindTarget(void* target);
    void bindTarget(void* target, bool depthBuffer, int hints);
    void bindTarget(Image2D* image);
    void bindTarget(Image2D* image, bool depthBuffer, int hints);
    void releaseTarget();

    void* getTarget() const { return m_target; }
    int getHints() const { return m_hints; }
    bool isDepthBufferEnabled() const { return m_depthBufferEnabled; }
    int getViewportX() const { return m_viewport.x; }
    int getViewportY() const { return m_viewport.y; }
    int getViewportWidth() const { return m_viewport.width; }
    int getViewportHeight() const { return m_viewport.height; }
    // The viewport in OpenGL ES window coordinates (y up from the bottom of the target).
    const Rect& getGLViewport() const { return m_glViewport; }
    float getDepthRangeNear() const { return m_depthNear; }
    float getDepthRangeFar() const { return m_depthFar; }

    void setViewport(int x, int y, int width, int height);
    void setDepthRange(float near, float far);

    void setCamera(const boost::shared_ptr<Camera>& camera, const Transform* transform);
    boost::shared_ptr<Camera> getCamera(Transform* transform) const;
    void setCameraView(const boost::shared_ptr<Camera>& camera, const Transform& view);
    const Transform& getViewTransform() const { return m_viewTransform; }

    int addLight(const boost::shared_ptr<Light>& light, const Transform* transform);
    void setLight(int index, const boost::shared_ptr<Light>& light, const Transform* transform);
    boost::shared_ptr<Light> getLight(int index, Transform* transform) const;
    int getLightCount() const { return m_lights.size(); }
    void resetLights() { m_lights.removeAll(); }
    LightList& lights() { return m_lights; }

    void clear(const boost::shared_ptr<Background>& background);
    void render(const boost::shared_ptr<World>& world);
    void render(const boost::shared_ptr<Node>& node, const Transform* transform);
    void render(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& triangles,
                const boost::shared_ptr<Appearance>& appearance, const Transform* transform);
    // Immediate rendering of one submesh, drawn only when scope shares a bit with the camera's.
    void render(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& triangles,
                const boost::shared_ptr<Appearance>& appearance, const Transform* transform, int scope);

    // The capability properties; the first successful call queries OpenGL ES and sets the
    // engine's limits.
    static const std::map<std::string, int>& getProperties();

#ifdef OMBRIX_M3G_DESKTOP
    jobject getJavaPeer(JNIEnv* env);
#endif

private:
    Graphics3D();
    Graphics3D(const Graphics3D&) = delete;
    Graphics3D& operator=(const Graphics3D&) = delete;
    void checkBindable(int hints) const;
    void querySurfaceSize(EGLint& width, EGLint& height) const;
    void sendStateToNewTarget(int width, int height);
    void preparePbuffer(EGLDisplay display, EGLContext context, int width, int height);
    void readBackImage(Image2D& image) const;

    static Graphics3D* s_instance;

    Rect m_viewport;
    Rect m_glViewport;
    Rect m_targetRect;
    LightList m_lights;
    boost::shared_ptr<Camera> m_camera;
    Transform m_viewTransform;
    void* m_target = nullptr;
    EGLSurface m_eglSurface = EGL_NO_SURFACE;
    Image2D* m_targetImage = nullptr;
    EGLSurface m_eglPbuffer = EGL_NO_SURFACE;
    EGLDisplay m_pbufferDisplay = EGL_NO_DISPLAY;
    int m_pbufferWidth = 0;
    int m_pbufferHeight = 0;
    // What was current on the calling thread before an image was bound.
    EGLSurface m_callerDraw = EGL_NO_SURFACE;
    EGLSurface m_callerRead = EGL_NO_SURFACE;
    EGLContext m_callerContext = EGL_NO_CONTEXT;
    EGLDisplay m_eglDisplay = EGL_NO_DISPLAY;
    float m_depthNear = 0.0f;
    float m_depthFar = 1.0f;
    bool m_depthBufferEnabled = true;
    int m_hints = 0;
#ifdef OMBRIX_M3G_DESKTOP
    jobject m_javaPeer = nullptr;
    JavaVM* m_javaVM = nullptr;
#endif
};

// The texture-unit limit, as most readers take it.
int getMaxTextureUnits();

}

#endif
