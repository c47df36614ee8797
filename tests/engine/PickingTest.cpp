/*
 * Checks picking through Group::pick and pickThroughCamera on small scenes of axis-aligned squares
 * whose hits can be worked out by hand. Each test hangs meshes, and sometimes a camera, under a
 * picking group, casts a ray and reads the RayIntersection record: intersected node, distance in
 * units of the direction's length, submesh index, ray, normal and texture coordinates.
 * Table-driven tests build a fresh scene per case under SCOPED_TRACE so a failure names its case.
 * Error paths are matched by exact exception type and message.
 */
#include "ExactThrow.h"
#include "TestScenes.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>

using ombrix_m3g::Appearance;
using ombrix_m3g::Camera;
using ombrix_m3g::Group;
using ombrix_m3g::IndexBuffer;
using ombrix_m3g::Mesh;
using ombrix_m3g::Node;
using ombrix_m3g::PolygonMode;
using ombrix_m3g::RayIntersection;
using ombrix_m3g::Transform;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using ombrix_test::makeOrthoCamera;
using ombrix_test::makeQuadStrip;
using ombrix_test::makeRectangle;
using ombrix_test::makeRectangleVertices;

namespace {

using Vec3 = std::array<float, 3>;
using MeshPtr = boost::shared_ptr<Mesh>;
using AppearancePtr = boost::shared_ptr<Appearance>;

const float kTolerance = 1e-4f;

// A square from (x0, y0) to (x1, y1) in the plane z, facing +z, with an appearance of its own.
MeshPtr square(int x0, int y0, int x1, int y1, int z)
{
    // Each call gets an appearance of its own; meshes without one are not picked, as the submesh
    // cases show.
    return makeRectangle(x0, y0, x1, y1, z, 0xFFFFFFFF, Appearance::create());
}

// A tolerance of 0 asks for an exact match, used where a value is passed through unchanged.
void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], tolerance) << "component " << i;
}

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// getRay fills six floats, origin first and then direction.
Ray rayOf(const RayIntersection& r)
{
    float values[6];
    r.getRay(values);
    return {{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
}

Vec3 normalOf(const RayIntersection& r)
{
    return {r.getNormalX(), r.getNormalY(), r.getNormalZ()};
}

// Straight down the z axis from z = 10 through (x, y).
bool pickDown(Node& picker, float x, float y, RayIntersection* result, int scope = -1)
{
    // The direction has length 1, so a hit on a square in the plane z lies at distance 10 - z.
    return picker.pick(scope, x, y, 10, 0, 0, -1, result);
}

// Two squares side by side in one vertex buffer, square k from vertex 4k: x from x0 to x0 + 2,
// y from -1 to 1, in the plane z.
boost::shared_ptr<VertexBuffer> twoSquares(int x0a, int za, int x0b, int zb)
{
    // Each square's corners go in the order (x0, -1), (x0 + 2, -1), (x0, 1), (x0 + 2, 1), which a
    // single four-index strip turns into two triangles covering it.
    const int16_t corners[] = {
        int16_t(x0a),     -1, int16_t(za), int16_t(x0a + 2), -1, int16_t(za),
        int16_t(x0a),     1,  int16_t(za), int16_t(x0a + 2), 1,  int16_t(za),
        int16_t(x0b),     -1, int16_t(zb), int16_t(x0b + 2), -1, int16_t(zb),
        int16_t(x0b),     1,  int16_t(zb), int16_t(x0b + 2), 1,  int16_t(zb),
    };
    auto positions = VertexArray::create(8, 3, 2);
    positions->set(0, 8, corners);
    auto vertices = VertexBuffer::create();
    vertices->setPositions(positions, 1.0f, nullptr);
    return vertices;
}

boost::shared_ptr<IndexBuffer> stripFrom(int first)
{
    // One strip of four indices from first: two triangles covering one of the squares.
    const int lengths[] = {4};
    return TriangleStripArray::create(first, lengths, 1);
}

}

TEST(Picking, HitReportsMeshDistanceAndRay)
{
    auto picker = Group::create();
    auto mesh = square(-1, -1, 1, 1, 0);
    picker->addChild(mesh);
    RayIntersection r;
    // The distance is measured in units of the direction's length, which is kept as given.
    ASSERT_TRUE(picker->pick(-1, 0.25f, 0.5f, 10, 0, 0, -2, &r));
    EXPECT_EQ(r.getIntersected(), mesh);
    // The ray covers 10 units from z = 10 down to z = 0, which is 5 lengths of a direction of
    // length 2.
    EXPECT_NEAR(r.getDistance(), 5.0f, kTolerance);
    EXPECT_EQ(r.getSubmeshIndex(), 0);
    const Ray ray = rayOf(r);
    expectNear(ray.origin, {0.25f, 0.5f, 10});
    expectNear(ray.direction, {0, 0, -2}, 0.0f);
}

TEST(Picking, MeshBehindTheOriginIsNotHit)
{
    auto picker = Group::create();
    picker->addChild(square(-1, -1, 1, 1, 0));
    RayIntersection r;
    ASSERT_TRUE(pickDown(*picker, 0, 0, &r));
    // Pointing away from the square: the line meets it, the ray does not.
    EXPECT_FALSE(picker->pick(-1, 0, 0, 10, 0, 0, 1, &r));
    // A miss resets the reused record's distance to 0.
    EXPECT_EQ(r.getDistance(), 0.0f);
    // From below the square, pointing farther down, the ray never reaches it.
    EXPECT_FALSE(picker->pick(-1, 0, 0, -10, 0, 0, -1, nullptr));
}

TEST(Picking, FlagsAndScopeDecideWhatIsPickable)
{
    struct Scene {
        boost::shared_ptr<Group> picker = Group::create();
        boost::shared_ptr<Group> group = Group::create();
        MeshPtr mesh = square(-1, -1, 1, 1, 0);
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> setup;
        int scope;
        bool hit;
    };
    // The scope outcomes fit a bitwise AND between the pick scope and each node's scope: 2 & 1 is
    // 0 and misses, 3 & 1 is 1 and hits, and a pick scope of 0 matches nothing.
    const Case cases[] = {
        {"everything enabled", [](Scene&) {}, -1, true},
        {"mesh picking off", [](Scene& s) { s.mesh->setPickingEnable(false); }, -1, false},
        {"mesh rendering off", [](Scene& s) { s.mesh->setRenderingEnable(false); }, -1, false},
        {"group picking off", [](Scene& s) { s.group->setPickingEnable(false); }, -1, false},
        {"group rendering off", [](Scene& s) { s.group->setRenderingEnable(false); }, -1, false},
        {"picking group picking off", [](Scene& s) { s.picker->setPickingEnable(false); }, -1, false},
        {"picking group rendering off", [](Scene& s) { s.picker->setRenderingEnable(false); }, -1, false},
        {"mesh scope 2, scope 1",
         [](Scene& s) {
             // The picker's scope is set to 1 as well, so only the mesh's scope 2 causes the miss.
             s.picker->setScope(1);
             s.mesh->setScope(2);
         },
         1, false},
        {"mesh scope 3, scope 1", [](Scene& s) { s.mesh->setScope(3); }, 1, true},
        {"group scope 2, scope 1", [](Scene& s) { s.group->setScope(2); }, 1, false},
        {"picking group scope 2, scope 1", [](Scene& s) { s.picker->setScope(2); }, 1, false},
        {"scope 0", [](Scene&) {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case keeps one case's flags and scopes out of the next.
        Scene s;
        s.picker->addChild(s.group);
        s.group->addChild(s.mesh);
        c.setup(s);
        RayIntersection r;
        EXPECT_EQ(pickDown(*s.picker, 0, 0, &r, c.scope), c.hit);
        // After a miss the record holds no intersected node.
        EXPECT_EQ(r.getIntersected(), c.hit ? s.mesh : boost::shared_ptr<Node>());
    }
}

TEST(Picking, MeshesAreTestedInThePickingGroupsCoordinates)
{
    auto root = Group::create();
    auto picker = Group::create();
    auto group = Group::create();
    auto mesh = square(-1, -1, 1, 1, 0);
    picker->setTranslation(100, 0, 0); // the picker's own place does not matter
    // Scale 2 then shift 5 puts the square at x 3 to 7 and y -2 to 2 in the picker's coordinates.
    group->setTranslation(5, 0, 0);
    group->setScale(2, 2, 2);
    root->addChild(picker);
    picker->addChild(group);
    group->addChild(mesh);

    RayIntersection r;
    // (6.5, 1.5) lies inside the moved square; scaling does not move the plane z = 0, so the
    // distance stays 10.
    ASSERT_TRUE(pickDown(*picker, 6.5f, 1.5f, &r));
    EXPECT_NEAR(r.getDistance(), 10.0f, kTolerance);
    // (0, 0) is where the untransformed square would be, and 7.5 is past the scaled edge at 7.
    EXPECT_FALSE(pickDown(*picker, 0, 0, &r));
    EXPECT_FALSE(pickDown(*picker, 7.5f, 0, &r));
}

TEST(Picking, NearestOfTwoOverlappingMeshesWins)
{
    // Both insertion orders are tried, so the result cannot depend on which child is tested first.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near mesh first" : "near mesh last");
        auto picker = Group::create();
        auto nearMesh = square(-1, -1, 1, 1, 2);
        auto farMesh = square(-2, -2, 2, 2, 0);
        picker->addChild(nearFirst ? nearMesh : farMesh);
        picker->addChild(nearFirst ? farMesh : nearMesh);
        RayIntersection r;
        ASSERT_TRUE(pickDown(*picker, 0.5f, 0.5f, &r));
        EXPECT_EQ(r.getIntersected(), nearMesh);
        // The near square sits at z = 2: 10 - 2 = 8.
        EXPECT_NEAR(r.getDistance(), 8.0f, kTolerance);
    }
}

TEST(Picking, ReusedRecordReportsEachPickOnItsOwn)
{
    auto picker = Group::create();
    auto nearMesh = square(-1, -1, 1, 1, 2);
    auto farMesh = square(4, -1, 6, 1, -3);
    picker->addChild(nearMesh);
    picker->addChild(farMesh);
    RayIntersection r;

    ASSERT_TRUE(pickDown(*picker, 0, 0, &r));
    EXPECT_EQ(r.getIntersected(), nearMesh);
    EXPECT_NEAR(r.getDistance(), 8.0f, kTolerance);

    // Farther than the first hit: still this pick's own nearest.
    ASSERT_TRUE(pickDown(*picker, 5, 0, &r));
    EXPECT_EQ(r.getIntersected(), farMesh);
    EXPECT_NEAR(r.getDistance(), 13.0f, kTolerance);
    expectNear(rayOf(r).origin, {5, 0, 10});

    // A miss clears the distance but still records the ray that was cast.
    EXPECT_FALSE(pickDown(*picker, 20, 0, &r));
    EXPECT_EQ(r.getDistance(), 0.0f);
    expectNear(rayOf(r).origin, {20, 0, 10});
}

TEST(Picking, CullingFollowsThePolygonMode)
{
    // The square's two triangles: (-0.5, -0.5) lies in the first, (0.5, 0.5) in the second,
    // whose strip order is reversed.
    const int NO_MODE = 0;
    struct Case {
        const char* name;
        int culling;
        int winding;
        bool fromFront;
        bool hit;
    };
    const Case cases[] = {
        {"default, from the front", NO_MODE, 0, true, true},
        {"default, from the back", NO_MODE, 0, false, false},
        {"CULL_BACK, from the back", PolygonMode::CULL_BACK, PolygonMode::WINDING_CCW, false, false},
        {"CULL_NONE, from the front", PolygonMode::CULL_NONE, PolygonMode::WINDING_CCW, true, true},
        {"CULL_NONE, from the back", PolygonMode::CULL_NONE, PolygonMode::WINDING_CCW, false, true},
        {"CULL_FRONT, from the front", PolygonMode::CULL_FRONT, PolygonMode::WINDING_CCW, true, false},
        {"CULL_FRONT, from the back", PolygonMode::CULL_FRONT, PolygonMode::WINDING_CCW, false, true},
        {"CULL_BACK clockwise, from the front", PolygonMode::CULL_BACK, PolygonMode::WINDING_CW, true, false},
        {"CULL_BACK clockwise, from the back", PolygonMode::CULL_BACK, PolygonMode::WINDING_CW, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto appearance = Appearance::create();
        if (c.culling != NO_MODE) {
            auto mode = PolygonMode::create();
            mode->setCulling(c.culling);
            mode->setWinding(c.winding);
            appearance->setPolygonMode(mode);
        }
        auto picker = Group::create();
        picker->addChild(makeRectangle(-1, -1, 1, 1, 0, 0xFFFFFFFF, appearance));
        // The ray starts at z = ±10 and points at the plane z = 0 with a direction of length 10,
        // so a hit lies at distance 1.
        const float z = c.fromFront ? 10.0f : -10.0f;
        // One point in each triangle: culling must follow the strip's alternating order, not just
        // the first triangle's.
        for (float p : {-0.5f, 0.5f}) {
            SCOPED_TRACE(p);
            RayIntersection r;
            EXPECT_EQ(picker->pick(-1, p, p, z, 0, 0, -z, &r), c.hit);
            EXPECT_NEAR(r.getDistance(), c.hit ? 1.0f : 0.0f, kTolerance);
        }
    }
}

TEST(Picking, TextureCoordinatesAndNormalAreInterpolatedAtTheHit)
{
    auto vertices = makeRectangleVertices(-1, -1, 1, 1, 0);
    ombrix_test::addRectangleNormals(*vertices);
    ombrix_test::addRectangleTexCoords(*vertices, 0);
    auto mesh = Mesh::create(vertices, makeQuadStrip(), Appearance::create());
    auto picker = Group::create();
    picker->addChild(mesh);

    struct Case {
        float x, y, s, t;
    };
    // The expected coordinates follow s = (x + 1) / 2 and t = (y + 1) / 2 across the square from
    // -1 to 1.
    const Case cases[] = {{0, 0, 0.5f, 0.5f}, {0.5f, -0.8f, 0.75f, 0.1f}, {0.6f, 0.2f, 0.8f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        RayIntersection r;
        ASSERT_TRUE(pickDown(*picker, c.x, c.y, &r));
        EXPECT_NEAR(r.getTextureS(0), c.s, kTolerance);
        EXPECT_NEAR(r.getTextureT(0), c.t, kTolerance);
        expectNear(normalOf(r), {0, 0, 1});
    }
}

TEST(Picking, NormalIsTurnedIntoThePickersFrame)
{
    auto vertices = makeRectangleVertices(-1, -1, 1, 1, 0);
    ombrix_test::addRectangleNormals(*vertices);
    auto withNormals = Mesh::create(vertices, makeQuadStrip(), Appearance::create());
    withNormals->setOrientation(90, 0, 1, 0); // now facing +x
    auto withoutNormals = square(-1, -1, 1, 1, 0);
    withoutNormals->setTranslation(0, 10, 0);
    auto picker = Group::create();
    picker->addChild(withNormals);
    picker->addChild(withoutNormals);

    RayIntersection r;
    // The turned square lies in the plane x = 0; the ray from x = 10 along -x meets it at (0, 0.5,
    // 0.5), and the normal must come out turned as well.
    ASSERT_TRUE(picker->pick(-1, 10, 0.5f, 0.5f, -1, 0, 0, &r));
    EXPECT_EQ(r.getIntersected(), withNormals);
    expectNear(normalOf(r), {1, 0, 0});

    // A mesh without normals leaves the record's normal as it was.
    ASSERT_TRUE(pickDown(*picker, 0, 10, &r));
    // The second square spans y 9 to 11, so only the downward ray at y = 10 reaches it.
    EXPECT_EQ(r.getIntersected(), withoutNormals);
    expectNear(normalOf(r), {1, 0, 0});
}

TEST(Picking, SubmeshOfTheNearestHitIsReported)
{
    struct Case {
        const char* name;
        int x0a, za, x0b, zb;
        bool appearanceA, appearanceB;
        bool hit;
        int index;
        float distance;
    };
    // The pick point (-0.5, -0.5) lies inside a square at x0 = -1 and outside one at x0 = 5.
    // Worked: in the first case both squares cover it, the second at z = 1, so it wins at 10 - 1 =
    // 9. A submesh without appearance is passed over even when nearer, and with none at all
    // nothing is hit.
    const Case cases[] = {
        {"second submesh nearer", -1, 0, -1, 1, true, true, true, 1, 9},
        {"first submesh nearer", -1, 1, -1, 0, true, true, true, 0, 9},
        {"same distance: the first stays", -1, 0, -1, 0, true, true, true, 0, 10},
        {"second submesh missed", -1, 0, 5, 3, true, true, true, 0, 10},
        {"first submesh missed", 5, 3, -1, 0, true, true, true, 1, 10},
        {"nearer submesh without appearance", -1, 1, -1, 0, false, true, true, 1, 10},
        {"no appearance at all", -1, 1, -1, 0, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const boost::shared_ptr<IndexBuffer> strips[] = {stripFrom(0), stripFrom(4)};
        const AppearancePtr appearances[] = {c.appearanceA ? Appearance::create() : AppearancePtr(),
                                             c.appearanceB ? Appearance::create() : AppearancePtr()};
        auto mesh = Mesh::create(twoSquares(c.x0a, c.za, c.x0b, c.zb), strips, appearances, 2);
        auto picker = Group::create();
        picker->addChild(mesh);
        RayIntersection r;
        // Checked with ASSERT so the index checks below never run after a wrong outcome.
        ASSERT_EQ(pickDown(*picker, -0.5f, -0.5f, &r), c.hit);
        EXPECT_NEAR(r.getDistance(), c.distance, kTolerance);
        if (c.hit) {
            EXPECT_EQ(r.getIntersected(), mesh);
            EXPECT_EQ(r.getSubmeshIndex(), c.index);
        }
    }
}

TEST(Picking, RayThroughAPerspectiveCamera)
{
    // 90 degrees high, square: the near plane at distance 1 spans -1..1 both ways.
    auto picker = Group::create();
    auto camera = Camera::create();
    camera->setPerspective(90, 1, 1, 100);
    // The camera at (2, 3, 10) looks down -z at the square centred on (2, 3) in the plane z = 0.
    camera->setTranslation(2, 3, 10);
    picker->addChild(camera);
    picker->addChild(square(1, 2, 3, 4, 0));

    struct Case {
        const char* name;
        float x, y;
        Vec3 direction;
    };
    // Viewport x runs left to right and y top to bottom, both 0 to 1. Edges map onto the near
    // plane at ±1, giving directions such as (1, 0, -1) at the right edge, which are not
    // normalized.
    const Case cases[] = {
        {"centre", 0.5f, 0.5f, {0, 0, -1}},
        {"right edge", 1, 0.5f, {1, 0, -1}},
        {"top edge", 0.5f, 0, {0, 1, -1}},
        {"bottom left corner", 0, 1, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RayIntersection r;
        picker->pickThroughCamera(-1, c.x, c.y, camera, &r);
        const Ray ray = rayOf(r);
        expectNear(ray.origin, {2, 3, 10});
        expectNear(ray.direction, c.direction);
    }

    RayIntersection r;
    ASSERT_TRUE(picker->pickThroughCamera(-1, 0.5f, 0.5f, camera, &r));
    // Straight down from z = 10 to the square: 10.
    EXPECT_NEAR(r.getDistance(), 10.0f, kTolerance);
    // The right-edge ray reaches z = 0 at x = 12, outside the square's span of 1 to 3.
    EXPECT_FALSE(picker->pickThroughCamera(-1, 1, 0.5f, camera, &r));

    // A turned camera looks along its own -Z.
    camera->setOrientation(90, 0, 1, 0);
    picker->pickThroughCamera(-1, 0.5f, 0.5f, camera, &r);
    expectNear(rayOf(r).direction, {-1, 0, 0});
}

TEST(Picking, RayThroughAParallelCamera)
{
    // Parallel rays: each starts on the near plane under its point and runs along the view axis.
    auto picker = Group::create();
    auto camera = makeOrthoCamera();
    picker->addChild(camera);
    picker->addChild(square(-1, -1, 1, 1, 0));

    RayIntersection r;
    ASSERT_TRUE(picker->pickThroughCamera(-1, 0.5f, 0.5f, camera, &r));
    // The ray starts 9.9 above the square, and with a direction of length 1 the distance is also
    // 9.9; the looser tolerance allows for float rounding on the near-plane value.
    expectNear(rayOf(r).origin, {0, 0, 9.9f});
    expectNear(rayOf(r).direction, {0, 0, -1});
    EXPECT_NEAR(r.getDistance(), 9.9f, 1e-3f);

    // Off centre the ray is still parallel: it meets the square under the point.
    ASSERT_TRUE(picker->pickThroughCamera(-1, 0.75f, 0.25f, camera, &r));
    // Off centre only the origin moves across; the direction stays along -z.
    expectNear(rayOf(r).origin, {0.5f, 0.5f, 9.9f});
    expectNear(rayOf(r).direction, {0, 0, -1});
    EXPECT_NEAR(r.getDistance(), 9.9f, 1e-3f);
}

TEST(Picking, CameraOfAnotherTreeCastsFromThePickersOrigin)
{
    auto picker = Group::create();
    picker->addChild(square(-1, -1, 1, 1, -5));
    auto camera = Camera::create();
    camera->setPerspective(90, 1, 1, 100);
    camera->setTranslation(50, 50, 50);

    RayIntersection r;
    ASSERT_TRUE(picker->pickThroughCamera(-1, 0.5f, 0.5f, camera, &r));
    // This camera is not under the picker, so the ray starts at the picker's origin instead of the
    // camera's position.
    expectNear(rayOf(r).origin, {0, 0, 0});
    expectNear(rayOf(r).direction, {0, 0, -1});
    // The square is in the plane z = -5, 5 units along -z from the origin.
    EXPECT_NEAR(r.getDistance(), 5.0f, kTolerance);
}

TEST(Picking, WorksWithoutARecord)
{
    auto picker = Group::create();
    auto camera = makeOrthoCamera();
    picker->addChild(square(-1, -1, 1, 1, 0));
    picker->addChild(camera);
    // Without a record only the boolean result is reported.
    EXPECT_TRUE(pickDown(*picker, 0, 0, nullptr));
    EXPECT_FALSE(pickDown(*picker, 5, 0, nullptr));
    EXPECT_TRUE(picker->pickThroughCamera(-1, 0.5f, 0.5f, camera, nullptr));
}

TEST(Picking, PickDoesNotKeepMeshesAlive)
{
    auto picker = Group::create();
    MeshPtr mesh = square(-1, -1, 1, 1, 0);
    const boost::weak_ptr<Mesh> watch = mesh;
    picker->addChild(mesh);
    ASSERT_TRUE(pickDown(*picker, 0, 0, nullptr));

    // Once removed from the group and released here, the mesh must expire, so a pick made earlier
    // left no other owner behind.
    picker->removeChild(mesh);
    mesh.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(pickDown(*picker, 0, 0, nullptr));
}

TEST(Picking, OrphanedSubtreePicksFromItsTopLiveAncestor)
{
    boost::shared_ptr<Group> top = Group::create();
    MeshPtr mesh = square(-1, -1, 1, 1, 0);
    {
        boost::shared_ptr<Group> root = Group::create();
        root->addChild(top);
        top->addChild(mesh);
        RayIntersection r;
        // The first pick runs through the tree while root still owns top.
        ASSERT_TRUE(pickDown(*root, 0, 0, &r));
    }
    // With root gone, top is the mesh's highest live ancestor.
    ASSERT_EQ(mesh->getRoot(), top);
    mesh->setTranslation(3, 0, 0);

    RayIntersection r;
    // The mesh's translation now puts it at x 2 to 4: the ray at x = 0 misses and the one at x = 3
    // hits.
    EXPECT_FALSE(pickDown(*top, 0, 0, &r));
    ASSERT_TRUE(pickDown(*top, 3, 0, &r));
    EXPECT_EQ(r.getIntersected(), mesh);
    // A mesh picks itself in its own coordinates.
    EXPECT_TRUE(pickDown(*mesh, 0, 0, &r));
}

TEST(Picking, Errors)
{
    auto picker = Group::create();
    picker->addChild(square(-1, -1, 1, 1, 0));
    RayIntersection r;
    // A zero direction is rejected whether or not a record is given.
    EXPECT_THROW_EXACT(picker->pick(-1, 0, 0, 10, 0, 0, 0, &r), std::invalid_argument,
                       "No direction vector specified!");
    EXPECT_THROW_EXACT(picker->pick(-1, 0, 0, 10, 0, 0, 0, nullptr), std::invalid_argument,
                       "No direction vector specified!");
    // A null camera is rejected with invalid_argument.
    EXPECT_THROW_EXACT(picker->pickThroughCamera(-1, 0.5f, 0.5f, boost::shared_ptr<Camera>(), &r),
                       std::invalid_argument, "Group.pick called with null camera argument ");
}

TEST(Picking, FailuresOfTheTransformsPassThrough)
{
    const char* singular = "Unable to invert matrix -- singularity encountered in the matrix";
    auto root = Group::create();
    auto picker = Group::create();
    root->addChild(picker);
    picker->addChild(square(-1, -1, 1, 1, 0));

    auto camera = Camera::create();
    Transform zero;
    // Scaling by zero makes the camera's transform singular, so it cannot be inverted to cast the
    // ray.
    zero.postScale(0, 0, 0);
    camera->setGeneric(zero);
    EXPECT_THROW_EXACT(picker->pickThroughCamera(-1, 0.5f, 0.5f, camera, nullptr), std::underflow_error, singular);

    // The mesh's transform to a flattened picker cannot be built; the temporary record goes.
    picker->setScale(0, 0, 0);
    // The failure from the flattened picker's transform reaches the caller as underflow_error.
    EXPECT_THROW_EXACT(pickDown(*picker, 0, 0, nullptr), std::underflow_error, singular);
}
