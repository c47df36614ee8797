/*
 * Runs the skinned mesh end to end through the shared test objects: a Rig whose skeleton has an
 * arm child with a hand below it, plus vertex-buffer builders and errorOutput, which captures
 * standard error. Each test builds a mesh over a base buffer, binds vertex ranges to bones with
 * addTransform, poses the bones, and reads the draw buffer that prepareVertexBuffer fills. The
 * tests cover bone numbering, the output shift and scale, the set-up pose, weight sharing, rest
 * transforms, normals, the base staying untouched, base arrays replaced after set-up, huge or
 * non-finite values, picking and duplication.
 */
#include "ExactThrow.h"
#include "SkinningObjects.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::Group;
using ombrix_m3g::Node;
using ombrix_m3g::Object3D;
using ombrix_m3g::RayIntersection;
using ombrix_m3g::SkinnedMesh;
using ombrix_m3g::Transform;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using GroupPtr = boost::shared_ptr<Group>;
using NodePtr = boost::shared_ptr<Node>;
using Floats = std::vector<float>;
// The skinning test objects both builds share.
using namespace ombrix_test;

namespace {

// Creation numbers the skeleton and writes its diagnostics to standard error, so the call runs
// inside errorOutput. That keeps them out of the test log; only the numbering test reads the
// captured text.
boost::shared_ptr<SkinnedMesh> skinnedMesh(const boost::shared_ptr<VertexBuffer>& base, const GroupPtr& skeleton)
{
    const int three = 3;
    boost::shared_ptr<SkinnedMesh> mesh;
    errorOutput([&] {
        mesh = SkinnedMesh::create(base, TriangleStripArray::create(0, &three, 1), Appearance::create(), skeleton);
    });
    return mesh;
}

// The skinned positions as they are drawn: the 16-bit output under the buffer's scale and bias.
Floats shownPositions(SkinnedMesh& mesh)
{
    // Each call is a full skinning pass for the current pose, so tests can re-pose the bones and
    // call again.
    const auto drawn = mesh.prepareVertexBuffer();
    Floats out;
    for (int v = 0; v < drawn->getVertexCount(); ++v)
        for (float c : drawn->getVertex(v))
            out.push_back(c);
    return out;
}

// The scale is 2^(shift - 16), as writeSkinnedOutput sets it, so a shift of 1 gives 1/32768. The
// bias must always be zero.
float shownScale(const SkinnedMesh& mesh)
{
    float scaleBias[4];
    mesh.getDrawVertexBuffer()->getPositions(scaleBias);
    EXPECT_EQ(Floats(scaleBias + 1, scaleBias + 4), (Floats{0, 0, 0}));
    return scaleBias[0];
}

// These are the raw 16-bit values, with no scale applied, at the full scale where 32767 reads as
// 1.0.
std::vector<int16_t> skinnedNormals(SkinnedMesh& mesh)
{
    const auto normals = mesh.prepareVertexBuffer()->getNormals();
    return std::vector<int16_t>(normals->skinnedShorts(), normals->skinnedShorts() + normals->componentTotal());
}

void expectNear(const Floats& actual, const Floats& expected, float tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

} // namespace

// The order is pre-order, so 'below' (12) is numbered before root's second child (13). The whole
// numbering report comes before the bone group report because each is written as one block.
TEST(FixedSkinning, SkeletonIsNumberedInPreOrderAtSetUp)
{
    // A root with two children, the first of which has one child.
    auto root = Group::create();
    auto first = Group::create();
    auto below = Group::create();
    auto second = Group::create();
    root->addChild(first);
    first->addChild(below);
    root->addChild(second);
    root->setUserID(10);
    first->setUserID(11);
    below->setUserID(12);
    second->setUserID(13);
    std::string err;
    const int three = 3;
    err = errorOutput([&] {
        SkinnedMesh::create(vertices(shortArray({0, 0, 0, 1, 1, 1, 2, 2, 2})), TriangleStripArray::create(0, &three, 1),
                            Appearance::create(), root);
    });
    EXPECT_EQ(root->getBoneIndex(), 0);
    EXPECT_EQ(first->getBoneIndex(), 1);
    EXPECT_EQ(below->getBoneIndex(), 2);
    EXPECT_EQ(second->getBoneIndex(), 3);
    EXPECT_EQ(err, "+++Bone traverse+++  Node:[10], index:0\n"
                   "+++Bone traverse+++  Node:[11], index:1\n"
                   "+++Bone traverse+++  Node:[12], index:2\n"
                   "+++Bone traverse+++  Node:[13], index:3\n"
                   "initBoneInfoArray(), create BG for bone[10]  boneIndex=0\n"
                   "initBoneInfoArray(), create BG for bone[11]  boneIndex=1\n"
                   "initBoneInfoArray(), create BG for bone[12]  boneIndex=2\n"
                   "initBoneInfoArray(), create BG for bone[13]  boneIndex=3\n");
}

// Traced cases: with x = 1 and scale 0.5 the sum is 32768, within 0xFFFF, so the shift is 1 and
// the shown scale 2^-15. With x = -2 and scale 1 the magnitude is 131072 = 0x20000, past 0x1FFFF,
// so the shift is 3 and the scale 1/8192. With 16384 units the sum is 2^30, so the shift is 16 and
// the scale 1.
TEST(FixedSkinning, ShiftFollowsTheRangeOfTheSums)
{
    // One vertex bound to the arm at its set-up pose: its 16.16 sum is its placed position.
    struct Case {
        const char* what;
        int16_t x;
        float scale;
        float shownScale;
    } cases[] = {
        {"half a unit: within 65535, shift 1", 1, 0.5f, 1.0f / 32768},
        {"one unit is 65536: shift 2", 1, 1.0f, 1.0f / 16384},
        {"minus two units: the negative end decides", -2, 1.0f, 1.0f / 8192},
        {"2^14 units are 2^30: shift 16", 16384, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        auto mesh = skinnedMesh(vertices(shortArray({c.x, 0, 0}), c.scale), rig.skeleton);
        mesh->addTransform(rig.arm, 1, 0, 1);
        const Floats shown = shownPositions(*mesh);
        EXPECT_EQ(shownScale(*mesh), c.shownScale);
        EXPECT_EQ(shown, (Floats{c.x * c.scale, 0, 0}));
    }
}

// At the set-up pose each bone's transform times its rest transform is the identity, so the skin
// matrix reduces to the base's scale and bias. Covered vertices then land on s·v + b, mixed
// weights included, and vertex 3 keeps its set-up accumulator. The tolerance allows two output
// steps of rounding.
TEST(FixedSkinning, SetUpPoseReproducesThePlacedBase)
{
    // s·v + b of the base, for covered and uncovered vertices, with the bones posed away from
    // the identity at set-up.
    struct Case {
        const char* what;
        boost::shared_ptr<VertexArray> positions;
        float scale;
        Floats bias;
    } cases[] = {
        {"16-bit, plain", shortArray({100, -200, 300, -1000, 2000, 30, 8, 6, -4, 500, 600, 700}), 1.0f, {0, 0, 0}},
        {"16-bit, scaled and biased", shortArray({100, -200, 300, -1000, 2000, 30, 8, 6, -4, 500, 600, 700}), 0.01f,
         {1, -2, 0.5f}},
        {"8-bit, scaled and biased", byteArray({100, -100, 30, -128, 127, 3, 8, 6, -4, 50, 60, 70}), 0.25f, {-3, 7, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.skeleton->setTranslation(7, 0, 0);
        rig.arm->setTranslation(10, -20, 5);
        rig.arm->setScale(2, 2, 2);
        rig.hand->setTransform(fromRows(QUARTER_TURN_Z));
        auto base = vertices(c.positions, c.scale, c.bias.data());
        auto mesh = skinnedMesh(base, rig.skeleton);
        mesh->addTransform(rig.skeleton, 5, 0, 1);
        mesh->addTransform(rig.arm, 1, 1, 2);
        mesh->addTransform(rig.hand, 1, 2, 1); // vertex 2: half arm, half hand
        // Vertex 3 is bound to nothing.
        Floats placed;
        for (int v = 0; v < 4; ++v)
            for (float value : base->getVertex(v))
                placed.push_back(value);
        const float step = shownScale(*mesh);
        expectNear(shownPositions(*mesh), placed, 2 * step + 1e-4f);
        // The first share of each run stores rather than adds, so a second draw starts from
        // scratch.
        expectNear(shownPositions(*mesh), placed, 2 * step + 1e-4f); // nothing accumulates between draws
    }
}

// Bones are posed after set-up, where their rest transforms were the identity, so each share is a
// plain translation. Vertex 0 is 100 + 40 = 140. Vertex 1 is (140 + 180) / 2 = 160. Vertex 2 is
// 0.75 × 180 + 0.25 × 140 = 170.
TEST(FixedSkinning, WeightsShareEachVertex)
{
    Rig rig;
    auto other = Group::create();
    rig.skeleton->addChild(other);
    auto mesh = skinnedMesh(vertices(shortArray({100, 10, -10, 100, 10, -10, 100, 10, -10})), rig.skeleton);
    mesh->addTransform(rig.arm, 1, 0, 2);
    mesh->addTransform(other, 1, 1, 1); // vertex 1: weights 1 and 1, a factor of 32768 each
    mesh->addTransform(other, 3, 2, 1);
    mesh->addTransform(rig.arm, 1, 2, 1); // vertex 2: three quarters other, a quarter arm
    rig.arm->setTranslation(40, 0, 0);
    other->setTranslation(80, 0, 0);
    expectNear(shownPositions(*mesh), {140, 10, -10, 160, 10, -10, 170, 10, -10}, 0.05f);
}

// The hand's pose at set-up is translate(4, 0, 0) times scale 2, so mesh to hand is x' = 0.5·x -
// 2, matching these rows.
TEST(FixedSkinning, BoneTransformIsTheSetUpRestTransform)
{
    Rig rig;
    rig.arm->setTranslation(4, 0, 0);
    rig.hand->setScale(2, 2, 2);
    auto mesh = skinnedMesh(vertices(shortArray({0, 0, 0, 1, 1, 1, 2, 2, 2})), rig.skeleton);
    const Floats meshToHand = {0.5f, 0, 0, -2, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    Transform out;
    // Every bone has one from set-up, bound or not; binding later does not take a new one.
    mesh->getBoneTransform(rig.hand, out);
    EXPECT_EQ(rowsOf(out), meshToHand);
    rig.arm->setTranslation(0, 8, 0);
    mesh->addTransform(rig.hand, 1, 0, 3);
    mesh->getBoneTransform(rig.hand, out);
    EXPECT_EQ(rowsOf(out), meshToHand);
    mesh->getBoneTransform(rig.skeleton, out);
    EXPECT_EQ(rowsOf(out), rowsOf(Transform()));

    // Nodes outside the skeleton never reach the bone array.
    auto outsider = Group::create();
    auto parted = Group::create();
    rig.hand->addChild(parted); // joined after set-up: not a bone
    // The mesh itself is not in its skeleton either, so it is refused like the other two.
    for (const NodePtr& node : {NodePtr(outsider), NodePtr(parted), NodePtr(mesh)}) {
        EXPECT_THROW_EXACT(mesh->addTransform(node, 1, 0, 1), std::invalid_argument,
                           "Given bone is not skeleton or its descendant");
        EXPECT_THROW_EXACT(mesh->getBoneTransform(node, out), std::invalid_argument,
                           "getBone -- bone not found in the skeleton");
        EXPECT_EQ(mesh->getBoneVertices(node, nullptr, nullptr, 0), 0);
    }
    EXPECT_THROW_EXACT(mesh->getBoneTransform(NodePtr(), out), std::invalid_argument,
                       "getBone called with a null bone instance as an argument");
    // A node numbered by another skeleton since is still found as this one's bone.
    rig.arm->setBoneIndex(99);
    mesh->getBoneTransform(rig.arm, out);
    EXPECT_EQ(rowsOf(out), (Floats{1, 0, 0, -4, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    mesh->addTransform(rig.arm, 1, 0, 1);
    EXPECT_EQ(mesh->getBoneVertices(rig.arm, nullptr, nullptr, 0), 1);
}

// A base with scale 3 and bias 9, and an arm translated to 50, must not change the normals,
// because the normal matrix leaves out both. Vertex 0 turns with the arm: (127, 0, 0) becomes (0,
// 127·257, 0), widened from bytes. Vertex 1 is compared with its stored value, widened the same
// way.
TEST(FixedSkinning, NormalsTurnWithTheBoneAtFullScale)
{
    // Normals turn with the bone alone (no position scale, no translation) and come out as
    // 16-bit values at full scale, bound or not, whatever the position shift.
    struct Case {
        const char* what;
        boost::shared_ptr<VertexArray> normals;
        std::vector<int16_t> expected;
    } cases[] = {
        {"8-bit", byteArray({127, 0, 0, 0, -100, 5}), {0, 127 * 257, 0, 0, -100 * 257, 5 * 257}},
        {"16-bit", shortArray({20000, 0, 0, 0, -30000, 500}), {0, 20000, 0, 0, -30000, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const float bias[3] = {9, 9, 9};
        auto base = vertices(shortArray({1, 2, 3, 4, 5, 6}), 3.0f, bias);
        base->setNormals(c.normals);
        auto mesh = skinnedMesh(base, rig.skeleton);
        mesh->addTransform(rig.arm, 1, 0, 1); // vertex 1 is bound to nothing
        rig.arm->setTransform(fromRows(QUARTER_TURN_Z));
        rig.arm->setTranslation(50, 50, 50);
        const std::vector<int16_t> normals = skinnedNormals(*mesh);
        ASSERT_EQ(normals.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(normals[i], i < 3 ? c.expected[i] : int(c.normals->valueAt(i)) * (c.what[0] == '8' ? 257 : 1), 1)
                << i;
    }
}

// The base's arrays are compared byte for byte after each of three draws. The draw buffer holds
// its own position and normal arrays but takes colours, texture coordinates and the default colour
// from the base.
TEST(FixedSkinning, BaseVertexDataIsNeverWritten)
{
    Rig rig;
    const ombrix_test::FullBase full;
    const auto& [positions, normals, colors, coords, base] = full;
    const auto positionBytes = storage(*positions);
    const auto normalBytes = storage(*normals);
    auto mesh = skinnedMesh(base, rig.skeleton);
    mesh->addTransform(rig.arm, 2, 0, 3);
    mesh->addTransform(rig.hand, 1, 2, 2);
    rig.arm->setOrientation(30, 0, 0, 1);
    rig.hand->setTranslation(-5, 9, 1);
    for (int draw = 0; draw < 3; ++draw) {
        shownPositions(*mesh);
        EXPECT_EQ(storage(*positions), positionBytes);
        EXPECT_EQ(storage(*normals), normalBytes);
    }
    const auto& drawn = mesh->getDrawVertexBuffer();
    EXPECT_TRUE(drawn->hasSkinnedPositions());
    EXPECT_FALSE(base->hasSkinnedPositions());
    EXPECT_NE(drawn->getPositions(nullptr), positions);
    EXPECT_NE(drawn->getNormals(), normals);
    // Colours, texture coordinates and the default colour are the base's, taken at set-up.
    EXPECT_EQ(drawn->getColors(), colors);
    float scaleBias[4];
    EXPECT_EQ(drawn->getTexCoords(0, scaleBias), coords);
    EXPECT_EQ(Floats(scaleBias, scaleBias + 4), (Floats{0.25f, 1, 2, 3}));
    EXPECT_EQ(drawn->getDefaultColor(), 0x7F102030);
}

// The arm moves 10 in x, so covered vertices read x + 10 from whatever base array is current.
// Vertices past the new array's count are cleared to 0. Extra base vertices are ignored, and
// vertex 3 keeps (4, 4, 4). The record at 65000 lies wholly past the count, so it does nothing.
TEST(FixedSkinning, CountsAndSizesAreCheckedBeforeAnyIndex)
{
    // The skinned arrays are sized at set-up (4 vertices); the base's arrays can be replaced by
    // shorter, longer or differently sized ones afterwards, and ranges can reach past the end.
    const boost::shared_ptr<VertexArray> none;
    struct Case {
        const char* what;
        boost::shared_ptr<VertexArray> positions;
        boost::shared_ptr<VertexArray> normals;
        Floats shown; // vertex 3 is not covered and keeps its set-up position (4, 4, 4)
    } cases[] = {
        {"shorter positions", shortArray({1, 1, 1, 2, 2, 2}), none, {11, 1, 1, 12, 2, 2, 0, 0, 0, 4, 4, 4}},
        {"longer positions", shortArray({1, 1, 1, 2, 2, 2, 3, 3, 3, 9, 9, 9, 5, 5, 5}), none,
         {11, 1, 1, 12, 2, 2, 13, 3, 3, 4, 4, 4}},
        {"8-bit positions and short normals", byteArray({1, 1, 1, 2, 2, 2, 3, 3, 3}), shortArray({1, 0, 0}),
         {11, 1, 1, 12, 2, 2, 13, 3, 3, 4, 4, 4}},
        {"no positions", none, none, {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        auto base = vertices(shortArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4}));
        base->setNormals(shortArray({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
        auto mesh = skinnedMesh(base, rig.skeleton);
        mesh->addTransform(rig.arm, 1, 0, 3);
        mesh->addTransform(rig.hand, 1, 65000, 500); // wholly past the vertices
        rig.arm->setTranslation(10, 0, 0);
        // Positions are removed before normals change and set last, in the same order the set-up
        // uses, so that no vertex-count check between old and new arrays fires.
        base->setPositions(none, 1.0f, nullptr);
        base->setNormals(c.normals);
        base->setPositions(c.positions, 1.0f, nullptr);
        expectNear(shownPositions(*mesh), c.shown, 0.01f);
    }

    // A mesh made without positions has nothing to skin.
    Rig empty;
    // Without base positions the draw buffer has none, and prepareVertexBuffer returns it
    // unchanged.
    auto bare = skinnedMesh(VertexBuffer::create(), empty.skeleton);
    bare->addTransform(empty.arm, 1, 0, 3);
    EXPECT_FALSE(bare->prepareVertexBuffer()->getPositions(nullptr));
}

// Vertex 0 takes weights 32767 and 1, so its factors come close to 65536 and 1.
TEST(FixedSkinning, HugeValuesWrapWithoutUndefinedArithmetic)
{
    // Sums past 32 bits are kept whole, matrices past 64 bits wrap; NaN and infinite bones give
    // 0 shares. Run under the sanitizers, any undefined step would fail the test.
    struct Case {
        const char* what;
        float scale;
        float translation;
    } cases[] = {
        {"sums past 2^31", 1000.0f, 0.0f},
        {"a matrix past 2^63", 1.0f, 3.0e9f},
        {"an infinite bone", 1.0f, INFINITY},
        {"a NaN bone", 1.0f, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        auto mesh = skinnedMesh(vertices(shortArray({32767, -32768, 32767, -32768, 32767, 1}), c.scale), rig.skeleton);
        mesh->addTransform(rig.arm, 32767, 0, 2);
        mesh->addTransform(rig.hand, 1, 0, 1);
        rig.arm->setTranslation(c.translation, -c.translation, c.translation);
        const Floats shown = shownPositions(*mesh);
        EXPECT_EQ(shown.size(), 6u);
        const float scale = shownScale(*mesh);
        // Shift 1 gives 2^-15 and shift 48 gives 2^32, the bounds of what chooseShift can return.
        EXPECT_TRUE(scale >= 1.0f / 32768 && scale <= 4294967296.0f) << scale; // shifts 1 to 48
    }
}

// The hand follows the arm 100 along x, so a ray at the moved square must hit and a ray at the
// base's place must miss. That only holds if picking reads the skinned output.
TEST(FixedSkinning, SkinnedBytePositionsArePickedWhereDrawn)
{
    Rig rig;
    auto base = vertices(byteArray({-8, -8, 0, 8, -8, 0, -8, 8, 0, 8, 8, 0}));
    const int four = 4;
    boost::shared_ptr<SkinnedMesh> mesh;
    errorOutput([&] {
        mesh = SkinnedMesh::create(base, TriangleStripArray::create(0, &four, 1), Appearance::create(), rig.skeleton);
    });
    mesh->addTransform(rig.hand, 1, 0, 4);
    rig.arm->setTranslation(100, 0, 0);
    mesh->prepareVertexBuffer();
    RayIntersection hit;
    EXPECT_TRUE(mesh->pick(-1, 100, 0, 10, 0, 0, -1, &hit));
    EXPECT_FALSE(mesh->pick(-1, 0, 0, 10, 0, 0, -1, &hit));
}

TEST(FixedSkinning, DuplicateKeepsRecordsAndRestTransforms)
{
    Rig rig;
    rig.arm->setTranslation(3, 0, 0);
    auto base = vertices(shortArray({12, 20, 32, 40, 52, 60, 72, 80, 92}));
    auto mesh = skinnedMesh(base, rig.skeleton);
    mesh->addTransform(rig.arm, 1, 0, 2);
    mesh->addTransform(rig.hand, 3, 1, 2);
    // The copy's skeleton is numbered at this pose, but copySkinning takes the original's rest
    // transforms, so both meshes draw alike.
    rig.arm->setTranslation(5, 0, 0); // the copy's skeleton starts from this pose

    boost::shared_ptr<Object3D> duplicate;
    errorOutput([&] { duplicate = mesh->duplicate(); });
    auto copy = boost::dynamic_pointer_cast<SkinnedMesh>(duplicate);
    ASSERT_TRUE(copy);
    const NodePtr arm = copy->getSkeleton()->getChild(0);
    const NodePtr hand = arm->getChild(0);
    Transform original, copied;
    mesh->getBoneTransform(rig.hand, original);
    copy->getBoneTransform(hand, copied);
    EXPECT_EQ(rowsOf(copied), rowsOf(original));
    EXPECT_EQ(copy->getBoneVertices(hand, nullptr, nullptr, 0), 2);
    // The copied records bind to the copy's own hand, so the original's hand is no bone of the
    // copy.
    EXPECT_EQ(copy->getBoneVertices(rig.hand, nullptr, nullptr, 0), 0);
    // Both draw the same pose the same way, and each follows its own skeleton.
    EXPECT_EQ(shownPositions(*copy), shownPositions(*mesh));
    hand->setTranslation(0, 4, 0);
    // Expected values after the copy's hand moves 4 in y. Vertex 1 is a quarter arm and three
    // quarters hand: y = 0.25 × 52 + 0.75 × 56 = 55. Vertex 2 is hand only: 80 + 4 = 84. The
    // original's hand did not move, so it keeps 52 and 80.
    expectNear(shownPositions(*copy), {14, 20, 32, 42, 55, 60, 74, 84, 92}, 0.01f);
    expectNear(shownPositions(*mesh), {14, 20, 32, 42, 52, 60, 74, 80, 92}, 0.01f);
}
