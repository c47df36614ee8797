#ifndef OMBRIX_M3G_TEXTURE2D_H
#define OMBRIX_M3G_TEXTURE2D_H

#include "ombrix_m3g/Transformable.h"

namespace ombrix_m3g {

// An image applied to a surface, with its own texture-coordinate transformation.
class Texture2D : public Transformable {
protected:
    Texture2D() {}
};

}

#endif
