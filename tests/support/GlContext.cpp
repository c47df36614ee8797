/*
 * Sets up one headless OpenGL ES 1 context per process through EGL on Mesa's surfaceless platform,
 * made on first request and kept current. FreshContext swaps in a second context that shares
 * objects with it for the length of a scope. GlTest turns a failure to get the context into a test
 * failure, and the helpers read pixels and light state from whatever context is current.
 */
#include "GlContext.h"

#include <EGL/eglext.h>

#include <stdexcept>
#include <string>

namespace ombrix_test {

namespace {

// Adds the code from eglGetError, which reports the last failing EGL call on this thread.
[[noreturn]] void fail(const char* step)
{
    throw std::runtime_error(std::string("OpenGL ES test context: ") + step + " failed, EGL error 0x"
                             + std::to_string(eglGetError()));
}

const EGLint PBUFFER_SIZE[] = {EGL_WIDTH, GlContext::WIDTH, EGL_HEIGHT, GlContext::HEIGHT, EGL_NONE};
const EGLint ES1_CONTEXT[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};

GlContext makeContext()
{
    GlContext gl;
    // eglGetPlatformDisplayEXT is an extension, so it is fetched at run time; a null result means
    // the EGL library does not provide it.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        fail("eglGetPlatformDisplayEXT lookup");
    gl.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (gl.display == EGL_NO_DISPLAY || !eglInitialize(gl.display, nullptr, nullptr))
        fail("eglInitialize");
    // Asks for pbuffer support, ES 1 rendering, 8 bits per colour channel and a 16-bit depth
    // buffer; only the first matching config is taken.
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 16, EGL_NONE,
    };
    EGLint found = 0;
    if (!eglChooseConfig(gl.display, configAttributes, &gl.config, 1, &found) || found == 0)
        fail("eglChooseConfig");
    gl.surface = eglCreatePbufferSurface(gl.display, gl.config, PBUFFER_SIZE);
    if (gl.surface == EGL_NO_SURFACE)
        fail("eglCreatePbufferSurface");
    // eglCreateContext makes a context of the bound API, so OpenGL ES must be bound before it.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        fail("eglBindAPI");
    gl.context = eglCreateContext(gl.display, gl.config, EGL_NO_CONTEXT, ES1_CONTEXT);
    if (gl.context == EGL_NO_CONTEXT)
        fail("eglCreateContext");
    if (!eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context))
        fail("eglMakeCurrent");
    return gl;
}

}

const GlContext& glContext()
{
    // Made on the first call. If makeContext throws, the static stays uninitialised and the next
    // call tries again, so every GlTest fails the same way.
    static const GlContext gl = makeContext();
    return gl;
}

FreshContext::FreshContext()
{
    const GlContext& gl = glContext();
    m_surface = eglCreatePbufferSurface(gl.display, gl.config, PBUFFER_SIZE);
    if (m_surface == EGL_NO_SURFACE)
        fail("eglCreatePbufferSurface of a fresh context");
    // Passing the process's context as the share context lets textures made in either context be
    // used in the other.
    m_context = eglCreateContext(gl.display, gl.config, gl.context, ES1_CONTEXT);
    // On failure, everything made so far is destroyed here, because a constructor that throws
    // never runs its destructor.
    if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(gl.display, m_surface, m_surface, m_context)) {
        eglDestroySurface(gl.display, m_surface);
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(gl.display, m_context);
        fail("making a fresh context current");
    }
}

FreshContext::~FreshContext()
{
    const GlContext& gl = glContext();
    // The process's context is made current first, so the fresh context is no longer current when
    // it is destroyed.
    eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context);
    eglDestroyContext(gl.display, m_context);
    eglDestroySurface(gl.display, m_surface);
}

void GlTest::SetUp()
{
    try {
        glContext();
    } catch (const std::exception& e) {
        // A fatal failure in SetUp keeps the test body from running.
        FAIL() << e.what();
    }
}

std::array<uint8_t, 4> readPixel(int x, int y)
{
    std::array<uint8_t, 4> rgba = {0, 0, 0, 0};
    // Reads from the current context's surface; y counts from the bottom row.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

std::array<float, 4> lightParameter(GLenum light, GLenum name)
{
    std::array<float, 4> values = {-7, -7, -7, -7}; // untouched entries show as -7
    // Light queries write 4 values for colours and position, 3 for spot direction and 1 for scalar
    // parameters, so the remaining entries keep their sentinel.
    glGetLightfv(light, name, values.data());
    return values;
}

}
