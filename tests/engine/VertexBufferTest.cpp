/*
 * Exercises VertexBuffer through its setters and getters, its file loader, duplicate, references,
 * print and dump. Small helpers build VertexArrays of a given shape and contents, read back the
 * four-float scale-and-bias blocks and capture printed output. The State snapshot lets the failure
 * tests show that a refused setter left every attribute as it was. Each test builds its own
 * buffer, and the fixture pins the process-wide texture-unit limit to 1 before and after every
 * test, so a test that needs more units raises it itself. In the load tests, file object index k
 * lands at result.objects[k-1].
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using ombrix_m3g::Object3D;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using ombrix_test::loadObjects;
using ombrix_writer::VertexArrayFields;
using ombrix_writer::vertexArrayRecord;
using ombrix_writer::VertexBufferFields;
using ombrix_writer::vertexBufferRecord;
using Array = boost::shared_ptr<VertexArray>;
using Buffer = boost::shared_ptr<VertexBuffer>;
using ScaleBias = std::array<float, 4>;
using Vec3 = std::array<float, 3>;

namespace {

// Expected exception texts, which EXPECT_THROW_EXACT matches in full; the texture-coordinate texts
// carry the method name as a prefix, the position, normal and colour texts do not.
const char* const TEX_UNIT_LIMIT = "VertexBuffer.setTexCoords() -- Texture unit index exceeds system limits";
const char* const TEX_COMPONENTS = "VertexBuffer.setTexCoords() -- input texture coord array must have 2 or 3 components";
const char* const TEX_LENGTH =
    "VertexBuffer.setTexCoords() -- input texture coord array length doesn't match existing vertexCount";
const char* const POSITION_COMPONENTS = "input vertex array must have 3 components";
const char* const POSITION_LENGTH = "input vertex array length doesn't match existing vertexCount";
const char* const NORMAL_COMPONENTS = "normals array component size incorrect";
const char* const NORMAL_LENGTH = "normals array size doesn't match vertex array";
const char* const COLOR_COMPONENTS = "color array component size incorrect";
const char* const COLOR_LENGTH = "color array size doesn't match vertex array";

// Only the shape matters where this is used: the vertex count, the component count and the
// component size in bytes, which is 1 or 2 and defaults to 2.
Array zeros(int vertices, int components, int size = 2)
{
    return VertexArray::create(vertices, components, size);
}

// The vertex count is values.size() divided by components, using integer division, so {1,2,3,4}
// with 2 components gives 2 vertices. set copies that many vertices, and the user ID lets the
// print tests check the IDs written.
Array shorts(int components, const std::vector<int16_t>& values, int userID = 0)
{
    Array a = VertexArray::create(int(values.size()) / components, components, 2);
    a->set(0, a->getVertexCount(), values.data());
    a->setUserID(userID);
    return a;
}

// Same as shorts but with 1-byte components. The ints are narrowed to int8_t first, so the literal
// lists can hold -128 and 127 without casts.
Array bytes(int components, const std::vector<int>& values, int userID = 0)
{
    Array a = VertexArray::create(int(values.size()) / components, components, 1);
    std::vector<int8_t> b;
    for (int v : values)
        b.push_back(int8_t(v));
    a->set(0, a->getVertexCount(), b.data());
    a->setUserID(userID);
    return a;
}

ScaleBias positionScaleBias(const VertexBuffer& vb)
{
    // The -9 fill would show if the getter left any of the four slots unwritten; no test expects
    // -9. The layout is the scale followed by the three bias values.
    ScaleBias sb = {-9, -9, -9, -9};
    vb.getPositions(sb.data());
    return sb;
}

ScaleBias texScaleBias(const VertexBuffer& vb, int unit)
{
    ScaleBias sb = {-9, -9, -9, -9};
    vb.getTexCoords(unit, sb.data());
    return sb;
}

std::vector<boost::shared_ptr<Object3D>> referencesOf(VertexBuffer& vb)
{
    // getReferences is called twice: first with a null array to learn the count, then with a
    // vector of exactly that size. The second call must report the same count.
    std::vector<boost::shared_ptr<Object3D>> refs(size_t(vb.getReferences(nullptr, 0)));
    EXPECT_EQ(vb.getReferences(refs.data(), int(refs.size())), int(refs.size()));
    return refs;
}

// Takes the vector by value, so a braced list of arrays and tracks converts to Object3D pointers
// and can sit on one side of EXPECT_EQ.
std::vector<boost::shared_ptr<Object3D>> list(std::vector<boost::shared_ptr<Object3D>> refs)
{
    return refs;
}

// The lines print writes after the Object3D part.
std::string ownPrint(VertexBuffer& vb)
{
    ombrix_test::OutputCapture capture;
    vb.print();
    const std::string out = capture.out();
    // The Object3D part must open the output. If the VertexBuffer heading is missing, the whole
    // output is returned, so the caller's comparison fails and shows everything.
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("VertexBuffer Object\n");
    return own == std::string::npos ? out : out.substr(own);
}

std::string dumpOf(const VertexBuffer& vb)
{
    ombrix_test::OutputCapture capture;
    vb.dump();
    return capture.out();
}

// Everything the setters can change.
struct State {
    // Arrays compare by shared_ptr identity, so a setter that stored even an identical-looking new
    // array would count as a change. Only texture unit 0 is captured, because unit 0 is the only
    // unit valid under the default limit of 1.
    Array positions, normals, colors, tex0;
    ScaleBias positionScaleBias, tex0ScaleBias;
    bool positionBias, tex0Bias;
    int units;
    bool operator==(const State& o) const
    {
        return positions == o.positions && normals == o.normals && colors == o.colors && tex0 == o.tex0 &&
               positionScaleBias == o.positionScaleBias && tex0ScaleBias == o.tex0ScaleBias &&
               positionBias == o.positionBias && tex0Bias == o.tex0Bias && units == o.units;
    }
};

State stateOf(const VertexBuffer& vb)
{
    return {vb.getPositions(nullptr), vb.getNormals(), vb.getColors(), vb.getTexCoords(0, nullptr),
            positionScaleBias(vb), texScaleBias(vb, 0), vb.hasPositionBias(), vb.hasTexCoordBias(0),
            vb.getTexCoordUnitCount()};
}

// Every test runs with the texture-unit limit of 1 and puts it back to 1 when it ends, also
// when it raised the limit on the way.
class VertexBufferTest : public ::testing::Test {
protected:
    // s_maxTextureUnits is global state read by VertexBuffer. Resetting it in both the constructor
    // and the destructor means every test starts at 1, whatever the previous test raised it to.
    VertexBufferTest() { ombrix_m3g::s_maxTextureUnits = 1; }
    ~VertexBufferTest() override { ombrix_m3g::s_maxTextureUnits = 1; }
    void raiseTextureUnitLimit(int limit) { ombrix_m3g::s_maxTextureUnits = limit; }
};

} // namespace

TEST_F(VertexBufferTest, NewBufferDefaults)
{
    // Default colour 0xFFFFFFFF is -1 as an int, and its byte view is 255 four times. With no
    // texture table the unit count is 0, yet unit 0 still reads as an empty entry of scale 1 and
    // zero bias.
    Buffer vb = VertexBuffer::create();
    EXPECT_EQ(vb->getVertexCount(), 0);
    EXPECT_EQ(vb->getDefaultColor(), int(0xFFFFFFFF));
    const uint8_t* color = vb->getDefaultColorBytes();
    EXPECT_EQ(std::vector<int>(color, color + 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_FALSE(vb->getPositions(nullptr));
    EXPECT_EQ(positionScaleBias(*vb), (ScaleBias{1, 0, 0, 0}));
    EXPECT_FALSE(vb->hasPositionBias());
    EXPECT_FALSE(vb->getNormals());
    EXPECT_FALSE(vb->getColors());
    EXPECT_EQ(vb->getTexCoordUnitCount(), 0);
    EXPECT_FALSE(vb->getTexCoords(0, nullptr));
    EXPECT_EQ(texScaleBias(*vb, 0), (ScaleBias{1, 0, 0, 0}));
    EXPECT_FALSE(vb->hasTexCoordBias(0));
    // Attribute numbers 0 to 4 cover positions, normals, colours and texture unit 0 under a limit
    // of 1; none of them is set yet.
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(vb->getAttributeArray(k)) << k;
    EXPECT_EQ(vb->getReferences(nullptr, 0), 0);
    EXPECT_FALSE(vb->alphaColors());
    // A factor of -1 is the value a fresh colour array also resets it to, as the clearing test
    // shows.
    EXPECT_EQ(vb->alphaColorsFactor(), -1.0f);
}

TEST_F(VertexBufferTest, SetterChecksInOrderAndChangeNothing)
{
    Buffer vb = VertexBuffer::create();
    const float positionBias[] = {1, 2, 3};
    const float texBias[] = {4, 5, 6};
    // Every attribute holds 4 vertices and position and unit 0 carry a non-default scale and bias,
    // so a refused call that wrote any field would differ from the snapshot.
    vb->setPositions(zeros(4, 3), 2.0f, positionBias);
    vb->setNormals(zeros(4, 3));
    vb->setColors(zeros(4, 4, 1));
    vb->setTexCoords(0, zeros(4, 2), 3.0f, texBias);
    const State before = stateOf(*vb);

    // Several cases break two rules at once, and the expected message names the check that must
    // run first. Components are checked before the vertex count for positions, normals and texture
    // coordinates. Component size is checked before the count for colours. The unit limit is
    // checked before anything about the array, even a null one; under a limit of 1, unit 1 is
    // already out of range.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"positions of 2 components", [&] { vb->setPositions(zeros(4, 2), 5, nullptr); }, POSITION_COMPONENTS},
        {"positions of 4 components", [&] { vb->setPositions(zeros(4, 4, 1), 5, nullptr); }, POSITION_COMPONENTS},
        {"positions, components first", [&] { vb->setPositions(zeros(5, 2), 5, texBias); }, POSITION_COMPONENTS},
        {"positions of another count", [&] { vb->setPositions(zeros(5, 3), 5, texBias); }, POSITION_LENGTH},
        {"byte positions of another count", [&] { vb->setPositions(zeros(3, 3, 1), 5, nullptr); }, POSITION_LENGTH},
        {"normals of 2 components", [&] { vb->setNormals(zeros(4, 2)); }, NORMAL_COMPONENTS},
        {"normals of 4 components", [&] { vb->setNormals(zeros(4, 4, 1)); }, NORMAL_COMPONENTS},
        {"normals, components first", [&] { vb->setNormals(zeros(5, 2)); }, NORMAL_COMPONENTS},
        {"normals of another count", [&] { vb->setNormals(zeros(5, 3)); }, NORMAL_LENGTH},
        {"2-byte colours", [&] { vb->setColors(zeros(4, 4, 2)); }, COLOR_COMPONENTS},
        {"2-component colours", [&] { vb->setColors(zeros(4, 2, 1)); }, COLOR_COMPONENTS},
        {"colours, size first", [&] { vb->setColors(zeros(5, 3, 2)); }, COLOR_COMPONENTS},
        {"colours of another count", [&] { vb->setColors(zeros(5, 4, 1)); }, COLOR_LENGTH},
        {"RGB colours of another count", [&] { vb->setColors(zeros(3, 3, 1)); }, COLOR_LENGTH},
        {"texture unit at the limit", [&] { vb->setTexCoords(1, zeros(4, 2), 5, nullptr); }, TEX_UNIT_LIMIT},
        {"negative texture unit", [&] { vb->setTexCoords(-1, zeros(4, 2), 5, nullptr); }, TEX_UNIT_LIMIT},
        {"texture unit INT_MAX", [&] { vb->setTexCoords(INT_MAX, zeros(4, 2), 5, nullptr); }, TEX_UNIT_LIMIT},
        {"texture unit before the array", [&] { vb->setTexCoords(1, zeros(5, 4), 5, nullptr); }, TEX_UNIT_LIMIT},
        {"texture unit, empty array", [&] { vb->setTexCoords(1, Array(), 5, nullptr); }, TEX_UNIT_LIMIT},
        {"texture coordinates of 4 components", [&] { vb->setTexCoords(0, zeros(4, 4), 5, positionBias); },
         TEX_COMPONENTS},
        {"texture components first", [&] { vb->setTexCoords(0, zeros(5, 4, 1), 5, nullptr); }, TEX_COMPONENTS},
        {"texture coordinates of another count", [&] { vb->setTexCoords(0, zeros(5, 2), 5, positionBias); },
         TEX_LENGTH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_EXACT(c.call(), std::invalid_argument, c.message);
        // The snapshot check after each case catches a setter that stored its argument before
        // throwing.
        EXPECT_TRUE(stateOf(*vb) == before);
    }

    // A refused RGB array does not get its RGBA copy either.
    Array rgb = zeros(3, 3, 1);
    EXPECT_THROW_EXACT(vb->setColors(rgb), std::invalid_argument, COLOR_LENGTH);
    // The RGBA view is read from the array object itself, so this also shows the colour setter
    // never built it for the refused array.
    EXPECT_EQ(rgb->getRGBAColors(), nullptr);
}

// The vertex count comes from positions alone. Other attributes are checked against it once
// positions exist and accepted at any length while none do. Attributes set before positions are
// not re-checked when positions arrive.
TEST_F(VertexBufferTest, TheCountComesFromThePositionsOnly)
{
    Buffer vb = VertexBuffer::create();
    // Without positions any count goes.
    vb->setNormals(zeros(10, 3));
    vb->setColors(zeros(7, 4, 1));
    vb->setTexCoords(0, zeros(3, 2), 1, nullptr);
    EXPECT_EQ(vb->getVertexCount(), 0);

    Array positions = zeros(12, 3);
    // Accepted even though normals hold 10 vertices and colours 7, so setPositions does not
    // compare against the other arrays.
    vb->setPositions(positions, 1, nullptr);
    EXPECT_EQ(vb->getVertexCount(), 12);
    EXPECT_THROW_EXACT(vb->setColors(zeros(10, 4, 1)), std::invalid_argument, COLOR_LENGTH);
    EXPECT_THROW_EXACT(vb->setNormals(zeros(10, 3)), std::invalid_argument, NORMAL_LENGTH);
    EXPECT_THROW_EXACT(vb->setTexCoords(0, zeros(10, 2), 1, nullptr), std::invalid_argument, TEX_LENGTH);
    Array colors = zeros(12, 3, 1);
    vb->setColors(colors);
    EXPECT_EQ(vb->getColors(), colors);
    // The same object again passes the position length check, since its count equals the current
    // one.
    vb->setPositions(positions, 1, nullptr); // the same count again

    // Clearing positions drops the count to 0, which lets the other setters take any length again.
    // The next positions of 2 vertices are then accepted beside 10 colours.
    vb->setPositions(Array(), 1, nullptr);
    EXPECT_EQ(vb->getVertexCount(), 0);
    vb->setColors(zeros(10, 4, 1));
    vb->setPositions(zeros(2, 3), 1, nullptr);
    EXPECT_EQ(vb->getVertexCount(), 2);
}

TEST_F(VertexBufferTest, BothComponentSizesAndAllowedCountsAreAccepted)
{
    // Each legal shape per attribute is stored as given. Positions and normals take 3 components
    // of 1 or 2 bytes. Colours take 3 or 4 components of 1 byte. Texture coordinates take 2 or 3
    // components of either size.
    const struct {
        const char* name;
        std::function<void(VertexBuffer&, const Array&)> set;
        std::function<Array(const VertexBuffer&)> get;
        std::vector<Array> arrays;
    } cases[] = {
        {"positions", [](VertexBuffer& vb, const Array& a) { vb.setPositions(a, 1, nullptr); },
         [](const VertexBuffer& vb) { return vb.getPositions(nullptr); }, {zeros(2, 3, 1), zeros(2, 3, 2)}},
        {"normals", [](VertexBuffer& vb, const Array& a) { vb.setNormals(a); },
         [](const VertexBuffer& vb) { return vb.getNormals(); }, {zeros(2, 3, 1), zeros(2, 3, 2)}},
        {"colours", [](VertexBuffer& vb, const Array& a) { vb.setColors(a); },
         [](const VertexBuffer& vb) { return vb.getColors(); }, {zeros(2, 3, 1), zeros(2, 4, 1)}},
        {"texture coordinates", [](VertexBuffer& vb, const Array& a) { vb.setTexCoords(0, a, 1, nullptr); },
         [](const VertexBuffer& vb) { return vb.getTexCoords(0, nullptr); },
         {zeros(2, 2, 1), zeros(2, 3, 1), zeros(2, 2, 2), zeros(2, 3, 2)}},
    };
    for (const auto& c : cases) {
        for (const Array& a : c.arrays) {
            SCOPED_TRACE(testing::Message() << c.name << " " << a->getComponentCount() << "x" << a->getComponentType());
            // A fresh buffer for each array, so no vertex count from an earlier case applies.
            Buffer vb = VertexBuffer::create();
            c.set(*vb, a);
            EXPECT_EQ(c.get(*vb), a);
        }
    }
}

TEST_F(VertexBufferTest, PositionScaleAndBias)
{
    Buffer vb = VertexBuffer::create();
    Array positions = zeros(3, 3);
    const float bias[] = {1, 2, 3};
    // getPositions returns scale 0.5 first, then bias {1,2,3}, and the bias flag turns on.
    vb->setPositions(positions, 0.5f, bias);
    EXPECT_EQ(positionScaleBias(*vb), (ScaleBias{0.5f, 1, 2, 3}));
    EXPECT_TRUE(vb->hasPositionBias());

    // A null bias keeps the one set before.
    vb->setPositions(positions, 2.0f, nullptr);
    EXPECT_EQ(positionScaleBias(*vb), (ScaleBias{2.0f, 1, 2, 3}));
    EXPECT_TRUE(vb->hasPositionBias());

    // Clearing touches neither scale nor bias.
    const float other[] = {7, 8, 9};
    vb->setPositions(Array(), 4.0f, other);
    EXPECT_FALSE(vb->getPositions(nullptr));
    EXPECT_EQ(positionScaleBias(*vb), (ScaleBias{2.0f, 1, 2, 3}));

    // With no bias ever given, the bias stays zero and hasPositionBias stays false; setting a
    // scale alone does not set the flag.
    Buffer noBias = VertexBuffer::create();
    noBias->setPositions(positions, 3.0f, nullptr);
    EXPECT_EQ(positionScaleBias(*noBias), (ScaleBias{3.0f, 0, 0, 0}));
    EXPECT_FALSE(noBias->hasPositionBias());
}

TEST_F(VertexBufferTest, EmptyArraysClearTheirAttribute)
{
    // A null array removes only that attribute. Its scale and bias, and the renderer's
    // alpha-colour fields, stay or change as each step below checks.
    Buffer vb = VertexBuffer::create();
    const float bias[] = {1, 2, 3};
    vb->setPositions(zeros(2, 3), 1, nullptr);
    vb->setNormals(zeros(2, 3));
    vb->setColors(zeros(2, 4, 1));
    vb->setTexCoords(0, zeros(2, 2), 2.0f, bias);

    const float other[] = {7, 8, 9};
    // The 5.0 scale and {7,8,9} bias passed with the null array are ignored for the texture unit,
    // as they are for positions.
    vb->setTexCoords(0, Array(), 5.0f, other);
    EXPECT_FALSE(vb->getTexCoords(0, nullptr));
    EXPECT_EQ(texScaleBias(*vb, 0), (ScaleBias{2.0f, 1, 2, 3})); // only the entry goes
    vb->setNormals(Array());
    EXPECT_FALSE(vb->getNormals());

    Array cache = zeros(2, 4, 1);
    // alphaColors and alphaColorsFactor return writable references into the buffer, so the test
    // can plant a cached array and a factor directly.
    vb->alphaColors() = cache;
    vb->alphaColorsFactor() = 0.5f;
    vb->setColors(Array());
    EXPECT_FALSE(vb->getColors());
    // Clearing colours leaves the factor at 0.5; only a new colour array resets it.
    EXPECT_EQ(vb->alphaColorsFactor(), 0.5f);

    vb->setPositions(Array(), 1, nullptr);
    EXPECT_FALSE(vb->getPositions(nullptr));
    // With every attribute cleared nothing is referenced. The unit 0 table entry remains but holds
    // no array, so it adds no reference.
    EXPECT_EQ(vb->getReferences(nullptr, 0), 0);

    // A new colour array makes the renderer recompute its copy; the copy itself stays.
    vb->setColors(zeros(2, 4, 1));
    EXPECT_EQ(vb->alphaColorsFactor(), -1.0f);
    EXPECT_EQ(vb->alphaColors(), cache);
}

TEST_F(VertexBufferTest, RgbColoursGetTheirRgbaCopy)
{
    Buffer vb = VertexBuffer::create();
    // Two RGB byte vertices {1,2,3} and {200,100,50} get an RGBA view {1,2,3,255,200,100,50,255}:
    // alpha 255 is appended to each vertex.
    Array rgb = bytes(3, {1, 2, 3, 200, 100, 50});
    vb->setColors(rgb);
    const uint8_t* rgba = rgb->getRGBAColors();
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(std::vector<int>(rgba, rgba + 8), (std::vector<int>{1, 2, 3, 255, 200, 100, 50, 255}));
    Array argb = bytes(4, {1, 2, 3, 4});
    // A 4-component colour array gets no RGBA view.
    vb->setColors(argb);
    EXPECT_EQ(argb->getRGBAColors(), nullptr);
}

TEST_F(VertexBufferTest, TexCoordScaleAndBiasPerUnit)
{
    raiseTextureUnitLimit(2);
    Buffer vb = VertexBuffer::create();
    // No table yet: empty entries of scale 1, for every unit below the limit.
    EXPECT_FALSE(vb->getTexCoords(1, nullptr));
    EXPECT_EQ(texScaleBias(*vb, 1), (ScaleBias{1, 0, 0, 0}));

    // Unit 0 gets a 2-component short array with bias {1,2,3}; unit 1 gets a 3-component byte
    // array with no bias, so its bias reads zero and its flag stays false.
    Array a = zeros(3, 2);
    Array b = zeros(3, 3, 1);
    const float bias[] = {1, 2, 3};
    vb->setTexCoords(0, a, 2.0f, bias);
    vb->setTexCoords(1, b, 0.5f, nullptr);
    EXPECT_EQ(vb->getTexCoordUnitCount(), 2);
    EXPECT_EQ(vb->getTexCoords(0, nullptr), a);
    EXPECT_EQ(texScaleBias(*vb, 0), (ScaleBias{2.0f, 1, 2, 3}));
    EXPECT_TRUE(vb->hasTexCoordBias(0));
    EXPECT_EQ(vb->getTexCoords(1, nullptr), b);
    EXPECT_EQ(texScaleBias(*vb, 1), (ScaleBias{0.5f, 0, 0, 0}));
    EXPECT_FALSE(vb->hasTexCoordBias(1));

    // A null bias keeps unit 0's earlier {1,2,3} while the scale becomes 4, the same rule as for
    // positions. The unit also accepts a change from 2 to 3 components.
    vb->setTexCoords(0, b, 4.0f, nullptr);
    EXPECT_EQ(texScaleBias(*vb, 0), (ScaleBias{4.0f, 1, 2, 3}));

    // 2 equals the raised limit, so only units 0 and 1 are valid. Negative units, INT_MIN
    // included, also throw out_of_range.
    for (int unit : {2, -1, INT_MIN})
        EXPECT_THROW_EXACT(vb->getTexCoords(unit, nullptr), std::out_of_range, "Texture index is out of range")
            << unit;
}

TEST_F(VertexBufferTest, DefaultColorRoundTrip)
{
    // setDefaultColor takes packed ARGB, and the byte view lays it out red, green, blue, alpha.
    // For example, 0x80FF4020 gives FF, 40, 20 and then alpha 80.
    const struct {
        uint32_t argb;
        std::vector<int> bytes; // red, green, blue, alpha
    } cases[] = {
        {0x80FF4020, {0xFF, 0x40, 0x20, 0x80}},
        {0x01020304, {0x02, 0x03, 0x04, 0x01}},
        {0x00000000, {0, 0, 0, 0}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x7F000000, {0, 0, 0, 0x7F}},
    };
    Buffer vb = VertexBuffer::create();
    for (const auto& c : cases) {
        // Values with the top bit set pass through int as negatives and come back unchanged from
        // getDefaultColor.
        vb->setDefaultColor(int(c.argb));
        EXPECT_EQ(vb->getDefaultColor(), int(c.argb));
        const uint8_t* b = vb->getDefaultColorBytes();
        EXPECT_EQ(std::vector<int>(b, b + 4), c.bytes) << std::hex << c.argb;
    }
}

TEST_F(VertexBufferTest, AttributeArraysByNumber)
{
    // Numbering: 0 is positions, 1 normals, 2 colours, and 3 plus the unit is texture coordinates.
    // Here unit 0 is unset, so 3 is empty, and unit 1 is number 4.
    raiseTextureUnitLimit(2);
    Buffer vb = VertexBuffer::create();
    Array positions = zeros(2, 3), normals = zeros(2, 3), colors = zeros(2, 4, 1), tex1 = zeros(2, 2);
    vb->setPositions(positions, 1, nullptr);
    vb->setNormals(normals);
    vb->setColors(colors);
    vb->setTexCoords(1, tex1, 1, nullptr);
    EXPECT_EQ(vb->getAttributeArray(0), positions);
    EXPECT_EQ(vb->getAttributeArray(1), normals);
    EXPECT_EQ(vb->getAttributeArray(2), colors);
    EXPECT_FALSE(vb->getAttributeArray(3));
    EXPECT_EQ(vb->getAttributeArray(4), tex1);
    // Numbers outside 0 to 4 under a limit of 2, including INT_MAX and INT_MIN, give an empty
    // pointer instead of throwing.
    for (int k : {5, -1, INT_MAX, INT_MIN})
        EXPECT_FALSE(vb->getAttributeArray(k)) << k;
}

TEST_F(VertexBufferTest, GetVertexScalesThenBiases)
{
    Buffer vb = VertexBuffer::create();
    // An empty buffer has vertex count 0, so even index 0 is refused, and the message carries the
    // index.
    EXPECT_THROW_EXACT(vb->getVertex(0), std::out_of_range, "VertexBuffer::getVertex(0): Invalid vertex index");

    // getVertex multiplies each stored component by the scale, then adds the bias. Vertex 1
    // {-4,5,-6} at scale 0.5 gives {-2,2.5,-3}.
    Array positions = shorts(3, {1, 2, 3, -4, 5, -6});
    vb->setPositions(positions, 0.5f, nullptr);
    EXPECT_EQ(vb->getVertex(0), (Vec3{0.5f, 1, 1.5f}));
    EXPECT_EQ(vb->getVertex(1), (Vec3{-2, 2.5f, -3}));
    const float bias[] = {10, 20, 30};
    vb->setPositions(positions, 0.5f, bias);
    // Adding bias {10,20,30} to {-2,2.5,-3} gives {8,22.5,27}.
    EXPECT_EQ(vb->getVertex(1), (Vec3{8, 22.5f, 27}));
    // The null bias keeps {10,20,30}. Byte vertex {-128,127,0} times 2 is {-256,254,0}, and adding
    // the bias gives {-246,274,30}.
    vb->setPositions(bytes(3, {-128, 127, 0, 1, 1, 1}), 2.0f, nullptr);
    EXPECT_EQ(vb->getVertex(0), (Vec3{-246, 274, 30}));

    const struct {
        int index;
        const char* message;
    } failures[] = {
        {-1, "VertexBuffer::getVertex(-1): Invalid vertex index"},
        {2, "VertexBuffer::getVertex(2): Invalid vertex index"},
        {INT_MIN, "VertexBuffer::getVertex(-2147483648): Invalid vertex index"},
        {INT_MAX, "VertexBuffer::getVertex(2147483647): Invalid vertex index"},
    };
    // The index is written in decimal, INT_MIN and INT_MAX included. 2 equals the vertex count and
    // is refused.
    for (const auto& f : failures)
        EXPECT_THROW_EXACT(vb->getVertex(f.index), std::out_of_range, f.message);
}

TEST_F(VertexBufferTest, GetNormalReadsTheStoredValues)
{
    Buffer vb = VertexBuffer::create();
    // getNormal checks the index against the vertex count first. With no positions the count is 0,
    // so any index throws.
    EXPECT_THROW_EXACT(vb->getNormal(0), std::out_of_range, "Invalid normal index");
    vb->setPositions(zeros(2, 3), 0.5f, nullptr);
    // In range but no normals set: the result is an empty optional, not an exception.
    EXPECT_FALSE(vb->getNormal(1).has_value());

    vb->setNormals(shorts(3, {100, -200, 300, 0, 0, 1}));
    auto normal = vb->getNormal(0);
    ASSERT_TRUE(normal.has_value());
    EXPECT_EQ(*normal, (Vec3{100, -200, 300})); // neither scaled nor normalised
    vb->setNormals(bytes(3, {0, 0, 0, -128, 0, 127}));
    normal = vb->getNormal(1);
    ASSERT_TRUE(normal.has_value());
    EXPECT_EQ(*normal, (Vec3{-128, 0, 127}));

    // 2 equals the vertex count of 2, so it is refused like the negative indices.
    for (int index : {-1, 2, INT_MIN})
        EXPECT_THROW_EXACT(vb->getNormal(index), std::out_of_range, "Invalid normal index") << index;
}

TEST_F(VertexBufferTest, GetTexCoordScalesAndBiasesItsOwnComponents)
{
    raiseTextureUnitLimit(2);
    Buffer vb = VertexBuffer::create();
    // Positions give 2 vertices, so vertex indices 0 and 1 are valid for getTexCoord, which takes
    // the vertex first and the unit second.
    vb->setPositions(zeros(2, 3), 1, nullptr);
    EXPECT_FALSE(vb->getTexCoord(0, 1).has_value()); // no table yet

    const float bias[] = {1, 2, 3};
    // Vertex 1 {3,4} times 2 is {6,8}, and adding the first two bias values {1,2} gives {7,10}.
    // The third component stays 0.
    vb->setTexCoords(1, shorts(2, {1, 2, 3, 4}), 2.0f, bias);
    // Unit 0 is inside the table but has no array, so the result is empty.
    EXPECT_FALSE(vb->getTexCoord(0, 0).has_value());
    auto tc = vb->getTexCoord(1, 1);
    ASSERT_TRUE(tc.has_value());
    EXPECT_EQ(*tc, (Vec3{7, 10, 0})); // a 2-component array gets no third bias

    const float half[] = {1, 1, 1};
    // Byte vertex 0 {1,-2,3} times 0.5 plus 1 each gives {1.5,0,2.5}.
    vb->setTexCoords(0, bytes(3, {1, -2, 3, 0, 0, 0}), 0.5f, half);
    tc = vb->getTexCoord(0, 0);
    ASSERT_TRUE(tc.has_value());
    EXPECT_EQ(*tc, (Vec3{1.5f, 0, 2.5f}));
    // The null bias keeps {1,1,1}: {1,-2,3} times 3 is {3,-6,9}, and adding 1 each gives
    // {4,-5,10}.
    vb->setTexCoords(0, shorts(3, {1, -2, 3, 0, 0, 0}), 3.0f, nullptr);
    EXPECT_EQ(*vb->getTexCoord(0, 0), (Vec3{4, -5, 10}));

    // The vertex index is checked before the unit.
    EXPECT_THROW_EXACT(vb->getTexCoord(-1, 5), std::out_of_range, "Invalid vertex index");
    EXPECT_THROW_EXACT(vb->getTexCoord(2, 0), std::out_of_range, "Invalid vertex index");
    // The unit is checked only after the vertex index passes. Valid units are 0 and 1 under the
    // limit of 2.
    for (int unit : {2, -1, INT_MAX})
        EXPECT_THROW_EXACT(vb->getTexCoord(1, unit), std::out_of_range, "Invalid texture index") << unit;
}

TEST_F(VertexBufferTest, ReferencesInOrderAndTheOverflowMessage)
{
    // References come out as animation tracks in the order added, then texture arrays by ascending
    // unit, then colours, normals and positions, whatever order the setters ran in. Unit 1 is
    // empty and skipped.
    raiseTextureUnitLimit(3);
    Buffer vb = VertexBuffer::create();
    auto track1 = ombrix_test::TestTrack::create();
    auto track2 = ombrix_test::TestTrack::create();
    Array positions = zeros(2, 3), normals = zeros(2, 3), colors = zeros(2, 3, 1), tex0 = zeros(2, 2),
          tex2 = zeros(2, 2);
    vb->setPositions(positions, 1, nullptr);
    EXPECT_EQ(referencesOf(*vb), list({positions}));
    vb->addAnimationTrack(track1);
    vb->addAnimationTrack(track2);
    vb->setNormals(normals);
    vb->setColors(colors);
    vb->setTexCoords(2, tex2, 1, nullptr);
    vb->setTexCoords(0, tex0, 1, nullptr);
    vb->alphaColors() = zeros(2, 4, 1); // not a reference

    EXPECT_EQ(vb->getReferences(nullptr, 0), 7);
    EXPECT_EQ(referencesOf(*vb), list({track1, track2, tex0, tex2, colors, normals, positions}));
    // A capacity one short of the 7 references throws instead of filling part of the array.
    std::vector<boost::shared_ptr<Object3D>> tooFew(6);
    EXPECT_THROW_EXACT(vb->getReferences(tooFew.data(), 6), std::invalid_argument,
                       "VertexBuffer::getReferences maxReferences too small");
}

TEST_F(VertexBufferTest, DuplicateSharesTheArraysWithAnExplicitBias)
{
    raiseTextureUnitLimit(2);
    Buffer vb = VertexBuffer::create();
    vb->setUserID(44);
    vb->setDefaultColor(int(0x80402010));
    Array positions = shorts(3, {1, 2, 3, 4, 5, 6}), normals = zeros(2, 3), colors = zeros(2, 3, 1),
          tex0 = zeros(2, 2), tex1 = zeros(2, 3);
    vb->setPositions(positions, 2.0f, nullptr);
    vb->setNormals(normals);
    vb->setColors(colors);
    const float bias[] = {1, 2, 3};
    vb->setTexCoords(0, tex0, 4.0f, nullptr);
    vb->setTexCoords(1, tex1, 0.5f, bias);
    vb->alphaColors() = zeros(2, 4, 1);
    vb->alphaColorsFactor() = 0.25f;

    // duplicate returns an Object3D pointer; the cast checks that it is a VertexBuffer.
    Buffer copy = boost::dynamic_pointer_cast<VertexBuffer>(vb->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, vb);
    EXPECT_EQ(copy->getUserID(), 44);
    EXPECT_EQ(copy->getDefaultColor(), int(0x80402010));
    EXPECT_EQ(copy->getPositions(nullptr), positions);
    EXPECT_EQ(copy->getNormals(), normals);
    EXPECT_EQ(copy->getColors(), colors);
    EXPECT_EQ(copy->getTexCoords(0, nullptr), tex0);
    EXPECT_EQ(copy->getTexCoords(1, nullptr), tex1);
    // The copy reports a position bias even though none was set on the original, with zero values.
    // Each texture unit keeps its own bias flag and values.
    EXPECT_TRUE(copy->hasPositionBias());
    EXPECT_EQ(positionScaleBias(*copy), (ScaleBias{2.0f, 0, 0, 0}));
    EXPECT_EQ(texScaleBias(*copy, 0), (ScaleBias{4.0f, 0, 0, 0}));
    EXPECT_FALSE(copy->hasTexCoordBias(0));
    EXPECT_EQ(texScaleBias(*copy, 1), (ScaleBias{0.5f, 1, 2, 3}));
    EXPECT_TRUE(copy->hasTexCoordBias(1));
    EXPECT_EQ(copy->getVertex(1), vb->getVertex(1));
    // The renderer's alpha-colour cache is not carried over: the copy starts with no array and a
    // factor of -1.
    EXPECT_FALSE(copy->alphaColors());
    EXPECT_EQ(copy->alphaColorsFactor(), -1.0f);

    // Shared, not copied: a change to an array shows in both.
    const int16_t moved[] = {9, 9, 9};
    // Vertex 0 becomes {9,9,9}; at scale 2 with zero bias the copy reads {18,18,18}.
    positions->set(0, 1, moved);
    EXPECT_EQ(copy->getVertex(0), (Vec3{18, 18, 18}));

    // A buffer without a texture table duplicates to one with unit count 0 and no references.
    Buffer bare = boost::dynamic_pointer_cast<VertexBuffer>(VertexBuffer::create()->duplicate());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getTexCoordUnitCount(), 0);
    EXPECT_EQ(bare->getReferences(nullptr, 0), 0);
}

// The texture table is sized by the limit when it is made; a limit raised later must never
// take a read or write past it.
TEST_F(VertexBufferTest, RaisedTextureUnitLimitStaysInsideTheTable)
{
    // Under the limit of 1 the table is made with one unit. Dump and print are recorded now, so
    // the test can show that raising the limit alone changes neither.
    Buffer vb = VertexBuffer::create();
    vb->setPositions(shorts(3, {0, 0, 0, 1, 1, 1}), 1, nullptr);
    Array tex0 = shorts(2, {1, 2, 3, 4}, 20);
    const float bias0[] = {1, 1, 1};
    vb->setTexCoords(0, tex0, 2.0f, bias0);
    ASSERT_EQ(vb->getTexCoordUnitCount(), 1);
    const std::string dumpBefore = dumpOf(*vb);
    const std::string printBefore = ownPrint(*vb);

    raiseTextureUnitLimit(4);
    // Units 1 to 3 lie inside the new limit but past the one-entry table. Each reads as an empty
    // entry of scale 1 and zero bias, and attribute number 3 plus the unit is empty.
    for (int unit = 1; unit < 4; ++unit) {
        SCOPED_TRACE(unit);
        EXPECT_FALSE(vb->getTexCoords(unit, nullptr));
        EXPECT_EQ(texScaleBias(*vb, unit), (ScaleBias{1, 0, 0, 0}));
        EXPECT_FALSE(vb->getTexCoord(1, unit).has_value());
        EXPECT_FALSE(vb->hasTexCoordBias(unit));
        EXPECT_FALSE(vb->getAttributeArray(3 + unit));
    }
    // 4 is past the new limit, and each getter throws with its own message.
    EXPECT_THROW_EXACT(vb->getTexCoords(4, nullptr), std::out_of_range, "Texture index is out of range");
    EXPECT_THROW_EXACT(vb->getTexCoord(0, 4), std::out_of_range, "Invalid texture index");
    // Only tex0 and positions are referenced; the raised limit adds none.
    EXPECT_EQ(vb->getReferences(nullptr, 0), 2);
    EXPECT_EQ(dumpOf(*vb), dumpBefore);
    EXPECT_EQ(ownPrint(*vb), printBefore);
    Buffer copy = boost::dynamic_pointer_cast<VertexBuffer>(vb->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getTexCoords(0, nullptr), tex0);
    EXPECT_FALSE(copy->getTexCoords(3, nullptr));

    // Setting a unit past the old table grows it and keeps what it held.
    Array tex3 = bytes(3, {1, 2, 3, 4, 5, 6}, 23);
    // Unit 3 grows the table to 4 entries. Units 1 and 2 get default entries, and unit 0 keeps its
    // array, scale and bias.
    vb->setTexCoords(3, tex3, 0.5f, nullptr);
    EXPECT_EQ(vb->getTexCoordUnitCount(), 4);
    EXPECT_EQ(vb->getTexCoords(3, nullptr), tex3);
    EXPECT_EQ(texScaleBias(*vb, 3), (ScaleBias{0.5f, 0, 0, 0}));
    // Vertex 1 of tex3 is {4,5,6}; times 0.5 with no bias it gives {2,2.5,3}.
    EXPECT_EQ(*vb->getTexCoord(1, 3), (Vec3{2, 2.5f, 3}));
    EXPECT_EQ(vb->getAttributeArray(6), tex3);
    EXPECT_EQ(vb->getTexCoords(0, nullptr), tex0);
    EXPECT_EQ(texScaleBias(*vb, 0), (ScaleBias{2.0f, 1, 1, 1}));
    EXPECT_EQ(referencesOf(*vb), list({tex0, tex3, vb->getPositions(nullptr)}));
    // 4 equals the limit of 4 and is refused by the setter too.
    EXPECT_THROW_EXACT(vb->setTexCoords(4, tex3, 1, nullptr), std::invalid_argument, TEX_UNIT_LIMIT);

    copy = boost::dynamic_pointer_cast<VertexBuffer>(vb->duplicate());
    ASSERT_TRUE(copy);
    // The grown table is duplicated with all four entries.
    EXPECT_EQ(copy->getTexCoords(3, nullptr), tex3);
    EXPECT_EQ(texScaleBias(*copy, 3), (ScaleBias{0.5f, 0, 0, 0}));

    // Dump writes a scale line for every table entry, including the empty units 1 and 2, and a
    // bias line only for units given a bias. For a 1-byte array it writes a note instead of the
    // values. Positions set without a bias produce no bias line.
    EXPECT_EQ(dumpOf(*vb), "Default color: \xFF \xFF \xFF\n"
                           "Examine the VertexArray for vertices: \n\n0 0 0 \n1 1 1 \n"
                           "positionScale: 1.000000\n"
                           "Examine texture vertex array 0: \n1 2 \n3 4 \n"
                           "Texture bias 0: 1.000000 1.000000 1.000000\n"
                           "texture scale 0 2.000000\n"
                           "texture scale 1 1.000000\n"
                           "texture scale 2 1.000000\n"
                           "Examine texture vertex array 3: For this VertexArray, componentSize=1 not handled\n"
                           "texture scale 3 0.500000\n");
    const std::string header = "VertexBuffer Object\n===================\n";
#ifdef OMBRIX_M3G_DESKTOP
    // Desktop print shows a Texture block only for units holding an array, with the array's user
    // ID, bias and scale. The position bias prints as zeros when none was set.
    EXPECT_EQ(ownPrint(*vb), header + "DefaultColor:  (0xFF, 0xFF, 0xFF, 0xFF)\n"
                                      "Positions ID: 0\n"
                                      "PotitionBias: [  0.0000   0.0000   0.0000]\n"
                                      "PositionScale:   1.0000\n"
                                      "Texture 0\n"
                                      "\tTexCoords ID: 20\n"
                                      "\tTexCoordBias: [  1.0000   1.0000   1.0000]\n"
                                      "\tTexCoordScale:   2.0000\n"
                                      "Texture 3\n"
                                      "\tTexCoords ID: 23\n"
                                      "\tTexCoordBias: [  0.0000   0.0000   0.0000]\n"
                                      "\tTexCoordScale:   0.5000\n");
#else
    // Other builds write the same number of lines, 12 here, but all of them empty.
    EXPECT_EQ(ownPrint(*vb), header + std::string(12, '\n'));
#endif

    // A table first made under the raised limit has its size.
    Buffer later = VertexBuffer::create();
    // Only unit 2 is set, yet the table has 4 entries because its size is the limit in force when
    // it is made.
    later->setTexCoords(2, zeros(1, 2), 1, nullptr);
    EXPECT_EQ(later->getTexCoordUnitCount(), 4);
}

TEST_F(VertexBufferTest, LoadReadsEveryField)
{
    VertexArrayFields positions;
    positions.userID = 2;
    positions.vertexCount = 2;
    positions.values = {1, 2, 3, 4, 5, 6};
    // Normals reuse the position array's shape and values under their own user ID.
    VertexArrayFields normals = positions;
    normals.userID = 3;
    VertexArrayFields colors;
    colors.userID = 4;
    colors.componentSize = 1;
    colors.vertexCount = 2;
    colors.values = {10, 20, 30, 40, 50, 60};
    VertexArrayFields tex;
    tex.userID = 5;
    tex.componentCount = 2;
    tex.vertexCount = 2;
    tex.values = {1, 2, 3, 4};

    // File indices 2 to 5 name the four arrays, which land at objects[1] to objects[4]; the buffer
    // itself is objects[5].
    VertexBufferFields f;
    f.userID = 6;
    f.defaultColor = 0x80102030;
    f.positions = 2;
    f.positionBias = {1, 2, 3};
    f.positionScale = 0.5f;
    f.normals = 3;
    f.colors = 4;
    // One texture entry: array index 5, bias {4,5,6}, scale 2.
    f.texCoords = {{5, {4, 5, 6}, 2.0f}};
    const auto result = loadObjects({vertexArrayRecord(positions), vertexArrayRecord(normals),
                                     vertexArrayRecord(colors), vertexArrayRecord(tex), vertexBufferRecord(f)});
    ASSERT_EQ(result.objects.size(), 6u);
    Buffer vb = boost::dynamic_pointer_cast<VertexBuffer>(result.objects[5]);
    ASSERT_TRUE(vb);
    EXPECT_EQ(vb->getUserID(), 6);
    EXPECT_EQ(vb->getDefaultColor(), int(0x80102030));
    EXPECT_EQ(vb->getPositions(nullptr), result.objects[1]);
    EXPECT_EQ(positionScaleBias(*vb), (ScaleBias{0.5f, 1, 2, 3}));
    // Vertex 0 {1,2,3} times 0.5 is {0.5,1,1.5}, and adding bias {1,2,3} gives {1.5,3,4.5}.
    EXPECT_EQ(vb->getVertex(0), (Vec3{1.5f, 3, 4.5f}));
    EXPECT_EQ(vb->getNormals(), result.objects[2]);
    EXPECT_EQ(vb->getColors(), result.objects[3]);
    // Loading builds the colour array's RGBA view, just as setColors does.
    EXPECT_NE(vb->getColors()->getRGBAColors(), nullptr);
    EXPECT_EQ(vb->getTexCoordUnitCount(), 1);
    EXPECT_EQ(vb->getTexCoords(0, nullptr), result.objects[4]);
    EXPECT_EQ(texScaleBias(*vb, 0), (ScaleBias{2.0f, 4, 5, 6}));
}

TEST_F(VertexBufferTest, LoadOfZeroReferencesClears)
{
    // Index 0 for an attribute means none. The file's position scale 7 and bias {1,2,3} are then
    // not applied, because they only reach the buffer together with a positions array.
    VertexBufferFields f;
    f.defaultColor = 0x11223344;
    f.positionBias = {1, 2, 3};
    f.positionScale = 7;
    Buffer vb = boost::dynamic_pointer_cast<VertexBuffer>(loadObjects({vertexBufferRecord(f)}).objects.at(1));
    ASSERT_TRUE(vb);
    EXPECT_EQ(vb->getDefaultColor(), 0x11223344);
    EXPECT_FALSE(vb->getPositions(nullptr));
    EXPECT_EQ(positionScaleBias(*vb), (ScaleBias{1, 0, 0, 0})); // no positions: bias and scale untouched
    EXPECT_FALSE(vb->getNormals());
    EXPECT_FALSE(vb->getColors());
    EXPECT_EQ(vb->getTexCoordUnitCount(), 0);

    // A texture entry with index 0 still creates a one-unit table, and that entry holds no array.
    f.texCoords = {{0, {1, 2, 3}, 9}};
    vb = boost::dynamic_pointer_cast<VertexBuffer>(loadObjects({vertexBufferRecord(f)}).objects.at(1));
    ASSERT_TRUE(vb);
    EXPECT_EQ(vb->getTexCoordUnitCount(), 1);
    EXPECT_FALSE(vb->getTexCoords(0, nullptr));
}

TEST_F(VertexBufferTest, LoadReferenceFailures)
{
    // File objects: ObjectIndex 2 a usable array, 3 a group; the buffer (4) sees a list of 4.
    VertexArrayFields array;
    array.vertexCount = 1;
    array.values = {1, 2, 3};
    const auto arrayRecord = vertexArrayRecord(array);
    const auto group = ombrix_writer::groupRecord(ombrix_writer::GroupFields());

    // Each reference field is tried in turn with the same four bad indices, all other fields left
    // at none.
    const struct {
        const char* name;
        std::function<void(VertexBufferFields&, uint32_t)> point;
    } references[] = {
        {"positions", [](VertexBufferFields& f, uint32_t i) { f.positions = i; }},
        {"normals", [](VertexBufferFields& f, uint32_t i) { f.normals = i; }},
        {"colors", [](VertexBufferFields& f, uint32_t i) { f.colors = i; }},
        {"textures", [](VertexBufferFields& f, uint32_t i) { f.texCoords = {{i, {0, 0, 0}, 1}}; }},
    };
    for (const auto& r : references) {
        const std::string prefix = std::string("VertexBuffer load .. Invalid ") + r.name;
        // The list the buffer sees has entries 0 to 3, so 4 and 0xFFFFFFFF fail as an index. 1 and
        // 3 exist but are not VertexArrays, so they fail as a target.
        const struct {
            uint32_t index;
            std::string message;
        } cases[] = {
            {4, prefix + " index"},
            {0xFFFFFFFF, prefix + " index"},
            {1, prefix + " target"}, // the header's empty entry
            {3, prefix + " target"}, // a group
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << r.name << " " << c.index);
            VertexBufferFields f;
            r.point(f, c.index);
            // Reference failures throw runtime_error, with the attribute name in the text.
            EXPECT_THROW_EXACT(loadObjects({arrayRecord, group, vertexBufferRecord(f)}), std::runtime_error,
                               c.message);
        }
    }

    // The setters' own checks apply.
    VertexArrayFields flat = array;
    flat.componentCount = 2;
    flat.values = {1, 2};
    VertexBufferFields f;
    f.positions = 2;
    EXPECT_THROW_EXACT(loadObjects({vertexArrayRecord(flat), vertexBufferRecord(f)}), std::invalid_argument,
                       POSITION_COMPONENTS);
}

TEST_F(VertexBufferTest, LoadOfMoreTextureEntriesThanUnitsFails)
{
    // Each texture entry in the file takes the next unit in order, so a second entry needs unit 1.
    // Under the limit of 1 it fails with the setter's unit error, whichever array it names.
    VertexArrayFields tex;
    tex.componentCount = 2;
    tex.vertexCount = 1;
    tex.values = {1, 2};
    VertexBufferFields f;
    f.texCoords = {{2, {0, 0, 0}, 1}, {2, {0, 0, 0}, 1}};
    EXPECT_THROW_EXACT(loadObjects({vertexArrayRecord(tex), vertexBufferRecord(f)}), std::invalid_argument,
                       TEX_UNIT_LIMIT);
    f.texCoords = {{0, {0, 0, 0}, 1}, {0, {0, 0, 0}, 1}};
    EXPECT_THROW_EXACT(loadObjects({vertexArrayRecord(tex), vertexBufferRecord(f)}), std::invalid_argument,
                       TEX_UNIT_LIMIT);

    raiseTextureUnitLimit(2);
    // Under the limit of 2, both entries name the same array. The second lands on unit 1 with its
    // bias {1,1,1} and scale 3.
    f.texCoords = {{2, {0, 0, 0}, 1}, {2, {1, 1, 1}, 3}};
    const auto result = loadObjects({vertexArrayRecord(tex), vertexBufferRecord(f)});
    Buffer vb = boost::dynamic_pointer_cast<VertexBuffer>(result.objects.at(2));
    ASSERT_TRUE(vb);
    EXPECT_EQ(vb->getTexCoords(1, nullptr), result.objects[1]);
    EXPECT_EQ(texScaleBias(*vb, 1), (ScaleBias{3, 1, 1, 1}));
}

TEST_F(VertexBufferTest, PrintShowsTheSetAttributes)
{
    const std::string header = "VertexBuffer Object\n===================\n";
    Buffer vb = VertexBuffer::create();
#ifdef OMBRIX_M3G_DESKTOP
    // An empty buffer prints the default colour, the position bias and the position scale, but no
    // ID lines.
    EXPECT_EQ(ownPrint(*vb), header + "DefaultColor:  (0xFF, 0xFF, 0xFF, 0xFF)\n"
                                      "PotitionBias: [  0.0000   0.0000   0.0000]\n"
                                      "PositionScale:   1.0000\n");
#else
    // Non-desktop builds keep the line count, 3 here, with every line empty.
    EXPECT_EQ(ownPrint(*vb), header + std::string(3, '\n'));
#endif

    vb->setDefaultColor(int(0x80FF0A00));
    const float bias[] = {1, 2, -3};
    vb->setPositions(zeros(2, 3), 0.5f, bias);
    // IDs are set after the arrays are stored; print reads them from the array objects the buffer
    // holds.
    vb->getPositions(nullptr)->setUserID(7);
    vb->setNormals(shorts(3, {0, 0, 0, 0, 0, 0}, 8));
    vb->setColors(bytes(4, {0, 0, 0, 0, 0, 0, 0, 0}, 9));
    vb->setTexCoords(0, zeros(2, 2), 2.0f, nullptr);
    vb->getTexCoords(0, nullptr)->setUserID(10);
#ifdef OMBRIX_M3G_DESKTOP
    // The colour prints red, green, blue, alpha in hex, padded with spaces to two places.
    // Positions, normals and colours each get an ID line, and texture unit 0 its ID, zero bias and
    // scale.
    EXPECT_EQ(ownPrint(*vb), header + "DefaultColor:  (0xFF, 0x A, 0x 0, 0x80)\n"
                                      "Positions ID: 7\n"
                                      "PotitionBias: [  1.0000   2.0000  -3.0000]\n"
                                      "PositionScale:   0.5000\n"
                                      "Normals ID: 8\n"
                                      "Colors  ID: 9\n"
                                      "Texture 0\n"
                                      "\tTexCoords ID: 10\n"
                                      "\tTexCoordBias: [  0.0000   0.0000   0.0000]\n"
                                      "\tTexCoordScale:   2.0000\n");
#else
    // Again the same 10 lines in other builds, all empty.
    EXPECT_EQ(ownPrint(*vb), header + std::string(10, '\n'));
#endif
}

TEST_F(VertexBufferTest, DumpWritesTheArraysAndTheirScales)
{
    Buffer vb = VertexBuffer::create();
    // Red, green and blue are written as single raw characters and alpha is not written. An empty
    // buffer adds only the position scale.
    EXPECT_EQ(dumpOf(*vb), "Default color: \xFF \xFF \xFF\npositionScale: 1.000000\n");

    vb->setDefaultColor(0x00414243);
    const float bias[] = {1, 2, 3};
    vb->setPositions(shorts(3, {1, -2, 3}), 0.5f, bias);
    vb->setNormals(zeros(1, 3));
    vb->setColors(zeros(1, 4, 1));
    const float texBias[] = {7, 8, 9};
    vb->setTexCoords(0, shorts(2, {4, 5}), 2.0f, texBias);
    // Position values are listed, followed by their bias and scale. Normals and colours are only
    // announced, and unit 0 shows its values, bias and scale.
    EXPECT_EQ(dumpOf(*vb), "Default color: A B C\n"
                           "Examine the VertexArray for vertices: \n\n1 -2 3 \n"
                           "Vertex bias: 1.000000 2.000000 3.000000\n"
                           "positionScale: 0.500000\n"
                           "There is normal\n"
                           "There is color\n"
                           "Examine texture vertex array 0: \n4 5 \n"
                           "Texture bias 0: 7.000000 8.000000 9.000000\n"
                           "texture scale 0 2.000000\n");
}

#ifdef OMBRIX_M3G_DESKTOP
TEST_F(VertexBufferTest, PeerIsOfTheVertexBufferClass)
{
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/VertexBuffer"};
    Buffer vb = VertexBuffer::create();
    // getJavaPeer looks up the VertexBuffer Java class first, then constructs exactly one Java
    // object whose handle cell points at this buffer.
    EXPECT_NE(vb->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, vb);
    delete cell;
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/VertexBuffer");
}
#endif
