/*
 * Builds a textured box, a floor quad and a skybox from byte-valued vertex tables. Helpers expand
 * per-face normals and texture coordinates to per-vertex arrays and make strips of four
 * consecutive indices. The box and sky keep their vertex data in function-local statics created on
 * the first call. Later calls therefore change state that meshes already returned share: the
 * position scale, and for the box the appearance's texture. The quad builds fresh buffers on every
 * call.
 */
#include "handscene/GeometryBuilders.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <array>
#include <numeric>
#include <vector>

namespace handscene {

using ombrix_m3g::Appearance;
using ombrix_m3g::Material;
using ombrix_m3g::PolygonMode;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;

namespace {

// Each face owns four consecutive vertices, face * 4 to face * 4 + 3. The position, normal and
// texture tables all follow this order.
constexpr int FACE_COUNT = 6;
constexpr int FACE_VERTICES = 4;
constexpr int VERTEX_COUNT = FACE_COUNT * FACE_VERTICES;

// Each face lists its corners so that a four-index strip draws it as two triangles. The unit
// values are sized by the scale passed to setPositions.
constexpr int8_t BOX_POSITIONS[VERTEX_COUNT * 3] = {
    -1, -1, 1,   1, -1, 1,   -1, 1, 1,   1, 1, 1,     // z = +1
    1, -1, 1,    1, -1, -1,  1, 1, 1,    1, 1, -1,    // x = +1
    1, -1, -1,   -1, -1, -1, 1, 1, -1,   -1, 1, -1,   // z = -1
    -1, -1, -1,  -1, -1, 1,  -1, 1, -1,  -1, 1, 1,    // x = -1
    -1, -1, -1,  1, -1, -1,  -1, -1, 1,  1, -1, 1,    // y = -1
    -1, 1, 1,    1, 1, 1,    -1, 1, -1,  1, 1, -1,    // y = +1
};
// Byte normals use 127 and -128 as their extremes for the unit axes.
constexpr int8_t BOX_FACE_NORMALS[FACE_COUNT * 3] = {
    0, 0, 127,  127, 0, 0,  0, 0, -128,  -128, 0, 0,  0, -128, 0,  0, 127, 0,
};
constexpr int8_t BOX_FACE_TEXCOORDS[FACE_VERTICES * 2] = {0, 0, 0, 1, 1, 0, 1, 1};

// Faces come in the same order as the box table, but the sky normals below point inward, opposite
// to the box's.
constexpr int8_t SKY_POSITIONS[VERTEX_COUNT * 3] = {
    -128, -20, 127,   127, -20, 127,   -128, 127, 127,   127, 127, 127,    // z = 127
    127, -20, 127,    127, -20, -128,  127, 127, 127,    127, 127, -128,   // x = 127
    127, -20, -128,   -128, -20, -128, 127, 127, -128,   -128, 127, -128,  // z = -128
    -128, -20, -128,  -128, -20, 127,  -128, 127, -128,  -128, 127, 127,   // x = -128
    -128, -20, -128,  127, -20, -128,  -128, -20, 127,   127, -20, 127,    // y = -20
    -128, 127, 127,   127, 127, 127,   -128, 127, -128,  127, 127, -128,   // y = 127
};
constexpr int8_t SKY_FACE_NORMALS[FACE_COUNT * 3] = {
    0, 0, -128,  -128, 0, 0,  0, 0, 127,  127, 0, 0,  0, 127, 0,  0, -128, 0,
};
// The four sides share one set of coordinates, and the floor and ceiling get their own, in the
// table's face order.
constexpr int8_t SKY_SIDE_TEXCOORDS[FACE_VERTICES * 2] = {1, 1, 0, 1, 1, 0, 0, 0};
constexpr int8_t SKY_FLOOR_TEXCOORDS[FACE_VERTICES * 2] = {0, 0, 1, 0, 0, 1, 1, 1};
constexpr int8_t SKY_CEILING_TEXCOORDS[FACE_VERTICES * 2] = {1, 0, 1, 1, 0, 0, 0, 1};

constexpr int BOX_TEXTURE_WIDTH = 128;
constexpr int BOX_TEXTURE_HEIGHT = 64;
constexpr uint8_t BOX_TEXTURE_RGBA[4] = {0, 0, 255, 255};

boost::shared_ptr<VertexArray> byteArray(int vertexCount, int components, const int8_t* values)
{
    // Component size 1 means one byte per component, so values must hold vertexCount * components
    // bytes.
    const auto array = VertexArray::create(vertexCount, components, 1);
    array->set(0, vertexCount, values);
    return array;
}

// One normal per face, repeated for its four vertices.
boost::shared_ptr<VertexArray> faceNormals(const int8_t* faceNormals)
{
    // For example, face 1's normal (127, 0, 0) is copied to vertices 4 through 7, giving 72 bytes
    // in all.
    std::vector<int8_t> normals;
    for (int face = 0; face < FACE_COUNT; ++face)
        for (int v = 0; v < FACE_VERTICES; ++v)
            normals.insert(normals.end(), faceNormals + face * 3, faceNormals + face * 3 + 3);
    return byteArray(VERTEX_COUNT, 3, normals.data());
}

boost::shared_ptr<VertexArray> faceTexCoords(const std::array<const int8_t*, FACE_COUNT>& perFace)
{
    // Each pointer must reach eight bytes. They are joined in face order into 48 values, one pair
    // per vertex.
    std::vector<int8_t> coords;
    coords.reserve(FACE_COUNT * FACE_VERTICES * 2);
    for (const int8_t* face : perFace)
        coords.insert(coords.end(), face, face + FACE_VERTICES * 2);
    return byteArray(VERTEX_COUNT, 2, coords.data());
}

// Strips of four explicit indices, from firstIndex on.
boost::shared_ptr<TriangleStripArray> strips(int firstIndex, int stripCount)
{
    // strips(8, 1) gives indices 8 to 11 with one length of 4, which is face 2 of a shared buffer.
    // strips(0, 6) covers all 24 vertices.
    std::vector<int> indices(size_t(stripCount * FACE_VERTICES));
    std::iota(indices.begin(), indices.end(), firstIndex);
    const std::vector<int> lengths(size_t(stripCount), FACE_VERTICES);
    return TriangleStripArray::create(indices.data(), int(indices.size()), lengths.data(), stripCount);
}

boost::shared_ptr<Appearance> appearanceWith(const boost::shared_ptr<PolygonMode>& polygonMode)
{
    // Every call makes a new material; the box passes an empty polygon mode pointer.
    const auto appearance = Appearance::create();
    appearance->setMaterial(Material::create());
    appearance->setPolygonMode(polygonMode);
    return appearance;
}

boost::shared_ptr<PolygonMode> polygonModeCulling(int culling)
{
    const auto mode = PolygonMode::create();
    mode->setCulling(culling);
    return mode;
}

// What every box shares, made by the first buildBox.
struct SharedBoxParts {
    boost::shared_ptr<VertexArray> positions;
    boost::shared_ptr<VertexBuffer> vertices;
    boost::shared_ptr<TriangleStripArray> strips;
    boost::shared_ptr<Appearance> appearance;

    SharedBoxParts()
        : positions(byteArray(VERTEX_COUNT, 3, BOX_POSITIONS)), vertices(VertexBuffer::create()),
          strips(handscene::strips(0, FACE_COUNT)), appearance(appearanceWith(boost::shared_ptr<PolygonMode>()))
    {
        // Vertex colour tracking on the shared material, with a white default colour, feeds white
        // into the material wherever vertex colour is used.
        vertices->setNormals(faceNormals(BOX_FACE_NORMALS));
        const int8_t* t = BOX_FACE_TEXCOORDS;
        vertices->setTexCoords(0, faceTexCoords({t, t, t, t, t, t}), 1.0f, nullptr);
        vertices->setDefaultColor(int(0xFFFFFFFF));
        appearance->getMaterial()->setVertexColorTrackingEnable(true);
    }
};

struct SharedSkyParts {
    boost::shared_ptr<VertexArray> positions;
    boost::shared_ptr<VertexBuffer> vertices;

    // The sky buffer carries no default colour and no colour tracking, unlike the box.
    SharedSkyParts() : positions(byteArray(VERTEX_COUNT, 3, SKY_POSITIONS)), vertices(VertexBuffer::create())
    {
        vertices->setNormals(faceNormals(SKY_FACE_NORMALS));
        const int8_t* side = SKY_SIDE_TEXCOORDS;
        vertices->setTexCoords(0, faceTexCoords({side, side, side, side, SKY_FLOOR_TEXCOORDS, SKY_CEILING_TEXCOORDS}),
                               1.0f, nullptr);
    }
};

boost::shared_ptr<ombrix_m3g::Texture2D> blueBoxTexture()
{
    // Every one of the 128 x 64 pixels gets the same four RGBA bytes. Modulate blending combines
    // the texture with the lit surface colour.
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(BOX_TEXTURE_WIDTH * BOX_TEXTURE_HEIGHT * 4));
    for (int i = 0; i < BOX_TEXTURE_WIDTH * BOX_TEXTURE_HEIGHT; ++i)
        pixels.insert(pixels.end(), std::begin(BOX_TEXTURE_RGBA), std::end(BOX_TEXTURE_RGBA));
    const auto image =
        ombrix_m3g::Image2D::create(ombrix_m3g::Image2D::RGBA, BOX_TEXTURE_WIDTH, BOX_TEXTURE_HEIGHT, pixels.data());
    const auto texture = ombrix_m3g::Texture2D::create(image);
    texture->setBlending(ombrix_m3g::Texture2D::FUNC_MODULATE);
    return texture;
}

}

boost::shared_ptr<ombrix_m3g::Mesh> buildBox(float scale)
{
    // Built once, on the first call. Setting the scale on the shared buffer rescales every box
    // already returned, and each call replaces the texture on the one appearance they all use.
    static SharedBoxParts box;
    box.vertices->setPositions(box.positions, scale, nullptr);
    box.appearance->setTexture(0, blueBoxTexture());
    return ombrix_m3g::Mesh::create(box.vertices, box.strips, box.appearance);
}

boost::shared_ptr<ombrix_m3g::Mesh> buildQuad(int8_t repeat)
{
    // A quad in the y = 0 plane whose four normals all point up.
    static constexpr int8_t positions[] = {-1, 0, -1, 1, 0, -1, -1, 0, 1, 1, 0, 1};
    static constexpr int8_t normals[] = {0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127, 0};
    const int8_t r = repeat;
    // With a texture scale of 1, coordinates run from 0 to r, so the texture repeats r times
    // across each side. Being a byte, repeat is limited to 127.
    const int8_t texCoords[] = {0, 0, r, 0, 0, r, r, r};

    const auto vertices = VertexBuffer::create();
    vertices->setPositions(byteArray(FACE_VERTICES, 3, positions), 1.0f, nullptr);
    vertices->setNormals(byteArray(FACE_VERTICES, 3, normals));
    vertices->setTexCoords(0, byteArray(FACE_VERTICES, 2, texCoords), 1.0f, nullptr);
    // Culling is off, so the floor shows from above and below.
    return ombrix_m3g::Mesh::create(vertices, strips(0, 1), appearanceWith(polygonModeCulling(PolygonMode::CULL_NONE)));
}

boost::shared_ptr<ombrix_m3g::Group> buildSkybox(float scale)
{
    // Each face gets its own mesh, strip and appearance over the shared buffer. Clockwise winding
    // flips which side counts as the front, matching the inward normals.
    static SharedSkyParts sky;
    sky.vertices->setPositions(sky.positions, scale, nullptr);

    const auto group = ombrix_m3g::Group::create();
    for (int face = 0; face < FACE_COUNT; ++face) {
        const auto winding = PolygonMode::create();
        winding->setWinding(PolygonMode::WINDING_CW);
        group->addChild(ombrix_m3g::Mesh::create(sky.vertices, strips(face * FACE_VERTICES, 1), appearanceWith(winding)));
    }
    return group;
}

}
