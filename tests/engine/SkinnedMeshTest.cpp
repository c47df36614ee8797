/*
 * Tests SkinnedMesh end to end: creation and argument checks, binding bones to vertex ranges with
 * addTransform, the rest transform kept per bone, the skinning done by prepareVertexBuffer,
 * loading from object records, printing and the Java peer. Most tests build a small Rig (a
 * skeleton group with an arm and, below it, a hand), bind ranges of a base VertexBuffer to bones,
 * move bones and then compare the drawn buffer's values with worked numbers. The order that
 * matters throughout is: create the mesh on a skeleton, bind with addTransform while bones stand
 * in their rest pose, pose the bones, then call prepareVertexBuffer. Floating-point skinning is
 * checked only in the desktop build.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "GlContext.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "SkinningObjects.h"
#include "TestScenes.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::Group;
using ombrix_m3g::IndexBuffer;
using ombrix_m3g::Light;
using ombrix_m3g::Mesh;
using ombrix_m3g::Node;
using ombrix_m3g::Object3D;
using ombrix_m3g::SkinnedMesh;
using ombrix_m3g::Transform;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using ombrix_m3g::World;
using ombrix_writer::BoneReference;
using ombrix_test::loadObjects;
using ombrix_writer::ObjectRecord;
using ombrix_writer::SkinnedMeshFields;
using AppearancePtr = boost::shared_ptr<Appearance>;
using IndexBufferPtr = boost::shared_ptr<IndexBuffer>;
using GroupPtr = boost::shared_ptr<Group>;
using NodePtr = boost::shared_ptr<Node>;
using Values = std::vector<int>;
using ombrix_test::byteArray;
using ombrix_test::errorOutput;
using ombrix_test::fromRows;
using ombrix_test::QUARTER_TURN_Z;
using ombrix_test::Rig;
using ombrix_test::rowsOf;
using ombrix_test::shortArray;
using ombrix_test::storage;
using ombrix_test::vertices;

namespace {

// Messages matched exactly by EXPECT_THROW_EXACT; one string is shared by the direct and the
// loader cases.
const char* const NOT_IN_SKELETON = "Given bone is not skeleton or its descendant";
const char* const TOO_SMALL = "Too small a value for nVertices in getBoneVertices";
const char* const RANGE_END = "firstVertex+numVertices > 65535";

// A single strip of three indices starting at 0, one triangle, enough for a mesh whose base has at
// least three vertices.
IndexBufferPtr strip()
{
    const int three = 3;
    return TriangleStripArray::create(0, &three, 1);
}

// The appearance is left null; these tests need only the base, the strip and the skeleton.
boost::shared_ptr<SkinnedMesh> skinnedMesh(const boost::shared_ptr<VertexBuffer>& base, const GroupPtr& skeleton)
{
    return SkinnedMesh::create(base, strip(), AppearancePtr(), skeleton);
}

// addTransform prints its range and matrix to the error output on success; capturing it keeps test
// output quiet, and the text is dropped.
void bind(SkinnedMesh& mesh, const NodePtr& bone, int weight, int first, int count)
{
    errorOutput([&] { mesh.addTransform(bone, weight, first, count); });
}

// Returns whatever skinning printed (bone matrices and overflow lines), so tests can check the
// report as well as the drawn values.
std::string skin(SkinnedMesh& mesh)
{
    return errorOutput([&] { mesh.prepareVertexBuffer(); });
}

#ifdef OMBRIX_M3G_DESKTOP
// Reads every component, three per vertex for positions; a null array gives an empty list, which
// is how "no normals" is compared.
Values values(const boost::shared_ptr<VertexArray>& array)
{
    Values out;
    for (size_t j = 0; array && j < array->componentTotal(); ++j)
        out.push_back(array->valueAt(j));
    return out;
}

// getDrawVertexBuffer is the buffer actually drawn, a separate buffer from the base once skinning
// has run.
Values drawnPositions(const SkinnedMesh& mesh)
{
    return values(mesh.getDrawVertexBuffer()->getPositions(nullptr));
}
#endif

#ifdef OMBRIX_M3G_DESKTOP
Values drawnNormals(const SkinnedMesh& mesh)
{
    return values(mesh.getDrawVertexBuffer()->getNormals());
}
#endif

// print writes to standard output; the capture returns only what this call wrote.
std::string printed(Object3D& object)
{
    ombrix_test::OutputCapture capture;
    object.print();
    return capture.out();
}

} // namespace

TEST(SkinnedMesh, CreateChecksInOrder)
{
    auto base = vertices(shortArray({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const boost::shared_ptr<VertexBuffer> noVertices;
    const GroupPtr noSkeleton;
    auto parented = Group::create();
    auto parent = Group::create();
    parent->addChild(parented);
    const std::vector<IndexBufferPtr> strips = {strip()};
    // Each case is a creation that must fail; the list order matches the order in which the checks
    // run, so a case with two faults names only the first.
    struct Case {
        const char* what;
        std::function<void()> create;
        const char* message;
    } cases[] = {
        {"the mesh is checked first", [&] { SkinnedMesh::create(noVertices, strip(), AppearancePtr(), noSkeleton); },
         "Mesh constructor called with vertices = null"},
        {"array form, the mesh first",
         [&] { SkinnedMesh::create(base, strips.data(), nullptr, 0, noSkeleton); },
         "Mesh constructor called with empty submesh array"},
        {"no skeleton", [&] { SkinnedMesh::create(base, strip(), AppearancePtr(), noSkeleton); }, "Null Skeleton"},
        {"array form, no skeleton", [&] { SkinnedMesh::create(base, strips.data(), nullptr, 1, noSkeleton); },
         "Null Skeleton"},
        {"a world", [&] { SkinnedMesh::create(base, strip(), AppearancePtr(), World::create()); },
         "Skeleton can not be instance of World"},
        {"a skeleton with a parent", [&] { SkinnedMesh::create(base, strip(), AppearancePtr(), parented); },
         "Given skeleton already had a parent"},
        {"array form, a skeleton with a parent",
         [&] { SkinnedMesh::create(base, strips.data(), nullptr, 1, parented); },
         "Given skeleton already had a parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the exception type and exact message are checked; nothing is kept by a rejected
        // create.
        EXPECT_THROW_EXACT(c.create(), std::invalid_argument, c.message);
    }
    // The failed creations with a parented skeleton must not have detached it from its parent.
    EXPECT_EQ(parented->getParent(), parent);

    Rig rig;
    auto appearance = Appearance::create();
    // The array form with one submesh; the appearance array is read for that submesh.
    auto mesh = SkinnedMesh::create(base, strips.data(), &appearance, 1, rig.skeleton);
    EXPECT_EQ(mesh->getSkeleton(), rig.skeleton);
    ASSERT_EQ(mesh->getChildCount(), 1);
    EXPECT_EQ(mesh->getChild(0), rig.skeleton);
    EXPECT_EQ(rig.skeleton->getParent(), mesh);
    EXPECT_EQ(rig.hand->getRoot(), mesh);
    EXPECT_EQ(appearance->getUserCount(mesh), 1);
    // The skeleton is listed as the node's child, before the mesh's own references.
    std::vector<boost::shared_ptr<Object3D>> refs(4);
    // Asked for four slots, it returns four: the skeleton as child first, then appearance, index
    // buffer and base vertex buffer.
    ASSERT_EQ(mesh->getReferences(refs.data(), 4), 4);
    EXPECT_EQ(refs, (std::vector<boost::shared_ptr<Object3D>>{rig.skeleton, appearance, strips[0], base}));
}

#ifdef OMBRIX_M3G_DESKTOP
// The floating-point skinning; the handset build skins in fixed point (its own tests).
TEST(SkinnedMesh, AddTransformChecksInOrderAndKeepsNothingOfARejectedCall)
{
    Rig rig;
    auto light = Light::create();
    auto underLight = Group::create();
    rig.arm->addChild(light);
    // A Light is a Node but not a Group, so the lookup does not descend into it and underLight is
    // not a bone.
    light->addChild(underLight); // below a node that is not a Group: not a bone
    auto outsider = Group::create();
    auto base = vertices(shortArray({10, 20, 30, 40, 50, 60, 70, 80, 90}));
    auto mesh = skinnedMesh(base, rig.skeleton);
    const NodePtr none;
    struct Case {
        const char* what;
        NodePtr bone;
        int weight, first, count;
        bool outOfRange;
        const char* message;
    } cases[] = {
        {"null bone before a bad weight", none, 0, 0, 1, false, "NULL bone"},
        {"weight 0 before a bad count", rig.arm, 0, 0, 0, false, "weight <= 0"},
        {"negative weight", rig.arm, -5, 0, 1, false, "weight <= 0"},
        {"count 0 before a bad first vertex", rig.arm, 1, -1, 0, false, "numVertices <= 0"},
        {"negative count", rig.arm, 1, 0, INT_MIN, false, "numVertices <= 0"},
        {"negative first vertex", rig.arm, 1, -1, 70000, true, "firstVertex < 0"},
        {"range ends at 65536", rig.arm, 1, 0, 65536, true, RANGE_END},
        {"range ends at 65536 from 65535", rig.arm, 1, 65535, 1, true, RANGE_END},
        {"a sum past the int range", rig.arm, 1, INT_MAX, INT_MAX, true, RANGE_END},
        {"range check before the bone lookup", outsider, 1, 0, 65536, true, RANGE_END},
        {"a node outside the skeleton", outsider, 1, 0, 3, false, NOT_IN_SKELETON},
        {"the mesh itself", mesh, 1, 0, 3, false, NOT_IN_SKELETON},
        {"a group below a light", underLight, 1, 0, 3, false, NOT_IN_SKELETON},
    };
    // The case order fixes which check wins: null bone, weight, count, first vertex, range end,
    // then whether the bone is in the skeleton.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A rejected call must print nothing, unlike an accepted one, which reports its range and
        // matrix.
        const std::string err = errorOutput([&] {
            if (c.outOfRange)
                EXPECT_THROW_EXACT(mesh->addTransform(c.bone, c.weight, c.first, c.count), std::out_of_range,
                                   c.message);
            else
                EXPECT_THROW_EXACT(mesh->addTransform(c.bone, c.weight, c.first, c.count), std::invalid_argument,
                                   c.message);
        });
        EXPECT_EQ(err, "");
    }
    // Zero vertices for every node shows that no rejected call left a record behind.
    for (const NodePtr& node : {NodePtr(rig.skeleton), NodePtr(rig.arm), NodePtr(outsider), NodePtr(underLight)})
        EXPECT_EQ(mesh->getBoneVertices(node, nullptr, nullptr, 0), 0);
    // Nothing was bound: moving a bone moves no vertex.
    rig.arm->setTranslation(100, 0, 0);
    // With no records the drawn positions equal the base's even though the arm has moved 100
    // units.
    skin(*mesh);
    EXPECT_EQ(drawnPositions(*mesh), values(base->getPositions(nullptr)));

    // A bone whose transform cannot be inverted fails before anything is kept.
    rig.hand->setScale(0, 0, 0);
    // A zero scale makes the hand's transform singular, so its inverse (the rest transform) cannot
    // be formed and the call throws underflow_error.
    errorOutput([&] {
        EXPECT_THROW_EXACT(mesh->addTransform(rig.hand, 1, 0, 3), std::underflow_error,
                           "Unable to invert matrix -- singularity encountered in the matrix");
    });
    // Neither a vertex record nor a rest transform is kept from that failed call; getBoneTransform
    // still returns identity.
    EXPECT_EQ(mesh->getBoneVertices(rig.hand, nullptr, nullptr, 0), 0);
    Transform rest;
    mesh->getBoneTransform(rig.hand, rest);
    EXPECT_TRUE(rest.isIdentity());

    // The last vertex index below 65536 is accepted, for the light (a bone, though not a Group)
    // and for the skeleton itself.
    bind(*mesh, light, 1, 65534, 1);
    // The skeleton root itself is a bone; range 0 to 65534 is also accepted.
    bind(*mesh, rig.skeleton, 1, 0, 65535);
    EXPECT_EQ(mesh->getBoneVertices(light, nullptr, nullptr, 0), 1);
    EXPECT_EQ(mesh->getBoneVertices(rig.skeleton, nullptr, nullptr, 0), 65535);
    // Vertex 0 has the skeleton's weight alone.
    std::vector<float> weights(65535);
    // Weights are normalised per vertex: vertex 0 has only the skeleton's weight 1, sum 1, so 1.0.
    ASSERT_EQ(mesh->getBoneVertices(rig.skeleton, nullptr, weights.data(), 65535), 65535);
    EXPECT_EQ(weights[0], 1.0f);
    // Vertices past the base's three carry no per-vertex data, and their reported weight is 0.
    EXPECT_EQ(weights[3], 0.0f); // past the mesh's three vertices
}

// The arm is at (5, -6, 7) when bound; the report gives "first count", then the rest transform,
// the inverse of the arm's transform.
TEST(SkinnedMesh, AddTransformReportsTheRangeAndTheRestTransform)
{
    Rig rig;
    rig.arm->setTranslation(5, -6, 7);
    auto mesh = skinnedMesh(vertices(shortArray({0, 0, 0, 1, 1, 1, 2, 2, 2})), rig.skeleton);
    const std::string err = errorOutput([&] { mesh->addTransform(rig.arm, 2, 1, 2); });
    // Matrices print one column per line, so the translation (-5, 6, -7) appears on the last line.
    EXPECT_EQ(err, "addTransform: 1 2 \n"
                   "addTransform matrix\n"
                   "[    1.00     0.00     0.00     0.00 ]\n"
                   "[    0.00     1.00     0.00     0.00 ]\n"
                   "[    0.00     0.00     1.00     0.00 ]\n"
                   "[   -5.00     6.00    -7.00     1.00 ]\n"
                   "\n");
}

// The rest transform maps mesh space into bone space; the hand's placement is arm translation (4,
// 0, 0) times hand scale 2.
TEST(SkinnedMesh, BoneTransformIsTheRestTransform)
{
    Rig rig;
    rig.arm->setTranslation(4, 0, 0);
    rig.hand->setScale(2, 2, 2);
    auto mesh = skinnedMesh(vertices(shortArray({0, 0, 0, 1, 1, 1, 2, 2, 2})), rig.skeleton);
    Transform out;
    // A null bone and a node outside the skeleton are rejected with distinct messages.
    EXPECT_THROW_EXACT(mesh->getBoneTransform(NodePtr(), out), std::invalid_argument,
                       "getBone called with a null bone instance as an argument");
    EXPECT_THROW_EXACT(mesh->getBoneTransform(Group::create(), out), std::invalid_argument,
                       "getBone -- bone not found in the skeleton");

    // Identity until the bone is bound.
    mesh->getBoneTransform(rig.hand, out);
    EXPECT_TRUE(out.isIdentity());
    bind(*mesh, rig.hand, 1, 0, 3);
    mesh->getBoneTransform(rig.hand, out);
    // Inverse of T(4,0,0)·S(2): x' = 0.5x - 2, so row 0 ends in -2 and the diagonal is 0.5.
    const std::vector<float> meshToHand = {0.5f, 0, 0, -2, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    EXPECT_EQ(rowsOf(out), meshToHand);

    // Moving the bone leaves it; binding again takes the transform of that moment.
    rig.arm->setTranslation(0, 8, 0);
    mesh->getBoneTransform(rig.hand, out);
    // The rest transform is stored at binding; posing the arm afterwards does not change it.
    EXPECT_EQ(rowsOf(out), meshToHand);
    // Binding the hand again replaces its rest transform with the inverse of the current pose,
    // T(0,8,0)·S(2), so y' = 0.5y - 4.
    bind(*mesh, rig.hand, 1, 0, 1);
    mesh->getBoneTransform(rig.hand, out);
    EXPECT_EQ(rowsOf(out), (std::vector<float>{0.5f, 0, 0, 0, 0, 0.5f, 0, -4, 0, 0, 0.5f, 0, 0, 0, 0, 1}));
}

// Skinning in the rest pose multiplies each bone's current transform by its stored inverse, which
// is identity, so drawn values equal the base.
TEST(SkinnedMesh, RestPoseReproducesTheBase)
{
    Rig rig;
    rig.skeleton->setTranslation(7, 0, 0);
    rig.arm->setTranslation(10, -20, 5);
    rig.arm->setScale(2, 2, 2);
    rig.hand->setTransform(fromRows(QUARTER_TURN_Z));
    rig.hand->setTranslation(3, 0, 0);
    // Six vertices with mixed signs and a large range, so any rounding or accumulation error in
    // the identity path would show.
    auto base = vertices(shortArray({100, -200, 300, -1000, 2000, 30, 8, 6, -4, 500, 600, 700, 2, 4, 6, -30, 31, 32}));
    // Normals include -128 and odd values; they must also come back unchanged.
    base->setNormals(byteArray({0, 0, 127, 0, 127, 0, 127, 0, 0, -90, 90, 0, 0, -128, 0, 1, 2, 3}));
    auto mesh = skinnedMesh(base, rig.skeleton);
    // Weights 5 on the skeleton and 1 on arm and hand differ, but in the rest pose any mix of
    // identity shares gives back the base.
    bind(*mesh, rig.skeleton, 5, 0, 2);
    bind(*mesh, rig.arm, 1, 2, 2);
    // The hand binds vertices 3 and 4; the arm binds 2 and 3, so vertex 3 splits half and half.
    bind(*mesh, rig.hand, 1, 3, 2); // vertex 3: half arm, half hand
    // Vertex 5 is bound to nothing.
    skin(*mesh);
    EXPECT_EQ(drawnPositions(*mesh), values(base->getPositions(nullptr)));
    EXPECT_EQ(drawnNormals(*mesh), values(base->getNormals()));
    // The same again: nothing accumulates between draws.
    skin(*mesh);
    EXPECT_EQ(drawnPositions(*mesh), values(base->getPositions(nullptr)));
}

TEST(SkinnedMesh, WeightsShareEachVertexBetweenBones)
{
    Rig rig;
    auto other = Group::create();
    rig.skeleton->addChild(other);
    auto base = vertices(shortArray({100, 10, -10, 100, 10, -10}));
    auto mesh = skinnedMesh(base, rig.skeleton);
    // Weights 1 and 3 on vertex 0 normalise to 0.25 and 0.75; vertex 1 is never bound.
    bind(*mesh, rig.arm, 1, 0, 1);
    bind(*mesh, other, 3, 0, 1);
    rig.arm->setTranslation(40, 0, 0);
    other->setTranslation(80, 0, 0);
    skin(*mesh);
    // A quarter of (140, 10, -10) and three quarters of (180, 10, -10), each truncated toward zero
    // as it is added; vertex 1 is bound to neither and keeps the base values.
    EXPECT_EQ(drawnPositions(*mesh), (Values{35 + 135, 2 + 7, -2 - 7, 100, 10, -10}));

    float weights[1];
    ASSERT_EQ(mesh->getBoneVertices(rig.arm, nullptr, weights, 1), 1);
    EXPECT_FLOAT_EQ(weights[0], 0.25f);
    ASSERT_EQ(mesh->getBoneVertices(other, nullptr, weights, 1), 1);
    EXPECT_FLOAT_EQ(weights[0], 0.75f);
}

TEST(SkinnedMesh, IntegerTranslationMovesVerticesExactly)
{
    // Each case stores vertices under a different scale and bias; a whole-unit translation must
    // land on exact stored integers.
    struct Case {
        const char* what;
        float scale;
        std::vector<float> bias; // empty: none
    } cases[] = {
        {"scale 1, no bias", 1.0f, {}},
        {"scale 1, bias", 1.0f, {5, -6, 7}},
        {"half scale, bias", 0.5f, {1, 2, 3}},
        {"quarter scale, bias", 0.25f, {-3, 7, 0.5f}},
        {"scale 2, bias", 2.0f, {100, -100, 0}},
    };
    const float translation[3] = {4, -2, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        // With scale 0.5 a shown shift of 4 is a stored shift of 8, still an integer, so no
        // rounding is expected.
        auto base = vertices(shortArray({0, 0, 0, 100, -200, 300, -1000, 50, 12}), c.scale,
                             c.bias.empty() ? nullptr : c.bias.data());
        auto mesh = skinnedMesh(base, rig.skeleton);
        bind(*mesh, rig.hand, 1, 0, 3);
        rig.arm->setTranslation(translation[0], translation[1], translation[2]);
        skin(*mesh);
        const auto& drawn = mesh->getDrawVertexBuffer();
        float drawnScaleBias[4], baseScaleBias[4];
        drawn->getPositions(drawnScaleBias);
        base->getPositions(baseScaleBias);
        // The drawn buffer keeps the base's scale and bias when nothing overflows.
        EXPECT_EQ(std::vector<float>(drawnScaleBias, drawnScaleBias + 4),
                  std::vector<float>(baseScaleBias, baseScaleBias + 4));
        for (int v = 0; v < 3; ++v) {
            const auto before = base->getVertex(v);
            const auto after = drawn->getVertex(v);
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(after[size_t(a)], before[size_t(a)] + translation[a]) << "vertex " << v << " axis " << a;
        }
    }
}

TEST(SkinnedMesh, BonesActOnScaledAndBiasedPositions)
{
    Rig rig;
    const float bias[3] = {2, 4, 0};
    auto base = vertices(shortArray({10, 20, 6}), 0.5f, bias);
    auto mesh = skinnedMesh(base, rig.skeleton);
    bind(*mesh, rig.arm, 1, 0, 1);
    rig.arm->setTransform(fromRows(QUARTER_TURN_Z));
    skin(*mesh);
    // Shown at (7, 14, 3), turned to (-14, 7, 3): stored as ((-14, 7, 3) - bias) / 0.5.
    EXPECT_EQ(drawnPositions(*mesh), (Values{-32, 6, 6}));
    const auto shown = mesh->getDrawVertexBuffer()->getVertex(0);
    EXPECT_EQ(std::vector<float>(shown.begin(), shown.end()), (std::vector<float>{-14, 7, 3}));
}

TEST(SkinnedMesh, NormalsTurnAtTheirOwnWidth)
{
    // The same normal values stored as 8-bit and 16-bit arrays; the drawn normals must keep the
    // source's component type.
    struct Case {
        const char* what;
        boost::shared_ptr<VertexArray> normals;
    } cases[] = {
        {"8-bit", byteArray({127, 0, 0, 0, -100, 5})},
        {"16-bit", shortArray({127, 0, 0, 0, -100, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const float bias[3] = {9, 9, 9};
        // Position scale 3 and bias 9 must not touch normals, which are turned by the bone's
        // rotation only.
        auto base = vertices(shortArray({1, 2, 3, 4, 5, 6}), 3.0f, bias);
        base->setNormals(c.normals);
        auto mesh = skinnedMesh(base, rig.skeleton);
        bind(*mesh, rig.arm, 1, 0, 2);
        rig.arm->setTransform(fromRows(QUARTER_TURN_Z));
        rig.arm->setTranslation(50, 50, 50); // moves positions, never normals
        skin(*mesh);
        const auto& drawnNormalArray = mesh->getDrawVertexBuffer()->getNormals();
        ASSERT_TRUE(drawnNormalArray);
        EXPECT_EQ(drawnNormalArray->getComponentType(), c.normals->getComponentType());
        // A quarter turn about z maps (x, y, z) to (-y, x, z): (127, 0, 0) gives (0, 127, 0) and
        // (0, -100, 5) gives (100, 0, 5).
        EXPECT_EQ(drawnNormals(*mesh), (Values{0, 127, 0, 100, 0, 5}));
    }

    // Without normals only positions are skinned.
    Rig rig;
    auto base = vertices(shortArray({1, 2, 3}));
    auto mesh = skinnedMesh(base, rig.skeleton);
    bind(*mesh, rig.arm, 1, 0, 1);
    rig.arm->setTranslation(1, 1, 1);
    skin(*mesh);
    EXPECT_FALSE(mesh->getDrawVertexBuffer()->getNormals());
    // (1, 2, 3) moved by (1, 1, 1) is (2, 3, 4) under scale 1 and no bias.
    EXPECT_EQ(drawnPositions(*mesh), (Values{2, 3, 4}));
}

TEST(SkinnedMesh, PositionsPastTheirWidthAreReportedAndDrawnUnderALargerScale)
{
    Rig rig;
    const float bias[3] = {1, 2, 3};
    // Stored values near the 16-bit limit; a shift of 10 pushes x and y past it and z to exactly
    // 32767.
    auto base = vertices(shortArray({32760, -32760, 32757, 0, 0, 0}), 1.0f, bias);
    auto mesh = skinnedMesh(base, rig.skeleton);
    bind(*mesh, rig.arm, 1, 0, 2);
    rig.arm->setTranslation(10, -10, 10);
    const std::string err = skin(*mesh);
    // 32770 and -32770 leave 16 bits; 32767 fits but is reported all the same. Every position
    // is drawn at half its value under twice the scale, never wrapped.
    EXPECT_EQ(drawnPositions(*mesh), (Values{16385, -16385, 16383, 5, -5, 5}));
    float scaleBias[4];
    mesh->getDrawVertexBuffer()->getPositions(scaleBias);
    // The scale doubles to 2 while the bias (1, 2, 3) stays.
    EXPECT_EQ(std::vector<float>(scaleBias, scaleBias + 4), (std::vector<float>{2, 1, 2, 3}));
    const auto shown = mesh->getDrawVertexBuffer()->getVertex(0);
    // Shown values: 2 * 16385 + 1 = 32771, 2 * -16385 + 2 = -32768, 2 * 16383 + 3 = 32769; the z
    // truncation loses one unit.
    EXPECT_EQ(std::vector<float>(shown.begin(), shown.end()), (std::vector<float>{32771, -32768, 32769}));
    const std::string overflows = "++++++++++++++++++++++ X overflow!!  32770.00\n"
                                  "++++++++++++++++++++++ Y overflow!!  -32770.00\n"
                                  "++++++++++++++++++++++ Z overflow!!  32767.00\n";
    EXPECT_NE(err.find("Composite bone transform\n"), std::string::npos) << err;
    // The three overflow lines are the last output, after the matrices, one per axis of vertex 0.
    EXPECT_EQ(err.substr(err.size() - overflows.size()), overflows) << err;
    // Back within range, the base's scale again.
    rig.arm->setTranslation(0, 0, 0);
    skin(*mesh);
    // Once nothing overflows the drawn buffer goes back to the base's values and scale; the larger
    // scale does not persist.
    EXPECT_EQ(drawnPositions(*mesh), values(base->getPositions(nullptr)));
    mesh->getDrawVertexBuffer()->getPositions(scaleBias);
    EXPECT_EQ(scaleBias[0], 1.0f);

    // 8-bit positions at their own width.
    Rig small;
    auto bytes = vertices(byteArray({120, -120, 3}));
    auto byteMesh = skinnedMesh(bytes, small.skeleton);
    bind(*byteMesh, small.arm, 1, 0, 1);
    small.arm->setTranslation(10, -10, 10);
    const std::string byteErr = skin(*byteMesh);
    // Byte positions 120 + 10 = 130 and -130 pass 127; halved to 65 and -65, and 3 + 10 = 13 is
    // truncated to 6.
    EXPECT_EQ(drawnPositions(*byteMesh), (Values{65, -65, 6}));
    byteMesh->getDrawVertexBuffer()->getPositions(scaleBias);
    EXPECT_EQ(scaleBias[0], 2.0f);
    EXPECT_NE(byteErr.find("++++++++++++++++++++++ X overflow!!    130.00\n"), std::string::npos) << byteErr;
    EXPECT_NE(byteErr.find("++++++++++++++++++++++ Y overflow!!   -130.00\n"), std::string::npos) << byteErr;
    // 13 fits easily in 8 bits, so z is not reported.
    EXPECT_EQ(byteErr.find("Z overflow"), std::string::npos) << byteErr;
}

TEST(SkinnedMesh, OverflowsFollowTheMatricesOfTheirRecord)
{
    // Vertex 0 overflows under the second record, vertex 1 under the first: each line comes
    // after the matrices of the record whose share overflowed.
    Rig rig;
    // Vertex 0 has both bones with weight 1 each; vertex 1 only the arm.
    auto mesh = skinnedMesh(vertices(shortArray({32700, 0, 0, 32760, 0, 0})), rig.skeleton);
    bind(*mesh, rig.arm, 1, 0, 2);
    bind(*mesh, rig.hand, 1, 0, 1);
    rig.arm->setTranslation(10, 0, 0);
    rig.hand->setTranslation(1000, 0, 0);
    const std::string err = skin(*mesh);
    // Vertex 1 under the arm alone: 32760 + 10 = 32770, reported while the first record is
    // applied.
    const size_t first = err.find("++++++++++++++++++++++ X overflow!!  32770.00\n");
    const size_t secondRecord = err.rfind("boneToRootTrans\n");
    // Vertex 0 is a running sum: the arm's half of 32710 is 16355, the hand (under the arm, so
    // moved 1010) adds half of 33710, 16855, giving 33210 after the second record.
    const size_t second = err.find("++++++++++++++++++++++ X overflow!!  33210.00\n");
    ASSERT_NE(first, std::string::npos) << err;
    ASSERT_NE(second, std::string::npos) << err;
    EXPECT_LT(first, secondRecord) << err;
    EXPECT_LT(secondRecord, second) << err;
    // The next overflow after the first line's end is the second line itself, so no other overflow
    // line appears.
    EXPECT_EQ(err.find("overflow", err.find('\n', first)), err.find("overflow", second)) << err; // no other line
}

TEST(SkinnedMesh, EveryDrawReportsItsMatrices)
{
    Rig rig;
    auto mesh = skinnedMesh(vertices(shortArray({1, 2, 3})), rig.skeleton);
    bind(*mesh, rig.arm, 1, 0, 1);
    rig.arm->setTranslation(10, 0, 0);
    const std::string matrix = "[    1.00     0.00     0.00     0.00 ]\n"
                               "[    0.00     1.00     0.00     0.00 ]\n"
                               "[    0.00     0.00     1.00     0.00 ]\n";
    // Three matrices per bound record: the bone's current transform, its stored rest transform,
    // and their product used for skinning.
    const std::string expected = "boneToRootTrans\n" + matrix + "[   10.00     0.00     0.00     1.00 ]\n\n"
                                 "restTransform\n" + matrix + "[    0.00     0.00     0.00     1.00 ]\n\n"
                                 "Composite bone transform\n" + matrix + "[   10.00     0.00     0.00     1.00 ]\n\n";
    EXPECT_EQ(skin(*mesh), expected);
    // The report is printed on every skin, not only on the first.
    EXPECT_EQ(skin(*mesh), expected);

    // Every element as "%8.2f" prints it: ties to even, negative zeros, values too wide for the
    // field, and values past any fixed range.
    const std::vector<float> rows = {0.125f, 0.375f, -0.004f, 2.675f,     -0.0f,  1.005f, 99999.995f, -1234567.8f,
                                     3.0e9f, -1.0e20f, 0.0049999f, -0.995f, 0, 0, 0, 1};
    rig.arm->setTranslation(0, 0, 0);
    rig.arm->setTransform(fromRows(rows));
    std::string columns;
    // Builds the expected text column by column, since each printed line is one column of the
    // matrix.
    for (int column = 0; column < 4; ++column) {
        columns += "[";
        for (int row = 0; row < 4; ++row) {
            char field[64];
            // The same "%8.2f " format as the engine, so ties, negative zeros and over-wide values
            // must match character for character.
            std::snprintf(field, sizeof field, "%8.2f ", double(rows[size_t(row * 4 + column)]));
            columns += field;
        }
        columns += "]\n";
    }
    const std::string err = skin(*mesh);
    // Only the first printed matrix is compared; it holds the arm's transform as set from rows.
    EXPECT_EQ(err.substr(0, std::string("boneToRootTrans\n").size() + columns.size()), "boneToRootTrans\n" + columns)
        << err;
}

TEST(SkinnedMesh, BaseVertexDataIsNeverWritten)
{
    Rig rig;
    const ombrix_test::FullBase full;
    // FullBase gives a vertex buffer with positions, normals, colours and texture coordinates,
    // each array kept for checks.
    const auto& [positions, normals, colors, coords, base] = full;
    // Raw bytes of the base arrays, to detect any write by skinning.
    const auto positionBytes = storage(*positions);
    const auto normalBytes = storage(*normals);

    auto mesh = skinnedMesh(base, rig.skeleton);
    // A second mesh drawing from the same base with a pose of its own.
    Rig second;
    // The sibling shares the base vertex buffer but has its own skeleton, so each must write into
    // its own drawn arrays.
    auto sibling = skinnedMesh(base, second.skeleton);
    // Before the first draw the drawn buffer is a duplicate that shares the base's arrays.
    ASSERT_EQ(mesh->getDrawVertexBuffer()->getPositions(nullptr), positions);
    bind(*mesh, rig.arm, 2, 0, 3);
    bind(*mesh, rig.hand, 1, 2, 2);
    bind(*sibling, second.arm, 1, 0, 4);
    rig.arm->setOrientation(30, 0, 0, 1);
    rig.hand->setTranslation(-5, 9, 1);
    second.arm->setTranslation(100, 0, 0);
    for (int draw = 0; draw < 3; ++draw) {
        SCOPED_TRACE(draw);
        skin(*mesh);
        skin(*sibling);
        // After every draw of either mesh the base arrays are byte for byte unchanged.
        EXPECT_EQ(storage(*positions), positionBytes);
        EXPECT_EQ(storage(*normals), normalBytes);
        const auto& drawn = mesh->getDrawVertexBuffer();
        EXPECT_NE(drawn, base);
        EXPECT_NE(drawn->getPositions(nullptr), positions);
        EXPECT_NE(drawn->getNormals(), normals);
        // The two meshes never share a drawn position array, or one draw would overwrite the
        // other.
        EXPECT_NE(drawn->getPositions(nullptr), sibling->getDrawVertexBuffer()->getPositions(nullptr));
    }
    EXPECT_NE(drawnPositions(*mesh), values(positions));
    // The second mesh moved by its own bone only: 100 shown units are 200 stored ones.
    EXPECT_EQ(drawnPositions(*sibling), (Values{300, 200, 300, -200, 500, -600, 207, 8, 9, 210, 11, 12}));

    // Colours, texture coordinates and the default colour are the base's, and follow it.
    const auto& drawn = mesh->getDrawVertexBuffer();
    EXPECT_EQ(drawn->getColors(), colors);
    float scaleBias[4];
    EXPECT_EQ(drawn->getTexCoords(0, scaleBias), coords);
    // Texture coordinates keep their own scale and bias; the drawn buffer returns the same array
    // and values.
    EXPECT_EQ(std::vector<float>(scaleBias, scaleBias + 4), (std::vector<float>{0.25f, 1, 2, 3}));
    EXPECT_EQ(drawn->getDefaultColor(), 0x7F102030);
    auto newColors = VertexArray::create(4, 3, 1);
    base->setColors(newColors);
    base->setDefaultColor(0x01020304);
    // Skinning picks up base changes to colours and default colour on the next draw.
    skin(*mesh);
    EXPECT_EQ(mesh->getDrawVertexBuffer()->getColors(), newColors);
    EXPECT_EQ(mesh->getDrawVertexBuffer()->getDefaultColor(), 0x01020304);
}

TEST(SkinnedMesh, SkinningStaysWithinEveryArray)
{
    // The per-vertex weights are sized when the skeleton is set (4 vertices here, and a range
    // bound past them); the base's arrays can be replaced by shorter or longer ones afterwards.
    const boost::shared_ptr<VertexArray> none;
    struct Case {
        const char* what;
        boost::shared_ptr<VertexArray> positions;
        boost::shared_ptr<VertexArray> normals;
        Values skinnedPositions;
        Values skinnedNormals;
    } cases[] = {
        {"shorter positions", shortArray({1, 1, 1, 2, 2, 2}), none, {9, 1, 1, 8, 2, 2}, {}},
        {"longer positions", shortArray({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}), none,
         {9, 1, 1, 8, 2, 2, 7, 3, 3, 6, 4, 4, 5, 5, 5, 6, 6, 6}, {}},
        {"normals shorter than positions", shortArray({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}),
         byteArray({1, 0, 0, 2, 0, 0}), {9, 1, 1, 8, 2, 2, 7, 3, 3, 6, 4, 4, 5, 5, 5, 6, 6, 6}, {0, 1, 0, 0, 2, 0}},
        {"16-bit normals, longer than the weights", shortArray({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}),
         shortArray({1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0}),
         {9, 1, 1, 8, 2, 2, 7, 3, 3, 6, 4, 4, 5, 5, 5, 6, 6, 6},
         {0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 5, 0, 0, 6, 0, 0}},
        {"8-bit positions in place of 16-bit ones", byteArray({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}), none,
         {9, 1, 1, 8, 2, 2, 7, 3, 3, 6, 4, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        auto base = vertices(shortArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        base->setNormals(byteArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        auto mesh = skinnedMesh(base, rig.skeleton);
        bind(*mesh, rig.arm, 1, 0, 6);
        rig.arm->setTransform(fromRows(QUARTER_TURN_Z));
        rig.arm->setTranslation(10, 0, 0);
        // Positions out first, so that arrays of any length are accepted.
        base->setPositions(none, 1.0f, nullptr);
        base->setNormals(c.normals);
        base->setPositions(c.positions, 1.0f, nullptr);
        skin(*mesh);
        EXPECT_EQ(drawnPositions(*mesh), c.skinnedPositions);
        EXPECT_EQ(drawnNormals(*mesh), c.skinnedNormals);
    }
}

TEST(SkinnedMesh, NoPositionsNoSkinning)
{
    Rig rig;
    auto base = vertices(shortArray({1, 2, 3, 4, 5, 6}));
    auto mesh = skinnedMesh(base, rig.skeleton);
    bind(*mesh, rig.arm, 1, 0, 2);
    base->setPositions(boost::shared_ptr<VertexArray>(), 1.0f, nullptr);
    std::string err;
    boost::shared_ptr<VertexBuffer> drawn;
    // With no positions prepareVertexBuffer still returns the drawn buffer and prints no matrices.
    err = errorOutput([&] { drawn = mesh->prepareVertexBuffer(); });
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn, mesh->getDrawVertexBuffer());
    EXPECT_FALSE(drawn->getPositions(nullptr));
    EXPECT_EQ(err, "");

    // A mesh made without positions at all has no per-vertex weights.
    Rig empty;
    // A vertex buffer without positions has no vertex count, so no per-vertex weights are sized.
    auto bare = SkinnedMesh::create(VertexBuffer::create(), strip(), AppearancePtr(), empty.skeleton);
    bind(*bare, empty.arm, 1, 0, 3);
    float weights[3] = {-1, -1, -1};
    EXPECT_EQ(bare->getBoneVertices(empty.arm, nullptr, weights, 3), 3);
    // Every reported weight is 0 because there is no vertex data to hold the sums.
    EXPECT_EQ(std::vector<float>(weights, weights + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_FALSE(bare->prepareVertexBuffer()->getPositions(nullptr));
}

#endif

TEST(SkinnedMesh, BoneVerticesListEveryRangeOfTheBone)
{
    Rig rig;
    auto mesh = skinnedMesh(vertices(shortArray({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3})), rig.skeleton);
    bind(*mesh, rig.arm, 1, 0, 2);
    // Overlaps vertex 1: arm weights 1 and 3 plus hand weight 1 make its sum 5.
    bind(*mesh, rig.arm, 3, 1, 2); // overlaps vertex 1
    bind(*mesh, rig.hand, 1, 1, 1);
    // Vertices 4 and 5 lie past the four-vertex base; they are listed with weight 0.
    bind(*mesh, rig.arm, 2, 3, 3); // vertices 4 and 5 are past the mesh's vertices
    // Sums: vertex 0 1, vertex 1 5, vertex 2 3, vertex 3 2.
    const std::vector<int> indices = {0, 1, 1, 2, 3, 4, 5};
    // Per record: vertex 0 1/1, vertex 1 1/5 and 3/5, vertex 2 3/3, vertex 3 2/2; overlapping
    // records stay separate entries.
    const std::vector<float> weights = {1.0f, 0.2f, 0.6f, 1.0f, 1.0f, 0.0f, 0.0f};

    // Capacity 0 or negative with both arrays null just counts entries: 2 + 2 + 3 = 7.
    EXPECT_EQ(mesh->getBoneVertices(rig.arm, nullptr, nullptr, 0), 7);
    EXPECT_EQ(mesh->getBoneVertices(rig.arm, nullptr, nullptr, -1), 7);
    EXPECT_EQ(mesh->getBoneVertices(rig.hand, nullptr, nullptr, 0), 1);
    EXPECT_EQ(mesh->getBoneVertices(rig.skeleton, nullptr, nullptr, 0), 0);

    std::vector<int> gotIndices(7, -1);
    std::vector<float> gotWeights(7, -1.0f);
    ASSERT_EQ(mesh->getBoneVertices(rig.arm, gotIndices.data(), gotWeights.data(), 7), 7);
    EXPECT_EQ(gotIndices, indices);
    for (size_t k = 0; k < weights.size(); ++k)
        EXPECT_FLOAT_EQ(gotWeights[k], weights[k]) << k;

    std::vector<int> onlyIndices(7, -1);
    // A large capacity is fine; only a capacity below the count is rejected.
    EXPECT_EQ(mesh->getBoneVertices(rig.arm, onlyIndices.data(), nullptr, INT_MAX), 7);
    EXPECT_EQ(onlyIndices, indices);
    std::vector<float> onlyWeights(7, -1.0f);
    EXPECT_EQ(mesh->getBoneVertices(rig.arm, nullptr, onlyWeights.data(), 7), 7);
    for (size_t k = 0; k < weights.size(); ++k)
        EXPECT_FLOAT_EQ(onlyWeights[k], weights[k]) << k;
    // The hand's single entry is vertex 1 with 1/5 of its sum.
    ASSERT_EQ(mesh->getBoneVertices(rig.hand, gotIndices.data(), gotWeights.data(), 1), 1);
    EXPECT_EQ(gotIndices[0], 1);
    EXPECT_FLOAT_EQ(gotWeights[0], 0.2f);

    // One short, in every form that writes.
    struct Case {
        const char* what;
        int* indices;
        float* weights;
        int capacity;
    } shortCases[] = {
        {"both arrays", gotIndices.data(), gotWeights.data(), 6},
        {"indices only", gotIndices.data(), nullptr, 6},
        {"weights only", nullptr, gotWeights.data(), 6},
        {"negative capacity", gotIndices.data(), gotWeights.data(), -1},
    };
    // A capacity of 6 for 7 entries, or a negative one, throws whenever an array would be written.
    for (const Case& c : shortCases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(mesh->getBoneVertices(rig.arm, c.indices, c.weights, c.capacity), std::invalid_argument,
                           TOO_SMALL);
    }
}

#ifdef OMBRIX_M3G_DESKTOP
// The floating-point skinning; the handset build skins in fixed point (its own tests).
TEST(SkinnedMesh, DuplicateIsAWorkingCopy)
{
    Rig rig;
    rig.arm->setTranslation(3, 0, 0);
    auto base = vertices(shortArray({12, 20, 32, 40, 52, 60, 72, 80, 92}));
    const std::vector<IndexBufferPtr> strips = {strip(), strip()};
    auto appearance = Appearance::create();
    const std::vector<AppearancePtr> appearances = {appearance, AppearancePtr()};
    auto mesh = SkinnedMesh::create(base, strips.data(), appearances.data(), 2, rig.skeleton);
    // User IDs show which objects were copied with their settings.
    mesh->setUserID(77);
    rig.skeleton->setUserID(5);
    bind(*mesh, rig.arm, 1, 0, 2);
    bind(*mesh, rig.hand, 3, 1, 2);

    boost::shared_ptr<Object3D> duplicate;
    // duplicate prints nothing, unlike addTransform, even though it copies bone records.
    const std::string err = errorOutput([&] { duplicate = mesh->duplicate(); });
    EXPECT_EQ(err, "");
    auto copy = boost::dynamic_pointer_cast<SkinnedMesh>(duplicate);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, mesh);
    EXPECT_EQ(copy->getUserID(), 77);
    // Vertex buffer, index buffers and appearances are shared with the original, not copied.
    EXPECT_EQ(copy->getVertexBuffer(), base);
    ASSERT_EQ(copy->getSubmeshCount(), 2);
    EXPECT_EQ(copy->getIndexBuffer(0), strips[0]);
    EXPECT_EQ(copy->getIndexBuffer(1), strips[1]);
    EXPECT_EQ(copy->getAppearance(0), appearance);
    EXPECT_FALSE(copy->getAppearance(1));
    // The copy registers itself as a user of the shared appearance.
    EXPECT_EQ(appearance->getUserCount(copy), 1);

    // The skeleton is copied, with the copy as its parent.
    const GroupPtr skeleton = copy->getSkeleton();
    ASSERT_TRUE(skeleton);
    EXPECT_NE(skeleton, rig.skeleton);
    EXPECT_EQ(skeleton->getUserID(), 5);
    EXPECT_EQ(skeleton->getParent(), copy);
    ASSERT_EQ(copy->getChildCount(), 1);
    ASSERT_EQ(skeleton->getChildCount(), 1);
    const NodePtr arm = skeleton->getChild(0);
    ASSERT_EQ(arm->getChildCount(), 1);
    const NodePtr hand = arm->getChild(0);

    // Records, weights and rest transforms belong to the copied bones.
    EXPECT_EQ(copy->getBoneVertices(rig.arm, nullptr, nullptr, 0), 0);
    int indices[2];
    float weights[2];
    ASSERT_EQ(copy->getBoneVertices(arm, indices, weights, 2), 2);
    EXPECT_EQ(std::vector<int>(indices, indices + 2), (std::vector<int>{0, 1}));
    EXPECT_FLOAT_EQ(weights[0], 1.0f);
    // Vertex 1 has arm weight 1 and hand weight 3, so 0.25 and 0.75.
    EXPECT_FLOAT_EQ(weights[1], 0.25f);
    ASSERT_EQ(copy->getBoneVertices(hand, indices, weights, 2), 2);
    EXPECT_FLOAT_EQ(weights[0], 0.75f);
    EXPECT_FLOAT_EQ(weights[1], 1.0f);
    Transform original, copied;
    mesh->getBoneTransform(rig.arm, original);
    copy->getBoneTransform(arm, copied);
    // Rest transforms are copied unchanged: the arm's is the inverse of its (3, 0, 0) translation,
    // not identity.
    EXPECT_EQ(rowsOf(copied), rowsOf(original));
    EXPECT_FALSE(copied.isIdentity());
    EXPECT_EQ(copy->getSkeleton()->getChild(0)->getParent(), copy->getSkeleton());

    // Each follows its own skeleton. Vertex 1 is a quarter arm, three quarters hand.
    hand->setTranslation(0, 4, 0);
    skin(*copy);
    skin(*mesh);
    EXPECT_EQ(drawnPositions(*mesh), values(base->getPositions(nullptr)));
    // Vertex 1: 0.25 * 52 + 0.75 * 56 = 55 in y; vertex 2, hand only, goes from 80 to 84; vertex
    // 0, arm only, stays.
    EXPECT_EQ(drawnPositions(*copy), (Values{12, 20, 32, 40, 55, 60, 72, 84, 92}));
    rig.arm->setTranslation(103, 0, 0);
    skin(*copy);
    // Moving the original's arm does not affect the copy, which follows its own bones.
    EXPECT_EQ(drawnPositions(*copy), (Values{12, 20, 32, 40, 55, 60, 72, 84, 92}));
}

#endif

namespace {

// Positions (ObjectIndex 2), a vertex buffer (3), an index buffer (4), an appearance (5), the
// hand (6) below the arm (7) below the skeleton (8), a group outside (9); the skinned mesh is
// ObjectIndex 10.
std::vector<ObjectRecord> skinnedScene(const SkinnedMeshFields& mesh, const ObjectRecord* outside = nullptr)
{
    // Four vertices forming a 10-unit square, one strip of four indices.
    ombrix_writer::VertexArrayFields positions;
    positions.vertexCount = 4;
    positions.values = {0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0};
    ombrix_writer::VertexBufferFields vertexFields;
    vertexFields.positions = 2;
    ombrix_writer::TriangleStripArrayFields strips;
    strips.stripLengths = {4};
    ombrix_writer::GroupFields arm;
    arm.children = {6};
    arm.componentTransform = ombrix_writer::ComponentTransform();
    // The arm is translated (5, 0, 0), so its loaded rest transform translates by -5.
    arm.componentTransform->translation = {5, 0, 0};
    ombrix_writer::GroupFields skeleton;
    skeleton.userID = 88;
    skeleton.children = {7};
    return {ombrix_writer::vertexArrayRecord(positions),
            ombrix_writer::vertexBufferRecord(vertexFields),
            ombrix_writer::triangleStripArrayRecord(strips),
            ombrix_writer::appearanceRecord({}),
            ombrix_writer::groupRecord({}),
            ombrix_writer::groupRecord(arm),
            ombrix_writer::groupRecord(skeleton),
            outside ? *outside : ombrix_writer::groupRecord({}),
            ombrix_writer::skinnedMeshRecord(mesh)};
}

// Builds mesh fields that reference the scene's vertex buffer, strip and appearance; each
// BoneReference is node, first vertex, count, weight.
SkinnedMeshFields skinnedFields(uint32_t skeleton, std::vector<BoneReference> transforms)
{
    SkinnedMeshFields f;
    f.vertexBuffer = 3;
    f.submeshes = {{4, 5}};
    f.skeleton = skeleton;
    f.transforms = std::move(transforms);
    return f;
}

} // namespace

TEST(SkinnedMesh, LoadBuildsTheSkinning)
{
    // The arm binds vertices 0 and 1 at weight 1; the hand binds 1 to 3 at weight 3.
    SkinnedMeshFields fields = skinnedFields(8, {{7, 0, 2, 1}, {6, 1, 3, 3}});
    fields.userID = 31;
    const auto result = loadObjects(skinnedScene(fields));
    // objects[i] holds ObjectIndex i + 1, so the mesh, index 10, is objects[9].
    ASSERT_EQ(result.objects.size(), 10u);
    auto mesh = boost::dynamic_pointer_cast<SkinnedMesh>(result.objects[9]);
    ASSERT_TRUE(mesh);
    auto skeleton = boost::dynamic_pointer_cast<Group>(result.objects[7]);
    auto arm = boost::dynamic_pointer_cast<Node>(result.objects[6]);
    auto hand = boost::dynamic_pointer_cast<Node>(result.objects[5]);
    ASSERT_TRUE(skeleton && arm && hand);
    EXPECT_EQ(mesh->getUserID(), 31);
    EXPECT_EQ(mesh->getVertexBuffer(), result.objects[2]);
    EXPECT_EQ(mesh->getSkeleton(), skeleton);
    EXPECT_EQ(skeleton->getParent(), mesh);
    ASSERT_EQ(mesh->getChildCount(), 1);

    int indices[3];
    float weights[3];
    ASSERT_EQ(mesh->getBoneVertices(arm, indices, weights, 3), 2);
    EXPECT_EQ(std::vector<int>(indices, indices + 2), (std::vector<int>{0, 1}));
    EXPECT_FLOAT_EQ(weights[0], 1.0f);
    // Vertex 1 sums 1 + 3 = 4, so the arm has 0.25 and the hand 0.75.
    EXPECT_FLOAT_EQ(weights[1], 0.25f);
    ASSERT_EQ(mesh->getBoneVertices(hand, indices, weights, 3), 3);
    EXPECT_EQ(std::vector<int>(indices, indices + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(weights[0], 0.75f);
    EXPECT_FLOAT_EQ(weights[1], 1.0f);
    Transform rest;
    mesh->getBoneTransform(arm, rest);
    EXPECT_EQ(rowsOf(rest), (std::vector<float>{1, 0, 0, -5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

#ifdef OMBRIX_M3G_DESKTOP
    // Each transform is reported as it is added, then the sums of the whole mesh.
    EXPECT_EQ(result.err.find("addTransform: 0 2 \naddTransform matrix\n"), 0u) << result.err;
    EXPECT_NE(result.err.find("addTransform: 1 3 \naddTransform matrix\n"), std::string::npos) << result.err;
    // Each line is vertex, weight sum and 1 / sum; vertices 2 and 3 have sum 3 and norm 0.33.
    const std::string sums = "weight sum and norm\n"
                             "0 sum:1 norm:    1.00\n"
                             "1 sum:4 norm:    0.25\n"
                             "2 sum:3 norm:    0.33\n"
                             "3 sum:3 norm:    0.33\n"
                             "\n";
    ASSERT_GE(result.err.size(), sums.size());
    EXPECT_EQ(result.err.substr(result.err.size() - sums.size()), sums) << result.err;
#else
    // The bones are numbered at set-up, the skeleton first; nothing is reported per transform.
    EXPECT_EQ(result.err.find("+++Bone traverse+++  Node:[88], index:0\n"), 0u) << result.err;
    EXPECT_NE(result.err.find("initBoneInfoArray(), create BG for bone[88]  boneIndex=0\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("addTransform"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("weight sum"), std::string::npos) << result.err;
#endif

    // No transforms at all is a skinned mesh that draws its base.
    const auto plain = loadObjects(skinnedScene(skinnedFields(8, {})));
    auto still = boost::dynamic_pointer_cast<SkinnedMesh>(plain.objects.at(9));
    ASSERT_TRUE(still);
    skin(*still);
    const auto& drawn = still->getDrawVertexBuffer();
    std::vector<float> shown;
    for (int v = 0; v < 4; ++v)
        for (float c : drawn->getVertex(v))
            shown.push_back(c);
    EXPECT_EQ(shown, (std::vector<float>{0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0}));
}

TEST(SkinnedMesh, LoadRefusesBadReferencesAndRanges)
{
    const char* const SKELETON_INDEX = "SkinnedMesh: file load... invalid Skeleton reference index";
    const char* const SKELETON_TARGET = "SkinnedMesh: file load...  invalid Skeleton target";
    const char* const BONE_INDEX = "SkinnedMesh: file load... invalid Transform node reference index";
    const char* const BONE_TARGET = "SkinnedMesh: file load ... invalid bone target";
    struct Case {
        const char* what;
        SkinnedMeshFields fields;
        const char* message;
    } runtimeCases[] = {
        {"skeleton 0", skinnedFields(0, {}), SKELETON_INDEX},
        {"skeleton is the mesh itself", skinnedFields(10, {}), SKELETON_INDEX},
        {"skeleton far out", skinnedFields(0xFFFFFFFF, {}), SKELETON_INDEX},
        {"skeleton is the header", skinnedFields(1, {}), SKELETON_TARGET},
        {"skeleton is a vertex buffer", skinnedFields(3, {}), SKELETON_TARGET},
        {"skeleton is an appearance", skinnedFields(5, {}), SKELETON_TARGET},
        {"bone 0", skinnedFields(8, {{0, 0, 1, 1}}), BONE_INDEX},
        {"bone 0 after a good one", skinnedFields(8, {{7, 0, 1, 1}, {0, 0, 1, 1}}), BONE_INDEX},
        {"bone is the mesh itself", skinnedFields(8, {{10, 0, 1, 1}}), BONE_INDEX},
        {"bone far out", skinnedFields(8, {{0x80000000, 0, 1, 1}}), BONE_INDEX},
        {"bone is the header", skinnedFields(8, {{1, 0, 1, 1}}), BONE_TARGET},
        {"bone is an index buffer", skinnedFields(8, {{4, 0, 1, 1}}), BONE_TARGET},
    };
    for (const Case& c : runtimeCases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(loadObjects(skinnedScene(c.fields)), std::runtime_error, c.message);
    }
    // The transforms go through addTransform and its checks.
    const Case argumentCases[] = {
        {"bone outside the skeleton", skinnedFields(8, {{9, 0, 1, 1}}), NOT_IN_SKELETON},
        {"weight 0", skinnedFields(8, {{7, 0, 1, 0}}), "weight <= 0"},
        {"negative weight", skinnedFields(8, {{7, 0, 1, -1}}), "weight <= 0"},
        {"no vertices", skinnedFields(8, {{7, 0, 0, 1}}), "numVertices <= 0"},
        {"a count past the int range", skinnedFields(8, {{7, 0, 0x80000000, 1}}), "numVertices <= 0"},
    };
    for (const Case& c : argumentCases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(loadObjects(skinnedScene(c.fields)), std::invalid_argument, c.message);
    }
    const Case rangeCases[] = {
        {"first vertex past the int range", skinnedFields(8, {{7, 0xFFFFFFFF, 1, 1}}), "firstVertex < 0"},
        {"range ends at 65536", skinnedFields(8, {{7, 65535, 1, 1}}), RANGE_END},
    };
    for (const Case& c : rangeCases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(loadObjects(skinnedScene(c.fields)), std::out_of_range, c.message);
    }
}

TEST(SkinnedMesh, LoadRefusesASkeletonThatIsTakenOrAWorld)
{
    const char* const TAKEN = "Attempt to add a skeleton that already has a parent";
    // A group read before the mesh that holds the skeleton.
    ombrix_writer::GroupFields holder;
    // A group read before the mesh takes the skeleton (ObjectIndex 8) as its child, so the mesh
    // cannot adopt it.
    holder.children = {8};
    const ObjectRecord holderRecord = ombrix_writer::groupRecord(holder);
    EXPECT_THROW_EXACT(loadObjects(skinnedScene(skinnedFields(8, {}), &holderRecord)), std::invalid_argument, TAKEN);

    // A second mesh on the skeleton of the first.
    std::vector<ObjectRecord> twice = skinnedScene(skinnedFields(8, {}));
    // The second mesh record, ObjectIndex 11, names the skeleton the first mesh already owns.
    twice.push_back(ombrix_writer::skinnedMeshRecord(skinnedFields(8, {})));
    EXPECT_THROW_EXACT(loadObjects(twice), std::invalid_argument, TAKEN);

    const ObjectRecord world = ombrix_writer::worldRecord({});
    // A World in place of the skeleton is refused when the loader adds it as a child.
    EXPECT_THROW_EXACT(loadObjects(skinnedScene(skinnedFields(9, {}), &world)), std::invalid_argument,
                       "Child is a instance of World.");
}

TEST(SkinnedMesh, LoadRefusesTransformCountsBeyondTheData)
{
    const char* const TOO_LONG = "M3gObjectInputStream: array length exceeds the data left";
    for (uint32_t count : {2u, 0x10000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        SkinnedMeshFields fields = skinnedFields(8, {{7, 0, 1, 1}});
        // The declared transform count is more than the data holds, including values whose byte
        // size would overflow, and the stream refuses it before reading.
        fields.transformCount = count;
        EXPECT_THROW_EXACT(loadObjects(skinnedScene(fields)), std::runtime_error, TOO_LONG);
    }
}

TEST(SkinnedMesh, PrintAddsTheSkeletonAndTheTransformCount)
{
    Rig rig;
    rig.skeleton->setUserID(17);
    auto mesh = skinnedMesh(vertices(shortArray({0, 0, 0, 1, 1, 1, 2, 2, 2})), rig.skeleton);
    bind(*mesh, rig.arm, 1, 0, 1);
    bind(*mesh, rig.arm, 1, 1, 1);
    bind(*mesh, rig.hand, 1, 2, 1);
    const std::string out = printed(*mesh);
    const size_t own = out.find("SkinnedMesh Object\n");
    ASSERT_NE(own, std::string::npos) << out;
    // The Mesh part prints first, then the SkinnedMesh part.
    EXPECT_LT(out.find("Mesh Object\n"), own);
#ifdef OMBRIX_M3G_DESKTOP
    // Three records are counted separately even though two share the arm.
    EXPECT_EQ(out.substr(own), "SkinnedMesh Object\n==================\nSkeleton ID: 17\nTransformReferenceCount: 3\n");
#else
    EXPECT_EQ(out.substr(own), "SkinnedMesh Object\n==================\n\n\n");
#endif
}

TEST(SkinnedMesh, PrintTreeNamesTheClass)
{
    Rig rig;
    auto mesh = skinnedMesh(vertices(shortArray({0, 0, 0, 1, 1, 1, 2, 2, 2})), rig.skeleton);
    ombrix_test::OutputCapture capture;
    mesh->printTree(1);
    const std::string out = capture.out();
    EXPECT_EQ(out.find("+---SkinnedMesh ("), 0u) << out;
    // printTree indents the skeleton below the mesh.
    EXPECT_NE(out.find("\n    +---Group ("), std::string::npos) << out;
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(SkinnedMesh, JavaPeerIsASkinnedMesh)
{
    ombrix_test::FakeJni jni;
    // Only the SkinnedMesh class is known, so a peer made under any other class name would fail.
    jni.knownClasses = {"javax/microedition/m3g/SkinnedMesh"};
    Rig rig;
    auto mesh = skinnedMesh(vertices(shortArray({0, 0, 0, 1, 1, 1, 2, 2, 2})), rig.skeleton);
    EXPECT_NE(mesh->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // The handle passed to the Java constructor is a heap ObjectHandle holding the mesh; the test
    // owns it and deletes it.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, mesh);
    delete cell;
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/SkinnedMesh",
                                                   "GetMethodID <init> (J)V", "NewObject", "DeleteLocalRef"}));
}
#endif

class SkinnedMeshRender : public ombrix_test::GlTest {};

TEST_F(SkinnedMeshRender, RectangleFollowsItsBone)
{
    // A red square from -8 to 8 shown in a 64-pixel view of -32..32; its bone moves it 16 units
    // right. Stored directly, and stored at half size with a bias.
    struct Case {
        const char* what;
        // Stored x and y ranges of the square; the z is always 0.
        int16_t x0, x1, y0, y1;
        float scale;
        std::vector<float> bias;
    } cases[] = {
        {"plain", -8, 8, -8, 8, 1.0f, {0, 0, 0}},
        {"scaled and biased", 4, 12, -4, 4, 2.0f, {-16, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = World::create();
        auto camera = ombrix_test::makeOrthoCamera(32);
        world->addChild(camera);
        world->setActiveCamera(camera);
        auto base = vertices(shortArray({c.x0, c.y0, 0, c.x1, c.y0, 0, c.x0, c.y1, 0, c.x1, c.y1, 0}), c.scale,
                             c.bias.data());
        base->setDefaultColor(int(0xFFFF0000u));
        const auto before = storage(*base->getPositions(nullptr));
        const int four = 4;
        Rig rig;
        auto mesh = SkinnedMesh::create(base, TriangleStripArray::create(0, &four, 1), Appearance::create(),
                                        rig.skeleton);
        world->addChild(mesh);
        // The hand, under the arm, moves every vertex by the arm's 16 units.
        bind(*mesh, rig.hand, 1, 0, 4);
        rig.arm->setTranslation(16, 0, 0);
        {
            ombrix_test::BoundTarget target;
            // Rendering runs skinning, whose printout is discarded.
            errorOutput([&] { target.g3d().render(world); });
        }
        // One pixel per unit with the view's centre at pixel 32, so a centre moved 16 units is at
        // pixel 48.
        EXPECT_TRUE(ombrix_test::pixelIs(48, 32, 0xFF0000)); // the square's new centre
        EXPECT_TRUE(ombrix_test::pixelIs(41, 25, 0xFF0000));
        // The moved square spans pixels 40 to 56, so its old centre and pixel 26 are now
        // background.
        EXPECT_TRUE(ombrix_test::pixelIs(32, 32, 0x000000)); // where it was
        EXPECT_TRUE(ombrix_test::pixelIs(26, 32, 0x000000));
        // Drawing the skinned mesh must leave the base's stored positions unchanged.
        EXPECT_EQ(storage(*base->getPositions(nullptr)), before);
    }
}
