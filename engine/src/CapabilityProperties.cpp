// The capability query: asks OpenGL ES once for the device's limits, stores them in the
// engine's limits and keeps the table of named properties.
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/platform/EglDefaultDisplay.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>

namespace ombrix_m3g {

namespace {

// A context made current for the query when the caller has none. Its clean-up terminates the
// display only when this query initialised it: EGL initialisation is not reference-counted,
// and a render target may be using the display.
class TemporaryContext {
public:
    // The constructor runs the whole set-up, and ready() reports whether every step succeeded. A
    // set-up that stops partway is still undone by the destructor, because it checks each handle
    // on its own.
    TemporaryContext() { m_ready = setUp(); }
    ~TemporaryContext()
    {
        if (m_display == EGL_NO_DISPLAY)
            return;
        // The thread's binding is released first, so the context and surface are no longer current
        // when they are destroyed.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
        if (m_surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, m_surface);
        if (m_initialisedHere)
            eglTerminate(m_display);
    }
    bool ready() const { return m_ready; }

private:
    // This prints the message and returns false, so that each failing step in setUp can end with a
    // single return of fail(...).
    bool fail(const char* text)
    {
        std::fputs(text, stdout);
        std::fflush(stdout);
        return false;
    }

    bool setUp()
    {
        m_display = eglDefaultDisplay();
        if (m_display == EGL_NO_DISPLAY)
            return fail("Failed to get default display\n");
        // eglQueryString returns null on a display that has not been initialised, so this tells an
        // earlier initialisation apart from one done here. eglGetError then clears the error that
        // the query leaves behind.
        const bool alreadyInitialised = eglQueryString(m_display, EGL_VENDOR) != nullptr;
        eglGetError();
        if (!eglInitialize(m_display, nullptr, nullptr))
            return fail("Failed to initialize display\n");
        m_initialisedHere = !alreadyInitialised;
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint found = 0;
        if (!eglChooseConfig(m_display, attributes, &config, 1, &found) || found == 0)
            return fail("Failed to get a valid frame buffer configuration\n");
        // With no attribute list, the pbuffer has EGL's default size. It is only needed so that
        // the context has a surface to be current on; nothing is drawn to it.
        m_surface = eglCreatePbufferSurface(m_display, config, nullptr);
        if (m_surface == EGL_NO_SURFACE)
            return fail("Failed to create surface\n");
        // eglCreateContext uses the API bound on this thread, so OpenGL ES has to be bound before
        // the context is created.
        eglBindAPI(EGL_OPENGL_ES_API);
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, nullptr);
        if (m_context == EGL_NO_CONTEXT)
            return fail("Failed to create rendering context\n");
        if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context))
            return fail("Failed to attach rendering context to surface\n");
        return true;
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    bool m_initialisedHere = false;
    bool m_ready = false;
};

// A context must be current when this runs. The support flags are fixed values, and the other
// limits are queried from OpenGL ES. The viewport limits, the transform limit and the texture-unit
// limit are also written to the engine globals, where bindTarget and setViewport check sizes
// against them.
void fillProperties()
{
    std::map<std::string, int>& p = s_properties;
    p["supportAntialiasing"] = 1;
    p["supportTrueColor"] = 1;
    p["supportDithering"] = 1;
    p["supportMipmapping"] = 1;
    p["supportPerspectiveCorrection"] = 1;
    p["supportLocalCameraLighting"] = 0;
    // Two entries are needed because GL_MAX_VIEWPORT_DIMS writes a width and a height; the other
    // queries fill only the first entry.
    GLint values[2] = {0, 0};
    glGetIntegerv(GL_MAX_LIGHTS, values);
    p["maxLights"] = values[0];
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, values);
    p["maxViewportWidth"] = s_maxViewportWidth = values[0];
    p["maxViewportHeight"] = s_maxViewportHeight = values[1];
    // For example, maximum dimensions of 4096×2048 give 4096.
    p["maxViewportDimension"] = std::max(values[0], values[1]);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, values);
    p["maxTextureDimension"] = values[0];
    p["maxSpriteCropDimension"] = s_maxSpriteCropDimension;
    p["maxTransformsPerVertex"] = s_maxTransformsPerVertex = 4;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, values);
    // The limit only rises: tables already sized by it stay valid.
    p["maxTextureUnits"] = values[0];
    s_maxTextureUnits = std::max(s_maxTextureUnits, int(values[0]));
    s_propertiesReady = true;
}

}

// After the first fill succeeds, the cached map is returned without any EGL call. If the temporary
// context cannot be set up, the map is returned unfilled and s_propertiesReady stays false, so the
// next call tries again.
const std::map<std::string, int>& Graphics3D::getProperties()
{
    if (s_propertiesReady)
        return s_properties;
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        fillProperties();
    } else {
        TemporaryContext temporary;
        if (temporary.ready())
            fillProperties();
    }
    return s_properties;
}

}
