// Compiled into each test executable (not into a library), so that these definitions take the
// place of the GL library's for the engine code linked into the same executable.
#include "GlCallCounter.h"

#include <GLES/gl.h>
#include <dlfcn.h>

#include <map>
#include <stdexcept>

namespace ombrix_test {

namespace {

std::map<std::string, int>& counts()
{
    static std::map<std::string, int> c;
    return c;
}

template <class F>
F realFunction(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (f == nullptr)
        throw std::runtime_error(std::string("no GL entry point ") + name);
    return reinterpret_cast<F>(f);
}

}

namespace glCalls {

void reset() { counts().clear(); }

int count(const std::string& name)
{
    auto it = counts().find(name);
    return it == counts().end() ? 0 : it->second;
}

int total()
{
    int sum = 0;
    for (const auto& entry : counts())
        sum += entry.second;
    return sum;
}

}

}

#define OMBRIX_FORWARD(name, ...)                                                      \
    ++ombrix_test::counts()[#name];                                                    \
    static auto real = ombrix_test::realFunction<decltype(&::name)>(#name);           \
    return real(__VA_ARGS__)

extern "C" {

GL_API void GL_APIENTRY glEnable(GLenum cap) { OMBRIX_FORWARD(glEnable, cap); }
GL_API void GL_APIENTRY glDisable(GLenum cap) { OMBRIX_FORWARD(glDisable, cap); }
GL_API void GL_APIENTRY glLightf(GLenum light, GLenum pname, GLfloat param)
{
    OMBRIX_FORWARD(glLightf, light, pname, param);
}
GL_API void GL_APIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    OMBRIX_FORWARD(glLightfv, light, pname, params);
}

}
