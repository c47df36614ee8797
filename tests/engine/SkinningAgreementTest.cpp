// Skinned meshes at the edges of what their stored values hold, skinned by each engine build and
// read back as the renderer is given them (the drawn buffer's positions under its scale and bias,
// its normals). Each is compared with one result computed here in double precision: positions
// within 1% of the fixture's coordinate range, normals within 1 degree. Beside them, a square far
// past the 16-bit range drawn through Mesa.
#include "GlContext.h"
#include "SkinningObjects.h"
#include "TestScenes.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::Group;
using ombrix_m3g::SkinnedMesh;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using ombrix_m3g::World;
using ombrix_test::byteArray;
using ombrix_test::errorOutput;
using ombrix_test::shortArray;
using Vec = std::array<double, 3>;

namespace {

// Pi to double precision, used to turn each pose's degrees into radians.
const double PI = 3.14159265358979323846;

// A bone below the skeleton, at the identity when the mesh is made and bound, then posed:
// translation, a turn about z and a uniform scale.
struct Pose {
    // Added after the turn and the scale, and only to positions, never to normals.
    Vec translation;
    // Turn about the z axis, counterclockwise for positive values.
    double degrees;
    // Uniform scale on all three axes, applied together with the turn.
    double scale;
};

// One addTransform call. It gives bone, an index into Fixture::bones, the weight it adds to each
// vertex v with first <= v < first + count.
struct Binding {
    int bone;
    int weight;
    int first;
    int count;
};

struct Fixture {
    std::string what;
    boost::shared_ptr<VertexArray> positions;
    // Each stored position is placed as stored * scale + bias before skinning. This matches what
    // the vertex buffer applies.
    float scale;
    Vec bias;
    // When null, no normals are set and the normal checks are skipped.
    boost::shared_ptr<VertexArray> normals; // may be empty
    std::vector<Pose> bones;
    std::vector<Binding> bindings;
};

// Turns p about z, scales it, and adds the translation only when moved. For example, degrees 30,
// scale 1.5 and translation (50, 0, 0) take (1000, 2000, 0) to about (-151, 3348, 0).
Vec posed(const Pose& pose, const Vec& p, bool moved)
{
    const double c = std::cos(pose.degrees * PI / 180.0), s = std::sin(pose.degrees * PI / 180.0);
    const Vec turned = {(c * p[0] - s * p[1]) * pose.scale, (s * p[0] + c * p[1]) * pose.scale, p[2] * pose.scale};
    if (!moved)
        return turned;
    return {turned[0] + pose.translation[0], turned[1] + pose.translation[1], turned[2] + pose.translation[2]};
}

// Reads the three raw components of vertex v, with no scale or bias. The array must hold three
// components per vertex.
Vec stored(const VertexArray& array, int v)
{
    return {double(array.valueAt(size_t(v) * 3)), double(array.valueAt(size_t(v) * 3 + 1)),
            double(array.valueAt(size_t(v) * 3 + 2))};
}

// Vertex v blended in double precision: every binding's share, weights summed without limit.
// A vertex no binding covers stays as it is stored. Normals (moved false) ignore translation.
Vec expected(const Fixture& f, const Vec& value, int v, bool moved)
{
    // Weights are summed in double so INT_MAX weights cannot overflow. In the absurd-weights
    // fixture, vertex 0 is covered twice, giving 1/2 per bone. Vertex 2 is covered three times
    // with bone 1 bound twice, giving bone 0 1/3 and bone 1 2/3.
    double total = 0;
    for (const Binding& b : f.bindings)
        if (v >= b.first && v < b.first + b.count)
            total += b.weight;
    // For positions, the value returned is already scaled and biased.
    if (total == 0)
        return value;
    Vec sum = {0, 0, 0};
    for (const Binding& b : f.bindings)
        if (v >= b.first && v < b.first + b.count) {
            // Each share is weighted by weight / total, so the shares of a covered vertex always
            // sum to one.
            const Vec share = posed(f.bones[size_t(b.bone)], value, moved);
            for (int a = 0; a < 3; ++a)
                sum[size_t(a)] += share[size_t(a)] * b.weight / total;
        }
    return sum;
}

// The angle in degrees from the normalised dot product. A zero-length vector gives 180, so it can
// never pass the 1-degree check.
double degreesBetween(const Vec& a, const Vec& b)
{
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double lengths = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (lengths == 0)
        return 180;
    // Clamping keeps rounding from pushing the cosine past 1 or -1, where acos would return NaN.
    return std::acos(std::max(-1.0, std::min(1.0, dot / lengths))) * 180.0 / PI;
}

// Skins the fixture and checks every vertex against the double-precision result.
void expectAgreement(const Fixture& f)
{
    // Labels every failure below with the fixture's name.
    SCOPED_TRACE(f.what);
    const int count = f.positions->getVertexCount();
    auto base = VertexBuffer::create();
    const float bias[3] = {float(f.bias[0]), float(f.bias[1]), float(f.bias[2])};
    base->setPositions(f.positions, f.scale, bias);
    if (f.normals)
        base->setNormals(f.normals);
    auto skeleton = Group::create();
    std::vector<boost::shared_ptr<Group>> bones;
    // Each bone hangs directly under the skeleton and is still at the identity when the mesh is
    // created and bound.
    for (size_t b = 0; b < f.bones.size(); ++b) {
        bones.push_back(Group::create());
        skeleton->addChild(bones.back());
    }
    boost::shared_ptr<VertexBuffer> drawn;
    errorOutput([&] {
        auto mesh = SkinnedMesh::create(base, TriangleStripArray::create(0, &count, 1), Appearance::create(), skeleton);
        // The bindings are added at rest. The poses are set only afterwards, so the skinning moves
        // vertices from their stored places.
        for (const Binding& b : f.bindings)
            mesh->addTransform(bones[size_t(b.bone)], b.weight, b.first, b.count);
        for (size_t b = 0; b < f.bones.size(); ++b) {
            const Pose& pose = f.bones[b];
            bones[b]->setTranslation(float(pose.translation[0]), float(pose.translation[1]), float(pose.translation[2]));
            // Orientation here is an angle about an axis. Setting it replaces any previous
            // orientation, matching the single turn in Pose.
            bones[b]->setOrientation(float(pose.degrees), 0, 0, 1);
            bones[b]->setScale(float(pose.scale), float(pose.scale), float(pose.scale));
        }
        // The buffer the renderer would be given, skinned for the poses just set.
        drawn = mesh->prepareVertexBuffer();
    });

    std::vector<Vec> want;
    // low and high start at 0, so the range always includes the origin. In the first fixture,
    // scale 2 places x and y between -6000 and 5000, a range of 11000 and a tolerance of 110.
    double low = 0, high = 0;
    for (int v = 0; v < count; ++v) {
        Vec placed = stored(*f.positions, v);
        for (int a = 0; a < 3; ++a)
            placed[size_t(a)] = placed[size_t(a)] * f.scale + f.bias[size_t(a)];
        want.push_back(expected(f, placed, v, true));
        for (double c : want.back()) {
            low = std::min(low, c);
            high = std::max(high, c);
        }
    }
    // One tolerance serves every axis of every vertex in the fixture.
    const double tolerance = (high - low) * 0.01;
    for (int v = 0; v < count; ++v) {
        // The skinned position read as the renderer gets it, under the buffer's scale and bias.
        const auto shown = drawn->getVertex(v);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(shown[size_t(a)], want[size_t(v)][size_t(a)], tolerance) << "vertex " << v << " axis " << a;
        if (!f.normals)
            continue;
        const auto normal = drawn->getNormal(v);
        // A fixture with normals must get normals back. Without them, the rest of the fixture is
        // abandoned.
        ASSERT_TRUE(normal);
        const Vec got = {(*normal)[0], (*normal)[1], (*normal)[2]};
        // The raw stored normal is skinned without translation. Only its direction is compared, so
        // the scale of the byte or 16-bit encoding and the bone scales do not matter.
        const Vec wanted = expected(f, stored(*f.normals, v), v, false);
        EXPECT_LT(degreesBetween(got, wanted), 1.0)
            << "normal " << v << " drawn (" << got[0] << ", " << got[1] << ", " << got[2] << "), wanted ("
            << wanted[0] << ", " << wanted[1] << ", " << wanted[2] << ")";
    }
}

// Byte normals of full length in every direction, under bones turned and scaled by 1.2 to 2.0.
std::vector<Fixture> scaledBoneFixtures()
{
    // Twelve cases of four vertices each, produced by a fixed seed so every run checks the same
    // values.
    std::vector<Fixture> fixtures;
    uint32_t seed = 12345;
    // A linear congruential step. It returns 16 bits of the seed divided by 65535, a value from 0
    // to 1.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65535.0;
    };
    for (int i = 0; i < 12; ++i) {
        std::vector<int8_t> normals;
        std::vector<int16_t> positions;
        for (int v = 0; v < 4; ++v) {
            // theta uniform around z and z uniform in -1 to 1 put the unit vector uniformly on the
            // sphere. Times 127 and rounded, it gives a byte normal of full length.
            const double theta = next() * 2 * PI, z = next() * 2 - 1, r = std::sqrt(1 - z * z);
            for (double c : {r * std::cos(theta), r * std::sin(theta), z})
                normals.push_back(int8_t(std::lround(c * 127)));
            for (int a = 0; a < 3; ++a)
                positions.push_back(int16_t(std::lround(next() * 4000 - 2000)));
        }
        // Braced initialisation evaluates next() left to right, so the poses are fixed by the
        // seed. Bone 0 has weight 1 on all four vertices, and bone 1 has weight 2 on vertices 1
        // and 2, giving those 1/3 and 2/3.
        fixtures.push_back({"bones scaled by 1.2 to 2.0, case " + std::to_string(i), shortArray(positions), 1.0f,
                            {0, 0, 0}, byteArray(normals),
                            {{{next() * 100, 0, 0}, next() * 360, 1.2 + next() * 0.8},
                             {{0, next() * 100, 0}, next() * 360, 1.2 + next() * 0.8}},
                            {{0, 1, 0, 4}, {1, 2, 1, 2}}});
    }
    return fixtures;
}

// A GL-backed fixture, so the far-away square can be drawn and read back.
class SkinnedFarAway : public ombrix_test::GlTest {};

} // namespace

TEST(SkinningAgreement, EdgeFixturesMatchTheDoublePrecisionResult)
{
    std::vector<Fixture> fixtures = {
        {"byte normal (127, 40, 0) under a bone scaled by 2",
         shortArray({1000, 2000, 0, -3000, 500, 100, 2500, -2500, 40}), 1.0f, {0, 0, 0},
         byteArray({127, 40, 0, 0, 127, 0, 90, -90, 0}), {{{0, 0, 0}, 0, 2.0}}, {{0, 1, 0, 3}}},
        {"16-bit normals under a turned bone scaled by 1.5",
         shortArray({1000, 2000, 0, -3000, 500, 100}), 1.0f, {0, 0, 0}, shortArray({30000, 12000, -5000, -100, 32000, 9000}),
         {{{50, 0, 0}, 30, 1.5}}, {{0, 1, 0, 2}}},
        {"16-bit positions at 40000 at rest: bias 20000, bound and unbound",
         shortArray({20000, 0, 0, -20000, 10000, 5, 20000, -300, 7}), 1.0f, {20000, 0, 0}, nullptr,
         {{{0, 0, 0}, 0, 1.0}}, {{0, 1, 0, 2}}},
        {"a bone moved by 15000 under a vertex at 20000",
         shortArray({20000, 100, 0, -100, 20000, 0, 0, 0, 0}), 1.0f, {0, 0, 0}, byteArray({127, 0, 0, 0, 127, 0, 0, 0, 127}),
         {{{15000, 15000, 0}, 0, 1.0}}, {{0, 1, 0, 3}}},
        {"the 16-bit ends turned by 45 degrees, scaled and biased, on two bones",
         shortArray({32767, 32767, 0, -32768, 32767, 100, 32000, -32000, -32768}), 0.5f, {1, 2, 3}, nullptr,
         {{{0, 0, 0}, 45, 1.0}, {{-5000, 8000, 0}, -30, 1.2}}, {{0, 1, 0, 3}, {1, 3, 1, 2}}},
        {"absurd weights add to one",
         shortArray({1000, 0, 0, 0, 1000, 0, -1000, -1000, 0}), 1.0f, {0, 0, 0}, nullptr,
         {{{100, 0, 0}, 0, 1.0}, {{-100, 50, 0}, 0, 1.0}}, {{0, INT_MAX, 0, 3}, {1, INT_MAX, 0, 3}, {1, INT_MAX, 2, 1}}},
        {"8-bit positions pushed past a byte", byteArray({120, -120, 3, 100, 50, -128, -60, 60, 0}), 1.0f, {0, 0, 0},
         byteArray({127, 0, 0, 0, 127, 0, 0, 0, 127}), {{{10, -10, 10}, 0, 1.0}}, {{0, 1, 0, 2}}},
    };
    // The twelve random fixtures run after the hand-written edge cases.
    for (const Fixture& f : scaledBoneFixtures())
        fixtures.push_back(f);
    for (const Fixture& f : fixtures)
        expectAgreement(f);
}

TEST_F(SkinnedFarAway, SquarePastTheSixteenBitRangeIsDrawnWhereItIs)
{
    // A red square of 16 units stored around x = 20000 and placed at x = 40000, by the position
    // bias at rest or by its bone; the camera looks at 40000. Wrapped, it would lie near -25536.
    struct Case {
        const char* what;
        float bias;
        float translation;
    } cases[] = {
        {"bias 20000, at rest", 20000, 0},
        {"a bone moved by 20000", 0, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float bias[3] = {c.bias, 0, 0};
        // The corners are stored 8 from 20000 on each side. Bias 20000, or a bone moved by 20000,
        // places the square's centre at 40000, beyond a 16-bit value.
        auto base = ombrix_test::vertices(shortArray({19992, -8, 0, 20008, -8, 0, 19992, 8, 0, 20008, 8, 0}), 1.0f, bias);
        base->setDefaultColor(int(0xFFFF0000u));
        auto skeleton = Group::create();
        auto bone = Group::create();
        skeleton->addChild(bone);
        boost::shared_ptr<SkinnedMesh> mesh;
        errorOutput([&] {
            mesh = SkinnedMesh::create(base, ombrix_test::makeQuadStrip(), Appearance::create(), skeleton);
            // Bound at rest. The bone is translated only afterwards, so in the second case the
            // skinning alone moves the square.
            mesh->addTransform(bone, 1, 0, 4);
        });
        bone->setTranslation(c.translation, 0, 0);
        auto world = World::create();
        auto camera = ombrix_test::makeOrthoCamera(32);
        // The camera sits at x 40000, in front of the square, with the orthographic view the
        // helper builds for 32.
        camera->setTranslation(40000, 0, 10);
        world->addChild(camera);
        world->setActiveCamera(camera);
        world->addChild(mesh);
        errorOutput([&] { // both skinnings report on standard error
            ombrix_test::BoundTarget target;
            target.g3d().render(world);
        });
        // Arguments 0, 0 and -6, 5 lie within the square's half-width of 8 and must be red.
        // Argument -20 lies outside it and must stay black.
        EXPECT_TRUE(ombrix_test::pixelIs(ombrix_test::window(0), ombrix_test::window(0), 0xFF0000));
        EXPECT_TRUE(ombrix_test::pixelIs(ombrix_test::window(-6), ombrix_test::window(5), 0xFF0000));
        EXPECT_TRUE(ombrix_test::pixelIs(ombrix_test::window(-20), ombrix_test::window(0), 0x000000));
    }
}
