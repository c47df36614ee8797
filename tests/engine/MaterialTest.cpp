/*
 * Checks Material's packed ARGB colours, their float RGBA copies, shininess and vertex-colour
 * tracking, and how setColor picks its targets from a bit mask. stateOf gathers every getter into
 * a State, so one exact == compares two whole materials or a material with DEFAULTS. loadOne runs
 * a single record through the file loader, and ownPart keeps only the part of print() that follows
 * the shared OBJECT_3D header. The MaterialCache tests set the global s_currentMaterial by hand,
 * make a change, and check whether the pointer was cleared.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "RenderCacheTest.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Material.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using ombrix_m3g::Material;
using ombrix_test::loadObjects;
using ombrix_writer::MaterialFields;
using ombrix_writer::materialRecord;
using Vec4 = std::array<float, 4>;

namespace {

// setColor raises this text for any mask with a bit outside the four target bits. getColor raises
// the shorter TARGET_MESSAGE for anything but a single target.
const char* const RANGE_MESSAGE = "Invalid target argument.  Value is out of expected range";
const char* const TARGET_MESSAGE = "Invalid target argument.";
// The four target bits all lie inside 0x3C00, and the SetColor tests step through them 0x400
// apart. The array order matches State's four packed ints and the order in which setColor reaches
// the setters.
const int TARGETS[] = {Material::AMBIENT, Material::DIFFUSE, Material::EMISSIVE, Material::SPECULAR};

// Copies the four floats behind a getter's pointer into a value, so they can still be compared
// after the material changes.
Vec4 vec(const float* v)
{
    return {v[0], v[1], v[2], v[3]};
}

// Divides in double and rounds once to float, so 0x33 gives exactly the float nearest 0.2. The
// tests compare RGBA copies with EXPECT_EQ, so this rounding has to match the material's bit for
// bit.
float byteValue(int b)
{
    return float(b / 255.0);
}

// Everything a Material holds.
struct State {
    // The packed ARGB ints as getColor returns them, in the order of TARGETS.
    int ambient, diffuse, emissive, specular;
    Vec4 ambientRGBA, diffuseRGBA, emissiveRGBA, specularRGBA;
    float shininess;
    bool tracking;
    // Floats are compared exactly, not within a tolerance.
    bool operator==(const State& o) const
    {
        return ambient == o.ambient && diffuse == o.diffuse && emissive == o.emissive && specular == o.specular &&
               ambientRGBA == o.ambientRGBA && diffuseRGBA == o.diffuseRGBA && emissiveRGBA == o.emissiveRGBA &&
               specularRGBA == o.specularRGBA && shininess == o.shininess && tracking == o.tracking;
    }
};

// Reads every colour through both getColor and the RGBA getters, so a mismatch between the two
// forms also breaks equality.
State stateOf(const Material& m)
{
    return {m.getColor(Material::AMBIENT),
            m.getColor(Material::DIFFUSE),
            m.getColor(Material::EMISSIVE),
            m.getColor(Material::SPECULAR),
            vec(m.getAmbientRGBA()),
            vec(m.getDiffuseRGBA()),
            vec(m.getEmissiveRGBA()),
            vec(m.getSpecularRGBA()),
            m.getShininess(),
            m.isVertexColorTrackingEnabled()};
}

// The 0x00333333 ambient default has a zero alpha byte, and the ambient copy keeps alpha 0 in any
// case.
const Vec4 DEFAULT_AMBIENT = {byteValue(0x33), byteValue(0x33), byteValue(0x33), 0.0f};
// The diffuse default 0xFFCCCCCC carries its alpha byte into the copy, which gives 1.0.
const Vec4 DEFAULT_DIFFUSE = {byteValue(0xCC), byteValue(0xCC), byteValue(0xCC), 1.0f};
// Emissive and specular start at 0, shininess at 0 and tracking off. The packed diffuse default
// needs int() because the literal exceeds INT_MAX.
const State DEFAULTS = {0x00333333, int(0xFFCCCCCC), 0, 0, DEFAULT_AMBIENT, DEFAULT_DIFFUSE, {0, 0, 0, 0},
                        {0, 0, 0, 0}, 0.0f, false};

// A 1e-6 tolerance lets byteValue results be checked against decimal literals such as 0.2f or
// 0.8f.
void expectNear(const Vec4& actual, const Vec4& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
}

// Wraps the fields in a material record and loads it on its own.
boost::shared_ptr<Material> loadOne(const MaterialFields& f)
{
    const auto result = loadObjects({materialRecord(f)});
    // The loaded list holds two objects, and the material comes at index 1.
    EXPECT_EQ(result.objects.size(), 2u);
    // Yields null if index 1 is not a Material, which each caller catches with ASSERT_TRUE; at()
    // throws if the list is shorter.
    return boost::dynamic_pointer_cast<Material>(result.objects.at(1));
}

// Captures stdout while print() runs.
std::string ownPart(Material& material)
{
    ombrix_test::OutputCapture capture;
    material.print();
    const std::string out = capture.out();
    // The base object's section must begin the output.
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("Material Object\n");
    // If the Material header is missing, the whole output is returned so the failed comparison
    // shows it.
    return own == std::string::npos ? out : out.substr(own);
}

// Records the order in which setColor reaches the virtual colour setters.
class RecordingMaterial : public Material {
public:
    // Builds the subclass directly and runs init() on it before handing it out, as
    // Material::create only makes a plain Material.
    static boost::shared_ptr<RecordingMaterial> create()
    {
        boost::shared_ptr<RecordingMaterial> m(new RecordingMaterial);
        m->init();
        return m;
    }
    // Each override logs its name and then calls the base setter, so the colours still change as
    // usual.
    void setAmbientColor(int argb) override
    {
        calls.push_back("ambient");
        Material::setAmbientColor(argb);
    }
    void setDiffuseColor(int argb) override
    {
        calls.push_back("diffuse");
        Material::setDiffuseColor(argb);
    }
    void setSpecularColor(int argb) override
    {
        calls.push_back("specular");
        Material::setSpecularColor(argb);
    }
    void setEmissiveColor(int argb) override
    {
        calls.push_back("emissive");
        Material::setEmissiveColor(argb);
    }
    // One entry per setter call, in call order.
    std::vector<std::string> calls;
};

using MaterialCache = ombrix_test::RenderCacheTest;

} // namespace

TEST(Material, Defaults)
{
    auto material = Material::create();
    EXPECT_TRUE(stateOf(*material) == DEFAULTS);
    // The RGBA defaults are 0x33/255 and 0xCC/255, which are 0.2 and 0.8 to within float rounding.
    expectNear(vec(material->getAmbientRGBA()), {0.2f, 0.2f, 0.2f, 0.0f});
    expectNear(vec(material->getDiffuseRGBA()), {0.8f, 0.8f, 0.8f, 1.0f});
}

TEST(Material, SetColorSetsEveryNamedTargetAndNoOther)
{
    // The 0x80 alpha byte shows that the packed value keeps its alpha byte.
    const int colour = int(0x80112233);
    // Covers all 16 combinations of the four target bits, mask 0 included, which changes nothing
    // and does not throw.
    for (int mask = 0; mask <= 0x3C00; mask += 0x400) {
        SCOPED_TRACE(mask);
        auto material = Material::create();
        material->setColor(mask, colour);
        // Each pass starts from a fresh material, so every target not in the mask must still hold
        // its default.
        const State before = DEFAULTS;
        const int expected[] = {mask & Material::AMBIENT ? colour : before.ambient,
                                mask & Material::DIFFUSE ? colour : before.diffuse,
                                mask & Material::EMISSIVE ? colour : before.emissive,
                                mask & Material::SPECULAR ? colour : before.specular};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(material->getColor(TARGETS[i]), expected[i]) << "target " << TARGETS[i];
    }
}

TEST(Material, SetColorCallsTheSettersInTargetOrder)
{
    auto material = RecordingMaterial::create();
    // The bits are ORed in a scrambled order, yet the setters must still run in the fixed target
    // order.
    material->setColor(Material::SPECULAR | Material::AMBIENT | Material::EMISSIVE | Material::DIFFUSE, 0x123456);
    EXPECT_EQ(material->calls, (std::vector<std::string>{"ambient", "diffuse", "emissive", "specular"}));
}

TEST(Material, TargetChecks)
{
    auto material = Material::create();
    // Gives two targets a non-default colour so that a partial write by a refused call would show.
    material->setColor(Material::AMBIENT | Material::SPECULAR, 0x7F010203);
    const State set = stateOf(*material);
    // Each value has a bit outside 0x3C00. Some, such as 0x401 and -1, also carry valid target
    // bits, and even those must write nothing.
    for (int bad : {0x4000, 0x200, 0x400 | 1, -1, int(0x80000000)}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(material->setColor(bad, 0x00FFFFFF), std::invalid_argument, RANGE_MESSAGE);
        EXPECT_TRUE(stateOf(*material) == set);
    }
    // getColor accepts exactly one target bit, so zero, two bits, all four and stray bits all
    // throw.
    for (int bad : {0, Material::AMBIENT | Material::SPECULAR, 0x3C00, 0x4000, 1, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(material->getColor(bad), std::invalid_argument, TARGET_MESSAGE);
    }
    // The refused calls above left the earlier colours in place.
    EXPECT_EQ(material->getColor(Material::AMBIENT), 0x7F010203);
    EXPECT_EQ(material->getColor(Material::SPECULAR), 0x7F010203);
}

TEST(Material, FloatCopiesOfTheColours)
{
    auto material = Material::create();
    // Alpha 0x80, red 0xFF, green 0x40 and blue 0. This gives the RGB part {1, 0x40/255, 0}.
    const int colour = int(0x80FF4000);
    const Vec4 rgbKeepingAlphaZero = {1.0f, byteValue(0x40), 0.0f, 0.0f};
    material->setAmbientColor(colour);
    material->setEmissiveColor(colour);
    material->setSpecularColor(colour);
    material->setDiffuseColor(colour);
    // Only the diffuse colour takes its alpha from the int; the others keep theirs.
    EXPECT_EQ(vec(material->getAmbientRGBA()), rgbKeepingAlphaZero);
    EXPECT_EQ(vec(material->getEmissiveRGBA()), rgbKeepingAlphaZero);
    EXPECT_EQ(vec(material->getSpecularRGBA()), rgbKeepingAlphaZero);
    EXPECT_EQ(vec(material->getDiffuseRGBA()), (Vec4{1.0f, byteValue(0x40), 0.0f, byteValue(128)}));
    // The packed colours are kept whole, alpha byte included.
    for (int target : TARGETS)
        EXPECT_EQ(material->getColor(target), colour);

    // A zero alpha byte makes the diffuse copy fully transparent.
    material->setDiffuseColor(0x00FFFFFF);
    EXPECT_EQ(vec(material->getDiffuseRGBA()), (Vec4{1, 1, 1, 0}));
    // A full alpha byte still leaves the ambient copy's alpha at 0.
    material->setColor(Material::AMBIENT, int(0xFF000000));
    EXPECT_EQ(vec(material->getAmbientRGBA()), (Vec4{0, 0, 0, 0}));
}

TEST(Material, ShininessAndTrackingAreStoredUnchecked)
{
    auto material = Material::create();
    // Negative values and values above 128 are stored as given.
    for (float s : {0.0f, 128.0f, 1000.0f, -5.0f}) {
        material->setShininess(s);
        EXPECT_EQ(material->getShininess(), s);
    }
    material->setVertexColorTrackingEnable(true);
    EXPECT_TRUE(material->isVertexColorTrackingEnabled());
    material->setVertexColorTrackingEnable(false);
    EXPECT_FALSE(material->isVertexColorTrackingEnabled());
}

TEST_F(MaterialCache, ChangesThatMustBeSentEmptyTheCacheHoldingThisMaterial)
{
    // Every change that alters what must be sent to the renderer. A zero mask is included: it
    // writes no colour but still clears the cache.
    const std::vector<std::pair<const char*, std::function<void(Material&)>>> changes = {
        {"setColor", [](Material& m) { m.setColor(Material::DIFFUSE, 0x123456); }},
        {"setColor with no target", [](Material& m) { m.setColor(0, 0x123456); }},
        {"setShininess", [](Material& m) { m.setShininess(10); }},
        {"setAmbientColor", [](Material& m) { m.setAmbientColor(1); }},
        {"setDiffuseColor", [](Material& m) { m.setDiffuseColor(1); }},
        {"setEmissiveColor", [](Material& m) { m.setEmissiveColor(1); }},
        {"setSpecularColor", [](Material& m) { m.setSpecularColor(1); }},
    };
    // A second material shows that a change only clears the cache when it touches the cached
    // material itself.
    auto other = Material::create();
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        auto material = Material::create();
        // Stands in for the material last sent, which each change must either keep or drop.
        ombrix_m3g::s_currentMaterial = material;
        change.second(*other);
        EXPECT_EQ(ombrix_m3g::s_currentMaterial, material);
        change.second(*material);
        EXPECT_FALSE(ombrix_m3g::s_currentMaterial);
    }
}

TEST_F(MaterialCache, TrackingAndRefusedTargetsLeaveTheCache)
{
    auto material = Material::create();
    ombrix_m3g::s_currentMaterial = material;
    // Tracking does not reset the cached material.
    material->setVertexColorTrackingEnable(true);
    EXPECT_EQ(ombrix_m3g::s_currentMaterial, material);
    // A refused mask throws before the cache is touched.
    EXPECT_THROW_EXACT(material->setColor(0x4000, 0), std::invalid_argument, RANGE_MESSAGE);
    EXPECT_EQ(ombrix_m3g::s_currentMaterial, material);
}

TEST(Material, DuplicateCopiesColoursShininessAndTracking)
{
    auto material = Material::create();
    // The user ID comes from the Object3D part and must survive duplication along with the
    // Material fields.
    material->setUserID(21);
    material->setColor(Material::AMBIENT, int(0xAA102030));
    material->setColor(Material::DIFFUSE, 0x40506070);
    material->setColor(Material::EMISSIVE, int(0xFF8090A0));
    material->setColor(Material::SPECULAR, 0x00B0C0D0);
    material->setShininess(42.5f);
    material->setVertexColorTrackingEnable(true);
    auto copy = boost::dynamic_pointer_cast<Material>(material->duplicate());
    ASSERT_TRUE(copy);
    // duplicate gives a separate object, not the same pointer.
    EXPECT_NE(copy, material);
    EXPECT_EQ(copy->getUserID(), 21);
    EXPECT_TRUE(stateOf(*copy) == stateOf(*material));

    // Changing the source afterwards must not reach the copy.
    material->setColor(Material::DIFFUSE, 0);
    EXPECT_EQ(copy->getColor(Material::DIFFUSE), 0x40506070);

    // Duplicating an untouched material reproduces the defaults, including the ambient copy's zero
    // alpha.
    auto plainCopy = boost::dynamic_pointer_cast<Material>(Material::create()->duplicate());
    ASSERT_TRUE(plainCopy);
    EXPECT_TRUE(stateOf(*plainCopy) == DEFAULTS);
}

TEST(Material, LoadReadsTheFields)
{
    // A record built from default fields loads to the same state as Material::create.
    auto defaults = loadOne(MaterialFields());
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(stateOf(*defaults) == DEFAULTS);

    MaterialFields f;
    f.userID = 4;
    f.ambientColor = 0x102030;
    f.diffuseColor = 0x80405060;
    f.emissiveColor = 0xFF0000;
    f.specularColor = 0x0000FF;
    f.shininess = 64;
    f.vertexColorTrackingEnabled = true;
    auto m = loadOne(f);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getUserID(), 4);
    // The loaded RGBA copies follow the setter rules: only diffuse takes alpha from its int, here
    // 0x80.
    EXPECT_TRUE(stateOf(*m) == (State{0x102030,
                                      int(0x80405060),
                                      0xFF0000,
                                      0x0000FF,
                                      {byteValue(0x10), byteValue(0x20), byteValue(0x30), 0},
                                      {byteValue(0x40), byteValue(0x50), byteValue(0x60), byteValue(0x80)},
                                      {1, 0, 0, 0},
                                      {0, 0, 1, 0},
                                      64.0f,
                                      true}));

    // Shininess is taken as it is, and a transparent diffuse colour stays transparent.
    f = MaterialFields();
    f.diffuseColor = 0x00FFFFFF;
    f.shininess = -3;
    m = loadOne(f);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getColor(Material::DIFFUSE), 0x00FFFFFF);
    EXPECT_EQ(vec(m->getDiffuseRGBA()), (Vec4{1, 1, 1, 0}));
    EXPECT_EQ(m->getShininess(), -3.0f);
}

TEST(Material, LoadFailures)
{
    MaterialFields trackIsAMaterial;
    // Track index 2 names an object that is not an AnimationTrack.
    trackIsAMaterial.animationTracks = {2};
    MaterialFields trackOutOfRange;
    // Track index 3 lies past the objects the loader holds.
    trackOutOfRange.animationTracks = {3};
    auto truncated = materialRecord(MaterialFields());
    truncated.body.resize(truncated.body.size() - 2); // into the shininess

    const struct {
        const char* name;
        ombrix_writer::ObjectRecord record;
        const char* message;
    } cases[] = {
        {"track of the wrong class", materialRecord(trackIsAMaterial),
         "Object3D file load.. invalid AnimationTrack being set as attribute"},
        {"track out of range", materialRecord(trackOutOfRange),
         "Object3D file load.. invalid AnimationTrack refernece index"},
        {"shininess cut short", truncated, "M3gObjectInputStream: unexpected end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad record follows a valid material record, and the messages must match the
        // loader's text character for character.
        EXPECT_THROW_EXACT(loadObjects({materialRecord(MaterialFields()), c.record}), std::runtime_error, c.message);
    }
}

TEST(Material, Print)
{
    auto material = Material::create();
    material->setColor(Material::EMISSIVE, 0xABCDEF);
    material->setColor(Material::SPECULAR, int(0x80000001));
    material->setShininess(12.5f);
    material->setVertexColorTrackingEnable(true);
#ifdef OMBRIX_M3G_DESKTOP
    // Desktop builds print colours in hex without leading zeros and shininess with six decimals.
    EXPECT_EQ(ownPart(*material), "Material Object\n"
                                  "================\n"
                                  "AmbientColor:  0x333333\n"
                                  "DiffuseColor:  0xFFCCCCCC\n"
                                  "EmissiveColor: 0xABCDEF\n"
                                  "SpecularColor: 0x80000001\n"
                                  "Shininess:     12.500000\n"
                                  "VertexColorTrackingEnabled: 1\n");
#else
    // Other builds print the header and then six empty lines, one for each value.
    EXPECT_EQ(ownPart(*material), "Material Object\n================\n" + std::string(6, '\n'));
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(Material, PeerIsOfTheMaterialClass)
{
    ombrix_test::FakeJni jni;
    // Only the Material class is known to the fake JNI, so looking up any other class would fail.
    jni.knownClasses = {"javax/microedition/m3g/Material"};
    auto material = Material::create();
    EXPECT_NE(material->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // The one handle passed to the Java constructor points at an ObjectHandle that refers back to
    // the material.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, material);
    // The test frees the handle itself, since no Java object exists to own it.
    delete cell;
    // The class lookup must be the first JNI call.
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/Material");
}
#endif
