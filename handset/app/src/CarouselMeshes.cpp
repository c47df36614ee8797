/*
 * Builds the carousel's meshes: a curved panel spanning an arc and a flat ring, each drawn as one
 * triangle strip with two vertices per column. Both builders fill 16-bit position, normal and
 * texture-coordinate arrays, put them in a vertex buffer, and pair it with a material and a
 * polygon mode that culls nothing and lights both sides. Texture coordinates are built once per
 * shape and shared by every mesh of that shape. The remaining helpers read, restyle or replace a
 * panel's texture on unit 0 of its first appearance.
 */
#include "handscene/app/CarouselMeshes.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <array>
#include <cmath>
#include <vector>

using namespace ombrix_m3g;

namespace handscene {
namespace {

constexpr int kPanelColumns = 15;
constexpr int kRingColumns = 50;

// Casts toward zero, so 12.9 becomes 12 and -12.9 becomes -12; callers multiply by scale before
// truncating.
std::int16_t trunc16(float value)
{
    return static_cast<std::int16_t>(value);
}

boost::shared_ptr<VertexArray> array16(int vertices, int components, const std::vector<std::int16_t>& values)
{
    boost::shared_ptr<VertexArray> array = VertexArray::create(vertices, components, 2);
    array->set(0, vertices, values.data());
    return array;
}

// Indices run 0 to length-1 in a single strip, so with columns laid out bottom, top, bottom, top,
// each new vertex forms a triangle with the two before it.
boost::shared_ptr<TriangleStripArray> oneStrip(int length)
{
    std::vector<int> indices(length);
    for (int i = 0; i < length; ++i)
        indices[i] = i;
    return TriangleStripArray::create(indices.data(), length, &length, 1);
}

boost::shared_ptr<PolygonMode> twoSidedUnculled()
{
    boost::shared_ptr<PolygonMode> mode = PolygonMode::create();
    mode->setCulling(PolygonMode::CULL_NONE);
    mode->setLocalCameraLightingEnable(true);
    mode->setTwoSidedLightingEnable(true);
    return mode;
}

// Texture coordinates of a strip of columns: u along the columns, v 0 below and 32767 above.
std::vector<std::int16_t> columnTexCoords(int columns, float step)
{
    std::vector<std::int16_t> coords;
    for (int k = 0; k < columns; ++k) {
        // With 15 panel columns and step 2340.5, the last column gets u = 14 × 2340.5 = 32767,
        // which matches the top v.
        const std::int16_t u = trunc16(float(k) * step);
        coords.insert(coords.end(), {u, 0, u, 32767});
    }
    return coords;
}

}

boost::shared_ptr<Mesh> buildCurvedPanel(std::int16_t radius, std::int16_t height, float arcAngle, float scale)
{
    // This is static, so it is built on the first call and reused by every panel. It therefore
    // does not depend on arcAngle.
    static const std::vector<std::int16_t> texCoords = columnTexCoords(kPanelColumns, 2340.5f);
    const int vertices = kPanelColumns * 2;
    std::vector<std::int16_t> positions;
    std::vector<std::int16_t> normals;
    // The divisor is kPanelColumns - 1, so column 0 sits at angle 0 and column 14 sits exactly at
    // arcAngle.
    const float step = arcAngle / float(kPanelColumns - 1);
    for (int k = 0; k < kPanelColumns; ++k) {
        const float angle = float(k) * step;
        const std::int16_t x = trunc16(float(radius) * float(std::cos(double(angle))) * scale);
        const std::int16_t z = trunc16(float(radius) * float(std::sin(double(angle))) * scale);
        const std::int16_t y = trunc16(float(height) * scale);
        // Each column adds its bottom vertex (y 0) and then its top one, the order the single
        // strip needs.
        positions.insert(positions.end(), {x, 0, z, x, y, z});
        // The normal points outward in x and z. The product is computed in int, so x * 32767 does
        // not overflow before the division. With scale 1 and angle 0, x equals radius and nx is
        // 32767.
        const std::int16_t nx = static_cast<std::int16_t>((x * 32767) / radius);
        const std::int16_t nz = static_cast<std::int16_t>((z * 32767) / radius);
        normals.insert(normals.end(), {nx, 0, nz, nx, 0, nz});
    }
    boost::shared_ptr<VertexBuffer> buffer = VertexBuffer::create();
    buffer->setPositions(array16(vertices, 3, positions), scale, nullptr);
    buffer->setNormals(array16(vertices, 3, normals));
    buffer->setTexCoords(0, array16(vertices, 2, texCoords), scale / 32767.0f, nullptr);
    buffer->setDefaultColor(0x00FFFFFF);

    boost::shared_ptr<Material> material = Material::create();
    material->setVertexColorTrackingEnable(true);
    material->setShininess(50.0f);
    material->setColor(Material::AMBIENT, 0x000000FF);
    material->setColor(Material::DIFFUSE, static_cast<int>(0xFF0000FFu));
    material->setColor(Material::EMISSIVE, 0);
    boost::shared_ptr<Appearance> appearance = Appearance::create();
    appearance->setMaterial(material);
    appearance->setPolygonMode(twoSidedUnculled());
    return Mesh::create(buffer, oneStrip(vertices), appearance);
}

boost::shared_ptr<Mesh> buildRing(std::int16_t innerRadius, std::int16_t outerRadius, float scale)
{
    // Static like the panel's: 50 columns with u stepping 668.71429, so column 49 reaches about
    // 32767.
    static const std::vector<std::int16_t> texCoords = columnTexCoords(kRingColumns, 668.71429f);
    const int vertices = kRingColumns * 2;
    std::vector<std::int16_t> positions;
    for (int k = 0; k < kRingColumns; ++k) {
        // Column 49 lies at 49 × 0.12822828 ≈ 6.283 radians, back where column 0 began, so the
        // strip closes the ring.
        const float angle = float(k) * 0.12822828f;
        const float c = float(std::cos(double(angle)));
        const float s = float(std::sin(double(angle)));
        // Each column adds an inner vertex and then an outer one, both at y 0, so the ring lies
        // flat.
        positions.insert(positions.end(),
                         {trunc16(float(innerRadius) * c * scale), 0, trunc16(float(innerRadius) * s * scale),
                          trunc16(float(outerRadius) * c * scale), 0, trunc16(float(outerRadius) * s * scale)});
    }
    // Every normal is (0, 32767, 0), pointing straight up along y.
    const std::vector<std::int16_t> normals = [&] {
        std::vector<std::int16_t> n;
        for (int i = 0; i < vertices; ++i)
            n.insert(n.end(), {0, 32767, 0});
        return n;
    }();
    boost::shared_ptr<VertexBuffer> buffer = VertexBuffer::create();
    buffer->setPositions(array16(vertices, 3, positions), scale, nullptr);
    buffer->setNormals(array16(vertices, 3, normals));
    buffer->setTexCoords(0, array16(vertices, 2, texCoords), scale / 32767.0f, nullptr);
    buffer->setDefaultColor(static_cast<int>(0xFF004000u));

    boost::shared_ptr<Material> material = Material::create();
    material->setVertexColorTrackingEnable(true);
    boost::shared_ptr<Appearance> appearance = Appearance::create();
    appearance->setMaterial(material);
    appearance->setPolygonMode(twoSidedUnculled());
    return Mesh::create(buffer, oneStrip(vertices), appearance);
}

boost::shared_ptr<Texture2D> panelTexture(const boost::shared_ptr<Mesh>& panel)
{
    const boost::shared_ptr<Appearance>& appearance = panel->getAppearance(0);
    // Returns an empty pointer when the panel has no appearance at index 0 or no texture units, so
    // callers can test the result.
    if (!appearance || appearance->getTextureUnitCount() == 0)
        return {};
    return appearance->getTexture(0);
}

void highlightPanel(const boost::shared_ptr<Mesh>& panel, bool on)
{
    // Does nothing for a panel without a texture. Otherwise the blending is REPLACE while the
    // panel is highlighted and DECAL when it is not.
    if (boost::shared_ptr<Texture2D> texture = panelTexture(panel))
        texture->setBlending(on ? Texture2D::FUNC_REPLACE : Texture2D::FUNC_DECAL);
}

void setPanelPicture(const boost::shared_ptr<Mesh>& panel, int width, int height, const std::uint8_t* pixels,
                     int blending)
{
    // The new picture replaces whatever texture unit 0 held, using the caller's blending and
    // clamped edges.
    boost::shared_ptr<Texture2D> texture = Texture2D::create(Image2D::create(Image2D::RGBA, width, height, pixels));
    texture->setBlending(blending);
    texture->setWrapping(Texture2D::WRAP_CLAMP, Texture2D::WRAP_CLAMP);
    panel->getAppearance(0)->setTexture(0, texture);
}

}
