/*
 * Checks the free math functions: angle conversion, small vector helpers, ray–triangle picking and
 * its tolerance at edges and corners, normal and texture-coordinate blending, quaternion
 * operations, float-to-ARGB packing and 256-entry palette expansion. Most tests are tables of
 * inputs with hand-derived results, labelled by SCOPED_TRACE or a name so a failure points at its
 * case. Many cases sit either side of a threshold, such as the 0.001 cross-product length, the
 * 0.001 grazing cosine, theta 0.95 in slerp, or a dot product an ulp past 1. These pin exactly
 * where the behaviour changes.
 */
#include <gtest/gtest.h>

#include "ExactThrow.h"
#include "ombrix_m3g/MathFunctions.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ombrix_m3g;

namespace {

using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;

// Picking returns -infinity for a miss, so misses are compared against this value exactly.
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// sqrt(2)/2, the sine and cosine of 45 degrees. It gives the components of quaternions for
// 90-degree rotations.
const float kHalfSqrt2 = 0.70710678f;

// The label names the case, because these checks run inside loops.
template <size_t N>
void expectNear(const std::array<float, N>& actual, const std::array<float, N>& expected, float tolerance,
                const std::string& label = "")
{
    for (size_t i = 0; i < N; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << label << " component " << i;
}

// Used where degenerate input must still yield numbers, not NaN or infinity.
template <size_t N>
bool allFinite(const std::array<float, N>& values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Turns the out-parameter form of quatFromAxisAngle into a value for table entries.
Quat rotation(float degrees, float ax, float ay, float az)
{
    Quat q;
    quatFromAxisAngle(degrees, ax, ay, az, q.data());
    return q;
}

// The same rotation on the other side of the quaternion sphere. The tests use it to tell whether
// slerp takes the short arc.
Quat negated(Quat q)
{
    for (float& c : q)
        c = -c;
    return q;
}

// Used to see whether slerp's result is unit length or has been left shorter.
float lengthSquared(const Quat& q)
{
    return quatLengthSquared(q.data());
}

// ---- angles and vectors ----

TEST(MathFunctionsTest, AngleConversionsUseTheFixedFactors)
{
    // 180 degrees must come out as M_PI to within a few double ulps.
    EXPECT_DOUBLE_EQ(degreesToRadians(180.0), M_PI);
    EXPECT_DOUBLE_EQ(degreesToRadians(-45.0), -M_PI / 4.0);
    EXPECT_DOUBLE_EQ(radiansToDegrees(M_PI / 2.0), 90.0);
    // Rounded to float, the round trip gives exactly 180.
    EXPECT_EQ(float(radiansToDegrees(M_PI)), 180.0f);
}

TEST(MathFunctionsTest, VecAddSumsOverTheShorterArray)
{
    const float a[] = {1, 2, 3, 4};
    const float b[] = {10, 20, 30};
    struct Case {
        int na, nb;
        std::vector<float> expected;
    };
    // The result is as long as the shorter count, so a zero or negative count gives an empty
    // vector.
    const Case cases[] = {
        {4, 3, {11, 22, 33}},
        {2, 3, {11, 22}},
        {3, 3, {11, 22, 33}},
        {0, 3, {}},
        {-1, 3, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vecAdd(a, c.na, b, c.nb), c.expected) << "na " << c.na << ", nb " << c.nb;
}

TEST(MathFunctionsTest, VecSubSubtractsElementWise)
{
    const float a[] = {1, 2, 3, 4};
    const float b[] = {4, 3, 2, 1};
    EXPECT_EQ(vecSub(a, b, 4), (std::vector<float>{-3, -1, 1, 3}));
    EXPECT_EQ(vecSub(a, b, 1), (std::vector<float>{-3}));
    // A count of 0 returns an empty vector.
    EXPECT_TRUE(vecSub(a, b, 0).empty());
}

TEST(MathFunctionsTest, CrossNormalizedReturnsTheUnitCrossProduct)
{
    struct Case {
        Vec3 a, b, expected;
    };
    // (1,2,3) x (4,5,6) = (-3, 6, -3), whose length is sqrt(54).
    const float k = 1.0f / std::sqrt(54.0f);
    const Case cases[] = {
        {{2, 0, 0}, {0, 3, 0}, {0, 0, 1}},
        {{0, 3, 0}, {2, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3 * k, 6 * k, -3 * k}},
        // 0.002 long before normalising: just above the limit.
        {{0.1f, 0, 0}, {0, 0.02f, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
        expectNear(crossNormalized(c.a.data(), c.b.data()), c.expected, 1e-6f);
}

// Throws when the cross product is shorter than 0.001. Parallel vectors and a zero vector give
// length 0.
TEST(MathFunctionsTest, CrossNormalizedRejectsAShortCrossProduct)
{
    struct Case {
        const char* name;
        Vec3 a, b;
    };
    // 0.01 times 0.05 gives a cross product 0.0005 long, below the 0.001 limit.
    const Case cases[] = {
        {"parallel", {1, 2, 3}, {2, 4, 6}},
        {"zero vector", {0, 0, 0}, {1, 0, 0}},
        {"0.0005 long", {0.01f, 0, 0}, {0, 0.05f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_EXACT(crossNormalized(c.a.data(), c.b.data()), std::runtime_error, "Null cross product");
    }
}

TEST(MathFunctionsTest, LengthsDotsAndAreas)
{
    const float a[] = {1, -2, 2};
    const float b[] = {3, 1, 0.5f};
    // 1*3 - 2*1 + 2*0.5 = 2.
    EXPECT_FLOAT_EQ(dot3(a, b), 2.0f);
    // sqrt(1 + 4 + 4) = 3.
    EXPECT_FLOAT_EQ(vecLength3(a), 3.0f);

    const float o[] = {0, 0, 0}, x2[] = {2, 0, 0}, y3[] = {0, 3, 0};
    // Half the length of the cross product of two edges: legs 2 and 3 give 3.
    EXPECT_FLOAT_EQ(triangleArea(o, x2, y3), 3.0f);
    EXPECT_FLOAT_EQ(triangleArea(y3, x2, o), 3.0f); // no sign
    const float ex[] = {1, 0, 0}, ey[] = {0, 1, 0}, ez[] = {0, 0, 1};
    // The edges (-1,1,0) and (-1,0,1) have the cross product (1,1,1), so the area is sqrt(3)/2.
    EXPECT_FLOAT_EQ(triangleArea(ex, ey, ez), std::sqrt(3.0f) / 2.0f);
    EXPECT_FLOAT_EQ(triangleArea(o, x2, x2), 0.0f);
}

// Divides by the length with no threshold, unlike crossNormalized.
TEST(MathFunctionsTest, Normalize3ScalesToUnitLengthWithoutAZeroTest)
{
    float v[] = {3, 4, 0};
    normalize3(v);
    expectNear(Vec3{v[0], v[1], v[2]}, Vec3{0.6f, 0.8f, 0}, 1e-7f);

    // Even a length of 2e-20 is scaled up to unit length.
    float w[] = {0, 0, -2e-20f};
    normalize3(w);
    EXPECT_FLOAT_EQ(w[2], -1.0f);

    // Callers test the length first; a zero vector is not finite afterwards.
    float zero[] = {0, 0, 0};
    // 0/0 makes every component NaN.
    normalize3(zero);
    EXPECT_TRUE(std::isnan(zero[0]));
}

// Returns the angle in degrees and writes a x b, normalised, as the axis. z to x gives (0,1,0),
// and swapping the inputs flips it.
TEST(MathFunctionsTest, RotationBetweenGivesDegreesAndTheUnitAxis)
{
    struct Case {
        const char* name;
        Vec3 a, b;
        float angle;
        Vec3 axis;
    };
    // 36.869898 degrees is acos(0.8).
    const Case cases[] = {
        {"z to x", {0, 0, 1}, {1, 0, 0}, 90, {0, 1, 0}},
        {"x to z", {1, 0, 0}, {0, 0, 1}, 90, {0, -1, 0}},
        {"z to (0, 0.6, 0.8)", {0, 0, 1}, {0, 0.6f, 0.8f}, 36.869898f, {-1, 0, 0}},
        {"y to (-0.6, 0.8, 0)", {0, 1, 0}, {-0.6f, 0.8f, 0}, 36.869898f, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 axis;
        EXPECT_NEAR(rotationBetween(c.a.data(), c.b.data(), axis.data()), c.angle, 1e-4f);
        expectNear(axis, c.axis, 1e-6f);
    }
}

// The angle is clamped to a finite 0 or 180 even when the dot product of the inputs passes 1.
TEST(MathFunctionsTest, RotationBetweenParallelVectorsKeepsAFiniteAngle)
{
    // Rounding leaves dot products of unit vectors just past 1; the angle must still be 0 or
    // exactly 180, which the alignment code compares against.
    const float z[] = {0, 0, 1};
    const float alongZ[] = {0, 0, 1.0000001f};
    const float againstZ[] = {0, 0, -1.0000001f};
    Vec3 axis;
    EXPECT_EQ(rotationBetween(z, alongZ, axis.data()), 0.0f);
    // The cross product is zero, so the axis is not finite; for parallel input only the angle can
    // be used.
    EXPECT_FALSE(std::isfinite(axis[0]));
    EXPECT_EQ(rotationBetween(z, againstZ, axis.data()), 180.0f);
    EXPECT_FALSE(std::isfinite(axis[0]));
}

// ---- picking ----

const float kC0[] = {0, 0, 0};
// A right triangle in the z = 0 plane with unit legs along x and y, shared by the picking tests.
// Under counter-clockwise winding it faces +z.
const float kC1[] = {1, 0, 0};
const float kC2[] = {0, 1, 0};

// The ray starts at p and passes through q. t is measured in multiples of q - p, and hit is the
// expected crossing point.
struct RayCase {
    const char* name;
    Vec3 p, q;
    bool hits;
    float t;
    Vec3 hit;
};

// Filling hit with -7 first shows that a miss leaves the output untouched.
void checkRays(const RayCase* begin, const RayCase* end, float tolerance)
{
    for (const RayCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        // Any value the function could not produce on a hit.
        Vec3 hit = {-7, -7, -7};
        const float t = intersectRayTriangle(c->p.data(), c->q.data(), kC0, kC1, kC2, hit.data());
        if (c->hits) {
            EXPECT_NEAR(t, c->t, tolerance);
            expectNear(hit, c->hit, tolerance);
        } else {
            // A miss returns -infinity and writes nothing.
            EXPECT_EQ(t, -kInf);
            expectNear(hit, Vec3{-7, -7, -7}, 0.0f);
        }
    }
}

TEST(MathFunctionsTest, IntersectRayTriangleHitsAndMisses)
{
    // Slanted: direction (0.1, 0.2, -0.5) reaches z = 0 at t = 2, at (0.2, 0.4, 0). Rays from
    // behind the face hit too, since this test ignores culling. Only a negative t, as in pointing
    // away, misses. The nearly parallel ray would cross inside the triangle at t = 0.2, but at a
    // slope of 0.0005 it is treated as parallel.
    const RayCase cases[] = {
        {"straight down", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}, true, 1, {0.25f, 0.25f, 0}},
        {"t in units of q - p", {0.25f, 0.25f, 2}, {0.25f, 0.25f, 1}, true, 2, {0.25f, 0.25f, 0}},
        {"slanted", {0, 0, 1}, {0.1f, 0.2f, 0.5f}, true, 2, {0.2f, 0.4f, 0}},
        {"from behind the face", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 0}, true, 1, {0.25f, 0.25f, 0}},
        {"pointing away", {0.25f, 0.25f, -1}, {0.25f, 0.25f, -2}, false, 0, {}},
        {"beside the triangle", {2, 2, 1}, {2, 2, 0}, false, 0, {}},
        {"parallel to the plane", {0, 0, 1}, {1, 0, 1}, false, 0, {}},
        {"nearly parallel", {0.2f, 0.2f, 0.0001f}, {1.2f, 0.2f, -0.0004f}, false, 0, {}},
        {"just outside the hypotenuse", {0.51f, 0.5f, 1}, {0.51f, 0.5f, 0}, false, 0, {}},
        {"just outside the x edge", {0.5f, -0.01f, 1}, {0.5f, -0.01f, 0}, false, 0, {}},
        {"on the x edge's line, past the corner", {1.5f, 0, 1}, {1.5f, 0, 0}, false, 0, {}},
        {"just past a corner", {1.001f, 0, 1}, {1.001f, 0, 0}, false, 0, {}},
    };
    // 1e-6 suffices because every expected point here lies well inside the triangle.
    checkRays(std::begin(cases), std::end(cases), 1e-6f);
}

// Points on the boundary count as hits, even when rounding puts the computed point a hair outside.
TEST(MathFunctionsTest, IntersectRayTriangleCountsCornersAndEdgesAsInside)
{
    const RayCase cases[] = {
        {"corner 0", {0, 0, 1}, {0, 0, 0}, true, 1, {0, 0, 0}},
        {"corner 1", {1, 0, 1}, {1, 0, 0}, true, 1, {1, 0, 0}},
        {"corner 2", {0, 1, -1}, {0, 1, 0}, true, 1, {0, 1, 0}},
        // h lands within rounding of the corner, on either side of it.
        {"corner 1, slanted", {1.3f, 0.7f, 1}, {1, 0, 0}, true, 1, {1, 0, 0}},
        {"corner 1, slanted, t = 2", {1.3f, 0.7f, 1}, {1.15f, 0.35f, 0.5f}, true, 2, {1, 0, 0}},
        {"corner 2, slanted", {-0.3f, 1.1f, 0.7f}, {-0.1f, 1.0333333f, 0.2333333f}, true, 1.5f, {0, 1, 0}},
        {"corner 2, h an ulp outside", {0.2f, 1.9f, 0.5f}, {0.1f, 1.45f, 0.25f}, true, 2, {0, 1, 0}},
        {"corner 1, h an ulp outside", {1.9f, 0.6f, 0.8f}, {1.45f, 0.3f, 0.4f}, true, 2, {1, 0, 0}},
        {"hypotenuse midpoint", {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}, true, 1, {0.5f, 0.5f, 0}},
        {"hypotenuse, slanted", {0, 0, 1}, {0.125f, 0.375f, 0.5f}, true, 2, {0.25f, 0.75f, 0}},
        {"x edge", {0.5f, 0, 1}, {0.5f, 0, 0}, true, 1, {0.5f, 0, 0}},
        {"y edge", {0, 0.3f, 1}, {0, 0.3f, 0}, true, 1, {0, 0.3f, 0}},
    };
    // The looser 1e-5 allows for the slanted corner cases, whose computed point only lands within
    // rounding of the corner.
    checkRays(std::begin(cases), std::end(cases), 1e-5f);
}

// Collinear, coincident and tiny triangles all miss instead of producing a hit.
TEST(MathFunctionsTest, IntersectRayTriangleMissesDegenerateTrianglesAndAcceptsNoHitOutput)
{
    const float p[] = {0.25f, 0.25f, 1}, q[] = {0.25f, 0.25f, 0};
    const float onLine[] = {2, 0, 0};
    const float tiny[] = {0.0009f, 0.0009f, 0}; // twice the area below 0.001
    const float tinyX[] = {0.001f, 0, 0}, tinyY[] = {0, 0.001f, 0};
    // A null hit pointer is accepted on misses.
    EXPECT_EQ(intersectRayTriangle(p, q, kC0, kC1, onLine, nullptr), -kInf);
    EXPECT_EQ(intersectRayTriangle(p, q, kC0, kC0, kC0, nullptr), -kInf);
    EXPECT_EQ(intersectRayTriangle(tiny, tinyX, kC0, tinyX, tinyY, nullptr), -kInf);

    // The same ray as straight down, now with a null hit pointer: t is still returned.
    EXPECT_FLOAT_EQ(intersectRayTriangle(p, q, kC0, kC1, kC2, nullptr), 1.0f);
}

// Culling compares the ray with the face normal. An odd strip index or clockwise winding flips the
// face, and two flips cancel. An unknown culling value accepts both sides. The direction's length
// does not matter, but a cosine below 0.001 in size (edge-on, grazing or a zero direction) is
// never pickable.
TEST(MathFunctionsTest, IsTrianglePickableFollowsCullingWindingAndStripParity)
{
    using namespace polygon_mode;
    // Short aliases keep the case table readable.
    const int CCW = WINDING_CCW, CW = WINDING_CW;
    // Triangle 0 of the strip faces +z; a ray along -z sees its front.
    const Vec3 down = {0, 0, -1}, up = {0, 0, 1};
    struct Case {
        const char* name;
        int index, winding, culling;
        Vec3 d;
        bool pickable;
    };
    // Oblique back: (3, -2, 0.5) has a positive z, so it meets the back of the +z face and back
    // culling refuses it.
    const Case cases[] = {
        {"none, front", 0, CCW, CULL_NONE, down, true},
        {"none, back", 0, CCW, CULL_NONE, up, true},
        {"back culling, front", 0, CCW, CULL_BACK, down, true},
        {"back culling, back", 0, CCW, CULL_BACK, up, false},
        {"front culling, front", 0, CCW, CULL_FRONT, down, false},
        {"front culling, back", 0, CCW, CULL_FRONT, up, true},
        {"unknown culling accepts", 0, CCW, 170, up, true},
        {"odd index flips the face", 1, CCW, CULL_BACK, down, false},
        {"odd index, other side", 1, CCW, CULL_BACK, up, true},
        {"index 2 is even", 2, CCW, CULL_BACK, down, true},
        {"index 3 is odd", 3, CCW, CULL_FRONT, down, true},
        {"clockwise flips the face", 0, CW, CULL_BACK, down, false},
        {"clockwise, front culling", 0, CW, CULL_FRONT, down, true},
        {"clockwise and odd cancel", 1, CW, CULL_BACK, down, true},
        {"long direction", 0, CCW, CULL_BACK, {0, 0, -5}, true},
        {"oblique front", 0, CCW, CULL_BACK, {3, -2, -0.5f}, true},
        {"oblique back", 0, CCW, CULL_BACK, {3, -2, 0.5f}, false},
        {"edge-on", 0, CCW, CULL_NONE, {1, 0, 0}, false},
        {"grazing, cos -0.0005", 0, CCW, CULL_NONE, {1, 0, -0.0005f}, false},
        {"grazing, cos 0.0005", 0, CCW, CULL_FRONT, {1, 0, 0.0005f}, false},
        {"shallow but above the limit", 0, CCW, CULL_NONE, {1, 0, -0.002f}, true},
        {"zero direction", 0, CCW, CULL_NONE, {0, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTrianglePickable(c.index, kC0, kC1, kC2, c.d.data(), c.winding, c.culling), c.pickable)
            << c.name;
}

// Both triangles have cross products short enough to make crossNormalized throw. Here the answer
// must be false instead, for each culling mode and both strip parities.
TEST(MathFunctionsTest, IsTrianglePickableRejectsDegenerateTrianglesWithoutThrowing)
{
    using namespace polygon_mode;
    const float onLine[] = {2, 0, 0};
    const float tinyX[] = {0.01f, 0, 0}, tinyY[] = {0, 0.05f, 0}; // cross product 0.0005 long
    const float d[] = {0, 0, -1};
    for (int culling : {CULL_NONE, CULL_BACK, CULL_FRONT})
        for (int index : {0, 1}) {
            SCOPED_TRACE("culling " + std::to_string(culling) + ", index " + std::to_string(index));
            bool pickable = true;
            EXPECT_NO_THROW(pickable = isTrianglePickable(index, kC0, kC1, onLine, d, WINDING_CCW, culling));
            EXPECT_FALSE(pickable);
            pickable = true;
            EXPECT_NO_THROW(pickable = isTrianglePickable(index, kC0, tinyX, tinyY, d, WINDING_CW, culling));
            EXPECT_FALSE(pickable);
        }
}

class MathFunctionsInterpolationTest : public ::testing::Test {
protected:
    // Legs of length 2, so the blend weights at the centroid and at edge midpoints come out as
    // thirds and halves.
    const float c0[3] = {0, 0, 0};
    const float c1[3] = {2, 0, 0};
    const float c2[3] = {0, 2, 0};
    // Deliberately not unit length.
    float k0[3] = {0, 0, 3};
    float k1[3] = {2, 0, 0};
    float k2[3] = {0, 4, 0};
    // The third texture component is 9 and must not leak into the result, which carries 0 there.
    const float t0[3] = {0.2f, 0.8f, 9};
    const float t1[3] = {1.0f, 0.5f, 9};
    const float t2[3] = {0.3f, 0.1f, 9};
};

// Each corner's weight is the area of the sub-triangle opposite it. The unit corner normals are
// blended and the sum is normalised. At the centroid, (0,0,1), (1,0,0) and (0,1,0) add to (1,1,1),
// giving 1/sqrt(3) each.
TEST_F(MathFunctionsInterpolationTest, NormalBlendsByAreaAndIsUnitLength)
{
    const float r3 = 1.0f / std::sqrt(3.0f), r2 = kHalfSqrt2;
    struct Case {
        const char* name;
        Vec3 h, normal;
    };
    const Case cases[] = {
        {"corner 0", {0, 0, 0}, {0, 0, 1}},
        {"corner 1", {2, 0, 0}, {1, 0, 0}},
        {"corner 2", {0, 2, 0}, {0, 1, 0}},
        {"centroid", {2.0f / 3, 2.0f / 3, 0}, {r3, r3, r3}},
        {"middle of edge 1-2", {1, 1, 0}, {r2, r2, 0}},
    };
    for (const Case& c : cases)
        expectNear(interpolateNormal(c.h.data(), c0, c1, c2, k0, k1, k2), c.normal, 1e-6f, c.name);
    // The corner normals are normalised in place.
    expectNear(Vec3{k0[0], k0[1], k0[2]}, Vec3{0, 0, 1}, 0.0f);
    expectNear(Vec3{k2[0], k2[1], k2[2]}, Vec3{0, 1, 0}, 0.0f);
}

// Centroid: s = (0.2 + 1 + 0.3)/3 = 0.5 and t = (0.8 + 0.5 + 0.1)/3. The midpoint of edge 0-1
// averages corners 0 and 1 to (0.6, 0.65).
TEST_F(MathFunctionsInterpolationTest, TexCoordBlendsSAndTByArea)
{
    struct Case {
        const char* name;
        Vec3 h, coord;
    };
    const Case cases[] = {
        {"corner 0", {0, 0, 0}, {0.2f, 0.8f, 0}},
        {"corner 1", {2, 0, 0}, {1.0f, 0.5f, 0}},
        {"corner 2", {0, 2, 0}, {0.3f, 0.1f, 0}},
        {"centroid", {2.0f / 3, 2.0f / 3, 0}, {0.5f, 1.4f / 3, 0}},
        {"middle of edge 0-1", {1, 0, 0}, {0.6f, 0.65f, 0}},
    };
    for (const Case& c : cases)
        expectNear(interpolateTexCoord(c.h.data(), c0, c1, c2, t0, t1, t2), c.coord, 1e-6f, c.name);
}

// The triangle has two coincident corners and zero area. The result must be corner 0's values
// exactly, with no division by zero.
TEST_F(MathFunctionsInterpolationTest, ZeroAreaTriangleGivesCornerZero)
{
    const float h[] = {1, 1, 0};
    expectNear(interpolateNormal(h, c0, c1, c1, k0, k1, k2), Vec3{0, 0, 1}, 0.0f);
    expectNear(interpolateTexCoord(h, c0, c1, c1, t0, t1, t2), Vec3{0.2f, 0.8f, 0}, 0.0f);
}

// ---- quaternions ----

TEST(MathFunctionsTest, QuatFromAxisAngleUsesHalfTheAngleAndTheAxisAsGiven)
{
    // Components are (x, y, z, w) = (axis * sin(angle/2), cos(angle/2)). The axis is not
    // normalised, so (0,0,2) at 60 degrees gives z = 2 * 0.5 = 1, and 360 degrees gives w = -1.
    struct Case {
        float angle;
        Vec3 axis;
        Quat q;
    };
    const Case cases[] = {
        {0, {0, 0, 1}, {0, 0, 0, 1}},
        {90, {0, 0, 1}, {0, 0, kHalfSqrt2, kHalfSqrt2}},
        {-90, {1, 0, 0}, {-kHalfSqrt2, 0, 0, kHalfSqrt2}},
        {180, {0, 1, 0}, {0, 1, 0, 0}},
        {60, {0, 0, 2}, {0, 0, 1, 0.8660254f}},
        {360, {1, 0, 0}, {0, 0, 0, -1}},
    };
    for (const Case& c : cases)
        expectNear(rotation(c.angle, c.axis[0], c.axis[1], c.axis[2]), c.q, 1e-6f,
                   "angle " + std::to_string(c.angle));
}

// The general case: w = 0.63 - (0.04 - 0.1 + 0.06) = 0.63, and x = 0.36 + 0.07 + 0.19 = 0.62. In
// the clamped case w = 2 * 1 = 2 becomes 1, while x, y and z come from the unclamped terms.
TEST(MathFunctionsTest, QuatMultiplyIsTheHamiltonProductWithWClamped)
{
    const float h = kHalfSqrt2;
    struct Case {
        const char* name;
        Quat a, b, product;
    };
    const Case cases[] = {
        // 90 degrees about x, then about y, and the other order.
        {"x90 y90", {h, 0, 0, h}, {0, h, 0, h}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"y90 x90", {0, h, 0, h}, {h, 0, 0, h}, {0.5f, 0.5f, -0.5f, 0.5f}},
        {"general", {0.1f, 0.2f, 0.3f, 0.9f}, {0.4f, -0.5f, 0.2f, 0.7f}, {0.62f, -0.21f, 0.26f, 0.63f}},
        {"identity on the right", {0.1f, 0.2f, 0.3f, 0.9f}, {0, 0, 0, 1}, {0.1f, 0.2f, 0.3f, 0.9f}},
        // w = 2 is clamped; x, y, z are not, and use the unclamped inputs.
        {"w clamped", {1, 0, 0, 2}, {0, 1, 0, 1}, {1, 2, 1, 1}},
        {"w clamped below", {0, 0, 0, 2}, {0, 0, 0, -3}, {0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        Quat out;
        quatMultiply(c.a.data(), c.b.data(), out.data());
        expectNear(out, c.product, 1e-6f, c.name);

        // Writing into the first input must give the same product, so every input is read before
        // anything is written.
        Quat aliased = c.a;
        quatMultiply(aliased.data(), c.b.data(), aliased.data());
        expectNear(aliased, c.product, 1e-6f, std::string(c.name) + " into a");
    }
}

TEST(MathFunctionsTest, QuatSlerpEndpointsAndShortestArc)
{
    const Quat identity = {0, 0, 0, 1};
    const Quat z90 = rotation(90, 0, 0, 1);
    struct Case {
        const char* name;
        float s;
        Quat q1, q2, expected;
    };
    // A negative dot product makes slerp negate q2, not q1. So s = 1 with -z90 returns z90, and a
    // negated q1 gives a negated result.
    const Case cases[] = {
        {"s = 0", 0, identity, z90, identity},
        {"s = 1", 1, identity, z90, z90},
        {"s = 0, far side", 0, identity, negated(z90), identity},
        {"s = 1, far side gives -q2", 1, identity, negated(z90), z90},
        {"halfway the short way round", 0.5f, identity, negated(z90), rotation(45, 0, 0, 1)},
        {"halfway, q1 on the far side", 0.5f, negated(identity), z90, negated(rotation(45, 0, 0, 1))},
    };
    for (const Case& c : cases) {
        Quat out;
        quatSlerp(c.s, c.q1.data(), c.q2.data(), out.data());
        expectNear(out, c.expected, 1e-6f, c.name);
    }
}

TEST(MathFunctionsTest, QuatSlerpUsesTheSineFormulaBelow095AndBlendsLinearlyAbove)
{
    const Quat identity = {0, 0, 0, 1};
    // The theta values in these comments are half the rotation angle, acos of the dot product: cos
    // 45 degrees gives 0.785.
    const Quat z90 = rotation(90, 0, 0, 1);   // theta 0.785
    const Quat z120 = rotation(120, 0, 0, 1); // theta 1.047
    const float sin60 = 0.8660254f, cos60 = 0.5f;
    struct Case {
        const char* name;
        float s;
        Quat q2, expected;
    };
    // z120 gives theta 1.047, past 0.95, so it takes the plain average (1-s)*q1 + s*q2 without
    // renormalising.
    const Case cases[] = {
        {"90 apart, s = 0.5", 0.5f, z90, rotation(45, 0, 0, 1)},
        {"90 apart, s = 0.25", 0.25f, z90, rotation(22.5f, 0, 0, 1)},
        // The plain average: shorter than 1 and left so.
        {"120 apart, s = 0.5", 0.5f, z120, {0, 0, sin60 / 2, (1 + cos60) / 2}},
        {"120 apart, s = 0.25", 0.25f, z120, {0, 0, 0.25f * sin60, 0.75f + 0.25f * cos60}},
    };
    for (const Case& c : cases) {
        Quat out;
        quatSlerp(c.s, identity.data(), c.q2.data(), out.data());
        expectNear(out, c.expected, 1e-6f, c.name);
    }

    Quat linear;
    quatSlerp(0.5f, identity.data(), z120.data(), linear.data());
    // (sin60/2)^2 + (1.5/2)^2 = 0.1875 + 0.5625 = 0.75.
    EXPECT_NEAR(lengthSquared(linear), 0.75f, 1e-6f);
}

// The sine formula keeps unit length; the linear blend, from theta 0.95 on, falls short of it.
TEST(MathFunctionsTest, QuatSlerpBlendsLinearlyFromTheta095)
{
    const Quat identity = {0, 0, 0, 1};
    struct Case {
        double theta;
        bool linear;
    };
    // Two values either side of 0.95 pin the switch to the linear blend between 0.9495 and 0.9505.
    for (const Case& c : {Case{0.945, false}, Case{0.9495, false}, Case{0.9505, true}, Case{0.955, true}}) {
        SCOPED_TRACE(c.theta);
        const Quat q2 = {0, 0, float(std::sin(c.theta)), float(std::cos(c.theta))};
        Quat out;
        quatSlerp(0.5f, identity.data(), q2.data(), out.data());
        // The average of two unit quaternions theta apart is cos(theta/2) long; theta 0.955 gives
        // about 0.888, which squares to about 0.789.
        const double halfway = c.linear ? std::cos(c.theta / 2) : 1.0; // length of the plain average
        EXPECT_NEAR(lengthSquared(out), halfway * halfway, 1e-5);
    }
}

TEST(MathFunctionsTest, QuatSlerpNormalisesOnlyResultsLongerThanOne)
{
    struct Case {
        const char* name;
        Quat q1, q2, expected;
    };
    // Long linear blend: (0,0,1,1) has length sqrt(2) and is scaled to unit length. The short
    // blend (0,0,0.25,0.25) stays short. A dot product of 4, or one just past 1, still gives a
    // length-1 result.
    const Case cases[] = {
        // Dot product 4: clamped to 1, not NaN.
        {"same long quaternion", {0, 0, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 1}},
        {"dot just past 1", {0, 0, 0, 1.0000002f}, {0, 0, 0, 1.0000002f}, {0, 0, 0, 1}},
        {"long, linear blend", {0, 0, 0, 2}, {0, 0, 2, 0}, {0, 0, kHalfSqrt2, kHalfSqrt2}},
        {"short, linear blend", {0, 0, 0, 0.5f}, {0, 0, 0.5f, 0}, {0, 0, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        Quat out;
        quatSlerp(0.5f, c.q1.data(), c.q2.data(), out.data());
        expectNear(out, c.expected, 1e-6f, c.name);
    }
}

TEST(MathFunctionsTest, QuatSlerpNoFlipKeepsTheLongArcAndNormalisesOnlyTheLinearBlend)
{
    const Quat identity = {0, 0, 0, 1};
    const Quat z90 = rotation(90, 0, 0, 1);
    const float h = kHalfSqrt2;
    struct Case {
        const char* name;
        Quat q1, q2, expected;
    };
    const Case cases[] = {
        {"90 apart, sine formula", identity, z90, rotation(45, 0, 0, 1)},
        // theta 2.356, not folded back by pi/2: the linear blend, short and left so.
        {"far side, no flip", identity, negated(z90), {0, 0, -h / 2, (1 - h) / 2}},
        // The sine formula's result keeps its length.
        {"same long quaternion", {0, 0, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 2}},
        {"long, linear blend", {0, 0, 0, 2}, {0, 0, 2, 0}, {0, 0, h, h}},
    };
    for (const Case& c : cases) {
        Quat out;
        quatSlerpNoFlip(0.5f, c.q1.data(), c.q2.data(), out.data());
        expectNear(out, c.expected, 1e-6f, c.name);
    }

    Quat out;
    // The end points come back as given, including a q2 on the far side, which is not negated.
    quatSlerpNoFlip(0, identity.data(), z90.data(), out.data());
    expectNear(out, identity, 1e-7f, "s = 0");
    quatSlerpNoFlip(1, identity.data(), negated(z90).data(), out.data());
    expectNear(out, negated(z90), 1e-7f, "s = 1");
}

TEST(MathFunctionsTest, QuatLengthNormalizeAndInverse)
{
    Quat q = {1, 2, 2, 4};
    // 1 + 4 + 4 + 16 = 25.
    EXPECT_FLOAT_EQ(quatLengthSquared(q.data()), 25.0f);
    // The conjugate divided by the squared length: (-1,-2,-2,4)/25.
    expectNear(quatInverse(q.data()), Quat{-0.04f, -0.08f, -0.08f, 0.16f}, 1e-7f);

    quatNormalize(q.data());
    expectNear(q, Quat{0.2f, 0.4f, 0.4f, 0.8f}, 1e-7f);

    // A zero quaternion stays zero under both normalize and inverse, with no NaN from dividing by
    // 0.
    Quat zero = {0, 0, 0, 0};
    quatNormalize(zero.data());
    expectNear(zero, Quat{0, 0, 0, 0}, 0.0f);
    expectNear(quatInverse(zero.data()), Quat{0, 0, 0, 0}, 0.0f);

    // q x q^-1 is the identity for any non-zero q.
    const Quat general = {0.3f, -1.2f, 0.5f, 2.0f};
    // A general non-unit quaternion, to check the inverse against the product rule.
    const Quat inverse = quatInverse(general.data());
    Quat product;
    quatMultiply(general.data(), inverse.data(), product.data());
    expectNear(product, Quat{0, 0, 0, 1}, 1e-6f);
}

TEST(MathFunctionsTest, QuatToAxisAngleReportsDegreesAndAUnitAxis)
{
    const float h = kHalfSqrt2, r3 = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char* name;
        Quat q;
        Quat expected; // angle, axis
        float angleTolerance;
    };
    // The result is the angle in degrees followed by the unit axis. When the vector part is zero
    // or shorter than 0.001, the axis falls back to (1,0,0). The angle is 2*acos(w): w = 0 gives
    // 180, w = -h gives 270, and a w past 1 still gives 0.
    const Case cases[] = {
        {"identity", {0, 0, 0, 1}, {0, 1, 0, 0}, 0},
        {"zero quaternion", {0, 0, 0, 0}, {180, 1, 0, 0}, 1e-4f},
        {"90 about z", {0, 0, h, h}, {90, 0, 0, 1}, 1e-3f},
        {"120 about (1, 1, 1)", {0.5f, 0.5f, 0.5f, 0.5f}, {120, r3, r3, r3}, 1e-3f},
        {"270 about z", {0, 0, h, -h}, {270, 0, 0, 1}, 1e-3f},
        {"w just past 1", {0, 0, 0, 1.0000001f}, {0, 1, 0, 0}, 0},
        {"short: axis renormalised", {0, 0, 0.5f, 0}, {180, 0, 0, 1}, 1e-4f},
        // w rounds to within a few ulps of 1 after normalising; the angle is tiny either way.
        {"axis below 0.001", {0, 0.0004f, 0, 1}, {0.04f, 1, 0, 0}, 0.01f},
    };
    for (const Case& c : cases) {
        Quat q = c.q;
        const Quat result = quatToAxisAngle(q.data());
        // Every output stays finite, even for the zero quaternion and a w past 1.
        EXPECT_TRUE(allFinite(result)) << c.name;
        EXPECT_NEAR(result[0], c.expected[0], c.angleTolerance) << c.name;
        expectNear(Vec3{result[1], result[2], result[3]}, Vec3{c.expected[1], c.expected[2], c.expected[3]}, 1e-6f,
                   c.name);
    }
}

TEST(MathFunctionsTest, QuatToAxisAngleNormalisesALongQuaternionInPlace)
{
    // Length 2*sqrt(2), so it is normalised in place before the angle is read.
    Quat q = {0, 0, 2, 2};
    const Quat result = quatToAxisAngle(q.data());
    expectNear(result, Quat{90, 0, 0, 1}, 1e-4f);
    expectNear(q, Quat{0, 0, kHalfSqrt2, kHalfSqrt2}, 1e-7f);

    // A quaternion shorter than 1 is left as it is.
    Quat shortQ = {0, 0, 0.5f, 0};
    quatToAxisAngle(shortQ.data());
    expectNear(shortQ, Quat{0, 0, 0.5f, 0}, 0.0f);
}

TEST(MathFunctionsTest, QuatLogAndExpRoundTripASmallRotation)
{
    const float axis[] = {0.6f, 0.0f, 0.8f};
    Quat q = rotation(10, axis[0], axis[1], axis[2]);
    const Quat original = q;

    // The log is the half angle times the unit axis: 5 degrees in radians along (0.6, 0, 0.8).
    const Quat log = quatLog(q.data());
    const float half = float(degreesToRadians(5.0));
    // The fourth entry is the axis z the intermediate axis-angle left there.
    expectNear(log, Quat{half * 0.6f, 0, half * 0.8f, 0.8f}, 1e-5f);

    // exp undoes log to within 1e-5.
    expectNear(quatExp(log.data()), original, 1e-5f);
}

TEST(MathFunctionsTest, QuatExpOfTheZeroVectorIsTheIdentity)
{
    // A zero vector gives exactly the identity.
    const float zero[] = {0, 0, 0};
    expectNear(quatExp(zero), Quat{0, 0, 0, 1}, 0.0f);
    const float tiny[] = {0.0005f, 0, 0}; // below 0.001: used as it is
    expectNear(quatExp(tiny), Quat{0.0005f, 0, 0, float(std::cos(0.0005))}, 1e-7f);
    // pi/2 along z gives (0,0,sin,cos) = (0,0,1,0), the 180-degree turn about z.
    const float quarterTurn[] = {0, 0, float(M_PI / 2)};
    expectNear(quatExp(quarterTurn), Quat{0, 0, 1, 0}, 1e-6f);

    Quat identity = {0, 0, 0, 1};
    // The identity has a zero vector part, so its log is all zeros.
    expectNear(quatLog(identity.data()), Quat{0, 0, 0, 0}, 0.0f);
}

// ---- colours ----

TEST(MathFunctionsTest, FloatsToARGBRoundsAndSaturatesEachByte)
{
    struct Case {
        float r, g, b, a;
        uint32_t argb;
    };
    // Each channel is value*255 rounded to nearest and clamped to 0..255; NaN gives 0. For example
    // 0.2, 0.4, 0.6 and 0.8 give 0x33, 0x66, 0x99 and 0xCC, and 127.49/255 and 127.51/255 fall
    // either side of 127.5.
    const Case cases[] = {
        {1, 0.5f, 0, 1, 0xFFFF8000u},
        {2, -1, 0.999f, 0, 0x00FF00FFu},
        {0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699u},
        {1, 0, 0, 0, 0x00FF0000u},
        {0, 1, 0, 0, 0x0000FF00u},
        {0, 0, 1, 0, 0x000000FFu},
        {0, 0, 0, 1, 0xFF000000u},
        {127.49f / 255, 127.51f / 255, -0.0f, 0.001f, 0x007F8000u},
        {kNaN, 1, kNaN, kNaN, 0x0000FF00u},
        {kInf, -kInf, 1e30f, -1e30f, 0x00FF00FFu},
        {FLT_MAX, -FLT_MAX, FLT_MIN, 1e30f, 0xFFFF0000u},
        {kNaN, kNaN, kNaN, kNaN, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(floatsToARGB(c.r, c.g, c.b, c.a), c.argb)
            << std::hex << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

TEST(MathFunctionsTest, ColorFromRGBHasZeroAlpha)
{
    // Same packing as floatsToARGB with alpha 0.
    EXPECT_EQ(colorFromRGB(1, 1, 1), 0x00FFFFFFu);
    // 0.5 * 255 = 127.5 rounds up to 0x80; NaN gives 0 and 2 saturates to 0xFF.
    EXPECT_EQ(colorFromRGB(0.5f, kNaN, 2), 0x008000FFu);
    EXPECT_EQ(colorFromRGB(0, 0, 0), 0u);
}

// ---- palettes ----

class MathFunctionsPaletteTest : public ::testing::Test {
protected:
    // Each channel follows a different pattern, so a swapped or shifted channel shows up. uint8_t
    // wraps blue and alpha modulo 256.
    static uint8_t red(int i) { return uint8_t(i); }
    static uint8_t green(int i) { return uint8_t(255 - i); }
    static uint8_t blue(int i) { return uint8_t(i * 7); }
    static uint8_t alpha(int i) { return uint8_t(i * 13 + 1); }

    // Packed palettes of 256 entries: 768 RGB bytes and 1024 RGBA bytes.
    MathFunctionsPaletteTest()
    {
        for (int i = 0; i < 256; ++i) {
            rgb.insert(rgb.end(), {red(i), green(i), blue(i)});
            rgba.insert(rgba.end(), {red(i), green(i), blue(i), alpha(i)});
        }
    }

    // Packs the expected entry as 0xAARRGGBB.
    static uint32_t expected(int i, uint8_t a)
    {
        return uint32_t(a) << 24 | uint32_t(red(i)) << 16 | uint32_t(green(i)) << 8 | blue(i);
    }

    std::vector<uint8_t> rgb;
    std::vector<uint8_t> rgba;
};

TEST_F(MathFunctionsPaletteTest, RGBEntriesAreOpaque)
{
    // The returning form always gives exactly 256 entries.
    const std::vector<uint32_t> table = expandPaletteRGB(rgb.data());
    ASSERT_EQ(table.size(), 256u);
    // RGB entries get alpha 0xFF.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(table[size_t(i)], expected(i, 0xFF)) << "entry " << i;
}

TEST_F(MathFunctionsPaletteTest, RGBAEntriesCarryTheirAlpha)
{
    const std::vector<uint32_t> table = expandPaletteRGBA(rgba.data());
    ASSERT_EQ(table.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(table[size_t(i)], expected(i, alpha(i))) << "entry " << i;
}

TEST_F(MathFunctionsPaletteTest, CallersTableIsFilledWithExactly256Entries)
{
    // The 257th slot holds a marker to prove that the filling forms write exactly 256 entries and
    // nothing past the end.
    const uint32_t sentinel = 0x12345678u;
    std::vector<uint32_t> table(257, sentinel);
    expandPaletteRGB(rgb.data(), table.data());
    EXPECT_EQ(table[0], expected(0, 0xFF));
    EXPECT_EQ(table[255], expected(255, 0xFF));
    EXPECT_EQ(table[256], sentinel);

    table.assign(257, sentinel);
    expandPaletteRGBA(rgba.data(), table.data());
    EXPECT_EQ(table[0], expected(0, alpha(0)));
    EXPECT_EQ(table[255], expected(255, alpha(255)));
    EXPECT_EQ(table[256], sentinel);
}

}
