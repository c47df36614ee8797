#ifndef OMBRIX_M3G_PLATFORM_EGLDEFAULTDISPLAY_H
#define OMBRIX_M3G_PLATFORM_EGLDEFAULTDISPLAY_H

#include <EGL/egl.h>

namespace ombrix_m3g {

// The display a temporary context is made on when none is current: the window system's
// default display where there is one, otherwise Mesa's surfaceless platform, which needs no
// window system at all.
EGLDisplay eglDefaultDisplay();

}

#endif
