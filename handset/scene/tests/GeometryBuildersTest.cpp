/*
 * Tests the three geometry builders: buildBox, buildQuad and buildSkybox. Small integer-vector
 * helpers read vertex arrays back, and expectFace checks one four-vertex strip as a flat, fully
 * textured face with a given winding. The box tests cover the 24-vertex layout and how repeated
 * builds share their parts, including the last scale applied to the shared buffer. The quad test
 * covers texture repeat and two-sided drawing. The skybox test covers six child meshes over one
 * buffer, with clockwise, inward-facing strips.
 */
#include "handscene/GeometryBuilders.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/IndexBuffer.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

using ombrix_m3g::Mesh;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;

namespace {

// Integer triples make the comparisons exact; this only works because every expected position,
// normal and texture coordinate here is a whole number.
typedef std::array<int, 3> Vec3;

// getVertex gives four floats; only the first three are kept, each truncated toward zero by int(),
// so 0.9 would read as 0 and -0.9 as 0.
Vec3 componentsOf(const VertexArray& array, int vertex)
{
    const std::array<float, 4> v = array.getVertex(vertex);
    return {int(v[0]), int(v[1]), int(v[2])};
}

// For example, cross({1,0,0},{0,1,0}) = {0*0-0*1, 0*0-1*0, 1*1-0*0} = {0,0,1}.
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

int dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Checks one four-vertex strip face: its corners lie in one plane across the normal, every
// vertex carries the face's normal, its first triangle turns counter-clockwise (sign > 0) or
// clockwise (sign < 0) seen from the side the normal points to, and its texture coordinates
// take each corner of the unit square once.
void expectFace(const VertexBuffer& vertices, const std::vector<int>& strip, int windingSign)
{
    // An ASSERT inside a void helper returns only from this helper, so the test goes on after a
    // bad strip length; the check still keeps strip[0..2] in range below.
    ASSERT_EQ(4u, strip.size());
    const VertexArray& positions = *vertices.getPositions(nullptr);
    const VertexArray& normals = *vertices.getNormals();
    const VertexArray& texCoords = *vertices.getTexCoords(0, nullptr);
    // The first vertex's normal is the reference, and dot(position, normal) is the same for every
    // point of a plane across that normal: with normal (0,0,127) and corners at z = 1, each corner
    // gives 127.
    const Vec3 normal = componentsOf(normals, strip[0]);
    const int plane = dot(componentsOf(positions, strip[0]), normal);
    // The set drops duplicates, so it matches the four-corner set only if the four vertices use
    // four different (s, t) pairs.
    std::set<std::pair<int, int>> corners;
    for (int index : strip) {
        EXPECT_EQ(normal, componentsOf(normals, index)) << "vertex " << index;
        EXPECT_EQ(plane, dot(componentsOf(positions, index), normal)) << "vertex " << index;
        const Vec3 t = componentsOf(texCoords, index);
        corners.insert({t[0], t[1]});
    }
    EXPECT_EQ((std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}), corners);

    const Vec3 p0 = componentsOf(positions, strip[0]);
    // With p0 = (0,0,0), p1 = (1,0,0) and p2 = (0,1,0), turn is (0,0,1); against normal (0,0,127)
    // the dot is 127, a counter-clockwise turn.
    const Vec3 turn = cross(minus(componentsOf(positions, strip[1]), p0), minus(componentsOf(positions, strip[2]), p0));
    EXPECT_GT(windingSign * dot(turn, normal), 0) << "face starting at vertex " << strip[0];
}

// Reads one strip's indices in stored order, as many as getStripLength reports.
std::vector<int> stripIndices(const ombrix_m3g::IndexBuffer& strips, int strip)
{
    std::vector<int> indices;
    for (int k = 0; k < strips.getStripLength(strip); ++k)
        indices.push_back(strips.getStripIndex(strip, k));
    return indices;
}

// getPositions writes four floats into scaleBias; these tests take the first as the position scale
// shared by every mesh using this vertex buffer.
float positionScaleOf(const Mesh& mesh)
{
    float scaleBias[4];
    mesh.getVertexBuffer()->getPositions(scaleBias);
    return scaleBias[0];
}

}

// 24 vertices are six faces of four corners each, so no two faces share a vertex and each corner
// carries its own face's normal and texture coordinates.
TEST(BuildBox, SixOutwardFacesOfOneStripEach)
{
    const auto box = handscene::buildBox(1.0f);
    const VertexBuffer& vertices = *box->getVertexBuffer();
    EXPECT_EQ(24, vertices.getVertexCount());
    EXPECT_EQ(1, vertices.getPositions(nullptr)->getComponentType());
    EXPECT_EQ(int(0xFFFFFFFF), vertices.getDefaultColor());
    EXPECT_FALSE(vertices.getColors());

    ASSERT_EQ(1, box->getSubmeshCount());
    const ombrix_m3g::IndexBuffer& strips = *box->getIndexBuffer(0);
    ASSERT_EQ(6, strips.getStripCount());
    std::set<Vec3> normals;
    for (int face = 0; face < 6; ++face) {
        // Face f must use vertices 4f to 4f+3 in order; face 2, for example, is {8, 9, 10, 11}.
        // Winding sign +1 means counter-clockwise seen from outside, where the normals point.
        EXPECT_EQ((std::vector<int>{4 * face, 4 * face + 1, 4 * face + 2, 4 * face + 3}), stripIndices(strips, face));
        expectFace(vertices, stripIndices(strips, face), +1);
        normals.insert(componentsOf(*vertices.getNormals(), 4 * face));
    }
    // Six different normals show that no two faces point the same way.
    EXPECT_EQ(6u, normals.size());
    // A cube from -1 to 1.
    const VertexArray& positions = *vertices.getPositions(nullptr);
    // Raw stored values are checked here, before the scale, so the box's size comes only from the
    // scale factor.
    for (size_t c = 0; c < positions.componentTotal(); ++c)
        EXPECT_EQ(1, std::abs(positions.valueAt(c))) << c;
}

// Each build returns a new mesh over the same vertex buffer, index buffer and appearance. The
// second build's scale of 5 therefore also applies to the first box.
TEST(BuildBox, BoxesShareTheirPartsAndTheLastScale)
{
    const auto first = handscene::buildBox(2.0f);
    const auto firstTexture = first->getAppearance(0)->getTexture(0);
    const auto second = handscene::buildBox(5.0f);

    EXPECT_NE(first, second);
    EXPECT_EQ(first->getVertexBuffer(), second->getVertexBuffer());
    EXPECT_EQ(first->getIndexBuffer(0), second->getIndexBuffer(0));
    EXPECT_EQ(first->getAppearance(0), second->getAppearance(0));
    EXPECT_EQ(5.0f, positionScaleOf(*first));

    const auto& appearance = second->getAppearance(0);
    ASSERT_TRUE(appearance->getMaterial());
    EXPECT_TRUE(appearance->getMaterial()->isVertexColorTrackingEnabled());
    const auto texture = appearance->getTexture(0);
    ASSERT_TRUE(texture);
    // The appearance is shared, yet its texture after the second build differs from the one read
    // after the first, so each build puts a new texture on it.
    EXPECT_NE(firstTexture, texture);
    EXPECT_EQ(ombrix_m3g::Texture2D::FUNC_MODULATE, texture->getBlending());

    const ombrix_m3g::Image2D& image = *texture->getImage();
    EXPECT_EQ(ombrix_m3g::Image2D::RGBA, image.getFormat());
    ASSERT_EQ(128, image.getWidth());
    ASSERT_EQ(64, image.getHeight());
    // Pixel i starts at byte 4i, for example byte 40 for pixel 10. Every pixel is (0, 0, 255,
    // 255), read as R, G, B, A. ASSERT stops at the first wrong pixel instead of reporting up to
    // 8192 failures.
    for (int i = 0; i < 128 * 64; ++i) {
        const uint8_t* p = image.getPixels() + 4 * i;
        ASSERT_EQ((std::array<uint8_t, 4>{0, 0, 255, 255}), (std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]})) << i;
    }
}

TEST(BuildQuad, FloorQuadWithRepeatedTextureSeenFromBothSides)
{
    // The repeats include a negative one, -3, to show the texture coordinates follow the sign.
    for (const int8_t repeat : {int8_t(1), int8_t(8), int8_t(-3)}) {
        const auto quad = handscene::buildQuad(repeat);
        const VertexBuffer& vertices = *quad->getVertexBuffer();
        ASSERT_EQ(4, vertices.getVertexCount());
        const VertexArray& positions = *vertices.getPositions(nullptr);
        const VertexArray& texCoords = *vertices.getTexCoords(0, nullptr);
        const std::vector<Vec3> corners = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};
        // Texture coordinates are repeat times the unit square, so for repeat -3 vertex 3 gets
        // (-3, -3).
        const std::vector<Vec3> coords = {{0, 0, 0}, {repeat, 0, 0}, {0, repeat, 0}, {repeat, repeat, 0}};
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(corners[size_t(v)], componentsOf(positions, v));
            // Every normal is (0, 127, 0), pointing up from a floor that lies in the xz plane at y
            // = 0.
            EXPECT_EQ((Vec3{0, 127, 0}), componentsOf(*vertices.getNormals(), v));
            EXPECT_EQ(coords[size_t(v)], componentsOf(texCoords, v)) << int(repeat);
        }
        EXPECT_EQ(1.0f, positionScaleOf(*quad));

        const ombrix_m3g::IndexBuffer& strips = *quad->getIndexBuffer(0);
        ASSERT_EQ(1, strips.getStripCount());
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), stripIndices(strips, 0));
        const auto& appearance = quad->getAppearance(0);
        ASSERT_TRUE(appearance->getMaterial());
        EXPECT_FALSE(appearance->getMaterial()->isVertexColorTrackingEnabled());
        ASSERT_TRUE(appearance->getPolygonMode());
        // With no culling, both sides of the single strip are drawn.
        EXPECT_EQ(ombrix_m3g::PolygonMode::CULL_NONE, appearance->getPolygonMode()->getCulling());
    }
}

// The skybox is a group of six single-strip meshes over one shared 24-vertex buffer. Each mesh has
// its own appearance, and the sign -1 in expectFace reflects normals that point inward.
TEST(BuildSkybox, SixInwardFacesSharingOneVertexBuffer)
{
    const auto sky = handscene::buildSkybox(3.0f);
    ASSERT_EQ(6, sky->getChildCount());
    // dynamic_pointer_cast yields an empty pointer when the child is not a Mesh, which the ASSERT
    // catches before the dereference.
    const auto firstMesh = boost::dynamic_pointer_cast<Mesh>(sky->getChild(0));
    ASSERT_TRUE(firstMesh);
    const VertexBuffer& vertices = *firstMesh->getVertexBuffer();
    EXPECT_EQ(24, vertices.getVertexCount());

    std::set<boost::shared_ptr<ombrix_m3g::Appearance>> appearances;
    for (int face = 0; face < 6; ++face) {
        const auto mesh = boost::dynamic_pointer_cast<Mesh>(sky->getChild(face));
        ASSERT_TRUE(mesh);
        EXPECT_EQ(firstMesh->getVertexBuffer(), mesh->getVertexBuffer());
        ASSERT_EQ(1, mesh->getSubmeshCount());
        const ombrix_m3g::IndexBuffer& strips = *mesh->getIndexBuffer(0);
        ASSERT_EQ(1, strips.getStripCount());
        EXPECT_EQ((std::vector<int>{4 * face, 4 * face + 1, 4 * face + 2, 4 * face + 3}), stripIndices(strips, 0));
        // Winding CW: the faces turn clockwise seen from inside.
        expectFace(vertices, stripIndices(strips, 0), -1);

        const auto& appearance = mesh->getAppearance(0);
        ASSERT_TRUE(appearance->getMaterial());
        ASSERT_TRUE(appearance->getPolygonMode());
        EXPECT_EQ(ombrix_m3g::PolygonMode::WINDING_CW, appearance->getPolygonMode()->getWinding());
        appearances.insert(appearance);
    }
    EXPECT_EQ(6u, appearances.size());

    // The inward normals point at the middle of the box.
    const VertexArray& positions = *vertices.getPositions(nullptr);
    // For a vertex at (x, y, 1) with inward normal (0, 0, -127), the dot product is -127, so a
    // negative result means the normal points toward the centre.
    for (int v = 0; v < 24; ++v)
        EXPECT_LT(dot(componentsOf(*vertices.getNormals(), v), componentsOf(positions, v)), 0) << v;

    // A later build reuses the same vertex buffer and sets its scale to 7, which also changes the
    // first skybox.
    const auto later = handscene::buildSkybox(7.0f);
    const auto laterMesh = boost::dynamic_pointer_cast<Mesh>(later->getChild(0));
    EXPECT_EQ(firstMesh->getVertexBuffer(), laterMesh->getVertexBuffer());
    EXPECT_EQ(7.0f, positionScaleOf(*firstMesh));
}
