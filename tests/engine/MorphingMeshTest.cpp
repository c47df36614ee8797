/*
 * Exercises MorphingMesh: argument checks at creation, target and weight access, the vertex blend
 * that prepareVertexBuffer produces, when that blend is recomputed, duplication, references,
 * printing, the Java peer, loading from file records, and drawing and picking. Small helpers turn
 * plain int lists into 16-bit or 8-bit VertexArrays, wrap them in VertexBuffers and build a
 * one-triangle mesh through morph(). valuesOf and storage read arrays back so results and
 * untouched inputs can be compared. Most tests follow the same order: create the mesh, setWeights,
 * call prepareVertexBuffer, then inspect the buffer it returns. Some expected messages and results
 * differ between the OMBRIX_M3G_DESKTOP build and the other build.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "GlContext.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "TestScenes.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/MorphingMesh.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::IndexBuffer;
using ombrix_m3g::MorphingMesh;
using ombrix_m3g::Object3D;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using ombrix_test::loadObjects;
using ombrix_writer::MorphingMeshFields;
using ombrix_writer::ObjectRecord;
using AppearancePtr = boost::shared_ptr<Appearance>;
using ArrayPtr = boost::shared_ptr<VertexArray>;
using BufferPtr = boost::shared_ptr<VertexBuffer>;
using IndexBufferPtr = boost::shared_ptr<IndexBuffer>;
using MorphPtr = boost::shared_ptr<MorphingMesh>;
using Refs = std::vector<boost::shared_ptr<Object3D>>;
using Values = std::vector<int>;

namespace {

// Expected message when a morph target's object index does not name a loaded object; shared by
// several cases in LoadRefusesBadTargets.
const char* const NO_TARGET_INDEX = "MorphingMesh  file load... invalid MorphTarget index reference";
// Expected message when the index names a loaded object that is not a vertex buffer, such as the
// header, an array or a group.
const char* const NOT_A_TARGET = "MorphingMesh.load -- null morph target";

// A 16-bit array of `components` per vertex.
ArrayPtr shorts(int components, const Values& values)
{
    // The vertex count is the value count divided by the component count, rounded down. For
    // example, 6 values with 3 components give 2 vertices. The final argument is the component
    // size in bytes.
    auto array = VertexArray::create(int(values.size()) / components, components, 2);
    // Each int is narrowed to int16_t, so the tests keep values within -32768..32767 when they
    // mean them literally.
    std::vector<int16_t> raw(values.begin(), values.end());
    // Fills every vertex from index 0 in one call.
    array->set(0, array->getVertexCount(), raw.data());
    return array;
}

// An 8-bit array; values above 127 are stored as their unsigned byte.
ArrayPtr bytes(int components, const Values& values)
{
    // Same layout as shorts, but with 1-byte components.
    auto array = VertexArray::create(int(values.size()) / components, components, 1);
    std::vector<int8_t> raw;
    for (int v : values)
        raw.push_back(int8_t(uint8_t(v)));
    array->set(0, array->getVertexCount(), raw.data());
    return array;
}

// Every component, signed at its width (or unsigned bytes, for colours).
Values valuesOf(const ArrayPtr& array, bool unsignedBytes = false)
{
    Values out;
    // A missing array reads as an empty list, so a test can compare an absent attribute without a
    // null check.
    if (!array)
        return out;
    for (size_t i = 0; i < array->componentTotal(); ++i)
        out.push_back(unsignedBytes && array->getComponentType() == 1 ? int(array->bytes()[i]) : array->valueAt(i));
    return out;
}

// Raw bytes of the array: componentTotal times the component size in bytes. Comparing two
// snapshots shows that nothing wrote to the array in between.
std::vector<uint8_t> storage(const ArrayPtr& array)
{
    return std::vector<uint8_t>(array->bytes(),
                                array->bytes() + array->componentTotal() * size_t(array->getComponentType()));
}

BufferPtr withPositions(const ArrayPtr& positions)
{
    auto buffer = VertexBuffer::create();
    // Scale 1 and a null bias, so positions are used as stored and the buffer has no position
    // bias.
    buffer->setPositions(positions, 1.0f, nullptr);
    return buffer;
}

IndexBufferPtr strips()
{
    // One strip of three indices starting at vertex 0, that is, a single triangle. create reads
    // the strip lengths through a pointer and count.
    const int three = 3;
    return TriangleStripArray::create(0, &three, 1);
}

// Without weights, the mesh keeps the weights it was created with.
// BothCreateFormsKeepTheTargetsInOrderWithZeroWeights shows these are all zero.
MorphPtr morph(const BufferPtr& base, const std::vector<BufferPtr>& targets, std::vector<float> weights = {})
{
    // Uses the single-submesh create form with a fresh strip and a null appearance.
    auto mesh = MorphingMesh::create(base, targets.data(), int(targets.size()), strips(), AppearancePtr());
    if (!weights.empty())
        mesh->setWeights(weights.data());
    return mesh;
}

std::vector<float> weightsOf(const MorphingMesh& mesh)
{
    // Pre-filling with -99 makes any entry that getWeights fails to write stand out in a
    // comparison.
    std::vector<float> out(size_t(mesh.getMorphTargetCount()), -99.0f);
    mesh.getWeights(out.data());
    return out;
}

Refs referencesOf(Object3D& object)
{
    // The first call, with a null array and max 0, only returns the count. The second call fills a
    // vector of exactly that size.
    const int count = object.getReferences(nullptr, 0);
    Refs refs(static_cast<size_t>(count));
    EXPECT_EQ(object.getReferences(refs.data(), count), count);
    return refs;
}

} // namespace

// Each case goes through both create forms: the single index buffer form, and the array form with
// one submesh and a null appearance array.
TEST(MorphingMesh, CreateChecksMeshFirstThenTheTargets)
{
    auto base = withPositions(shorts(3, {0, 0, 0}));
    const std::vector<BufferPtr> two = {withPositions(shorts(3, {1, 1, 1})), withPositions(shorts(3, {2, 2, 2}))};
    // A null middle entry inside a three-target list.
    const std::vector<BufferPtr> withHole = {two[0], BufferPtr(), two[1]};
#ifdef OMBRIX_M3G_DESKTOP
    // The message for a null target entry differs between builds.
    const std::string holeMessage = "NULL targets[1] for MorphingMesh";
#else
    const std::string holeMessage = "";
#endif
    struct Case {
        const char* what;
        BufferPtr base;
        const BufferPtr* targets;
        int count;
        std::string message;
    } cases[] = {
        {"no base and no targets", BufferPtr(), nullptr, 0, "Mesh constructor called with vertices = null"},
        {"null target array", base, nullptr, 2, "NULL targets for MorphingMesh"},
        {"null target array, count 0", base, nullptr, 0, "NULL targets for MorphingMesh"},
        {"count 0", base, two.data(), 0, "Empty targets for MorphingMesh"},
        {"count -1", base, two.data(), -1, "Empty targets for MorphingMesh"},
        {"count INT_MIN", base, two.data(), INT_MIN, "Empty targets for MorphingMesh"},
        {"empty entry", base, withHole.data(), 3, holeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(MorphingMesh::create(c.base, c.targets, c.count, strips(), AppearancePtr()),
                           std::invalid_argument, c.message);
        const IndexBufferPtr one[] = {strips()};
        // Array form with one submesh; the target checks must fail the same way as in the single
        // form.
        EXPECT_THROW_EXACT(MorphingMesh::create(c.base, c.targets, c.count, one, nullptr, 1), std::invalid_argument,
                           c.message);
    }
    // The mesh part is checked before the targets are looked at.
    EXPECT_THROW_EXACT(MorphingMesh::create(base, nullptr, 0, IndexBufferPtr(), AppearancePtr()),
                       std::invalid_argument, "Mesh constructor called with submesh = null");
    // Array form with a null submesh array and count 0. The submesh check fires first even though
    // the targets are also missing.
    EXPECT_THROW_EXACT(MorphingMesh::create(base, nullptr, 0, nullptr, nullptr, 0), std::invalid_argument,
                       "Mesh constructor called with submesh = null");
    const IndexBufferPtr one[] = {strips()};
    // A non-null submesh array with count 0 gets a message of its own, distinct from the
    // null-array case.
    EXPECT_THROW_EXACT(MorphingMesh::create(base, nullptr, 0, one, nullptr, 0), std::invalid_argument,
                       "Mesh constructor called with empty submesh array");

    // A failed create leaves no registration behind in the appearance.
    auto appearance = Appearance::create();
    // The appearance is valid, but the target list has a hole. The throw must come before, or be
    // undone after, the appearance records the mesh as a user.
    EXPECT_THROW_EXACT(MorphingMesh::create(base, withHole.data(), 3, strips(), appearance), std::invalid_argument,
                       holeMessage);
    EXPECT_TRUE(appearance->getUsers().empty());
}

TEST(MorphingMesh, BothCreateFormsKeepTheTargetsInOrderWithZeroWeights)
{
    auto base = withPositions(shorts(3, {0, 0, 0}));
    const std::vector<BufferPtr> targets = {withPositions(shorts(3, {1, 1, 1})), withPositions(shorts(3, {2, 2, 2})),
                                            withPositions(shorts(3, {3, 3, 3}))};
    auto single = MorphingMesh::create(base, targets.data(), 3, strips(), AppearancePtr());
    const IndexBufferPtr submeshes[] = {strips(), strips()};
    auto appearance = Appearance::create();
    const AppearancePtr appearances[] = {appearance, appearance};
    // The array form takes only the first two of the three targets, and each of its two submeshes
    // uses the same appearance.
    auto arrayForm = MorphingMesh::create(base, targets.data(), 2, submeshes, appearances, 2);

    EXPECT_EQ(single->getMorphTargetCount(), 3);
    EXPECT_EQ(single->getSubmeshCount(), 1);
    EXPECT_EQ(arrayForm->getMorphTargetCount(), 2);
    EXPECT_EQ(arrayForm->getSubmeshCount(), 2);
    // The appearance counts the mesh once per submesh that uses it, giving 2 here.
    EXPECT_EQ(appearance->getUserCount(arrayForm), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(single->getMorphTarget(i), targets[size_t(i)]);
    EXPECT_EQ(arrayForm->getMorphTarget(1), targets[1]);
    // Weights start at zero, one per target.
    EXPECT_EQ(weightsOf(*single), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(weightsOf(*arrayForm), (std::vector<float>{0, 0}));
    EXPECT_EQ(single->getVertexBuffer(), base);
}

TEST(MorphingMesh, MorphTargetIndexBounds)
{
    auto base = withPositions(shorts(3, {0, 0, 0}));
    auto mesh = morph(base, {withPositions(shorts(3, {1, 1, 1})), withPositions(shorts(3, {2, 2, 2}))});
    struct Case {
        int index;
        const char* message;
    } cases[] = {
        {-1, "Given index -1; number of targets: 2"},
        {2, "Given index 2; number of targets: 2"},
        {INT_MAX, "Given index 2147483647; number of targets: 2"},
        {INT_MIN, "Given index -2147483648; number of targets: 2"},
    };
    for (const Case& c : cases) {
        // INT_MAX and INT_MIN check that the bounds test neither wraps nor accepts extreme
        // indexes.
        SCOPED_TRACE(c.index);
#ifdef OMBRIX_M3G_DESKTOP
        // On desktop, the whole message names the index and the target count.
        EXPECT_THROW_EXACT(mesh->getMorphTarget(c.index), std::out_of_range, c.message);
#else
        // The other build is only checked against the common prefix of the message.
        EXPECT_THROW_EXACT(mesh->getMorphTarget(c.index), std::out_of_range, "Given index ");
#endif
    }
}

TEST(MorphingMesh, WeightsCopyInAndOutAndRefuseNull)
{
    auto mesh = morph(withPositions(shorts(3, {0, 0, 0})),
                      {withPositions(shorts(3, {1, 1, 1})), withPositions(shorts(3, {2, 2, 2}))});
    // Both directions refuse a null array with std::invalid_argument.
    EXPECT_THROW_EXACT(mesh->setWeights(nullptr), std::invalid_argument,
                       "MorphMesh::setWeight called with null weights array");
    EXPECT_THROW_EXACT(mesh->getWeights(nullptr), std::invalid_argument,
                       "MorphMesh::getWeight called with null weights array");
    // Only the target count is read; the caller's extra entries are left alone.
    const float in[] = {-0.5f, 3.25f, 77.0f};
    // The mesh has 2 targets, so only in[0] and in[1] are read and 77 is ignored.
    mesh->setWeights(in);
    float out[3] = {9, 9, 9};
    mesh->getWeights(out);
    // getWeights writes only two entries, so out[2] keeps its 9.
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{-0.5f, 3.25f, 9}));
}

TEST(MorphingMesh, PositionBlendTruncatesEachTermTowardZero)
{
    // The per-component differences from base to target are {3, -3, 1, 3, 3, -15}.
    const Values base = {0, 0, 0, 10, -10, 5};
    const Values target = {3, -3, 1, 13, -7, -10};
    struct Case {
        float weight;
        Values expected;
    } cases[] = {
        {0.0f, base},
        {1.0f, target},
        {0.5f, {1, -1, 0, 11, -9, -2}},
        {-0.5f, {-1, 1, 0, 9, -11, 12}},
        {2.0f, {6, -6, 2, 16, -4, -25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        // A fresh mesh per case, with one target and the case's weight.
        auto mesh = morph(withPositions(shorts(3, base)), {withPositions(shorts(3, target))}, {c.weight});
        // The morphed positions come from prepareVertexBuffer, not from the base.
        EXPECT_EQ(valuesOf(mesh->prepareVertexBuffer()->getPositions(nullptr)), c.expected);
    }

    // Two halves of a difference of 3 add up to 2, not 3: every term is cut on its own.
    auto two = morph(withPositions(shorts(3, {0, 0, 0})),
                     {withPositions(shorts(3, {3, -3, 1})), withPositions(shorts(3, {3, -3, 1}))}, {0.5f, 0.5f});
    // x: trunc(1.5) + trunc(1.5) = 2. y: -1 + -1 = -2. z: trunc(0.5) twice is 0.
    EXPECT_EQ(valuesOf(two->prepareVertexBuffer()->getPositions(nullptr)), (Values{2, -2, 0}));
}

TEST(MorphingMesh, PositionsWrapAndColoursClamp)
{
    // 16-bit and 8-bit positions wrap to their width.
    auto wide = morph(withPositions(shorts(3, {30000, -30000, 0})), {withPositions(shorts(3, {32000, -32000, 0}))},
                      {2.0f});
    EXPECT_EQ(valuesOf(wide->prepareVertexBuffer()->getPositions(nullptr)), (Values{-31536, 31536, 0}));
    // 100 + 2 * 20 = 140, which wraps at 8 bits to 140 - 256 = -116. The y value mirrors it to
    // 116.
    auto narrow = morph(withPositions(bytes(3, {100, -100, 0})), {withPositions(bytes(3, {120, -120, 0}))}, {2.0f});
    EXPECT_EQ(valuesOf(narrow->prepareVertexBuffer()->getPositions(nullptr)), (Values{-116, 116, 0}));

    // Colours are unsigned bytes, clamped to 0..255; a 3-component array's RGBA copy follows.
    struct Case {
        float weight;
        Values expected;
    } cases[] = {
        {2.0f, {255, 0, 255}},
        {0.5f, {225, 5, 150}},
        {-1.0f, {150, 20, 0}},
        {0.0f, {200, 10, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        auto base = withPositions(shorts(3, {0, 0, 0}));
        // 200 is above 127; bytes stores it as that unsigned byte, so it is read back with
        // unsignedBytes set.
        base->setColors(bytes(3, {200, 10, 100}));
        auto target = withPositions(shorts(3, {0, 0, 0}));
        target->setColors(bytes(3, {250, 0, 200}));
        auto mesh = morph(base, {target}, {c.weight});
        const ArrayPtr colors = mesh->prepareVertexBuffer()->getColors();
        EXPECT_EQ(valuesOf(colors, true), c.expected);
        // The morphed colour array also keeps an RGBA copy. For a 3-component source, alpha is
        // filled with 255.
        ASSERT_NE(colors->getRGBAColors(), nullptr);
        const uint8_t* rgba = colors->getRGBAColors();
        EXPECT_EQ((Values{rgba[0], rgba[1], rgba[2], rgba[3]}),
                  (Values{c.expected[0], c.expected[1], c.expected[2], 255}));
    }
}

TEST(MorphingMesh, TexCoordsBlendSignedWithTheBaseScaleAndBias)
{
    auto base = withPositions(shorts(3, {0, 0, 0}));
    const float bias[3] = {0.5f, -1.0f, 2.0f};
    // Base unit 0 has scale 0.25 and a bias of {0.5, -1, 2}.
    base->setTexCoords(0, bytes(2, {-100, 40}), 0.25f, bias);
    auto target = withPositions(shorts(3, {0, 0, 0}));
    // The target's scale of 9 and lack of bias must not reach the result, since only its values
    // are blended.
    target->setTexCoords(0, bytes(2, {-120, 41}), 9.0f, nullptr);
    auto mesh = morph(base, {target}, {2.0f});
    float scaleBias[4];
    auto out = mesh->prepareVertexBuffer();
    // -100 + 2 * (-120 + 100) = -140 wraps at 8 bits to 116, and 40 + 2 * 1 = 42.
    EXPECT_EQ(valuesOf(out->getTexCoords(0, scaleBias)), (Values{116, 42})); // -140 wraps
    // The scaleBias output holds the scale, then the three bias values, all taken from the base.
    EXPECT_EQ(std::vector<float>(scaleBias, scaleBias + 4), (std::vector<float>{0.25f, 0.5f, -1.0f, 2.0f}));
    EXPECT_TRUE(out->hasTexCoordBias(0));
}

TEST(MorphingMesh, PositionScaleAndBiasAndTheDefaultColourComeFromTheBase)
{
    auto base = VertexBuffer::create();
    const float bias[3] = {1, 2, 3};
    // Position scale 0.125 and bias {1, 2, 3} on the base; the target has scale 1 and no bias.
    base->setPositions(shorts(3, {0, 0, 0}), 0.125f, bias);
    base->setDefaultColor(int(0x80112233));
    auto target = withPositions(shorts(3, {4, 4, 4}));
    auto mesh = morph(base, {target}, {1.0f});
    auto out = mesh->prepareVertexBuffer();
    float scaleBias[4];
    // At weight 1 the values are the target's, but the scale and bias stay the base's.
    EXPECT_EQ(valuesOf(out->getPositions(scaleBias)), (Values{4, 4, 4}));
    EXPECT_EQ(std::vector<float>(scaleBias, scaleBias + 4), (std::vector<float>{0.125f, 1, 2, 3}));
    EXPECT_TRUE(out->hasPositionBias());
    EXPECT_EQ(uint32_t(out->getDefaultColor()), 0x80112233u);
    // A later change of the base's default colour is drawn too, even without a new blend.
    base->setDefaultColor(int(0xFF445566));
    // No setWeights ran in between, so this shows the default colour is taken from the base at
    // every prepare, not only when blending.
    EXPECT_EQ(uint32_t(mesh->prepareVertexBuffer()->getDefaultColor()), 0xFF445566u);

    // A base with a null bias gives a morphed buffer without position bias.
    auto unbiased = morph(withPositions(shorts(3, {0, 0, 0})), {target}, {1.0f})->prepareVertexBuffer();
    EXPECT_FALSE(unbiased->hasPositionBias());
}

TEST(MorphingMesh, AttributesTheTargetsLackOrDisagreeOnShowTheBase)
{
    const Values baseNormals = {0, 0, 127};
    const Values targetNormals = {0, 127, 0};
    auto targetWith = [&](bool normals, int size) {
        // A size of 2 gives 16-bit positions and any other size gives 8-bit ones, which lets the
        // cases mix component sizes.
        auto t = withPositions(size == 2 ? shorts(3, {8, 8, 8}) : bytes(3, {8, 8, 8}));
        if (normals)
            t->setNormals(bytes(3, targetNormals));
        return t;
    };
    struct Case {
        const char* what;
        std::vector<BufferPtr> targets;
        Values positions;
        Values normals;
    } cases[] = {
#ifdef OMBRIX_M3G_DESKTOP
        {"all have normals", {targetWith(true, 2), targetWith(true, 2)}, {16, 16, 16}, {0, 254 - 256, -127}},
#else
        // The handset blends no normals at all.
        {"all have normals", {targetWith(true, 2), targetWith(true, 2)}, {16, 16, 16}, baseNormals},
#endif
        {"first lacks normals", {targetWith(false, 2), targetWith(true, 2)}, {16, 16, 16}, baseNormals},
        {"second lacks normals", {targetWith(true, 2), targetWith(false, 2)}, {16, 16, 16}, baseNormals},
        {"targets differ in component size", {targetWith(true, 2), targetWith(true, 1)}, {0, 0, 0}, {}},
        {"targets agree, base differs", {targetWith(false, 1), targetWith(false, 1)}, {0, 0, 0}, baseNormals},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto base = withPositions(shorts(3, {0, 0, 0}));
        base->setNormals(bytes(3, baseNormals));
        // Every case sets both weights to 1, so a blended attribute is base plus both differences.
        auto mesh = morph(base, c.targets, {1.0f, 1.0f});
        auto out = mesh->prepareVertexBuffer();
        EXPECT_EQ(valuesOf(out->getPositions(nullptr)), c.positions);
        if (!c.normals.empty()) {
            EXPECT_EQ(valuesOf(out->getNormals()), c.normals);
        }
        // Whatever happened to the morphed normals, the base's own normal array is unchanged after
        // each case.
        EXPECT_EQ(valuesOf(base->getNormals()), baseNormals);
    }
}

TEST(MorphingMesh, BlendIsRecomputedOnlyAfterSetWeights)
{
    auto targetPositions = shorts(3, {10, 20, 30});
    auto mesh = morph(withPositions(shorts(3, {0, 0, 0})), {withPositions(targetPositions)});
    // The first draw blends even with the initial weights of 0.
    auto out = mesh->prepareVertexBuffer();
    EXPECT_EQ(valuesOf(out->getPositions(nullptr)), (Values{0, 0, 0}));

    const float one = 1.0f;
    mesh->setWeights(&one);
    // prepareVertexBuffer hands back the same morphed buffer object and refills it.
    EXPECT_EQ(mesh->prepareVertexBuffer(), out); // always the same buffer
    EXPECT_EQ(valuesOf(out->getPositions(nullptr)), (Values{10, 20, 30}));

    // New target contents do not show by themselves, however often the mesh is drawn...
    const int16_t moved[] = {50, 60, 70};
    // Writes straight into the target's array. This does not mark the mesh for a new blend.
    targetPositions->set(0, 1, moved);
    mesh->prepareVertexBuffer();
    mesh->prepareVertexBuffer();
    EXPECT_EQ(valuesOf(out->getPositions(nullptr)), (Values{10, 20, 30}));
    // ...but setting the same weights again recomputes once.
    mesh->setWeights(&one);
    mesh->prepareVertexBuffer();
    EXPECT_EQ(valuesOf(out->getPositions(nullptr)), (Values{50, 60, 70}));
}

TEST(MorphingMesh, BaseAndTargetsAreNeverWritten)
{
    auto base = withPositions(shorts(3, {0, 0, 0, 100, 100, 100}));
    base->setNormals(bytes(3, {0, 0, 127, 0, 0, 127}));
    base->setColors(bytes(4, {200, 10, 100, 255, 1, 2, 3, 4}));
    base->setTexCoords(0, shorts(2, {5, 5, 6, 6}), 1.0f, nullptr);
    auto target = withPositions(shorts(3, {9, 9, 9, -100, -100, -100}));
    target->setNormals(bytes(3, {127, 0, 0, 127, 0, 0}));
    // No colours yet: the first blends show the base's own colour array.
    target->setTexCoords(0, shorts(2, {-5, -5, -6, -6}), 1.0f, nullptr);
    auto mesh = morph(base, {target});
    // Taken before any prepare, so its contents can be checked at the end against the base's
    // original positions.
    const auto duplicate = mesh->getDrawVertexBuffer();

    // These array objects are kept so the end of the test can check both their bytes and that the
    // base still holds the same arrays.
    std::vector<ArrayPtr> baseArrays = {base->getPositions(nullptr), base->getNormals(), base->getColors(),
                                        base->getTexCoords(0, nullptr)};
    std::vector<ArrayPtr> targetArrays = {target->getPositions(nullptr), target->getNormals(),
                                          target->getTexCoords(0, nullptr)};
    auto snapshot = [](const std::vector<ArrayPtr>& arrays) {
        std::vector<std::vector<uint8_t>> all;
        for (const ArrayPtr& a : arrays)
            all.push_back(storage(a));
        return all;
    };
    const auto baseBefore = snapshot(baseArrays);
    const auto targetBefore = snapshot(targetArrays);

    // Several weights, each prepared twice, including an extrapolating one and a negative one.
    // None of them may touch the inputs.
    for (float w : {1.0f, 0.5f, 2.0f, -3.0f}) {
        mesh->setWeights(&w);
        mesh->prepareVertexBuffer();
        mesh->prepareVertexBuffer();
    }
    auto out = mesh->prepareVertexBuffer();
    // The target has no colours, so colours are not blended and the morphed buffer uses the base's
    // colour array itself.
    EXPECT_EQ(out->getColors(), base->getColors()); // not blended: shared
    EXPECT_NE(out->getPositions(nullptr), base->getPositions(nullptr));

    // The targets gain colours: the blend must now go into an array of the mesh's own, not
    // into the base's array that the morphed buffer shared until then.
    target->setColors(bytes(4, {0, 0, 0, 0, 255, 255, 255, 255}));
    const float one = 1.0f;
    mesh->setWeights(&one);
    out = mesh->prepareVertexBuffer();
    EXPECT_NE(out->getColors(), base->getColors());
    // Weight 1 gives the target's colours exactly, including both alpha values of 0 and 255.
    EXPECT_EQ(valuesOf(out->getColors(), true), (Values{0, 0, 0, 0, 255, 255, 255, 255}));
    // Positions are the target's too, since weight 1 gives base plus the full difference.
    EXPECT_EQ(valuesOf(out->getPositions(nullptr)), (Values{9, 9, 9, -100, -100, -100}));

    // The byte snapshots match after every blend, so neither the base's nor the target's arrays
    // were written.
    EXPECT_EQ(snapshot(baseArrays), baseBefore);
    EXPECT_EQ(snapshot(targetArrays), targetBefore);
    EXPECT_EQ(base->getPositions(nullptr), baseArrays[0]);
    EXPECT_EQ(base->getColors(), baseArrays[2]);
    // The duplicate the mesh drew from before shares the base arrays; they are unchanged too.
    EXPECT_EQ(valuesOf(duplicate->getPositions(nullptr)), (Values{0, 0, 0, 100, 100, 100}));
}

TEST(MorphingMesh, ARaisedTextureUnitLimitGetsBlendArraysOfItsOwn)
{
    // Held for the whole test; the inner block holds a limit of 2 for its own duration.
    ombrix_test::TextureUnitLimit one(1);
    auto base = withPositions(shorts(3, {0, 0, 0}));
    base->setTexCoords(0, shorts(2, {10, 10}), 1.0f, nullptr);
    auto target = withPositions(shorts(3, {0, 0, 0}));
    target->setTexCoords(0, shorts(2, {20, 20}), 1.0f, nullptr);
    auto mesh = morph(base, {target}, {1.0f});
    // With one unit, weight 1 gives the target's unit-0 coordinates.
    EXPECT_EQ(valuesOf(mesh->prepareVertexBuffer()->getTexCoords(0, nullptr)), (Values{20, 20}));
    {
        ombrix_test::TextureUnitLimit two(2);
        auto baseUnit1 = shorts(2, {100, -100});
        const float bias[3] = {1, 1, 1};
        // Unit 1 is only set up once the limit allows it. The base's unit 1 has scale 4 and bias
        // {1, 1, 1}.
        base->setTexCoords(1, baseUnit1, 4.0f, bias);
        target->setTexCoords(1, shorts(2, {200, -200}), 1.0f, nullptr);
        const float half = 0.5f;
        // A new setWeights is needed so the blend is redone and picks up the new unit.
        mesh->setWeights(&half);
        auto out = mesh->prepareVertexBuffer();
        float scaleBias[4];
        const ArrayPtr unit1 = out->getTexCoords(1, scaleBias);
        ASSERT_TRUE(unit1);
        // The morphed unit 1 must be an array of the mesh's own, not the base's array.
        EXPECT_NE(unit1, baseUnit1);
        // Halfway between 100 and 200 is 150, and halfway between -100 and -200 is -150.
        EXPECT_EQ(valuesOf(unit1), (Values{150, -150}));
        EXPECT_EQ(std::vector<float>(scaleBias, scaleBias + 4), (std::vector<float>{4, 1, 1, 1}));
        EXPECT_EQ(valuesOf(baseUnit1), (Values{100, -100}));
        // Unit 0 is blended at the new weight too: 10 + 0.5 * 10 = 15.
        EXPECT_EQ(valuesOf(out->getTexCoords(0, nullptr)), (Values{15, 15}));
    }
}

TEST(MorphingMesh, BaseArraysReplacedByLargerOnesAreBlendedWhole)
{
    auto base = withPositions(shorts(3, {0, 0, 0, 1, 1, 1}));
    base->setColors(bytes(3, {0, 0, 0, 0, 0, 0}));
    auto target = withPositions(shorts(3, {10, 10, 10, 11, 11, 11}));
    target->setColors(bytes(3, {100, 100, 100, 100, 100, 100}));
    auto mesh = morph(base, {target}, {1.0f});
    // The first blend sizes the mesh's own arrays for 2 vertices.
    mesh->prepareVertexBuffer();

    // Everything grows from 2 to 4 vertices, the base's and the targets' arrays alike.
    auto bigBase = shorts(3, {0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6});
    // Each buffer's arrays are cleared before the 4-vertex ones are set, so no buffer ever holds
    // arrays of two different vertex counts.
    base->setColors(ArrayPtr());
    base->setPositions(ArrayPtr(), 1.0f, nullptr);
    base->setPositions(bigBase, 1.0f, nullptr);
    // Values(12, 50) is twelve copies of 50, which is 4 vertices of RGB.
    base->setColors(bytes(3, Values(12, 50)));
    target->setColors(ArrayPtr());
    target->setPositions(ArrayPtr(), 1.0f, nullptr);
    target->setPositions(shorts(3, Values(12, 20)), 1.0f, nullptr);
    target->setColors(bytes(3, Values(12, 250)));
    const float half = 0.5f;
    mesh->setWeights(&half);
    auto out = mesh->prepareVertexBuffer();
    // 4-vertex arrays blended at weight 0.5: 0 + 10 = 10, 2 + 9 = 11, 4 + 8 = 12, 6 + 7 = 13. All
    // four vertices are blended, not just the first two.
    EXPECT_EQ(valuesOf(out->getPositions(nullptr)), (Values{10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13}));
    // 50 + 0.5 * (250 - 50) = 150 in every component.
    EXPECT_EQ(valuesOf(out->getColors(), true), Values(12, 150));
    EXPECT_EQ(out->getVertexCount(), 4);
    // The base's new array is only read.
    EXPECT_EQ(valuesOf(bigBase), (Values{0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6}));
}

TEST(MorphingMesh, DuplicateSharesTheTargetsAndCarriesTheWeights)
{
    auto base = withPositions(shorts(3, {0, 0, 0}));
    const std::vector<BufferPtr> targets = {withPositions(shorts(3, {4, 4, 4})), withPositions(shorts(3, {8, 0, 0}))};
    const IndexBufferPtr submeshes[] = {strips(), strips()};
    auto appearance = Appearance::create();
    const AppearancePtr appearances[] = {appearance, AppearancePtr()};
    // Array form: two submeshes, the first with an appearance and the second with none.
    auto mesh = MorphingMesh::create(base, targets.data(), 2, submeshes, appearances, 2);
    const float weights[] = {0.25f, 2.0f};
    mesh->setWeights(weights);
    mesh->setUserID(77);

    // duplicate returns an Object3D pointer, so it is cast back to check the copy's MorphingMesh
    // state.
    auto copy = boost::dynamic_pointer_cast<MorphingMesh>(mesh->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, mesh);
    EXPECT_EQ(copy->getUserID(), 77);
    EXPECT_EQ(copy->getVertexBuffer(), base);
    ASSERT_EQ(copy->getMorphTargetCount(), 2);
    EXPECT_EQ(copy->getMorphTarget(0), targets[0]);
    EXPECT_EQ(copy->getMorphTarget(1), targets[1]);
    EXPECT_EQ(weightsOf(*copy), (std::vector<float>{0.25f, 2.0f}));
    ASSERT_EQ(copy->getSubmeshCount(), 2);
    EXPECT_EQ(copy->getIndexBuffer(1), submeshes[1]);
    EXPECT_EQ(copy->getAppearance(0), appearance);
    // The copy registers with the shared appearance as a user of its own.
    EXPECT_EQ(appearance->getUsers(), (Appearance::UserSet{mesh, copy}));

    auto copyOut = copy->prepareVertexBuffer();
    // Base, targets and weights are shared or copied, but each mesh keeps its own morphed buffer.
    EXPECT_NE(copyOut, mesh->prepareVertexBuffer());
    // x: 0.25 * 4 + 2 * 8 = 17. y and z: 0.25 * 4 + 0 = 1.
    EXPECT_EQ(valuesOf(copyOut->getPositions(nullptr)), (Values{17, 1, 1}));
    EXPECT_EQ(valuesOf(mesh->prepareVertexBuffer()->getPositions(nullptr)), (Values{17, 1, 1}));
}

TEST(MorphingMesh, ReferencesAreTheMeshsThenTheTargets)
{
    auto base = withPositions(shorts(3, {0, 0, 0}));
    const std::vector<BufferPtr> targets = {withPositions(shorts(3, {4, 4, 4})), withPositions(shorts(3, {8, 0, 0}))};
    auto ib = strips();
    auto appearance = Appearance::create();
    auto mesh = MorphingMesh::create(base, targets.data(), 2, ib, appearance);
    auto track = ombrix_test::TestTrack::create();
    mesh->addAnimationTrack(track);
    // Creates the morphed buffer first, so the list below shows it is left out.
    mesh->prepareVertexBuffer(); // the morphed buffer is never listed
    // The order is the animation track, the appearance, the index buffer, the base, then the
    // targets in order.
    const Refs all = {track, appearance, ib, base, targets[0], targets[1]};
    EXPECT_EQ(referencesOf(*mesh), all);
    // Both limits are below the 6 references, so filling must stop with std::range_error instead
    // of writing past max.
    for (int max : {4, 5}) {
        SCOPED_TRACE(max);
        Refs out(all.size());
        EXPECT_THROW_EXACT(mesh->getReferences(out.data(), max), std::range_error,
                           "Object3D::processArrayReferences: number of references exceeds max");
    }
}

TEST(MorphingMesh, PrintIsTheMeshsAndPrintTreeNamesTheClass)
{
    auto base = withPositions(shorts(3, {0, 0, 0}));
    base->setUserID(21);
    auto ib = strips();
    ib->setUserID(31);
    const std::vector<BufferPtr> targets = {withPositions(shorts(3, {1, 1, 1}))};
    auto mesh = MorphingMesh::create(base, targets.data(), 1, ib, AppearancePtr());
    ombrix_test::OutputCapture capture;
    // MorphingMesh prints as a Mesh does; output before the "Mesh Object" line is ignored.
    mesh->print();
    const std::string out = capture.out();
    const size_t own = out.find("Mesh Object\n");
    ASSERT_NE(own, std::string::npos) << out;
#ifdef OMBRIX_M3G_DESKTOP
    // On desktop, the IDs are the user IDs set above. The missing appearance prints as 0.
    EXPECT_EQ(out.substr(own), "Mesh Object\n===========\nVertexBuffer ID: 21\nSubmeshCount ID: 1\n"
                               "\tIndexBuffer ID: 31\n\tAppearance ID:  0\n");
#else
    // The other build prints only the header and its underline, followed by empty lines.
    EXPECT_EQ(out.substr(own), "Mesh Object\n===========\n\n\n\n\n");
#endif

    auto group = ombrix_m3g::Group::create();
    group->addChild(mesh);
    ombrix_test::OutputCapture tree;
    group->printTree(1);
    // In the tree, the node is named by its class, MorphingMesh, not Mesh.
    EXPECT_NE(tree.out().find("\n    +---MorphingMesh ("), std::string::npos) << tree.out();
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(MorphingMesh, JavaPeerIsAMorphingMesh)
{
    ombrix_test::FakeJni jni;
    // Only this class name can be found by the fake JNI environment.
    jni.knownClasses = {"javax/microedition/m3g/MorphingMesh"};
    const std::vector<BufferPtr> targets = {withPositions(shorts(3, {1, 1, 1}))};
    auto mesh = morph(withPositions(shorts(3, {0, 0, 0})), targets);
    // Creating the peer looks up the MorphingMesh class and builds one Java object around a native
    // handle.
    EXPECT_NE(mesh->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // The fake records the handle passed to the constructor. It points at a heap ObjectHandle cell
    // that holds the mesh.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, mesh);
    // Nothing else frees the cell in this test, so it is deleted here.
    delete cell;
    // The exact JNI call sequence includes releasing the local class reference.
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/MorphingMesh",
                                                   "GetMethodID <init> (J)V", "NewObject", "DeleteLocalRef"}));
}
#endif

namespace {

// Positions (ObjectIndex 2) and a base vertex buffer (3), target positions (4) and a target
// buffer (5), an index buffer (6), an appearance (7) and a group (8); the mesh under test is 9.
std::vector<ObjectRecord> morphScene(const MorphingMeshFields& mesh)
{
    ombrix_writer::VertexArrayFields basePositions;
    basePositions.vertexCount = 3;
    basePositions.values = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    ombrix_writer::VertexBufferFields base;
    base.positions = 2;
    // A copy keeps the vertex count of 3. Only the values move by 4 in every component.
    ombrix_writer::VertexArrayFields targetPositions = basePositions;
    targetPositions.values = {4, 4, 4, 14, 4, 4, 4, 14, 4};
    ombrix_writer::VertexBufferFields target;
    target.positions = 4;
    ombrix_writer::TriangleStripArrayFields stripFields;
    stripFields.stripLengths = {3};
    // Records go in file order, so each is numbered by its ObjectIndex as listed above.
    return {ombrix_writer::vertexArrayRecord(basePositions),
            ombrix_writer::vertexBufferRecord(base),
            ombrix_writer::vertexArrayRecord(targetPositions),
            ombrix_writer::vertexBufferRecord(target),
            ombrix_writer::triangleStripArrayRecord(stripFields),
            ombrix_writer::appearanceRecord({}),
            ombrix_writer::groupRecord({}),
            ombrix_writer::morphingMeshRecord(mesh)};
}

// By default the mesh's vertex buffer is object 3, the base buffer.
MorphingMeshFields morphFields(std::vector<ombrix_writer::MorphTarget> targets, uint32_t vertexBuffer = 3)
{
    MorphingMeshFields f;
    f.vertexBuffer = vertexBuffer;
    // One submesh: index buffer 6 drawn with appearance 7.
    f.submeshes = {{6, 7}};
    f.targets = std::move(targets);
    return f;
}

} // namespace

TEST(MorphingMesh, LoadReadsTheTargetsAndTheirWeights)
{
    // Both targets name the same buffer, object 5, with different weights.
    MorphingMeshFields fields = morphFields({{5, 0.5f}, {5, -0.25f}});
    fields.userID = 15;
    const auto result = loadObjects(morphScene(fields));
    // result.objects holds ObjectIndex i + 1 at position i, so [8] is the mesh, [2] the base, [4]
    // the target and [6] the appearance.
    ASSERT_EQ(result.objects.size(), 9u);
    auto mesh = boost::dynamic_pointer_cast<MorphingMesh>(result.objects[8]);
    ASSERT_TRUE(mesh);
    auto base = boost::dynamic_pointer_cast<VertexBuffer>(result.objects[2]);
    auto target = boost::dynamic_pointer_cast<VertexBuffer>(result.objects[4]);
    auto appearance = boost::dynamic_pointer_cast<Appearance>(result.objects[6]);
    EXPECT_EQ(mesh->getUserID(), 15);
    EXPECT_EQ(mesh->getVertexBuffer(), base);
    EXPECT_EQ(mesh->getAppearance(0), appearance);
    EXPECT_EQ(appearance->getUserCount(mesh), 1);
    ASSERT_EQ(mesh->getMorphTargetCount(), 2);
    EXPECT_EQ(mesh->getMorphTarget(0), target);
    // The same buffer may appear more than once as a target.
    EXPECT_EQ(mesh->getMorphTarget(1), target);
    EXPECT_EQ(weightsOf(*mesh), (std::vector<float>{0.5f, -0.25f}));
    // The first draw blends what was read: trunc(2) + trunc(-1) per component of difference 4.
    EXPECT_EQ(valuesOf(mesh->prepareVertexBuffer()->getPositions(nullptr)),
              (Values{1, 1, 1, 11, 1, 1, 1, 11, 1}));
}

TEST(MorphingMesh, LoadRefusesBadTargets)
{
    struct Case {
        const char* what;
        MorphingMeshFields fields;
        const char* message;
    } cases[] = {
        {"no targets", morphFields({}), "MorphingMesh.load -- no morph targets"},
        {"index 0", morphFields({{0, 1}}), NO_TARGET_INDEX},
        {"the mesh itself", morphFields({{9, 1}}), NO_TARGET_INDEX},
        {"far out", morphFields({{1000, 1}}), NO_TARGET_INDEX},
        {"negative", morphFields({{0xFFFFFFFF, 1}}), NO_TARGET_INDEX},
        {"INT_MIN", morphFields({{0x80000000, 1}}), NO_TARGET_INDEX},
        {"the header", morphFields({{1, 1}}), NOT_A_TARGET},
        {"a vertex array", morphFields({{4, 1}}), NOT_A_TARGET},
        {"an index buffer", morphFields({{6, 1}}), NOT_A_TARGET},
        {"a group", morphFields({{8, 1}}), NOT_A_TARGET},
        {"second after a good one", morphFields({{5, 1}, {0, 1}}), NO_TARGET_INDEX},
        {"second not a buffer", morphFields({{5, 1}, {7, 1}}), NOT_A_TARGET},
        // The mesh part comes first.
        {"bad base and bad target", morphFields({{0, 1}}, 0), "Mesh: file load... invalid VertexBuffer index reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(loadObjects(morphScene(c.fields)), std::runtime_error, c.message);
    }

    // A target count the object cannot hold is refused before anything is made for it.
    for (uint32_t count : {0x20000000u, 0xFFFFFFFFu, 2u}) {
        SCOPED_TRACE(count);
        // Default fields are enough here, because the last record is replaced with hand-written
        // bytes.
        std::vector<ObjectRecord> records = morphScene(MorphingMeshFields());
        ombrix_writer::FieldWriter w;
        // Writes only the Mesh part, by casting to MeshFields, so the count that follows can be
        // set freely.
        ombrix_writer::encode(w, static_cast<const ombrix_writer::MeshFields&>(morphFields({})));
        w.uint32(count).objectIndex(5).float32(1);
        // Swaps the mesh record for one that carries the hand-written field bytes.
        records.back() = ombrix_writer::object(15, w);
        // The stream refuses the length itself, before any target is read.
        EXPECT_THROW_EXACT(loadObjects(records), std::runtime_error,
                           "M3gObjectInputStream: array length exceeds the data left");
    }
}

class MorphingMeshRender : public ombrix_test::GlTest {};

TEST_F(MorphingMeshRender, DrawsTheBlendAndLeavesTheBase)
{
    auto world = ombrix_m3g::World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    world->addChild(camera);
    world->setActiveCamera(camera);
    // Left half at weight 0, right half at weight 1.
    auto base = ombrix_test::makeRectangleVertices(-16, -16, 0, 16, 0);
    const std::vector<BufferPtr> targets = {ombrix_test::makeRectangleVertices(0, -16, 16, 16, 0)};
    // An appearance is needed to draw the mesh.
    auto mesh = MorphingMesh::create(base, targets.data(), 1, ombrix_test::makeQuadStrip(), Appearance::create());
    world->addChild(mesh);
    // Snapshot of the base's position bytes, to prove that rendering never writes them.
    const auto baseBefore = storage(base->getPositions(nullptr));

    ombrix_test::BoundTarget target;
    // No weights set yet, so the base's left-half rectangle is drawn.
    target.g3d().render(world);
    EXPECT_TRUE(ombrix_test::pixelIs(24, 32, 0xFFFFFF));
    EXPECT_TRUE(ombrix_test::pixelIs(40, 32, 0x000000));

    const float one = 1.0f;
    mesh->setWeights(&one);
    // setWeights alone is enough for the next render to draw the target's right half.
    target.g3d().render(world);
    EXPECT_TRUE(ombrix_test::pixelIs(24, 32, 0x000000));
    EXPECT_TRUE(ombrix_test::pixelIs(40, 32, 0xFFFFFF));

    const float half = 0.5f;
    mesh->setWeights(&half);
    target.g3d().render(world);
    // At weight 0.5 the rectangle sits halfway, over the centre, so the centre pixel is lit and
    // both side pixels are dark.
    EXPECT_TRUE(ombrix_test::pixelIs(20, 32, 0x000000));
    EXPECT_TRUE(ombrix_test::pixelIs(32, 32, 0xFFFFFF));
    EXPECT_TRUE(ombrix_test::pixelIs(44, 32, 0x000000));

    EXPECT_EQ(storage(base->getPositions(nullptr)), baseBefore);
}

// What is drawn is what is picked, in the colour the base gives its vertices.
TEST_F(MorphingMeshRender, TheMorphedShapeIsDrawnInTheBasesDefaultColourAndPicked)
{
    auto world = ombrix_m3g::World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    world->addChild(camera);
    world->setActiveCamera(camera);
    auto base = ombrix_test::makeRectangleVertices(-16, -16, 0, 16, 0);
    // The vertices have no colour array, so the default colour set on the base is what is drawn.
    base->setDefaultColor(int(0xFF2050A0));
    const std::vector<BufferPtr> targets = {ombrix_test::makeRectangleVertices(0, -16, 16, 16, 0)};
    auto mesh = MorphingMesh::create(base, targets.data(), 1, ombrix_test::makeQuadStrip(), Appearance::create());
    world->addChild(mesh);
    const float one = 1.0f;
    mesh->setWeights(&one);

    ombrix_test::BoundTarget target;
    target.g3d().render(world);
    // The drawn colour matches the default colour without its alpha byte.
    EXPECT_TRUE(ombrix_test::pixelIs(40, 32, 0x2050A0));
    EXPECT_TRUE(ombrix_test::pixelIs(24, 32, 0x000000));

    // Straight down through the right half, where the morphed rectangle lies, and through the
    // left half, where only the base's lies.
    ombrix_m3g::RayIntersection hit;
    // Picking tests the morphed triangles, not the base's, so the hit is on the mesh.
    EXPECT_TRUE(world->pick(-1, 8, 0, 10, 0, 0, -1, &hit));
    EXPECT_EQ(hit.getIntersected(), mesh);
    EXPECT_FALSE(world->pick(-1, -8, 0, 10, 0, 0, -1, &hit));
}

// Picking before any draw sees the blend of the weights set.
TEST(MorphingMesh, APickBeforeAnyDrawMeetsTheMorphedShape)
{
    auto group = ombrix_m3g::Group::create();
    auto base = ombrix_test::makeRectangleVertices(-16, -16, 0, 16, 0);
    const std::vector<BufferPtr> targets = {ombrix_test::makeRectangleVertices(0, -16, 16, 16, 0)};
    auto mesh = MorphingMesh::create(base, targets.data(), 1, ombrix_test::makeQuadStrip(), Appearance::create());
    group->addChild(mesh);
    ombrix_m3g::RayIntersection hit;
    // With the initial zero weights, the pick meets the base's left-half shape even though nothing
    // has been drawn.
    EXPECT_TRUE(group->pick(-1, -8, 0, 10, 0, 0, -1, &hit));
    const float one = 1.0f;
    mesh->setWeights(&one);
    // After setWeights, picking with no render in between already sees the shape moved to the
    // right half.
    EXPECT_TRUE(group->pick(-1, 8, 0, 10, 0, 0, -1, &hit));
    EXPECT_FALSE(group->pick(-1, -8, 0, 10, 0, 0, -1, &hit));
}
