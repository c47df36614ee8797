#ifndef OMBRIX_M3G_BACKGROUND_H
#define OMBRIX_M3G_BACKGROUND_H

#include "ombrix_m3g/Object3D.h"

namespace ombrix_m3g {

// What a world is cleared with before it is drawn.
class Background : public Object3D {
protected:
    Background() {}
};

}

#endif
