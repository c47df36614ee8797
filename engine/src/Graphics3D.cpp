/*
 * Graphics3D is the engine's single drawing context. bindTarget attaches it either to an
 * EGLSurface already current on the caller's thread or to an Image2D, which is drawn through a
 * cached pbuffer. Both forms check everything before storing any state, and then reset the
 * viewport, the depth range and the render state. The viewport, depth-range and camera setters,
 * together with the light calls, keep per-frame state. The render and clear entry points check
 * their arguments and the target, then hand off to the scene and vertex-submission helpers.
 * releaseTarget reads an image target back and makes the caller's surfaces current again. A target
 * must be bound before setViewport, setDepthRange, clear and render, and released before the next
 * bindTarget.
 */
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/IndexBuffer.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/SceneRenderer.h"
#include "ombrix_m3g/Sprite3D.h"
#include "ombrix_m3g/StateAppliers.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/VertexSubmission.h"
#include "ombrix_m3g/World.h"

#include <GLES/gl.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace ombrix_m3g {

Graphics3D::Graphics3D() {}

// This returns the single instance created during static initialisation in EngineGlobals.cpp,
// which is never destroyed.
Graphics3D* Graphics3D::getInstance()
{
    return s_instance;
}

// This returns the limit raised by the capability query; before the query has run, it is 1.
int getMaxTextureUnits()
{
    return s_maxTextureUnits;
}

// Both bindTarget forms call this first. The current target must have been released, and hints
// must be in the range 0 to 30.
void Graphics3D::checkBindable(int hints) const
{
    if (m_target != nullptr)
        throw std::runtime_error("Exception: GLDrawable already bound.  releaseTarget must be called first");
    if (hints < 0 || hints > 30)
        throw std::invalid_argument("Exception: invalid hints argument.");
}

void Graphics3D::bindTarget(void* target)
{
    bindTarget(target, true, 0);
}

void Graphics3D::bindTarget(void* target, bool depthBuffer, int hints)
{
    // Every check runs before anything is stored, so a failed bind leaves no state behind.
    checkBindable(hints);
    const EGLDisplay display = eglGetCurrentDisplay();
    eglGetError(); // clear a pending error
    // target points at an EGLSurface, which must be the current surface for both drawing and
    // reading.
    const EGLSurface surface = target != nullptr ? *static_cast<EGLSurface*>(target) : EGL_NO_SURFACE;
    if (surface == EGL_NO_SURFACE || surface != eglGetCurrentSurface(EGL_DRAW) || surface != eglGetCurrentSurface(EGL_READ))
        throw std::invalid_argument("Exception: Graphics3D.bindTarget(). targetCanvas must be an EGLSurface that has "
                                    "been made current on the default display.");
    // The config id itself is not used. The query only tests whether the surface belongs to the
    // current display, and the error cleared above ensures that EGL_BAD_SURFACE comes from this
    // query.
    EGLint configId = 0;
    eglQuerySurface(display, surface, EGL_CONFIG_ID, &configId);
    if (eglGetError() == EGL_BAD_SURFACE)
        throw std::invalid_argument("Exception: Graphics3D.bindTarget().  targetCanvas must point to a valid "
                                    "rendering target, that target must be created from the default EGLDisplay.");
    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &width);
    eglQuerySurface(display, surface, EGL_HEIGHT, &height);
    // The limits stay at 100000 until the capability query lowers them.
    if (width > s_maxViewportWidth || height > s_maxViewportHeight)
        throw std::invalid_argument("Viewport maximum size exceeded");

    m_hints = hints;
    m_eglDisplay = display;
    m_eglSurface = surface;
    m_target = target;
    m_depthBufferEnabled = depthBuffer;
    // The target is stored before the state is sent, because setViewport throws while m_target is
    // null.
    sendStateToNewTarget(width, height);
}

void Graphics3D::bindTarget(Image2D* image)
{
    bindTarget(image, true, 0);
}

// The image is drawn like a surface of its size: a pbuffer made current with the caller's
// context while the image is bound, read back into the image by releaseTarget.
void Graphics3D::bindTarget(Image2D* image, bool depthBuffer, int hints)
{
    checkBindable(hints);
    // The checks run in this order: bindable, non-null image, size, mutable RGB or RGBA format,
    // and finally a current display and context.
    if (image == nullptr)
        throw std::invalid_argument("Exception: Graphics3D.bindTarget(). targetCanvas must be an EGLSurface that has "
                                    "been made current on the default display.");
    if (image->getWidth() > s_maxViewportWidth || image->getHeight() > s_maxViewportHeight)
        throw std::invalid_argument("Viewport maximum size exceeded");
    if (!image->isMutable() || (image->getFormat() != Image2D::RGB && image->getFormat() != Image2D::RGBA))
        throw std::invalid_argument("Exception: Graphics3D.bindTarget(). An Image2D target must be mutable and RGB "
                                    "or RGBA.");
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext context = eglGetCurrentContext();
    if (display == EGL_NO_DISPLAY || context == EGL_NO_CONTEXT)
        throw std::runtime_error("Exception: no EGL context is current for the Image2D render target.");
    // The pbuffer is prepared before the caller's surfaces are read. If making it current fails,
    // nothing else is stored, but the pbuffer stays cached.
    preparePbuffer(display, context, image->getWidth(), image->getHeight());
    const EGLSurface callerDraw = eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface callerRead = eglGetCurrentSurface(EGL_READ);
    if (!eglMakeCurrent(display, m_eglPbuffer, m_eglPbuffer, context))
        throw std::runtime_error("Exception: failed to make the Image2D render target's Pbuffer current.");
    // The caller's surfaces and context are kept so that releaseTarget can make them current
    // again.
    m_callerDraw = callerDraw;
    m_callerRead = callerRead;
    m_callerContext = context;
    m_hints = hints;
    m_eglDisplay = display;
    m_eglSurface = m_eglPbuffer;
    m_targetImage = image;
    m_target = image;
    m_depthBufferEnabled = depthBuffer;
    sendStateToNewTarget(image->getWidth(), image->getHeight());
}

// The target may be another context, or one whose state other frames changed: what was sent
// before counts for nothing, the lights included.
void Graphics3D::sendStateToNewTarget(int width, int height)
{
    // A surface with a zero size skips the viewport, since setViewport would throw for it. The
    // depth range is sent from the stored values.
    if (width >= 1 && height >= 1)
        setViewport(0, 0, width, height);
    glDepthRangef(m_depthNear, m_depthFar);
    resetRenderState();
    m_lights.forgetSentState();
}

// A pbuffer of the image's size in the configuration of the caller's context, so that the
// context can be made current on it; the last one is kept for the next image of its size.
void Graphics3D::preparePbuffer(EGLDisplay display, EGLContext context, int width, int height)
{
    // A cached pbuffer is reused when its display, width and height all match.
    if (m_eglPbuffer != EGL_NO_SURFACE && m_pbufferDisplay == display && m_pbufferWidth == width
        && m_pbufferHeight == height)
        return;
    const char* const noConfig = "Exception: failed to get EGL Pbuffer configuration for Image2D render target.";
    EGLint configId = 0;
    // The caller's context's config id selects exactly that config, so the context can be made
    // current on the new pbuffer.
    if (!eglQueryContext(display, context, EGL_CONFIG_ID, &configId))
        throw std::runtime_error(noConfig);
    const EGLint configAttributes[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &found) || found == 0)
        throw std::runtime_error(noConfig);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    const EGLSurface pbuffer = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (pbuffer == EGL_NO_SURFACE)
        throw std::runtime_error("Exception: failed to create EGL Pbuffer for Image2D render target.");
    // The new pbuffer is created before the old one is destroyed, so a failure leaves the cached
    // pbuffer in place.
    if (m_eglPbuffer != EGL_NO_SURFACE)
        eglDestroySurface(m_pbufferDisplay, m_eglPbuffer);
    m_eglPbuffer = pbuffer;
    m_pbufferDisplay = display;
    m_pbufferWidth = width;
    m_pbufferHeight = height;
}

// The frame, top row first as an image stores it, in the image's own format.
void Graphics3D::readBackImage(Image2D& image) const
{
    const int width = image.getWidth();
    const int height = image.getHeight();
    if (width < 1 || height < 1)
        return;
    // The frame is read as RGBA bytes, 4 per pixel, and the pack alignment of 1 keeps the rows
    // tightly packed.
    std::vector<uint8_t> frame(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    const size_t bytesPerPixel = image.getFormat() == Image2D::RGBA ? 4 : 3;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * bytesPerPixel);
    for (size_t row = 0; row < size_t(height); ++row) {
        // OpenGL returns the bottom row first, so image row r comes from frame row height-1-r. For
        // example, with height 4, row 0 takes frame row 3.
        const uint8_t* from = frame.data() + (size_t(height) - 1 - row) * size_t(width) * 4;
        uint8_t* to = pixels.data() + row * size_t(width) * bytesPerPixel;
        // Each pixel copies its first 3 bytes (RGB) or all 4 (RGBA), depending on the image's
        // format.
        for (size_t x = 0; x < size_t(width); ++x)
            std::copy(from + x * 4, from + x * 4 + bytesPerPixel, to + x * bytesPerPixel);
    }
    image.set(0, 0, width, height, pixels.data());
}

void Graphics3D::releaseTarget()
{
    // Without a bound target, this does nothing.
    if (m_target == nullptr)
        return;
    if (m_targetImage != nullptr) {
        // The image is read back while the pbuffer is still current, and only then are the
        // caller's surfaces and context restored. The pbuffer is kept for the next bind.
        readBackImage(*m_targetImage);
        eglMakeCurrent(m_eglDisplay, m_callerDraw, m_callerRead, m_callerContext);
        m_callerContext = EGL_NO_CONTEXT;
    }
    m_target = nullptr;
    m_eglSurface = EGL_NO_SURFACE;
    m_targetImage = nullptr;
}

void Graphics3D::querySurfaceSize(EGLint& width, EGLint& height) const
{
    // The sizes are zeroed first, so a query that fails leaves 0.
    width = 0;
    height = 0;
    eglQuerySurface(m_eglDisplay, m_eglSurface, EGL_WIDTH, &width);
    eglQuerySurface(m_eglDisplay, m_eglSurface, EGL_HEIGHT, &height);
}

void Graphics3D::setViewport(int x, int y, int width, int height)
{
    if (m_target == nullptr)
        throw std::runtime_error("setViewport called when renderingTarget has not been set.");
    if (width < 1 || height < 1)
        throw std::invalid_argument("setViewport called with width or height =< 0.");
    if (width > s_maxViewportWidth || height > s_maxViewportHeight)
        throw std::invalid_argument("setViewport called with width or height greater than the max Viewport dimensions");
    m_viewport.set(x, y, width, height);
    // An image is read back top row first, so its y counts down from the top like a surface's.
    EGLint targetWidth;
    EGLint targetHeight;
    if (m_targetImage != nullptr) {
        targetWidth = m_targetImage->getWidth();
        targetHeight = m_targetImage->getHeight();
    } else {
        querySurfaceSize(targetWidth, targetHeight);
    }
    m_targetRect.set(0, 0, targetWidth, targetHeight);
    // OpenGL counts y up from the bottom, while the viewport counts down from the top. For
    // example, with a target 480 high, y 10 and height 100 give an OpenGL y of 480-110 = 370. The
    // 64-bit arithmetic keeps the subtraction from overflowing.
    m_glViewport.set(x, int(int64_t(targetHeight) - (int64_t(y) + height)), width, height);
}

void Graphics3D::setDepthRange(float near, float far)
{
    if (m_target == nullptr)
        throw std::runtime_error("setDepthRange called when renderingTarget has not been set.");
    // The checks are written so that a NaN fails too. The values are only stored here;
    // sendStateToNewTarget sends them to OpenGL.
    if (!(near >= 0.0f && near <= 1.0f))
        throw std::invalid_argument("near must be in interval 0 <= near <= 1");
    if (!(far >= 0.0f && far <= 1.0f))
        throw std::invalid_argument("far must be in interval 0 <= far <= 1");
    m_depthNear = near;
    m_depthFar = far;
}

void Graphics3D::setCamera(const boost::shared_ptr<Camera>& camera, const Transform* transform)
{
    Transform view;
    // With a null camera or no transform, the view stays a default-constructed Transform.
    // Otherwise the camera-to-world transform is inverted into the world-to-camera view.
    if (camera && transform != nullptr) {
        view.set(*transform);
        view.invert(); // a singular transform throws here and keeps the old camera and view
    }
    m_viewTransform.set(view);
    m_camera = camera;
}

boost::shared_ptr<Camera> Graphics3D::getCamera(Transform* transform) const
{
    if (transform != nullptr) {
        // The stored view is inverted to give back the camera-to-world transform. The camera
        // returned may be null.
        Transform cameraToWorld(m_viewTransform);
        cameraToWorld.invert();
        transform->set(cameraToWorld);
    }
    return m_camera;
}

void Graphics3D::setCameraView(const boost::shared_ptr<Camera>& camera, const Transform& view)
{
    // Unlike setCamera, the view is stored as given, with no inversion and no checks.
    m_camera = camera;
    m_viewTransform.set(view);
}

int Graphics3D::addLight(const boost::shared_ptr<Light>& light, const Transform* transform)
{
    return m_lights.addLight(light, transform);
}

void Graphics3D::setLight(int index, const boost::shared_ptr<Light>& light, const Transform* transform)
{
    m_lights.setLight(index, light, transform);
}

boost::shared_ptr<Light> Graphics3D::getLight(int index, Transform* transform) const
{
    // The index is checked here, before any transform is copied out.
    if (index < 0 || index >= m_lights.size())
        throw std::out_of_range("Graphics3D.getLight() index out of range");
    if (transform != nullptr)
        transform->set(m_lights.getTransform(index));
    return m_lights.getLight(index);
}

void Graphics3D::clear(const boost::shared_ptr<Background>& background)
{
    // The background is passed on to drawBackground as it is, even when null.
    if (m_target == nullptr)
        throw std::runtime_error("no rendering target currently defined");
    drawBackground(*this, background);
}

void Graphics3D::render(const boost::shared_ptr<World>& world)
{
    if (!world)
        throw std::invalid_argument("Graphics3D.render(world) -- world is null ");
    if (m_target == nullptr)
        throw std::runtime_error("Graphics3D.render(world) -- RenderTarget is null");
    drawWorld(*this, world);
}

void Graphics3D::render(const boost::shared_ptr<Node>& node, const Transform* transform)
{
    if (!node)
        throw std::invalid_argument("Render called for a null node");
    // Only a Group or a Mesh may be rendered, plus a Sprite3D in the desktop build.
    bool legal = dynamic_cast<Group*>(node.get()) || dynamic_cast<Mesh*>(node.get());
#ifdef OMBRIX_M3G_DESKTOP
    legal = legal || dynamic_cast<Sprite3D*>(node.get());
#endif
    if (!legal)
        throw std::invalid_argument("m3g.Graphics3D.render(node, transform)  called on illegal Node subclass");
    if (m_target == nullptr)
        throw std::runtime_error("no rendering target currently defined");
    if (!m_camera)
        throw std::runtime_error("Render called when no currentCamera defined.");
    drawScene(*this, node, transform);
}

void Graphics3D::render(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& triangles,
                        const boost::shared_ptr<Appearance>& appearance, const Transform* transform)
{
    render(vertices, triangles, appearance, transform, -1);
}

void Graphics3D::render(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& triangles,
                        const boost::shared_ptr<Appearance>& appearance, const Transform* transform, int scope)
{
    if (!vertices)
        throw std::invalid_argument("Render called with invalid vertex buffer");
    if (!triangles)
        throw std::invalid_argument("Render called with invalid index buffer");
    if (!appearance)
        throw std::invalid_argument("Render called with invalid appearance");
    if (m_target == nullptr)
        throw std::runtime_error("no rendering target currently defined");
    if (!m_camera)
        throw std::runtime_error("Render called when no currentCamera defined.");
    // The default scope of -1 has every bit set, so it matches any camera scope that is not 0. A
    // camera scope of 0 draws nothing.
    if ((scope & m_camera->getScope()) == 0)
        return;
    loadCameraMatrices(*this, *m_camera, m_viewTransform);
    // Lights are applied only when the appearance has a material. With no transform, the identity
    // transform is used for the model matrix.
    if (appearance->getMaterial())
        m_lights.applyLights(scope);
    ScopedMatrix model(GL_MODELVIEW, transform ? *transform : s_identityTransform);
    applyAppearance(*this, appearance);
    DrawSetup setup;
    renderVertexBuffers(setup, *vertices, 1.0f, *appearance);
    // The index buffer is drawn as triangle strips.
    drawIndexBuffer(setup, GL_TRIANGLE_STRIP, *triangles);
    endDraw(setup);
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Graphics3D::getJavaPeer(JNIEnv* env)
{
    // The peer is cached as a global reference, and callers always get a new local reference to
    // it. On first use, a Java object is constructed with this object's address as its jlong
    // handle, and the JavaVM is recorded once. Any JNI failure returns null.
    if (m_javaPeer != nullptr)
        return env->NewLocalRef(m_javaPeer);
    jclass cls = env->FindClass("javax/microedition/m3g/Graphics3D");
    if (cls == nullptr)
        return nullptr;
    jmethodID constructor = env->GetMethodID(cls, "<init>", "(J)V");
    if (constructor == nullptr)
        return nullptr;
    jobject peer = env->NewObject(cls, constructor, jlong(reinterpret_cast<intptr_t>(this)));
    if (peer == nullptr)
        return nullptr;
    if (m_javaVM == nullptr)
        env->GetJavaVM(&m_javaVM);
    if (m_javaPeer != nullptr)
        env->DeleteGlobalRef(m_javaPeer);
    m_javaPeer = env->NewGlobalRef(peer);
    return peer;
}
#endif

}
