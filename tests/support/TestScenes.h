#ifndef OMBRIX_TEST_TESTSCENES_H
#define OMBRIX_TEST_TESTSCENES_H

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ombrix_test {

// A flat-coloured axis-aligned rectangle in the z = z plane, facing +z, as one implicit strip.
boost::shared_ptr<ombrix_m3g::Mesh> makeRectangle(int x0, int y0, int x1, int y1, int z, uint32_t argb,
                                                  const boost::shared_ptr<ombrix_m3g::Appearance>& appearance);

// A parallel camera that sees the square -1..1 x -1..1, looking down -z from z = 10.
boost::shared_ptr<ombrix_m3g::Camera> makeOrthoCamera(float halfSize = 1.0f);

// The window coordinate of a world x or y under makeOrthoCamera(32), which shows -32..32 on the
// 64 x 64 test target.
inline int window(int world)
{
    return world + 32;
}

// Binds the test context's pbuffer to the Graphics3D instance for the length of a scope.
class BoundTarget {
public:
    BoundTarget();
    ~BoundTarget();
    ombrix_m3g::Graphics3D& g3d() { return *ombrix_m3g::Graphics3D::getInstance(); }

private:
    EGLSurface m_surface;
};

// The corners of the rectangle makeRectangle draws, (x0, y0), (x1, y0), (x0, y1), (x1, y1), as
// 16-bit positions; default colour white.
boost::shared_ptr<ombrix_m3g::VertexBuffer> makeRectangleVertices(int x0, int y0, int x1, int y1, int z);
// Normals (0, 0, 127) for those four corners, as 8-bit values.
void addRectangleNormals(ombrix_m3g::VertexBuffer& vertices);
// Texture coordinates (0, 0), (1, 0), (0, 1), (1, 1) for those corners on a texture unit.
void addRectangleTexCoords(ombrix_m3g::VertexBuffer& vertices, int unit);
// One implicit strip over the four corners.
boost::shared_ptr<ombrix_m3g::TriangleStripArray> makeQuadStrip();

// The whole test pbuffer, RGBA, rows from the bottom up as OpenGL ES reads them.
std::vector<uint8_t> readFrame();

// Whether the pixel at window position (x, y) has the colour 0xRRGGBB, each channel within
// tolerance; a failure tells the colour found.
::testing::AssertionResult pixelIs(int x, int y, uint32_t rgb, int tolerance = 0);

// Makes the test context current and puts back what earlier renders may have left in OpenGL
// ES state: lights, fog, blending, texture units, client arrays, matrix stacks and the current
// colour.
void resetRenderGlState();

// Sets the engine's texture-unit limit for the length of a scope.
class TextureUnitLimit {
public:
    explicit TextureUnitLimit(int units);
    ~TextureUnitLimit();
    TextureUnitLimit(const TextureUnitLimit&) = delete;
    TextureUnitLimit& operator=(const TextureUnitLimit&) = delete;

private:
    int m_saved;
};

}

#endif
