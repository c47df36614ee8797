#ifndef OMBRIX_TEST_GLCONTEXT_H
#define OMBRIX_TEST_GLCONTEXT_H

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace ombrix_test {

// An OpenGL ES 1.1 context on a small RGBA8 pbuffer with a 16-bit depth buffer, on Mesa's
// surfaceless platform (no window system needed), made current once per test process.
struct GlContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 64;
};

// The process's context, made current; throws std::runtime_error when none can be had.
const GlContext& glContext();

// Base of tests that talk to OpenGL ES: a missing context fails the test, never skips it.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// A new context on a new pbuffer of the same size, sharing textures with the process's context,
// current for the length of a scope; the process's context is current again after it.
class FreshContext {
public:
    FreshContext();
    ~FreshContext();
    FreshContext(const FreshContext&) = delete;
    FreshContext& operator=(const FreshContext&) = delete;
    // The pbuffer, for Graphics3D::bindTarget.
    EGLSurface* surface() { return &m_surface; }

private:
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
};

std::array<uint8_t, 4> readPixel(int x, int y);
std::array<float, 4> lightParameter(GLenum light, GLenum name);

}

#endif
