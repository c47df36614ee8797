#ifndef OMBRIX_TEST_TESTSCENES_H
#define OMBRIX_TEST_TESTSCENES_H

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/World.h"

#include <EGL/egl.h>

#include <cstdint>

namespace ombrix_test {

// A flat-coloured axis-aligned rectangle in the z = z plane, facing +z, as one implicit strip.
boost::shared_ptr<ombrix_m3g::Mesh> makeRectangle(int x0, int y0, int x1, int y1, int z, uint32_t argb,
                                                  const boost::shared_ptr<ombrix_m3g::Appearance>& appearance);

// A parallel camera that sees the square -1..1 x -1..1, looking down -z from z = 10.
boost::shared_ptr<ombrix_m3g::Camera> makeOrthoCamera(float halfSize = 1.0f);

// Binds the test context's pbuffer to the Graphics3D instance for the length of a scope.
class BoundTarget {
public:
    BoundTarget();
    ~BoundTarget();
    ombrix_m3g::Graphics3D& g3d() { return *ombrix_m3g::Graphics3D::getInstance(); }

private:
    EGLSurface m_surface;
};

}

#endif
