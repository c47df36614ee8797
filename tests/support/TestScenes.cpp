/*
 * Builders and checks for render tests: flat rectangles as meshes or raw vertex buffers, an
 * orthographic camera, a scoped binding of the shared GL surface, frame and pixel reads, and a
 * reset of the fixed-function GL state between tests. resetRenderGlState makes the shared context
 * current before touching state, and TextureUnitLimit overrides the renderer's texture unit count
 * for one scope.
 */
#include "TestScenes.h"
#include "GlContext.h"

#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <cstdio>
#include <cstdlib>

namespace ombrix_test {

using namespace ombrix_m3g;

boost::shared_ptr<Mesh> makeRectangle(int x0, int y0, int x1, int y1, int z, uint32_t argb,
                                      const boost::shared_ptr<Appearance>& appearance)
{
    // Corner order (x0,y0), (x1,y0), (x0,y1), (x1,y1) lets one four-index strip form two triangles
    // covering the rectangle; coordinates outside the 16-bit range are truncated by the casts.
    const int16_t corners[] = {
        int16_t(x0), int16_t(y0), int16_t(z), int16_t(x1), int16_t(y0), int16_t(z),
        int16_t(x0), int16_t(y1), int16_t(z), int16_t(x1), int16_t(y1), int16_t(z),
    };
    auto positions = VertexArray::create(4, 3, 2);
    positions->set(0, 4, corners);
    auto vertices = VertexBuffer::create();
    vertices->setPositions(positions, 1.0f, nullptr);
    // No colour array is set, so the default colour gives the whole rectangle its colour.
    vertices->setDefaultColor(int(argb));
    const int lengths[] = {4};
    // One strip of length 4 starting at index 0, covering all four corners.
    auto strips = TriangleStripArray::create(0, lengths, 1);
    return Mesh::create(vertices, strips, appearance);
}

boost::shared_ptr<Camera> makeOrthoCamera(float halfSize)
{
    auto camera = Camera::create();
    // A height of twice halfSize at aspect 1: with halfSize 5 the view spans -5 to 5 in x and y,
    // and from the camera at z 10 it sees z from 9.9 down to -90.
    camera->setParallel(2.0f * halfSize, 1.0f, 0.1f, 100.0f);
    camera->setTranslation(0, 0, 10);
    return camera;
}

BoundTarget::BoundTarget() : m_surface(glContext().surface)
{
    // The binding lasts for the object's lifetime; the destructor releases it.
    g3d().bindTarget(&m_surface);
}

BoundTarget::~BoundTarget()
{
    g3d().releaseTarget();
}

boost::shared_ptr<VertexBuffer> makeRectangleVertices(int x0, int y0, int x1, int y1, int z)
{
    const int16_t corners[] = {
        int16_t(x0), int16_t(y0), int16_t(z), int16_t(x1), int16_t(y0), int16_t(z),
        int16_t(x0), int16_t(y1), int16_t(z), int16_t(x1), int16_t(y1), int16_t(z),
    };
    auto positions = VertexArray::create(4, 3, 2);
    positions->set(0, 4, corners);
    auto vertices = VertexBuffer::create();
    vertices->setPositions(positions, 1.0f, nullptr);
    return vertices;
}

void addRectangleNormals(VertexBuffer& vertices)
{
    // Every normal points along +z, with 127 as the largest 8-bit component.
    const int8_t values[] = {0, 0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127};
    auto normals = VertexArray::create(4, 3, 1);
    normals->set(0, 4, values);
    vertices.setNormals(normals);
}

void addRectangleTexCoords(VertexBuffer& vertices, int unit)
{
    // Texture coordinates follow the corner order, so (x0,y0) maps to (0,0) and (x1,y1) to (1,1).
    const int8_t values[] = {0, 0, 1, 0, 0, 1, 1, 1};
    auto coords = VertexArray::create(4, 2, 1);
    coords->set(0, 4, values);
    vertices.setTexCoords(unit, coords, 1.0f, nullptr);
}

boost::shared_ptr<TriangleStripArray> makeQuadStrip()
{
    const int lengths[] = {4};
    return TriangleStripArray::create(0, lengths, 1);
}

std::vector<uint8_t> readFrame()
{
    // Four bytes a pixel for RGBA over the whole context surface.
    std::vector<uint8_t> pixels(size_t(GlContext::WIDTH) * GlContext::HEIGHT * 4);
    // Alignment 1 keeps rows tightly packed whatever the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GlContext::WIDTH, GlContext::HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

::testing::AssertionResult pixelIs(int x, int y, uint32_t rgb, int tolerance)
{
    const std::array<uint8_t, 4> p = readPixel(x, y);
    // Splits 0xRRGGBB into channels: 0x336699 gives 0x33, 0x66 and 0x99.
    const int expected[3] = {int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF};
    bool near = true;
    for (int i = 0; i < 3; ++i)
        near = near && std::abs(int(p[size_t(i)]) - expected[i]) <= tolerance;
    char text[80];
    std::snprintf(text, sizeof text, "pixel (%d, %d) is %02X%02X%02X alpha %02X, expected %06X", x, y, p[0], p[1],
                  p[2], p[3], unsigned(rgb));
    return near ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << text;
}

namespace {

// Pops the chosen stack down to its last entry and loads identity there, leaving that stack in its
// starting state.
void popToBottom(GLenum mode, GLenum depthQuery)
{
    glMatrixMode(mode);
    GLint depth = 1;
    glGetIntegerv(depthQuery, &depth);
    for (; depth > 1; --depth)
        glPopMatrix();
    glLoadIdentity();
}

}

void resetRenderGlState()
{
    const GlContext& gl = glContext();
    // The shared context must be current before any of the GL calls below take effect.
    eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // Walking the units downward leaves unit 0 both active and client-active when the loop ends.
    for (int unit = units - 1; unit >= 0; --unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        popToBottom(GL_TEXTURE, GL_TEXTURE_STACK_DEPTH);
    }
    GLint lights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    for (int light = 0; light < lights; ++light)
        glDisable(GLenum(GL_LIGHT0 + light));
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    popToBottom(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH);
    // Modelview is reset last, so it is the matrix mode left selected.
    popToBottom(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH);
}

// Saves the current limit and overrides it; the destructor puts the saved value back, so nested
// limits unwind in reverse order.
TextureUnitLimit::TextureUnitLimit(int units) : m_saved(s_maxTextureUnits)
{
    s_maxTextureUnits = units;
}

TextureUnitLimit::~TextureUnitLimit()
{
    s_maxTextureUnits = m_saved;
}

}
