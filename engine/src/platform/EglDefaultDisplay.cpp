#include "ombrix_m3g/platform/EglDefaultDisplay.h"

#include <EGL/eglext.h>

#include <cstdlib>

namespace ombrix_m3g {

// Returns the default EGL display when DISPLAY names a display; otherwise uses the surfaceless
// Mesa platform through eglGetPlatformDisplayEXT, falling back to the default display when that
// entry point is missing.
EGLDisplay eglDefaultDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0')
        return eglGetDisplay(EGL_DEFAULT_DISPLAY);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

}
