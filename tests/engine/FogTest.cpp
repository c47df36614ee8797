/*
 * Exercises Fog through its setters and getters, its changed flag, duplicate, loading from file
 * records, print output and, on the desktop build, its Java peer. Most tests build a Fog with
 * Fog::create, or load one through loadObjects from records made by fogRecord, then compare a
 * State snapshot read back through the getters. Where a test asks whether an action raises the
 * changed flag, it clears the flag first. Print output is compared only from the "Fog Object" line
 * on, so the Object3D block printed before it stays out of the expected strings.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/JavaPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <string>

using ombrix_m3g::Fog;
using ombrix_writer::FogFields;
using ombrix_writer::fogRecord;
using ombrix_test::loadObjects;
using Vec4 = std::array<float, 4>;

namespace {

// Edge inputs for the density checks; a NaN must be refused although it fails every ordered
// comparison.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
// Expected both from setDensity and from loading a mode-80 record with a bad density, so both
// paths end in the same check and the same text.
const char* const DENSITY_MESSAGE = "Fog.setDensity -- density < 0";

// Copies the four floats behind getColorRGBA into an array so they can be compared with == and
// printed by gtest; it reads four floats from the returned pointer.
Vec4 colorOf(const Fog& fog)
{
    const float* c = fog.getColorRGBA();
    return {c[0], c[1], c[2], c[3]};
}

// Turns an 8-bit channel into the float the tests expect, for example 0x40 gives 64/255, about
// 0.251. The division is done in double and then narrowed, and the result is compared with ==
// against Fog's float channels.
float byteValue(int b)
{
    return float(b / 255.0);
}

// Everything a Fog holds but its changed flag.
struct State {
    int mode;
    float density, nearDistance, farDistance;
    int color;
    Vec4 rgba;
    // Exact float equality throughout, so a state that holds a NaN never equals anything; the
    // tests compare only states without NaN.
    bool operator==(const State& o) const
    {
        return mode == o.mode && density == o.density && nearDistance == o.nearDistance &&
               farDistance == o.farDistance && color == o.color && rgba == o.rgba;
    }
};

// The getters are listed in the order of State's fields, which the aggregate initialisation
// depends on.
State stateOf(const Fog& f)
{
    return {f.getMode(), f.getDensity(), f.getNearDistance(), f.getFarDistance(), f.getColor(), colorOf(f)};
}

// The float colour of a new Fog is all zero, alpha included, whereas any setColor or load gives a
// float alpha of 1, as the later tests show.
const State DEFAULTS = {Fog::LINEAR, 1.0f, 0.0f, 1.0f, 0, {0, 0, 0, 0}};

// Captures what print writes and requires that it begins with the OBJECT_3D block. It then returns
// the text from "Fog Object" on. When that line is missing it returns the whole output, so the
// failing comparison shows everything that was printed.
std::string ownPart(Fog& fog)
{
    ombrix_test::OutputCapture capture;
    fog.print();
    const std::string out = capture.out();
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("Fog Object\n");
    return own == std::string::npos ? out : out.substr(own);
}

} // namespace

TEST(Fog, DefaultsAndTheFirstChangedFlag)
{
    auto fog = Fog::create();
    EXPECT_TRUE(stateOf(*fog) == DEFAULTS);
    // A Fog starts out marked changed, before any setter is called.
    EXPECT_TRUE(fog->isChanged());
}

TEST(Fog, DensityCheck)
{
    auto fog = Fog::create();
    // Zero, negative zero, a positive value and infinity are all accepted; -0.0f == 0.0f, so the
    // check passes whichever zero is stored.
    for (float ok : {0.0f, -0.0f, 2.5f, INF}) {
        fog->setDensity(ok);
        EXPECT_EQ(fog->getDensity(), ok);
    }
    // A known density and a cleared flag let each refused call below be shown to leave both the
    // value and the flag alone.
    fog->setDensity(0.75f);
    fog->clearChanged();
    // A NaN is refused too: no density at all.
    for (float bad : {-0.5f, -1e-30f, -INF, NaN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(fog->setDensity(bad), std::invalid_argument, DENSITY_MESSAGE);
        EXPECT_EQ(fog->getDensity(), 0.75f);
        EXPECT_FALSE(fog->isChanged());
    }
}

TEST(Fog, ModeAndDistancesAreStoredUnchecked)
{
    auto fog = Fog::create();
    // Any int is stored as the mode, including 82, 0 and -1; the loop ends on LINEAR.
    for (int mode : {int(Fog::EXPONENTIAL), 82, 0, -1, int(Fog::LINEAR)}) {
        fog->setMode(mode);
        EXPECT_EQ(fog->getMode(), mode);
    }
    // The near distance may exceed the far one, and both may be negative; neither setLinear call
    // is refused.
    fog->setLinear(10, -4);
    EXPECT_EQ(fog->getNearDistance(), 10.0f);
    EXPECT_EQ(fog->getFarDistance(), -4.0f);
    fog->setLinear(-1, -1);
    EXPECT_EQ(fog->getNearDistance(), -1.0f);
    EXPECT_EQ(fog->getFarDistance(), -1.0f);
}

TEST(Fog, ColourIsKeptWholeAndItsFloatAlphaIsOne)
{
    auto fog = Fog::create();
    // getColor returns the whole int, alpha byte 0x80 included, but the float alpha is 1. Red 0xFF
    // gives 1.0, green 0x40 gives byteValue(0x40), and blue 0 gives 0.
    fog->setColor(int(0x80FF4000));
    EXPECT_EQ(fog->getColor(), int(0x80FF4000));
    EXPECT_EQ(colorOf(*fog), (Vec4{1.0f, byteValue(0x40), 0.0f, 1.0f}));
    // After a setColor with zero the float colour is black with alpha 1, unlike the all-zero
    // default.
    fog->setColor(0);
    EXPECT_EQ(colorOf(*fog), (Vec4{0, 0, 0, 1}));
    fog->setColor(0x00FFFFFF);
    EXPECT_EQ(colorOf(*fog), (Vec4{1, 1, 1, 1}));
}

TEST(Fog, EverySetterRaisesTheChangedFlag)
{
    // The "same mode" entry sets LINEAR, which a new Fog already has, so the flag rises even when
    // no value changes.
    const std::pair<const char*, std::function<void(Fog&)>> setters[] = {
        {"mode", [](Fog& f) { f.setMode(Fog::EXPONENTIAL); }},
        {"same mode", [](Fog& f) { f.setMode(Fog::LINEAR); }},
        {"linear", [](Fog& f) { f.setLinear(1, 2); }},
        {"density", [](Fog& f) { f.setDensity(0.5f); }},
        {"colour", [](Fog& f) { f.setColor(0x123456); }},
        {"markChanged", [](Fog& f) { f.markChanged(); }},
    };
    for (const auto& setter : setters) {
        SCOPED_TRACE(setter.first);
        auto fog = Fog::create();
        // The flag is cleared and confirmed clear, so the flag seen afterwards comes from the
        // setter alone.
        fog->clearChanged();
        ASSERT_FALSE(fog->isChanged());
        setter.second(*fog);
        EXPECT_TRUE(fog->isChanged());
    }
}

TEST(Fog, DuplicateCopiesTheFieldsAndIsChanged)
{
    auto fog = Fog::create();
    fog->setUserID(6);
    fog->setColor(int(0xFF102030));
    fog->setMode(Fog::EXPONENTIAL);
    fog->setDensity(0.25f);
    fog->setLinear(3, 30);
    fog->clearChanged();
    // duplicate returns a base-class pointer; the cast yields null unless the copy is a Fog.
    auto copy = boost::dynamic_pointer_cast<Fog>(fog->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, fog);
    EXPECT_EQ(copy->getUserID(), 6);
    EXPECT_TRUE(stateOf(*copy) == stateOf(*fog));
    // The copy starts out changed even though the original's flag was cleared before copying.
    EXPECT_TRUE(copy->isChanged());
    // A later change to the original leaves the copy's density at 0.25.
    fog->setDensity(1);
    EXPECT_EQ(copy->getDensity(), 0.25f);

    // A colour never set keeps its float alpha of 0 in the copy.
    auto plainCopy = boost::dynamic_pointer_cast<Fog>(Fog::create()->duplicate());
    ASSERT_TRUE(plainCopy);
    // The copy of a fresh Fog keeps the default float alpha of 0 as well.
    EXPECT_TRUE(stateOf(*plainCopy) == DEFAULTS);
}

TEST(Fog, LoadReadsTheFieldsOfItsMode)
{
    FogFields exponential;
    exponential.userID = 11;
    exponential.color = 0x336699;
    exponential.mode = 80;
    exponential.density = 0.125f;
    FogFields linear;
    linear.mode = 81;
    linear.nearDistance = 2;
    linear.farDistance = 50;
    FogFields other;
    other.mode = 82; // nothing follows the mode byte
    other.color = 0x010203;
    FogFields after;
    after.userID = 99;
    // Five records are loaded and six objects come back, so the Fog records sit at indices 1 to 5
    // of the result.
    const auto result =
        loadObjects({fogRecord(exponential), fogRecord(linear), fogRecord(other), fogRecord(after), fogRecord({})});
    ASSERT_EQ(result.objects.size(), 6u);

    auto e = boost::dynamic_pointer_cast<Fog>(result.objects[1]);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getUserID(), 11);
    // The mode-80 record carries a density; the distances keep their defaults of 0 and 1, and the
    // loaded colour gets float alpha 1.
    EXPECT_TRUE(stateOf(*e) ==
                (State{80, 0.125f, 0, 1, 0x336699, {byteValue(0x33), byteValue(0x66), byteValue(0x99), 1}}));
    EXPECT_TRUE(e->isChanged());

    auto l = boost::dynamic_pointer_cast<Fog>(result.objects[2]);
    ASSERT_TRUE(l);
    // The mode-81 record carries the two distances, the density stays at its default of 1, and a
    // colour of 0 still gives float alpha 1.
    EXPECT_TRUE(stateOf(*l) == (State{81, 1, 2, 50, 0, {0, 0, 0, 1}}));

    auto o = boost::dynamic_pointer_cast<Fog>(result.objects[3]);
    ASSERT_TRUE(o);
    // With mode 82 neither the density nor the distances are read, so all three keep their
    // defaults.
    EXPECT_TRUE(stateOf(*o) == (State{82, 1, 0, 1, 0x010203, {byteValue(1), byteValue(2), byteValue(3), 1}}));

    // The next object starts right after the mode byte of the third.
    auto next = boost::dynamic_pointer_cast<Fog>(result.objects[4]);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->getUserID(), 99);
    // The "after" record sets only its user ID, so a default FogFields loads as mode 81 with near
    // 0 and far 1; its user ID of 99 shows that reading began at the right byte.
    EXPECT_TRUE(stateOf(*next) == (State{81, 1, 0, 1, 0, {0, 0, 0, 1}}));
}

TEST(Fog, LoadFailures)
{
    // A negative density and a NaN density each fail at load time with the setDensity message, so
    // loading goes through the same check as setDensity.
    FogFields negative;
    negative.mode = 80;
    negative.density = -0.5f;
    FogFields notANumber;
    notANumber.mode = 80;
    notANumber.density = NaN;
    EXPECT_THROW_EXACT(loadObjects({fogRecord(negative)}), std::invalid_argument, DENSITY_MESSAGE);
    EXPECT_THROW_EXACT(loadObjects({fogRecord(notANumber)}), std::invalid_argument, DENSITY_MESSAGE);

    FogFields trackIsAFog;
    // Index 2 names an object that exists but is not an animation track, while index 3 names no
    // object at all; each yields its own message.
    trackIsAFog.animationTracks = {2};
    FogFields trackOutOfRange;
    trackOutOfRange.animationTracks = {3};
    auto truncated = fogRecord(FogFields());
    // A default record loads its two distances last, so dropping the final byte cuts the far
    // distance short.
    truncated.body.resize(truncated.body.size() - 1); // into the far distance

    const struct {
        const char* name;
        ombrix_writer::ObjectRecord record;
        const char* message;
    } cases[] = {
        {"track of the wrong class", fogRecord(trackIsAFog),
         "Object3D file load.. invalid AnimationTrack being set as attribute"},
        {"track out of range", fogRecord(trackOutOfRange), "Object3D file load.. invalid AnimationTrack refernece index"},
        {"far distance cut short", truncated, "M3gObjectInputStream: unexpected end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad record follows a valid Fog record, and each failure must be a runtime_error
        // with exactly the given text.
        EXPECT_THROW_EXACT(loadObjects({fogRecord(FogFields()), c.record}), std::runtime_error, c.message);
    }
}

TEST(Fog, PrintShowsTheFieldsOfItsMode)
{
    auto fog = Fog::create();
    fog->setColor(int(0xFF00ABCD));
    fog->setDensity(0.5f);
    fog->setLinear(-2, 1000);
    const std::string header = "Fog Object\n==========\n";
#ifdef OMBRIX_M3G_DESKTOP
    // The desktop build prints the colour, the mode name and only the fields of that mode: near
    // and far for LINEAR, the density for EXPONENTIAL, and neither for an unknown mode.
    EXPECT_EQ(ownPart(*fog), header + "ColorRGB 0xFF00ABCD\nMode: LINEAR\nNear:  -2.0000\nFar: 1000.0000\n");
    fog->setMode(Fog::EXPONENTIAL);
    EXPECT_EQ(ownPart(*fog), header + "ColorRGB 0xFF00ABCD\nMode: EXPONENTIAL\nDensity:   0.5000\n");
    fog->setMode(82);
    EXPECT_EQ(ownPart(*fog), header + "ColorRGB 0xFF00ABCD\nMode: UNKNOWN\n");
#else
    // Other builds print the same number of lines for each mode, all of them empty.
    EXPECT_EQ(ownPart(*fog), header + std::string(4, '\n'));
    fog->setMode(Fog::EXPONENTIAL);
    EXPECT_EQ(ownPart(*fog), header + std::string(3, '\n'));
    fog->setMode(82);
    EXPECT_EQ(ownPart(*fog), header + std::string(2, '\n'));
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(Fog, PeerIsOfTheFogClass)
{
    ombrix_test::FakeJni jni;
    // Only the Fog class is known to the fake JNI, so the peer must be made from that class.
    jni.knownClasses = {"javax/microedition/m3g/Fog"};
    auto fog = Fog::create();
    EXPECT_NE(fog->getJavaPeer(jni.env()), nullptr);
    // Making the peer constructs exactly one handle cell, whose object is the Fog itself; the test
    // deletes the cell after checking it.
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, fog);
    delete cell;
    // The first JNI call recorded is the lookup of the Fog class.
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/Fog");
}
#endif
