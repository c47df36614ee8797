// Compiled into each test executable (not into a library), so that these definitions take the
// place of the GL library's for the engine code linked into the same executable.
#include "GlCallCounter.h"

#include <GLES/gl.h>
#include <dlfcn.h>

#include <map>
#include <stdexcept>

namespace ombrix_test {

namespace {

// Never destroyed: GL calls can still come from static objects torn down at exit.
std::map<std::string, int>& counts()
{
    // Built on first use, so a wrapper called while another static object is being constructed
    // still finds the map.
    static std::map<std::string, int>* c = new std::map<std::string, int>;
    return *c;
}

template <class F>
F realFunction(const char* name)
{
    // RTLD_NEXT skips this executable's own definition and returns the next one in library search
    // order, the real GL function, so forwarding does not call the wrapper again.
    void* f = dlsym(RTLD_NEXT, name);
    // A missing symbol throws, rather than handing back a null pointer that would crash on the
    // first forwarded call.
    if (f == nullptr)
        throw std::runtime_error(std::string("no GL entry point ") + name);
    return reinterpret_cast<F>(f);
}

}

namespace glCalls {

// Clears every counter; each name then reads 0 until it is called again.
void reset() { counts().clear(); }

int count(const std::string& name)
{
    // A name that was never called has no entry and counts 0; the lookup does not create one.
    auto it = counts().find(name);
    return it == counts().end() ? 0 : it->second;
}

int draws()
{
    return count("glDrawArrays") + count("glDrawElements");
}

int total()
{
    // Sums every wrapped function called since the last reset, draw calls included.
    int sum = 0;
    for (const auto& entry : counts())
        sum += entry.second;
    return sum;
}

}

}

// Each wrapper bumps the counter keyed by its own name as text, such as "glEnable", and then
// forwards. The static local belongs to each wrapper, so the real address is looked up once, on
// that wrapper's first call. decltype(&::name) gives it the exact pointer type of the GL
// declaration. The count goes up before the call is forwarded.
#define OMBRIX_FORWARD(name, ...)                                                      \
    ++ombrix_test::counts()[#name];                                                    \
    static auto real = ombrix_test::realFunction<decltype(&::name)>(#name);           \
    return real(__VA_ARGS__)

extern "C" {

// extern "C" together with the header's GL_API and GL_APIENTRY keeps the C names and calling
// convention, so the engine's calls bind to these definitions.
GL_API void GL_APIENTRY glEnable(GLenum cap) { OMBRIX_FORWARD(glEnable, cap); }
GL_API void GL_APIENTRY glDisable(GLenum cap) { OMBRIX_FORWARD(glDisable, cap); }
GL_API void GL_APIENTRY glEnableClientState(GLenum array) { OMBRIX_FORWARD(glEnableClientState, array); }
GL_API void GL_APIENTRY glDisableClientState(GLenum array) { OMBRIX_FORWARD(glDisableClientState, array); }
GL_API void GL_APIENTRY glLightf(GLenum light, GLenum pname, GLfloat param)
{
    OMBRIX_FORWARD(glLightf, light, pname, param);
}
GL_API void GL_APIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    OMBRIX_FORWARD(glLightfv, light, pname, params);
}
GL_API void GL_APIENTRY glMaterialf(GLenum face, GLenum pname, GLfloat param)
{
    OMBRIX_FORWARD(glMaterialf, face, pname, param);
}
GL_API void GL_APIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat* params)
{
    OMBRIX_FORWARD(glMaterialfv, face, pname, params);
}
GL_API void GL_APIENTRY glFogf(GLenum pname, GLfloat param) { OMBRIX_FORWARD(glFogf, pname, param); }
GL_API void GL_APIENTRY glFogfv(GLenum pname, const GLfloat* params) { OMBRIX_FORWARD(glFogfv, pname, params); }
GL_API void GL_APIENTRY glCullFace(GLenum mode) { OMBRIX_FORWARD(glCullFace, mode); }
GL_API void GL_APIENTRY glFrontFace(GLenum mode) { OMBRIX_FORWARD(glFrontFace, mode); }
GL_API void GL_APIENTRY glShadeModel(GLenum mode) { OMBRIX_FORWARD(glShadeModel, mode); }
GL_API void GL_APIENTRY glLightModelf(GLenum pname, GLfloat param) { OMBRIX_FORWARD(glLightModelf, pname, param); }
GL_API void GL_APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) { OMBRIX_FORWARD(glBlendFunc, sfactor, dfactor); }
GL_API void GL_APIENTRY glAlphaFunc(GLenum func, GLfloat ref) { OMBRIX_FORWARD(glAlphaFunc, func, ref); }
GL_API void GL_APIENTRY glDepthFunc(GLenum func) { OMBRIX_FORWARD(glDepthFunc, func); }
GL_API void GL_APIENTRY glTexEnvf(GLenum target, GLenum pname, GLfloat param)
{
    OMBRIX_FORWARD(glTexEnvf, target, pname, param);
}
GL_API void GL_APIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param)
{
    OMBRIX_FORWARD(glTexParameterf, target, pname, param);
}
GL_API void GL_APIENTRY glActiveTexture(GLenum texture) { OMBRIX_FORWARD(glActiveTexture, texture); }
GL_API void GL_APIENTRY glClientActiveTexture(GLenum texture) { OMBRIX_FORWARD(glClientActiveTexture, texture); }
GL_API void GL_APIENTRY glBindTexture(GLenum target, GLuint texture) { OMBRIX_FORWARD(glBindTexture, target, texture); }
GL_API void GL_APIENTRY glGenTextures(GLsizei n, GLuint* textures) { OMBRIX_FORWARD(glGenTextures, n, textures); }
GL_API void GL_APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures)
{
    OMBRIX_FORWARD(glDeleteTextures, n, textures);
}
// Long argument lists are forwarded in declaration order; the macro adds no checks.
GL_API void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                                     GLint border, GLenum format, GLenum type, const void* pixels)
{
    OMBRIX_FORWARD(glTexImage2D, target, level, internalformat, width, height, border, format, type, pixels);
}
GL_API void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                        GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    OMBRIX_FORWARD(glTexSubImage2D, target, level, xoffset, yoffset, width, height, format, type, pixels);
}
GL_API void GL_APIENTRY glClear(GLbitfield mask) { OMBRIX_FORWARD(glClear, mask); }
// This count and the glDrawElements count are the two that draws() adds together.
GL_API void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    OMBRIX_FORWARD(glDrawArrays, mode, first, count);
}
GL_API void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    OMBRIX_FORWARD(glDrawElements, mode, count, type, indices);
}
// With no arguments the macro's variadic part is empty, and the real function is called as real().
GL_API void GL_APIENTRY glPushMatrix(void) { OMBRIX_FORWARD(glPushMatrix); }
GL_API void GL_APIENTRY glPopMatrix(void) { OMBRIX_FORWARD(glPopMatrix); }

}
