/*
 * Exercises VertexArray, a grid of vertices with 2 to 4 components of 1 or 2 bytes each: creation
 * limits, set and get of whole vertices, getVertex, the RGBA copy made by expandToRGBA, clone,
 * cloneInto and duplicate, alpha scaling, morphing through morphVertexArray, loading raw and
 * delta-encoded records, and printing. shortArray and byteArray build an array from a flat list of
 * values, and contents reads every component back as a signed int, which most checks compare.
 * Error cases fix the exception type, the message and the order in which checks fire, and confirm
 * that a failed call leaves both the array and the caller's buffer untouched.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/VertexArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using ombrix_m3g::VertexArray;
using ombrix_test::loadObjects;
using ombrix_writer::VertexArrayFields;
using ombrix_writer::vertexArrayRecord;
using Array = boost::shared_ptr<VertexArray>;
using Vec4 = std::array<float, 4>;

namespace {

// Expected what() texts; the leading spaces in the two width messages are part of them.
const char* const RANGE_MESSAGE = "Index out of range on values[firstVertex + numComponents";
const char* const NOT_16_BIT = " this is not a 16-bit VertexArray";
const char* const NOT_8_BIT = " this is not an 8-bit VertexArray";
// NaN and infinity probe how alpha factors and morph weights are turned back into integers.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

Array shortArray(int components, const std::vector<int16_t>& values)
{
    // The vertex count is the value count divided by components, rounded down; size 2 gives 16-bit
    // components.
    Array a = VertexArray::create(int(values.size()) / components, components, 2);
    a->set(0, a->getVertexCount(), values.data());
    return a;
}

Array byteArray(int components, const std::vector<int>& values)
{
    Array a = VertexArray::create(int(values.size()) / components, components, 1);
    std::vector<int8_t> bytes;
    // Each int is narrowed to int8_t, wrapping modulo 256, so 200 is stored as -56 and 255 as -1.
    for (int v : values)
        bytes.push_back(int8_t(v));
    a->set(0, a->getVertexCount(), bytes.data());
    return a;
}

// Every component, read as signed.
std::vector<int> contents(const VertexArray& a)
{
    std::vector<int> values;
    // The values are stored vertex after vertex, so j runs over vertex 0's components, then vertex
    // 1's, and so on.
    for (size_t j = 0; j < a.componentTotal(); ++j)
        values.push_back(a.valueAt(j));
    return values;
}

std::vector<int> rgbaOf(const VertexArray& a)
{
    // Null until expandToRGBA has run; the copy holds 4 bytes per vertex.
    const uint8_t* rgba = a.getRGBAColors();
    if (rgba == nullptr)
        return {};
    return std::vector<int>(rgba, rgba + size_t(a.getVertexCount()) * 4);
}

Array loadedArray(const VertexArrayFields& fields)
{
    // One record is expected to load as a second object; a missing or mistyped one gives a null
    // Array.
    const auto result = loadObjects({vertexArrayRecord(fields)});
    EXPECT_EQ(result.objects.size(), 2u);
    return result.objects.size() == 2 ? boost::dynamic_pointer_cast<VertexArray>(result.objects[1]) : Array();
}

VertexArrayFields arrayFields(uint8_t size, uint8_t components, uint8_t encoding, std::vector<int> values)
{
    VertexArrayFields f;
    f.componentSize = size;
    f.componentCount = components;
    f.encoding = encoding;
    // Counts whole vertices only; an empty list gives 0 vertices, which the loader refuses.
    f.vertexCount = uint16_t(values.size() / components);
    f.values = std::move(values);
    return f;
}

} // namespace

TEST(VertexArray, CreateChecksSizeThenComponentsThenVertices)
{
    struct Case {
        int vertices, components, size;
        const char* message; // null: accepted
    } cases[] = {
        {65535, 4, 2, nullptr},
        {65535, 2, 1, nullptr},
        {1, 3, 1, nullptr},
        {65536, 2, 1, "invalid numVertices argument"},
        {0, 2, 1, "invalid numVertices argument"},
        {-1, 3, 2, "invalid numVertices argument"},
        {INT_MIN, 3, 2, "invalid numVertices argument"},
        {0, 5, 3, "invalid componentSize argument"},
        {1, 3, 0, "invalid componentSize argument"},
        {1, 3, 4, "invalid componentSize argument"},
        {0, 5, 2, "invalid numComponents argument"},
        {0, 1, 1, "invalid numComponents argument"},
        {1, -3, 2, "invalid numComponents argument"},
    };
    // Sizes 1 and 2, components 2 to 4 and vertices 1 to 65535 are accepted. With several
    // arguments bad, the size is named first, then components: {0, 5, 3} fails on its size and {0,
    // 5, 2} on its components.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertices << ", " << c.components << ", " << c.size);
        if (c.message != nullptr) {
            EXPECT_THROW_EXACT(VertexArray::create(c.vertices, c.components, c.size), std::invalid_argument, c.message);
            continue;
        }
        Array a = VertexArray::create(c.vertices, c.components, c.size);
        EXPECT_EQ(a->getVertexCount(), c.vertices);
        EXPECT_EQ(a->getComponentCount(), c.components);
        EXPECT_EQ(a->getComponentType(), c.size);
        // A new array starts marked changed and with no RGBA copy.
        EXPECT_TRUE(a->isChanged());
        EXPECT_EQ(a->getRGBAColors(), nullptr);
    }
}

TEST(VertexArray, NewArraysAreZeroFilled)
{
    for (int size : {1, 2}) {
        // 1001 × 3 = 3003 components, checked for both widths.
        Array a = VertexArray::create(1001, 3, size);
        const std::vector<int> values = contents(*a);
        EXPECT_EQ(values, std::vector<int>(3003, 0)) << "size " << size;
    }
}

TEST(VertexArray, SetAndGetCopyWholeVerticesFromTheFirstOn)
{
    Array shorts = VertexArray::create(4, 3, 2);
    const int16_t in[] = {-32768, 2, 3, 4, 5, 32767};
    // set(1, 2, …) on three components writes flat slots 3 to 8; vertices 0 and 3 stay 0.
    shorts->set(1, 2, in);
    EXPECT_EQ(contents(*shorts), (std::vector<int>{0, 0, 0, -32768, 2, 3, 4, 5, 32767, 0, 0, 0}));
    int16_t out[6] = {};
    shorts->get(1, 2, out);
    EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
    int16_t last[3] = {9, 9, 9};
    // The last vertex, never set, reads back as 0.
    shorts->get(3, 1, last);
    EXPECT_EQ(last[0], 0);

    Array bytes = VertexArray::create(3, 2, 1);
    const int8_t b[] = {-128, 127, -1, 1};
    bytes->set(1, 2, b);
    EXPECT_EQ(contents(*bytes), (std::vector<int>{0, 0, -128, 127, -1, 1}));
    int8_t back[4] = {};
    bytes->get(1, 2, back);
    EXPECT_EQ(0, std::memcmp(b, back, sizeof b));
}

TEST(VertexArray, SetOfNoVerticesAtTheEndPassesAndCopiesNothing)
{
    Array a = shortArray(2, {1, 2, 3, 4});
    const int16_t values[] = {7, 7};
    // A first equal to the vertex count with a count of 0 is in range, and nothing is read from
    // values.
    a->set(2, 0, values);
    EXPECT_TRUE(a->isChanged());
    EXPECT_EQ(contents(*a), (std::vector<int>{1, 2, 3, 4}));
    int16_t out[2] = {5, 5};
    // A get of no vertices leaves the output as it was.
    a->get(2, 0, out);
    EXPECT_EQ(out[0], 5);
    // 1 + 2 passes the 2 vertices, so this fails.
    EXPECT_THROW_EXACT(a->set(1, 2, values), std::out_of_range, RANGE_MESSAGE);
}

// The checks of set and get, first failure wins; nothing is copied either way.
TEST(VertexArray, SetAndGetChecksInOrderAndChangeNothing)
{
    Array shorts = shortArray(3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Array bytes = byteArray(2, {1, 2, 3, 4, 5, 6});
    int16_t s[64];
    int8_t b[64];
    // The order is null pointer, then width (logic_error), then negative count, then negative
    // first, then range; so a null pointer wins even on the wrong width or with bad numbers, and
    // first -1 with count 0 still fails. The INT_MAX cases must fail the range check, so first
    // plus count cannot wrap to a small value.
    struct Case {
        const char* name;
        std::function<void()> call;
        int kind; // 0 invalid_argument, 1 logic_error, 2 out_of_range
        const char* message;
    } cases[] = {
        {"null before a bad size", [&] { shorts->set(-1, -1, static_cast<const int8_t*>(nullptr)); }, 0,
         "values array is null"},
        {"null 16-bit set", [&] { shorts->set(0, 1, static_cast<const int16_t*>(nullptr)); }, 0,
         "values array is null"},
        {"null 16-bit get", [&] { bytes->get(0, 1, static_cast<int16_t*>(nullptr)); }, 0, "values array is null"},
        {"null 8-bit get", [&] { bytes->get(9, 9, static_cast<int8_t*>(nullptr)); }, 0, "values array is null"},
        {"8-bit set on shorts", [&] { shorts->set(0, 1, b); }, 1, NOT_8_BIT},
        {"8-bit get on shorts", [&] { shorts->get(0, 1, b); }, 1, NOT_8_BIT},
        {"16-bit set on bytes", [&] { bytes->set(0, 1, s); }, 1, NOT_16_BIT},
        {"16-bit get on bytes", [&] { bytes->get(0, 1, s); }, 1, NOT_16_BIT},
        {"size before count", [&] { bytes->set(-1, -1, s); }, 1, NOT_16_BIT},
        {"count before first", [&] { shorts->set(-1, -1, s); }, 0, "negative number of vertices to be set"},
        {"count on get", [&] { bytes->get(0, -1, b); }, 0, "negative number of vertices to be set"},
        {"first", [&] { shorts->set(-1, 1, s); }, 2, "negative index for first vertex"},
        {"first of nothing", [&] { bytes->get(-1, 0, b); }, 2, "negative index for first vertex"},
        {"one past", [&] { shorts->set(2, 2, s); }, 2, RANGE_MESSAGE},
        {"start past", [&] { shorts->get(4, 0, s); }, 2, RANGE_MESSAGE},
        {"first near INT_MAX", [&] { shorts->set(INT_MAX, 1, s); }, 2, RANGE_MESSAGE},
        {"count near INT_MAX", [&] { shorts->set(1, INT_MAX, s); }, 2, RANGE_MESSAGE},
        {"both large", [&] { bytes->set(INT_MAX, INT_MAX, b); }, 2, RANGE_MESSAGE},
        {"get count near INT_MAX", [&] { bytes->get(1, INT_MAX, b); }, 2, RANGE_MESSAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // s and b are refilled with 77 so a get that wrote before failing would show in s[0] or
        // b[0].
        for (int16_t& v : s)
            v = 77;
        for (int8_t& v : b)
            v = 77;
        if (c.kind == 0)
            EXPECT_THROW_EXACT(c.call(), std::invalid_argument, c.message);
        else if (c.kind == 1)
            EXPECT_THROW_EXACT(c.call(), std::logic_error, c.message);
        else
            EXPECT_THROW_EXACT(c.call(), std::out_of_range, c.message);
        // Neither array may change, whatever the case.
        EXPECT_EQ(contents(*shorts), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(contents(*bytes), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(s[0], 77);
        EXPECT_EQ(b[0], 77);
    }
}

TEST(VertexArray, GetVertexReadsSignedComponentsUnscaled)
{
    Array bytes = byteArray(2, {-128, 127, 200, -1});
    // Components are read signed and unscaled, and missing ones are 0; the byte 200 was stored as
    // -56.
    EXPECT_EQ(bytes->getVertex(0), (Vec4{-128, 127, 0, 0}));
    EXPECT_EQ(bytes->getVertex(1), (Vec4{-56, -1, 0, 0}));
    Array shorts = shortArray(4, {1, -2, 3, -32768, 32767, 6, 7, 8});
    EXPECT_EQ(shorts->getVertex(0), (Vec4{1, -2, 3, -32768}));
    EXPECT_EQ(shorts->getVertex(1), (Vec4{32767, 6, 7, 8}));
    // The valid indices are 0 and 1; 2 equals the vertex count.
    for (int index : {-1, 2, INT_MIN, INT_MAX})
        EXPECT_THROW_EXACT(shorts->getVertex(index), std::out_of_range, "Invalid vertex index") << index;
}

TEST(VertexArray, ExpandToRgbaAddsOpaqueAlphaAndFollowsLaterSets)
{
    Array colors = byteArray(3, {10, 20, 30, 200, 255, 128});
    EXPECT_EQ(colors->getRGBAColors(), nullptr);
    colors->expandToRGBA();
    // For colours the bytes are read unsigned, so 200 stays 200, and alpha 255 is appended to each
    // vertex.
    EXPECT_EQ(rgbaOf(*colors), (std::vector<int>{10, 20, 30, 255, 200, 255, 128, 255}));

    // Without the refresh a changed colour would never reach the screen.
    const int8_t next[] = {1, 2, 3};
    colors->set(1, 1, next);
    EXPECT_EQ(rgbaOf(*colors), (std::vector<int>{10, 20, 30, 255, 1, 2, 3, 255}));
    // A set of no vertices leaves the copy as it was.
    colors->set(0, 0, next);
    EXPECT_EQ(rgbaOf(*colors), (std::vector<int>{10, 20, 30, 255, 1, 2, 3, 255}));
    // Expanding again yields the same bytes.
    colors->expandToRGBA();
    EXPECT_EQ(rgbaOf(*colors), (std::vector<int>{10, 20, 30, 255, 1, 2, 3, 255}));
}

TEST(VertexArray, CloneIsAnIndependentArrayOfTheSameShape)
{
    Array source = byteArray(3, {1, 2, 3, 4, 5, 6});
    source->setUserID(9);
    source->expandToRGBA();
    Array copy = source->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getComponentType(), 1);
    EXPECT_EQ(copy->getComponentCount(), 3);
    EXPECT_EQ(copy->getVertexCount(), 2);
    EXPECT_EQ(contents(*copy), contents(*source));
    // The clone has the same shape and values but neither the user ID nor the RGBA copy, and it
    // starts marked changed.
    EXPECT_EQ(copy->getUserID(), 0);
    EXPECT_EQ(copy->getRGBAColors(), nullptr);
    EXPECT_TRUE(copy->isChanged());
    const int8_t changed[] = {-1, -2, -3};
    // Writing to the source afterwards must not reach the clone.
    source->set(0, 1, changed);
    EXPECT_EQ(contents(*copy), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(VertexArray, CloneIntoReusesATargetOfTheSameShape)
{
    Array source = byteArray(3, {1, 2, 3, 4, 5, 6});
    Array target = byteArray(3, {9, 9, 9, 8, 8, 8});
    target->expandToRGBA();
    target->setUserID(4);
    // Same size, components and vertices, so the values are copied into the target, which is
    // returned.
    Array result = source->cloneInto(target);
    EXPECT_EQ(result, target);
    EXPECT_EQ(contents(*target), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The target keeps its own user ID.
    EXPECT_EQ(target->getUserID(), 4);
    // The target's RGBA copy is left as it was.
    EXPECT_EQ(rgbaOf(*target), (std::vector<int>{9, 9, 9, 255, 8, 8, 8, 255}));
}

TEST(VertexArray, CloneIntoMakesANewTargetWhenTheShapeDiffers)
{
    Array source = shortArray(3, {1, 2, 3, 4, 5, 6});
    const struct {
        const char* name;
        Array target;
    } cases[] = {
        {"empty", Array()},
        {"components", VertexArray::create(3, 2, 2)}, // same number of values
        {"vertices", VertexArray::create(3, 3, 2)},
        {"size", VertexArray::create(2, 3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> before = c.target ? contents(*c.target) : std::vector<int>();
        // A null target, or any difference in components, vertices or size, gives a new array,
        // even when the value count matches as in the components case; the old target is left
        // unchanged.
        Array result = source->cloneInto(c.target);
        ASSERT_TRUE(result);
        EXPECT_NE(result, c.target);
        EXPECT_NE(result, source);
        EXPECT_EQ(result->getComponentCount(), 3);
        EXPECT_EQ(result->getVertexCount(), 2);
        EXPECT_EQ(result->getComponentType(), 2);
        EXPECT_EQ(contents(*result), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        if (c.target) {
            EXPECT_EQ(contents(*c.target), before);
        }
    }
}

TEST(VertexArray, ApplyAlphaFactorScalesOnlyTheAlphaOfTheSource)
{
    Array source = byteArray(4, {1, 2, 3, 200, 4, 5, 6, 255, 7, 8, 9, 100});
    struct Case {
        float factor;
        int alpha0, alpha1;
    } cases[] = {
        {0.5f, 100, 127},
        {0.999f, 199, 254},
        {1.0f, 200, 255},
        {0.0f, 0, 0},
        {2.0f, 144, 254},   // 400 and 510, low 8 bits
        {-0.5f, 156, 129},  // -100 and -127 (toward zero), low 8 bits
        {NaN, 0, 0},        // NaN counts as 0
    };
    // Each written alpha is the source's unsigned alpha times the factor, cut toward zero and kept
    // to its low 8 bits: 0.999 × 255 = 254.7 gives 254, 2 × 200 = 400 gives 144, and −0.5 × 255 =
    // −127.5 gives −127 and so 129.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        // Two vertices: the source has more, and only this array's count is written.
        Array target = byteArray(4, {11, 12, 13, 14, 15, 16, 17, 18});
        target->applyAlphaFactor(source, c.factor);
        // The first three components of each target vertex are never touched.
        EXPECT_EQ(contents(*target), (std::vector<int>{11, 12, 13, int8_t(c.alpha0), 15, 16, 17, int8_t(c.alpha1)}));
    }

    // An infinite factor must not reach an undefined conversion; a zero alpha times it is NaN.
    Array zeroAlpha = byteArray(4, {1, 2, 3, 0});
    Array target = byteArray(4, {11, 12, 13, 14});
    // 0 × infinity is NaN, which counts as 0.
    target->applyAlphaFactor(zeroAlpha, INF);
    EXPECT_EQ(contents(*target), (std::vector<int>{11, 12, 13, 0}));
    target->applyAlphaFactor(source, -INF);
    // Only the first component is checked here; the test fixes no alpha for -INF.
    EXPECT_EQ(contents(*target).at(0), 11);
}

TEST(VertexArray, ApplyAlphaFactorLeavesThreeComponentArraysAlone)
{
    Array source = byteArray(3, {1, 2, 3, 4, 5, 6});
    Array target = byteArray(3, {10, 20, 30, 40, 50, 60});
    // With three components there is no alpha and nothing is written.
    target->applyAlphaFactor(source, 0.5f);
    EXPECT_EQ(contents(*target), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    Array four = byteArray(4, {10, 20, 30, 40});
    // A four-component target takes 100 × 0.5 = 50 as its alpha.
    four->applyAlphaFactor(byteArray(4, {0, 0, 0, 100}), 0.5f);
    EXPECT_EQ(contents(*four), (std::vector<int>{10, 20, 30, 50}));
}

// One-vertex blends: component 0 holds the case's values, component 1 is 0 everywhere and
// must stay 0.
TEST(VertexArray, MorphBlendsEachComponentAtItsWidth)
{
    // Each case sets result to base plus the weighted differences target − base. With one target
    // the weighted difference is cut toward zero before adding: 10 + 0.5 × (7 − 10) = 10 − 1.5
    // gives 9, not 8. Signed values wrap at their width, so 120 + 2 × 7 = 134 becomes −122; with
    // signedValues false, bytes are read unsigned and clamped to 0..255, while shorts still wrap.
    struct Case {
        const char* name;
        int size;
        bool signedValues;
        int base;
        std::vector<int> targets;
        std::vector<float> weights;
        int expected; // as read back signed
    } cases[] = {
        {"signed bytes wrap", 1, true, 120, {127}, {2.0f}, -122},
        {"signed bytes wrap down", 1, true, -120, {-128}, {2.0f}, 120},
        {"signed bytes are signed", 1, true, -56, {100}, {0.5f}, 22},
        {"colours clamp high", 1, false, 250, {255}, {2.0f}, int8_t(255)},
        {"colours clamp low", 1, false, 10, {0}, {2.0f}, 0},
        {"colours are unsigned", 1, false, 200, {100}, {0.5f}, int8_t(150)},
        {"shorts wrap", 2, true, 32000, {32767}, {2.0f}, -32002},
        {"shorts ignore the colour flag", 2, false, -32000, {-32768}, {2.0f}, 32000},
        {"truncation up, bytes", 1, true, 10, {13}, {0.5f}, 11},
        {"truncation down, bytes", 1, true, 10, {7}, {0.5f}, 9},
        {"truncation up, shorts", 2, true, 10, {13}, {0.5f}, 11},
        {"truncation down, shorts", 2, true, 10, {7}, {0.5f}, 9},
        {"truncation down, colours", 1, false, 10, {7}, {0.5f}, 9},
        {"weight 0", 1, true, 33, {-100}, {0.0f}, 33},
        {"negative weight", 2, true, 10, {20}, {-0.5f}, 5},
        {"several targets, signed", 1, true, 0, {10, 20, -30}, {1.0f, 0.5f, 0.1f}, 17},
        {"several targets, colours", 1, false, 0, {10, 20, 30}, {1.0f, 0.5f, 0.1f}, 23},
        {"several targets, shorts", 2, true, 100, {1100, -900, 200}, {1.0f, 1.0f, 0.25f}, 125},
        {"NaN weight", 1, true, 40, {50, 60}, {NaN, 1.0f}, 60},
        {"infinite weight on no difference", 2, true, 40, {40, 50}, {INF, 1.0f}, 50},
        {"infinite colour weight clamps", 1, false, 40, {50}, {INF}, int8_t(255)},
        {"negative infinite colour weight clamps", 1, false, 40, {50}, {-INF}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&](int value) {
            return c.size == 1 ? byteArray(2, {value, 0}) : shortArray(2, {int16_t(value), 0});
        };
        Array base = make(c.base);
        std::vector<Array> targets;
        for (int t : c.targets)
            targets.push_back(make(t));
        // The result starts at 99 so a component left unwritten would show.
        Array result = make(99);
        // A NaN weight contributes 0, so 40 + 1 × (60 − 40) = 60; an infinite weight on a zero
        // difference also contributes 0.
        ombrix_m3g::morphVertexArray(base, int(targets.size()), targets.data(), c.weights.data(), c.signedValues,
                                     result);
        EXPECT_EQ(contents(*result), (std::vector<int>{c.expected, 0}));
        // The blend must not change the base.
        EXPECT_EQ(contents(*base), (std::vector<int>{int(c.size == 1 ? int8_t(c.base) : int16_t(c.base)), 0}));
    }
}

TEST(VertexArray, MorphCoversEveryComponentAndNeedsTargets)
{
    Array base = shortArray(3, {1, 2, 3, 4, 5, 6});
    Array targets[] = {shortArray(3, {11, 12, 13, 14, 15, 16}), shortArray(3, {1, 2, 3, 104, 105, 106})};
    const float weights[] = {1.0f, 0.5f};
    Array result = VertexArray::create(2, 3, 2);
    // Vertex 0 gets only the first target's +10, 1 + 10 = 11; vertex 1 also gets 0.5 × 100 = 50
    // from the second, 4 + 10 + 50 = 64.
    ombrix_m3g::morphVertexArray(base, 2, targets, weights, true, result);
    EXPECT_EQ(contents(*result), (std::vector<int>{11, 12, 13, 64, 65, 66}));

    Array untouched = shortArray(3, {7, 7, 7, 7, 7, 7});
    // Null targets leave the result alone.
    ombrix_m3g::morphVertexArray(base, 2, nullptr, weights, true, untouched);
    EXPECT_EQ(contents(*untouched), (std::vector<int>{7, 7, 7, 7, 7, 7}));
    // No targets copies the base into the result.
    ombrix_m3g::morphVertexArray(base, 0, targets, weights, true, untouched);
    EXPECT_EQ(contents(*untouched), contents(*base));
}

TEST(VertexArray, DuplicateOwnsItsValues)
{
    Array source = byteArray(3, {1, 2, 3, 4, 5, 6});
    source->setUserID(12);
    auto track = ombrix_test::TestTrack::create();
    source->addAnimationTrack(track);
    source->expandToRGBA();
    // The duplicate keeps the user ID and the same track object, but drops the RGBA copy.
    Array copy = boost::dynamic_pointer_cast<VertexArray>(source->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getUserID(), 12);
    ASSERT_EQ(copy->getAnimationTrackCount(), 1);
    EXPECT_EQ(copy->getAnimationTrack(0), track);
    EXPECT_EQ(copy->getRGBAColors(), nullptr);
    EXPECT_EQ(copy->getComponentCount(), 3);
    const int8_t changed[] = {-7, -8, -9, -10, -11, -12};
    source->set(0, 2, changed);
    EXPECT_EQ(contents(*copy), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Writes in either direction stay in their own array.
    copy->set(1, 1, changed);
    EXPECT_EQ(contents(*source), (std::vector<int>{-7, -8, -9, -10, -11, -12}));
}

TEST(VertexArray, LoadReadsRawValuesOfBothWidths)
{
    VertexArrayFields bytes = arrayFields(1, 2, 0, {127, -128, 0, -1});
    bytes.userID = 31;
    VertexArrayFields shorts = arrayFields(2, 3, 0, {32767, -32768, 1, -2, 300, -300});
    // Two records load as objects 1 and 2, in record order; encoding 0 stores values as given.
    const auto result = loadObjects({vertexArrayRecord(bytes), vertexArrayRecord(shorts)});
    ASSERT_EQ(result.objects.size(), 3u);
    auto a = boost::dynamic_pointer_cast<VertexArray>(result.objects[1]);
    auto b = boost::dynamic_pointer_cast<VertexArray>(result.objects[2]);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->getUserID(), 31);
    EXPECT_EQ(a->getComponentType(), 1);
    EXPECT_EQ(a->getComponentCount(), 2);
    EXPECT_EQ(a->getVertexCount(), 2);
    EXPECT_EQ(contents(*a), (std::vector<int>{127, -128, 0, -1}));
    EXPECT_TRUE(a->isChanged());
    EXPECT_EQ(a->getRGBAColors(), nullptr);
    EXPECT_EQ(b->getComponentType(), 2);
    EXPECT_EQ(b->getComponentCount(), 3);
    EXPECT_EQ(b->getVertexCount(), 2);
    EXPECT_EQ(contents(*b), (std::vector<int>{32767, -32768, 1, -2, 300, -300}));
}

TEST(VertexArray, LoadDecodesDeltasAtTheComponentWidth)
{
    const struct {
        const char* name;
        VertexArrayFields fields;
        std::vector<int> expected;
    } cases[] = {
        {"bytes wrap", arrayFields(1, 2, 1, {127, 0, 1, -1}), {127, 0, -128, -1}},
        {"bytes add up", arrayFields(1, 3, 1, {10, 0, -5, 5, 1, -5, 5, 1, -5}), {10, 0, -5, 15, 1, -10, 20, 2, -15}},
        {"shorts wrap", arrayFields(2, 2, 1, {32767, -32768, 1, -1}), {32767, -32768, -32768, 32767}},
        {"shorts add up", arrayFields(2, 4, 1, {1000, -1000, 0, 7, 1000, 1000, 1, -7, -3000, 0, 1, 0}),
         {1000, -1000, 0, 7, 2000, 0, 1, 0, -1000, 0, 2, 0}},
    };
    // Encoding 1 stores differences: each vertex adds its components to the previous vertex's,
    // wrapping at the component width, so bytes 127 + 1 give −128 and shorts −32768 + (−1) give
    // 32767.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Array a = loadedArray(c.fields);
        ASSERT_TRUE(a);
        EXPECT_EQ(contents(*a), c.expected);
    }
}

TEST(VertexArray, LoadFailures)
{
    // Encoding 2 is refused.
    VertexArrayFields badEncoding = arrayFields(1, 2, 2, {1, 2});
    EXPECT_THROW_EXACT(loadObjects({vertexArrayRecord(badEncoding)}), std::runtime_error,
                       "m3g.VertexArray.load() Illegal encoding encountered");
    // The allocation comes first.
    VertexArrayFields badEncodingNoVertices = arrayFields(1, 2, 2, {});
    EXPECT_THROW_EXACT(loadObjects({vertexArrayRecord(badEncodingNoVertices)}), std::runtime_error,
                       "invalid numVertices argument");

    // The loader reports create's checks as runtime_error with create's text, in create's order of
    // size, then components, then vertices.
    const struct {
        uint8_t size, components;
        uint16_t vertices;
        const char* message;
    } allocation[] = {
        {3, 5, 0, "invalid componentSize argument"},
        {0, 2, 1, "invalid componentSize argument"},
        {2, 5, 0, "invalid numComponents argument"},
        {1, 1, 1, "invalid numComponents argument"},
        {2, 3, 0, "invalid numVertices argument"},
    };
    for (const auto& c : allocation) {
        VertexArrayFields f;
        f.componentSize = c.size;
        f.componentCount = c.components;
        f.vertexCount = c.vertices;
        // Values are supplied so that the failure comes from the shape.
        f.values = {0, 0, 0, 0};
        EXPECT_THROW_EXACT(loadObjects({vertexArrayRecord(f)}), std::runtime_error, c.message) << c.message;
    }

    VertexArrayFields shortData = arrayFields(1, 2, 0, {1, 2, 3, 4});
    // One value short of the 2 × 2 the header promises.
    shortData.values.pop_back();
    EXPECT_THROW_EXACT(loadObjects({vertexArrayRecord(shortData)}), std::runtime_error,
                       "m3g.VertexArray.load() length mismatch when reading vertices");
}

TEST(VertexArray, PrintShowsTheShape)
{
    Array a = VertexArray::create(7, 3, 2);
    a->setUserID(5);
    ombrix_test::OutputCapture capture;
    a->print();
    const std::string out = capture.out();
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("VertexArray Object\n");
    ASSERT_NE(own, std::string::npos) << out;
    const std::string header = "VertexArray Object\n==================\n";
#ifdef OMBRIX_M3G_DESKTOP
    // Desktop builds print the shape; other builds print three empty lines.
    EXPECT_EQ(out.substr(own), header + "ComponentSize:  2\nComponentCount: 3\nVertexCount:    7\n");
#else
    EXPECT_EQ(out.substr(own), header + "\n\n\n");
#endif
}

TEST(VertexArray, PrintValuesListsShortVerticesOnly)
{
    Array shorts = shortArray(3, {1, -2, 3, 32767, -32768, 0});
    Array bytes = byteArray(2, {1, 2});
    ombrix_test::OutputCapture capture;
    shorts->printValues();
    bytes->printValues();
    // Shorts print a blank line, then one line per vertex with a trailing space; the 8-bit array
    // prints only a notice.
    EXPECT_EQ(capture.out(), "\n1 -2 3 \n32767 -32768 0 \n"
                             "For this VertexArray, componentSize=1 not handled\n");
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(VertexArray, PeerIsOfTheVertexArrayClass)
{
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/VertexArray"};
    Array a = VertexArray::create(1, 2, 1);
    // The fake resolves only VertexArray, so the peer must use that class.
    EXPECT_NE(a->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    // The handle passed to the constructor holds this array.
    EXPECT_EQ(cell->object, a);
    delete cell;
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/VertexArray");
}
#endif
