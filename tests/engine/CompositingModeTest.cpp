/*
 * Tests CompositingMode's defaults, blending factor table, alpha threshold range, depth offset and
 * its zero flag, enable flags, duplication, loading, printing and Java peer. Whole-object checks
 * take a State snapshot through stateOf and compare it with DEFAULTS or another snapshot. loadOne
 * encodes a single record with compositingModeRecord, loads it and returns the loaded mode.
 * ownPart captures what print writes and keeps only the lines after the Object3D part. The print
 * and peer tests depend on whether OMBRIX_M3G_DESKTOP is defined.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "RenderCacheTest.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/JavaPeer.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using ombrix_m3g::CompositingMode;
using ombrix_writer::CompositingModeFields;
using ombrix_writer::compositingModeRecord;
using ombrix_test::loadObjects;

namespace {

// Used both as out-of-range thresholds and as a depth offset factor.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
// The exact text expected from setAlphaThreshold's exception, kept as written, including the two
// spaces.
const char* const THRESHOLD_MESSAGE = "CompositingMode.setAlphaThreshold -- threshold value out of range [0  1]";

// Everything a CompositingMode reports, for whole-state comparisons.
struct State {
    int blending, src, dst;
    bool color, alpha, depthWrite, depthTest;
    float threshold, factor, units;
    bool zero;
    // Floats are compared with ==, so -0.0 equals 0.0 but a state holding a NaN never equals
    // anything, itself included; tests with NaN check fields one by one instead.
    bool operator==(const State& o) const
    {
        return blending == o.blending && src == o.src && dst == o.dst && color == o.color && alpha == o.alpha &&
               depthWrite == o.depthWrite && depthTest == o.depthTest && threshold == o.threshold &&
               factor == o.factor && units == o.units && zero == o.zero;
    }
};

State stateOf(const CompositingMode& m)
{
    return {m.getBlending(),        m.getSrcFactor(),          m.getDstFactor(),          m.isColorWriteEnabled(),
            m.isAlphaWriteEnabled(), m.isDepthWriteEnabled(),   m.isDepthTestEnabled(),    m.getAlphaThreshold(),
            m.getDepthOffsetFactor(), m.getDepthOffsetUnits(), m.isDepthOffsetZero()};
}

// Blending 68 is the mode the print table names REPLACE, and GL_ONE and GL_ZERO are the factors
// the blending table gives REPLACE.
const State DEFAULTS = {68, GL_ONE, GL_ZERO, true, true, true, true, 0.0f, 0.0f, 0.0f, true};

// Loading one record yields two objects, and the CompositingMode is the one at index 1. The cast
// gives null for any other type, which callers catch with ASSERT_TRUE.
boost::shared_ptr<CompositingMode> loadOne(const CompositingModeFields& f)
{
    const auto result = loadObjects({compositingModeRecord(f)});
    EXPECT_EQ(result.objects.size(), 2u);
    return boost::dynamic_pointer_cast<CompositingMode>(result.objects.at(1));
}

// The CompositingMode's own lines, after the Object3D part.
std::string ownPart(CompositingMode& mode)
{
    // Captures what print writes to standard output while this object is alive.
    ombrix_test::OutputCapture capture;
    mode.print();
    const std::string out = capture.out();
    // The Object3D part must come first, at offset 0.
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("CompositingMode Object\n");
    // If the header is missing, the whole output is returned, so the failing comparison shows
    // everything that was printed.
    return own == std::string::npos ? out : out.substr(own);
}

} // namespace

TEST(CompositingMode, Defaults)
{
    EXPECT_TRUE(stateOf(*CompositingMode::create()) == DEFAULTS);
}

TEST(CompositingMode, EachBlendingModeSetsItsFactors)
{
    const struct {
        int mode;
        int src, dst;
    } table[] = {
        {CompositingMode::ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {CompositingMode::ALPHA_ADD, GL_SRC_ALPHA, GL_ONE},
        {CompositingMode::MODULATE, GL_DST_COLOR, GL_ZERO},
        {CompositingMode::MODULATE_X2, GL_DST_COLOR, GL_SRC_COLOR},
        {CompositingMode::REPLACE, GL_ONE, GL_ZERO},
    };
    auto mode = CompositingMode::create();
    // From each mode to each other, so no factor survives from the previous one.
    for (const auto& from : table) {
        for (const auto& to : table) {
            SCOPED_TRACE(std::to_string(from.mode) + " -> " + std::to_string(to.mode));
            mode->setBlending(from.mode);
            mode->setBlending(to.mode);
            EXPECT_EQ(mode->getBlending(), to.mode);
            EXPECT_EQ(mode->getSrcFactor(), to.src);
            EXPECT_EQ(mode->getDstFactor(), to.dst);
        }
    }
}

TEST(CompositingMode, AnUnknownBlendingModeIsStoredAndKeepsTheFactors)
{
    auto mode = CompositingMode::create();
    // 70 is outside the table, so the mode is stored as given while the factors stay those of the
    // default REPLACE.
    mode->setBlending(70);
    EXPECT_EQ(mode->getBlending(), 70);
    EXPECT_EQ(mode->getSrcFactor(), GL_ONE);
    EXPECT_EQ(mode->getDstFactor(), GL_ZERO);

    // Starting from ALPHA makes kept factors differ from the defaults, so the test can tell
    // keeping from resetting.
    mode->setBlending(CompositingMode::ALPHA);
    // 63 and 69 sit just below and just above the range 64 to 68 that the print table names.
    for (int unknown : {70, 63, 69, 0, -1}) {
        SCOPED_TRACE(unknown);
        mode->setBlending(unknown);
        EXPECT_EQ(mode->getBlending(), unknown);
        EXPECT_EQ(mode->getSrcFactor(), GL_SRC_ALPHA);
        EXPECT_EQ(mode->getDstFactor(), GL_ONE_MINUS_SRC_ALPHA);
    }
}

TEST(CompositingMode, AlphaThresholdRange)
{
    auto mode = CompositingMode::create();
    // Both bounds are inclusive, and -0.0 passes as equal to 0.
    for (float ok : {0.0f, 1.0f, -0.0f, 0.5f}) {
        mode->setAlphaThreshold(ok);
        EXPECT_EQ(mode->getAlphaThreshold(), ok);
    }
    // A NaN is refused too: it is no threshold at all.
    for (float bad : {1.0001f, -0.0001f, NaN, INF, -INF}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(mode->setAlphaThreshold(bad), std::invalid_argument, THRESHOLD_MESSAGE);
        // A refused value leaves the last accepted threshold, 0.5, in place.
        EXPECT_EQ(mode->getAlphaThreshold(), 0.5f);
    }
}

TEST(CompositingMode, DepthOffsetAndItsZeroFlag)
{
    const struct {
        float factor, units;
        bool zero;
    } table[] = {
        {0.0f, 1.0f, false}, {0.0f, 0.0f, true},  {1.0f, 0.0f, false},  {-2.5f, 3.0f, false},
        {-0.0f, 0.0f, true}, {NaN, 0.0f, false}, {0.0f, -0.0f, true},
    };
    auto mode = CompositingMode::create();
    for (const auto& c : table) {
        SCOPED_TRACE(std::to_string(c.factor) + ", " + std::to_string(c.units));
        mode->setDepthOffset(c.factor, c.units);
        EXPECT_EQ(mode->isDepthOffsetZero(), c.zero);
        // NaN never equals itself, so NaN-ness is matched first and the value is compared only for
        // ordinary numbers.
        EXPECT_EQ(std::isnan(mode->getDepthOffsetFactor()), std::isnan(c.factor));
        if (!std::isnan(c.factor)) {
            EXPECT_EQ(mode->getDepthOffsetFactor(), c.factor);
        }
        EXPECT_EQ(mode->getDepthOffsetUnits(), c.units);
    }
}

TEST(CompositingMode, EachWriteAndTestEnableIsItsOwn)
{
    const struct {
        const char* name;
        std::function<void(CompositingMode&, bool)> set;
        std::function<bool(const CompositingMode&)> get;
    } flags[] = {
        {"color write", &CompositingMode::setColorWriteEnable, &CompositingMode::isColorWriteEnabled},
        {"alpha write", &CompositingMode::setAlphaWriteEnable, &CompositingMode::isAlphaWriteEnabled},
        {"depth write", &CompositingMode::setDepthWriteEnable, &CompositingMode::isDepthWriteEnabled},
        {"depth test", &CompositingMode::setDepthTestEnable, &CompositingMode::isDepthTestEnabled},
    };
    // Each flag gets a fresh mode and is cleared alone. The other three must stay true, and
    // setting it back must restore every default.
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.name);
        auto mode = CompositingMode::create();
        flag.set(*mode, false);
        // &other != &flag is true for every entry except the flag under test, which alone should
        // read false.
        for (const auto& other : flags)
            EXPECT_EQ(other.get(*mode), &other != &flag) << other.name;
        flag.set(*mode, true);
        EXPECT_TRUE(stateOf(*mode) == DEFAULTS);
    }
}

using CompositingModeCache = ombrix_test::RenderCacheTest;

TEST_F(CompositingModeCache, SettersLeaveTheCacheHoldingThisMode)
{
    auto mode = CompositingMode::create();
    // With this mode current in the render cache, every setter below must leave the cache pointing
    // at it.
    ombrix_m3g::s_currentCompositingMode = mode;
    mode->setBlending(CompositingMode::ALPHA);
    mode->setAlphaThreshold(0.25f);
    mode->setDepthOffset(1, 2);
    mode->setColorWriteEnable(false);
    mode->setAlphaWriteEnable(false);
    mode->setDepthWriteEnable(false);
    mode->setDepthTestEnable(false);
    EXPECT_EQ(ombrix_m3g::s_currentCompositingMode, mode);
}

TEST(CompositingMode, DuplicateCopiesEveryFieldAsStored)
{
    auto mode = CompositingMode::create();
    mode->setUserID(5);
    mode->setBlending(CompositingMode::MODULATE_X2);
    mode->setBlending(99); // the factors stay those of MODULATE_X2
    mode->setAlphaThreshold(0.75f);
    mode->setDepthOffset(-1.5f, 2.5f);
    mode->setColorWriteEnable(false);
    mode->setDepthTestEnable(false);

    // duplicate returns the base type, so a failed cast shows up as null.
    auto copy = boost::dynamic_pointer_cast<CompositingMode>(mode->duplicate());
    ASSERT_TRUE(copy);
    // The copy must be a separate object, not the same pointer.
    EXPECT_NE(copy, mode);
    EXPECT_EQ(copy->getUserID(), 5);
    EXPECT_TRUE(stateOf(*copy) == stateOf(*mode));
    // These are MODULATE_X2's factors, carried through the later unknown mode 99.
    EXPECT_EQ(copy->getSrcFactor(), GL_DST_COLOR);
    EXPECT_EQ(copy->getDstFactor(), GL_SRC_COLOR);

    // Unchanged defaults are copied as well, and the copy is independent.
    auto plain = CompositingMode::create();
    auto plainCopy = boost::dynamic_pointer_cast<CompositingMode>(plain->duplicate());
    ASSERT_TRUE(plainCopy);
    EXPECT_TRUE(stateOf(*plainCopy) == DEFAULTS);
    // Changing the original after duplication must not reach the copy.
    plain->setAlphaWriteEnable(false);
    EXPECT_TRUE(plainCopy->isAlphaWriteEnabled());
}

TEST(CompositingMode, LoadReadsTheFields)
{
    auto defaults = loadOne(CompositingModeFields());
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(stateOf(*defaults) == DEFAULTS);

    CompositingModeFields f;
    f.userID = 17;
    f.depthTestEnabled = false;
    f.depthWriteEnabled = true;
    f.colorWriteEnabled = false;
    f.alphaWriteEnabled = true;
    f.blending = 65;
    // The threshold is stored as a byte and read as byte/255, so 128 gives about 0.50196.
    f.alphaThreshold = 128;
    f.depthOffsetFactor = -1.25f;
    f.depthOffsetUnits = 4;
    auto m = loadOne(f);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getUserID(), 17);
    // Blending 65 is ALPHA_ADD, which gives GL_SRC_ALPHA and GL_ONE.
    EXPECT_TRUE(stateOf(*m) ==
                (State{65, GL_SRC_ALPHA, GL_ONE, false, true, true, false, float(128 / 255.0), -1.25f, 4.0f, false}));

    // The whole threshold byte range is valid; an unknown mode keeps the default factors.
    f = CompositingModeFields();
    f.depthWriteEnabled = false;
    f.alphaWriteEnabled = false;
    f.blending = 200;
    // 255 maps to exactly 1.0, the top of the accepted threshold range.
    f.alphaThreshold = 255;
    f.depthOffsetUnits = 1;
    m = loadOne(f);
    ASSERT_TRUE(m);
    // Blending 200 is unknown, so the factors stay GL_ONE and GL_ZERO.
    EXPECT_TRUE(stateOf(*m) == (State{200, GL_ONE, GL_ZERO, true, false, false, true, 1.0f, 0.0f, 1.0f, false}));
}

TEST(CompositingMode, LoadFailures)
{
    CompositingModeFields trackIsAMode;
    // The bad record follows a default one, so the two modes load at indices 1 and 2. Index 2
    // therefore names a CompositingMode, not an AnimationTrack, and index 3 lies past the end.
    trackIsAMode.animationTracks = {2};
    CompositingModeFields trackOutOfRange;
    trackOutOfRange.animationTracks = {3};
    auto truncated = compositingModeRecord(CompositingModeFields());
    // Dropping the last byte leaves the final field of the body incomplete, so reading runs out of
    // data.
    truncated.body.resize(truncated.body.size() - 1);

    const struct {
        const char* name;
        ombrix_writer::ObjectRecord record;
        const char* message;
    } cases[] = {
        {"track of the wrong class", compositingModeRecord(trackIsAMode),
         "Object3D file load.. invalid AnimationTrack being set as attribute"},
        {"track out of range", compositingModeRecord(trackOutOfRange),
         "Object3D file load.. invalid AnimationTrack refernece index"},
        {"units cut short", truncated, "M3gObjectInputStream: unexpected end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad record is loaded after a valid default record, which supplies the object that
        // the track indices refer to.
        EXPECT_THROW_EXACT(loadObjects({compositingModeRecord(CompositingModeFields()), c.record}), std::runtime_error,
                           c.message);
    }
}

TEST(CompositingMode, Print)
{
    auto mode = CompositingMode::create();
    mode->setBlending(CompositingMode::ALPHA_ADD);
    mode->setDepthWriteEnable(false);
    mode->setAlphaThreshold(0.5f);
    mode->setDepthOffset(-2, 3.25f);
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(ownPart(*mode), "CompositingMode Object\n"
                              "======================\n"
                              "DepthTestEnabled: 1\n"
                              "DepthWirteEnabled: 0\n"
                              "ColorWriteEnabled: 1\n"
                              "AlphaWriteEnabled: 1\n"
                              "Blending:          ALPHA_ADD\n"
                              "AlphaThreshold:    0.5000  \n"
                              "DepthOffsetFactor: -2.0000 \n"
                              "DepthOffsetUnits:  3.2500  \n");
#else
    // One empty line for each of the eight fields.
    EXPECT_EQ(ownPart(*mode), "CompositingMode Object\n======================\n" + std::string(8, '\n'));
#endif

    const struct {
        int mode;
        const char* line;
    } names[] = {
        {64, "Blending:          ALPHA\n"},       {65, "Blending:          ALPHA_ADD\n"},
        {66, "Blending:          MODULATE\n"},    {67, "Blending:          MODULATE_X2\n"},
        {68, "Blending:          REPLACE\n"},     {69, "Blending:          UNKNOWN\n"},
        {-5, "Blending:          UNKNOWN\n"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.mode);
        mode->setBlending(n.mode);
        const std::string text = ownPart(*mode);
#ifdef OMBRIX_M3G_DESKTOP
        // The leading newline makes the search match only a whole line, not the tail of another
        // one.
        EXPECT_NE(text.find("\n" + std::string(n.line)), std::string::npos) << text;
#else
        // Non-desktop builds never print the blending line, whatever the mode.
        EXPECT_EQ(text.find("Blending"), std::string::npos);
#endif
    }
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(CompositingMode, PeerIsOfTheCompositingModeClass)
{
    ombrix_test::FakeJni jni;
    // The fake JNI resolves only this class name.
    jni.knownClasses = {"javax/microedition/m3g/CompositingMode"};
    auto mode = CompositingMode::create();
    EXPECT_NE(mode->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // getJavaPeer hands JNI a heap-allocated ObjectHandle that refers back to the mode. The test
    // reads the handle and then deletes it itself.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, mode);
    delete cell;
    // The first JNI call must be the class lookup, using the slash-separated class path.
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/CompositingMode");
}
#endif
