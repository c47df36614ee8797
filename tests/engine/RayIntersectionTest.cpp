/*
 * Checks RayIntersection: its values after construction, the argument checks on its getters, and
 * the texture unit count fixed by the limit in force when a record is made. It also checks
 * TriangleStripArray::intersectRay. Strips too short to form a triangle must add none, and a hit
 * must replace the recorded one only when it is strictly nearer. Rays start at z = 10 and point
 * down, so a hit on a triangle at z = 0 is at distance 10.
 */
#include "ExactThrow.h"
#include "TestScenes.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::Group;
using ombrix_m3g::Mesh;
using ombrix_m3g::PolygonMode;
using ombrix_m3g::RayIntersection;
using ombrix_m3g::Transform;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using ombrix_test::TextureUnitLimit;

namespace {

const float kTolerance = 1e-4f;

// Every ray here points straight down.
const float kDown[3] = {0, 0, -1};

// Every three shorts make one vertex, and any shorts past a multiple of three are dropped by the
// division. With scale 1 and no bias, positions equal the given numbers.
boost::shared_ptr<VertexBuffer> verticesAt(const std::vector<int16_t>& xyz)
{
    const int count = int(xyz.size() / 3);
    auto positions = VertexArray::create(count, 3, 2);
    positions->set(0, count, xyz.data());
    auto vertices = VertexBuffer::create();
    vertices->setPositions(positions, 1.0f, nullptr);
    return vertices;
}

// With culling off, a triangle is hit from either side, so the vertex order of a strip does not
// decide the result.
boost::shared_ptr<Appearance> seenFromBothSides()
{
    auto mode = PolygonMode::create();
    mode->setCulling(PolygonMode::CULL_NONE);
    auto appearance = Appearance::create();
    appearance->setPolygonMode(mode);
    return appearance;
}

// The ray test of one index buffer, straight down through (x, y), as a pick runs it.
void intersectDown(const TriangleStripArray& strips, float x, float y, RayIntersection& result,
                   const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<Appearance>& appearance)
{
    // With the identity transform, the ray stays in the vertices' own space.
    const float origin[3] = {x, y, 10};
    strips.intersectRay(origin, kDown, Transform(), &result, vertices, appearance);
}

}

// A new record holds a ray from the origin along +z, a normal along +z and zero distance and
// submesh index.
TEST(RayIntersection, StateAfterConstruction)
{
    const RayIntersection r;
    EXPECT_FALSE(r.getIntersected());
    float ray[6] = {-1, -1, -1, -1, -1, -1};
    r.getRay(ray);
    const float expected[6] = {0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ray[i], expected[i]) << "element " << i;
    EXPECT_EQ(r.getDistance(), 0.0f);
    EXPECT_EQ(r.getSubmeshIndex(), 0);
    EXPECT_EQ(r.getNormalX(), 0.0f);
    EXPECT_EQ(r.getNormalY(), 0.0f);
    EXPECT_EQ(r.getNormalZ(), 1.0f);
}

// Valid units are 0 to limit - 1, so -1 and limit itself must throw for both limits. limit - 1
// must not throw.
TEST(RayIntersection, GetterArgumentChecks)
{
    const std::string badS = "RayIntersection::getTextureS called with invalid index";
    const std::string badT = "RayIntersection::getTextureT called with invalid index";
    for (int limit : {1, 3}) {
        SCOPED_TRACE(limit);
        TextureUnitLimit units(limit);
        const RayIntersection r;
        EXPECT_THROW_EXACT(r.getRay(nullptr), std::invalid_argument,
                           "RayIntersection::getRay called with null argument");
        for (int unit : {-1, limit}) {
            SCOPED_TRACE(unit);
            EXPECT_THROW_EXACT(r.getTextureS(unit), std::out_of_range, badS);
            EXPECT_THROW_EXACT(r.getTextureT(unit), std::out_of_range, badT);
        }
        EXPECT_NO_THROW(r.getTextureS(limit - 1));
        EXPECT_NO_THROW(r.getTextureT(limit - 1));
    }
}

// The record made under a limit of 1 keeps one unit while the limit is 3. Unit 2 is inside the new
// limit, so reading it gives 0, but writing it stores nothing. Once the inner limit goes out of
// scope and the limit is back to 1, reading unit 2 throws.
TEST(RayIntersection, UnitsAreFixedWhenTheRecordIsMade)
{
    TextureUnitLimit one(1);
    RayIntersection r;
    r.setTextureCoordinates(0, 0.25f, 0.75f);
    {
        TextureUnitLimit three(3);
        EXPECT_EQ(r.getTextureUnitCount(), 1);
        // Units the record never had are dropped on write and read as 0, within the limit.
        r.setTextureCoordinates(2, 0.5f, 0.5f);
        EXPECT_EQ(r.getTextureS(0), 0.25f);
        EXPECT_EQ(r.getTextureT(0), 0.75f);
        EXPECT_EQ(r.getTextureS(2), 0.0f);
        EXPECT_EQ(r.getTextureT(2), 0.0f);
        EXPECT_THROW_EXACT(r.getTextureS(3), std::out_of_range, "RayIntersection::getTextureS called with invalid index");
        EXPECT_EQ(RayIntersection().getTextureUnitCount(), 3);
    }
    EXPECT_THROW_EXACT(r.getTextureT(2), std::out_of_range, "RayIntersection::getTextureT called with invalid index");
}

// Both picks run under a limit of 2, but the record made under a limit of 1 gets only unit 0. Unit
// 1 reads back as 0 there and does not throw, since the limit is 2. Unit 1 has scale 2.0, so at
// this point its values are double those of unit 0: 1.5 and 0.2 against 0.75 and 0.1.
TEST(RayIntersection, PickAfterTheLimitRoseWritesOnlyTheRecordsUnits)
{
    TextureUnitLimit one(1);
    RayIntersection madeWithOne;
    TextureUnitLimit two(2);
    RayIntersection madeWithTwo;

    auto vertices = ombrix_test::makeRectangleVertices(-1, -1, 1, 1, 0);
    ombrix_test::addRectangleTexCoords(*vertices, 0);
    const int8_t unitOne[] = {0, 0, 1, 0, 0, 1, 1, 1};
    auto coords = VertexArray::create(4, 2, 1);
    coords->set(0, 4, unitOne);
    vertices->setTexCoords(1, coords, 2.0f, nullptr);
    auto picker = Group::create();
    picker->addChild(Mesh::create(vertices, ombrix_test::makeQuadStrip(), Appearance::create()));

    ASSERT_TRUE(picker->pick(-1, 0.5f, -0.8f, 10, 0, 0, -1, &madeWithOne));
    EXPECT_NEAR(madeWithOne.getTextureS(0), 0.75f, kTolerance);
    EXPECT_NEAR(madeWithOne.getTextureT(0), 0.1f, kTolerance);
    EXPECT_EQ(madeWithOne.getTextureS(1), 0.0f);
    EXPECT_EQ(madeWithOne.getTextureT(1), 0.0f);

    ASSERT_TRUE(picker->pick(-1, 0.5f, -0.8f, 10, 0, 0, -1, &madeWithTwo));
    EXPECT_NEAR(madeWithTwo.getTextureS(0), 0.75f, kTolerance);
    EXPECT_NEAR(madeWithTwo.getTextureT(0), 0.1f, kTolerance);
    EXPECT_NEAR(madeWithTwo.getTextureS(1), 1.5f, kTolerance);
    EXPECT_NEAR(madeWithTwo.getTextureT(1), 0.2f, kTolerance);
}

TEST(IndexBufferRay, ShortImplicitStripsAddNoTriangles)
{
    // Vertices 0, 1, 2 make the only triangle the ray meets; a strip reaching past its own end
    // would take them.
    auto vertices = verticesAt({-1, -1, 0, 1, -1, 0, -1, 1, 0, 10, 10, 0, 11, 10, 0, 10, 11, 0});
    const auto appearance = seenFromBothSides();
    struct Case {
        const char* name;
        std::vector<int> lengths;
        bool hit;
    };
    const Case cases[] = {
        {"one whole strip", {3}, true},
        {"whole strip after an empty one", {0, 3}, true},
        {"empty strip", {0}, false},
        {"strip of one", {1}, false},
        {"strip of two", {2}, false},
        {"strip of one before a strip elsewhere", {1, 3}, false},
        {"strip of two before a strip elsewhere", {2, 3}, false},
        {"two short strips before a strip elsewhere", {2, 1, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto strips = TriangleStripArray::create(0, c.lengths.data(), int(c.lengths.size()));
        RayIntersection r;
        EXPECT_NO_THROW(intersectDown(*strips, -0.5f, -0.5f, r, vertices, appearance));
        // A miss leaves the distance of 0 set at construction, while a hit at z = 0 gives 10.
        EXPECT_NEAR(r.getDistance(), c.hit ? 10.0f : 0.0f, kTolerance);
    }
}

TEST(IndexBufferRay, OnlyANearerHitReplacesTheRecordedOne)
{
    // Two strips over the same square; their normals tell which one was taken.
    const int16_t square[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    std::vector<int16_t> xyz(square, square + 12);
    xyz.insert(xyz.end(), square, square + 12);
    auto vertices = verticesAt(xyz);
    const int8_t normals[] = {0, 0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127,
                              0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127, 0};
    auto normalArray = VertexArray::create(8, 3, 1);
    normalArray->set(0, 8, normals);
    vertices->setNormals(normalArray);
    const int lengths[] = {4, 4};
    auto strips = TriangleStripArray::create(0, lengths, 2);
    const auto appearance = Appearance::create();

    RayIntersection r;
    intersectDown(*strips, -0.5f, -0.5f, r, vertices, appearance);
    EXPECT_NEAR(r.getDistance(), 10.0f, kTolerance);
    // Both strips lie at distance 10. The +z normal shows the second, equally distant hit did not
    // replace the first.
    EXPECT_NEAR(r.getNormalZ(), 1.0f, kTolerance); // the earlier strip at the same distance

    struct Case {
        float held;
        float distance;
        bool replaced;
    };
    // A held distance of 5 is nearer and a held distance of 10 is equal, so both keep their zero
    // normal. A held distance of 20 is replaced by the first strip's hit at 10, with normal +z. A
    // +y normal would mean the second strip won instead, which the check on Y rules out.
    const Case cases[] = {{5, 5, false}, {10, 10, false}, {20, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        RayIntersection held;
        held.setDistance(c.held);
        const float zero[3] = {0, 0, 0};
        held.setNormal(zero);
        intersectDown(*strips, -0.5f, -0.5f, held, vertices, appearance);
        EXPECT_NEAR(held.getDistance(), c.distance, kTolerance);
        EXPECT_NEAR(held.getNormalZ(), c.replaced ? 1.0f : 0.0f, kTolerance);
        EXPECT_NEAR(held.getNormalY(), 0.0f, kTolerance);
    }
}
