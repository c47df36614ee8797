/*
 * Checks that PolygonMode maps its stored M3G values to GL enums. Culling keeps any value, while
 * winding and shading ignore values they do not know. Setters empty the global current-mode cache
 * only when it holds that same mode, and duplicate carries the derived GL state. Loading, with its
 * failure messages, is covered, as are print output in both builds and, on desktop, the Java peer.
 * State snapshots every getter, so one comparison checks M3G values and GL enums together. Tests
 * that touch s_currentPolygonMode run under the RenderCacheTest fixture.
 */
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "RenderCacheTest.h"
#include "ExactThrow.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/PolygonMode.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using ombrix_m3g::PolygonMode;
using ombrix_test::loadObjects;
using ombrix_writer::PolygonModeFields;
using ombrix_writer::polygonModeRecord;

namespace {

// Everything a PolygonMode holds, M3G values and GL enums alike.
struct State {
    // The three ints are the stored M3G values. Comparing them beside the derived GL fields
    // catches a setter that stores a value without updating its enum, or the reverse.
    int culling, winding, shading;
    bool twoSided, localCamera, perspective;
    int glCullFace, glFrontFace, glShadeModel;
    // Compares all nine fields. Tests wrap it in EXPECT_TRUE, so a failure does not say which
    // field differs.
    bool operator==(const State& o) const
    {
        return culling == o.culling && winding == o.winding && shading == o.shading && twoSided == o.twoSided &&
               localCamera == o.localCamera && perspective == o.perspective && glCullFace == o.glCullFace &&
               glFrontFace == o.glFrontFace && glShadeModel == o.glShadeModel;
    }
};

// Aggregate initialisation is positional, so the getters must stay in the same order as the State
// fields.
State stateOf(const PolygonMode& m)
{
    return {m.getCulling(),
            m.getWinding(),
            m.getShading(),
            m.isTwoSidedLightingEnabled(),
            m.isLocalCameraLightingEnabled(),
            m.isPerspectiveCorrectionEnabled(),
            m.getGLCullFace(),
            m.getGLFrontFace(),
            m.getGLShadeModel()};
}

// The Print test shows that 160, 165 and 168 print as CULL_BACK, SHADE_SMOOTH and WINDING_CCW. A
// new mode therefore culls back faces, winds counter-clockwise, shades smoothly and has every flag
// off.
const State DEFAULTS = {160, 168, 165, false, false, false, GL_BACK, GL_CCW, GL_SMOOTH};

// The loader yields two objects for one record, and the PolygonMode is at index 1. If the cast
// fails the result is null, so callers ASSERT_TRUE before using it.
boost::shared_ptr<PolygonMode> loadOne(const PolygonModeFields& f)
{
    const auto result = loadObjects({polygonModeRecord(f)});
    EXPECT_EQ(result.objects.size(), 2u);
    return boost::dynamic_pointer_cast<PolygonMode>(result.objects.at(1));
}

// The inherited OBJECT_3D section must come first. Only the text from the PolygonMode heading on
// is returned; if that heading is missing, the whole output comes back so the mismatch shows in
// full.
std::string ownPart(PolygonMode& mode)
{
    ombrix_test::OutputCapture capture;
    mode.print();
    const std::string out = capture.out();
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("PolygonMode Object\n");
    return own == std::string::npos ? out : out.substr(own);
}

typedef std::function<void(PolygonMode&)> Setter;

// Every setter, with a value that changes something and with one that changes nothing.
const std::vector<std::pair<const char*, Setter>>& everySetter()
{
    // Built once on first call. Each label becomes the SCOPED_TRACE text. The values 7, 170 and
    // 163 are unknown to setCulling, setWinding and setShading, and each flag is set to true, away
    // from its default false.
    static const std::vector<std::pair<const char*, Setter>> setters = {
        {"culling", [](PolygonMode& m) { m.setCulling(PolygonMode::CULL_NONE); }},
        {"unknown culling", [](PolygonMode& m) { m.setCulling(7); }},
        {"winding", [](PolygonMode& m) { m.setWinding(PolygonMode::WINDING_CW); }},
        {"unknown winding", [](PolygonMode& m) { m.setWinding(170); }},
        {"shading", [](PolygonMode& m) { m.setShading(PolygonMode::SHADE_FLAT); }},
        {"unknown shading", [](PolygonMode& m) { m.setShading(163); }},
        {"two-sided lighting", [](PolygonMode& m) { m.setTwoSidedLightingEnable(true); }},
        {"local camera lighting", [](PolygonMode& m) { m.setLocalCameraLightingEnable(true); }},
        {"perspective correction", [](PolygonMode& m) { m.setPerspectiveCorrectionEnable(true); }},
    };
    return setters;
}

using PolygonModeCache = ombrix_test::RenderCacheTest;

} // namespace

// create() alone must yield DEFAULTS, with the GL enums already derived and not waiting for a
// setter.
TEST(PolygonMode, Defaults)
{
    EXPECT_TRUE(stateOf(*PolygonMode::create()) == DEFAULTS);
}

TEST(PolygonMode, CullingIsStoredWhateverItIsAndOnlyTheThreeConstantsPickTheFace)
{
    // Each case first sets CULL_FRONT so that the face starts at GL_FRONT. CULL_BACK and CULL_NONE
    // both give GL_BACK, and unknown values keep GL_FRONT. For example, CULL_FRONT then 163 reads
    // back culling 163 with face GL_FRONT.
    const struct {
        int culling;
        int face; // after CULL_FRONT
    } table[] = {
        {PolygonMode::CULL_BACK, GL_BACK}, {PolygonMode::CULL_NONE, GL_BACK}, {PolygonMode::CULL_FRONT, GL_FRONT},
        {163, GL_FRONT},                   {0, GL_FRONT},                     {-160, GL_FRONT},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.culling);
        auto mode = PolygonMode::create();
        mode->setCulling(PolygonMode::CULL_FRONT);
        // This must follow the CULL_FRONT call; otherwise an unknown value would keep the default
        // GL_BACK, as the fresh-mode case below shows.
        mode->setCulling(c.culling);
        EXPECT_EQ(mode->getCulling(), c.culling);
        EXPECT_EQ(mode->getGLCullFace(), c.face);
    }
    // An unknown value on a new mode keeps the default face.
    auto mode = PolygonMode::create();
    mode->setCulling(170);
    EXPECT_EQ(mode->getCulling(), 170);
    EXPECT_EQ(mode->getGLCullFace(), GL_BACK);
}

// After WINDING_CW (169) and SHADE_FLAT (164) are set, every listed value must leave both the
// stored value and its GL enum alone. The list includes neighbours of the constants and the
// culling constant 160, so only the winding and shading constants themselves are accepted.
TEST(PolygonMode, WindingAndShadingIgnoreUnknownValues)
{
    auto mode = PolygonMode::create();
    mode->setWinding(PolygonMode::WINDING_CW);
    mode->setShading(PolygonMode::SHADE_FLAT);
    EXPECT_EQ(mode->getWinding(), 169);
    EXPECT_EQ(mode->getGLFrontFace(), GL_CW);
    EXPECT_EQ(mode->getShading(), 164);
    EXPECT_EQ(mode->getGLShadeModel(), GL_FLAT);
    for (int unknown : {170, 167, 166, 160, 0, -1}) {
        SCOPED_TRACE(unknown);
        mode->setWinding(unknown);
        mode->setShading(unknown);
        EXPECT_EQ(mode->getWinding(), 169);
        EXPECT_EQ(mode->getGLFrontFace(), GL_CW);
        EXPECT_EQ(mode->getShading(), 164);
        EXPECT_EQ(mode->getGLShadeModel(), GL_FLAT);
    }
    // Setting the known values back must restore DEFAULTS exactly, which shows the ignored calls
    // changed no other field either.
    mode->setWinding(PolygonMode::WINDING_CCW);
    mode->setShading(PolygonMode::SHADE_SMOOTH);
    EXPECT_TRUE(stateOf(*mode) == DEFAULTS);
}

// Each flag is turned off again before the next one is set, so each expected State differs from
// DEFAULTS in exactly one flag.
TEST(PolygonMode, EachFlagIsItsOwn)
{
    auto mode = PolygonMode::create();
    mode->setTwoSidedLightingEnable(true);
    EXPECT_TRUE(stateOf(*mode) == (State{160, 168, 165, true, false, false, GL_BACK, GL_CCW, GL_SMOOTH}));
    mode->setTwoSidedLightingEnable(false);
    mode->setLocalCameraLightingEnable(true);
    EXPECT_TRUE(stateOf(*mode) == (State{160, 168, 165, false, true, false, GL_BACK, GL_CCW, GL_SMOOTH}));
    mode->setLocalCameraLightingEnable(false);
    mode->setPerspectiveCorrectionEnable(true);
    EXPECT_TRUE(stateOf(*mode) == (State{160, 168, 165, false, false, true, GL_BACK, GL_CCW, GL_SMOOTH}));
}

// Every setter in the list must empty the cache, even one whose value is ignored and leaves the
// mode unchanged.
TEST_F(PolygonModeCache, EverySetterEmptiesTheCacheHoldingThisMode)
{
    for (const auto& setter : everySetter()) {
        SCOPED_TRACE(setter.first);
        auto mode = PolygonMode::create();
        ombrix_m3g::s_currentPolygonMode = mode;
        setter.second(*mode);
        EXPECT_FALSE(ombrix_m3g::s_currentPolygonMode);
    }
}

// The cache is refilled with the applied mode before each setter runs on the other mode, so one
// failing setter does not hide the rest.
TEST_F(PolygonModeCache, SettersOfAnotherModeLeaveTheCache)
{
    auto applied = PolygonMode::create();
    auto other = PolygonMode::create();
    for (const auto& setter : everySetter()) {
        SCOPED_TRACE(setter.first);
        ombrix_m3g::s_currentPolygonMode = applied;
        setter.second(*other);
        EXPECT_EQ(ombrix_m3g::s_currentPolygonMode, applied);
    }
    // A duplicate of the applied mode is another mode too.
    auto copy = boost::dynamic_pointer_cast<PolygonMode>(applied->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(ombrix_m3g::s_currentPolygonMode, applied);
    copy->setWinding(PolygonMode::WINDING_CW);
    EXPECT_EQ(ombrix_m3g::s_currentPolygonMode, applied);
}

// The copy must be a distinct object that keeps the user ID and the whole State. A later change to
// the original must not reach it.
TEST(PolygonMode, DuplicateDerivesTheSameState)
{
    auto mode = PolygonMode::create();
    mode->setUserID(3);
    mode->setCulling(PolygonMode::CULL_FRONT);
    mode->setWinding(PolygonMode::WINDING_CW);
    mode->setShading(PolygonMode::SHADE_FLAT);
    mode->setTwoSidedLightingEnable(true);
    mode->setPerspectiveCorrectionEnable(true);
    auto copy = boost::dynamic_pointer_cast<PolygonMode>(mode->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, mode);
    EXPECT_EQ(copy->getUserID(), 3);
    EXPECT_TRUE(stateOf(*copy) == stateOf(*mode));
    mode->setLocalCameraLightingEnable(true);
    EXPECT_FALSE(copy->isLocalCameraLightingEnabled());

    // An unknown culling value culls with the face set before it; so does the copy's.
    mode->setCulling(200);
    ASSERT_EQ(mode->getGLCullFace(), GL_FRONT);
    copy = boost::dynamic_pointer_cast<PolygonMode>(mode->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(stateOf(*copy) == stateOf(*mode));
    EXPECT_EQ(copy->getCulling(), 200);
    EXPECT_EQ(copy->getGLCullFace(), GL_FRONT);
}

// Default fields load as DEFAULTS. In the second record, 161, 169 and 164 are CULL_FRONT,
// WINDING_CW and SHADE_FLAT, so they derive GL_FRONT, GL_CW and GL_FLAT.
TEST(PolygonMode, LoadReadsTheFields)
{
    auto defaults = loadOne(PolygonModeFields());
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(stateOf(*defaults) == DEFAULTS);

    PolygonModeFields f;
    f.userID = 8;
    f.culling = 161;
    f.shading = 164;
    f.winding = 169;
    f.twoSidedLightingEnabled = true;
    f.perspectiveCorrectionEnabled = true;
    auto m = loadOne(f);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getUserID(), 8);
    EXPECT_TRUE(stateOf(*m) == (State{161, 169, 164, true, false, true, GL_FRONT, GL_CW, GL_FLAT}));

    // An unknown culling byte is kept; unknown shading and winding bytes are not.
    f = PolygonModeFields();
    f.culling = 255;
    f.shading = 166;
    f.winding = 170;
    f.localCameraLightingEnabled = true;
    m = loadOne(f);
    ASSERT_TRUE(m);
    EXPECT_TRUE(stateOf(*m) == (State{255, 168, 165, false, true, false, GL_BACK, GL_CCW, GL_SMOOTH}));
}

TEST(PolygonMode, LoadFailures)
{
    // A valid PolygonMode is loaded before each bad record. Track index 2 then names an object
    // that is not an AnimationTrack, and index 3 names no loaded object.
    PolygonModeFields trackIsAMode;
    trackIsAMode.animationTracks = {2};
    PolygonModeFields trackOutOfRange;
    trackOutOfRange.animationTracks = {3};
    auto truncated = polygonModeRecord(PolygonModeFields());
    // Dropping the last byte of the body cuts off the perspective correction flag, so the stream
    // ends early.
    truncated.body.resize(truncated.body.size() - 1);

    const struct {
        const char* name;
        ombrix_writer::ObjectRecord record;
        const char* message;
    } cases[] = {
        {"track of the wrong class", polygonModeRecord(trackIsAMode),
         "Object3D file load.. invalid AnimationTrack being set as attribute"},
        {"track out of range", polygonModeRecord(trackOutOfRange),
         "Object3D file load.. invalid AnimationTrack refernece index"},
        {"perspective flag cut off", truncated, "M3gObjectInputStream: unexpected end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The type and the full message are both compared, so the strings must match the loader's
        // text exactly.
        EXPECT_THROW_EXACT(loadObjects({polygonModeRecord(PolygonModeFields()), c.record}), std::runtime_error,
                           c.message);
    }
}

// On desktop each field prints as a line of text. Other builds write one empty line for each of
// the six fields. Culling 163 is no known constant and prints as UNKNOWN.
TEST(PolygonMode, Print)
{
    const struct {
        int culling, shading, winding;
        bool twoSided, localCamera, perspective;
        const char* text;
    } table[] = {
        {160, 165, 168, false, false, false,
         "Culling: CULL_BACK\nShading:  SHADE_SMOOTH\nWinding:  WINDING_CCW\nTwoSidedLightingEnabled:      0\n"
         "LocalCameraLightingEnabled:   0\nPerspectiveCorrectionEnabled: 0\n"},
        {161, 164, 169, true, false, true,
         "Culling: CULL_FRONT\nShading:  SHADE_FLAT\nWinding:  WINDING_CW\nTwoSidedLightingEnabled:      1\n"
         "LocalCameraLightingEnabled:   0\nPerspectiveCorrectionEnabled: 1\n"},
        {162, 165, 168, false, true, false,
         "Culling: CULL_NONE\nShading:  SHADE_SMOOTH\nWinding:  WINDING_CCW\nTwoSidedLightingEnabled:      0\n"
         "LocalCameraLightingEnabled:   1\nPerspectiveCorrectionEnabled: 0\n"},
        {163, 165, 168, false, false, false,
         "Culling: UNKNOWN\nShading:  SHADE_SMOOTH\nWinding:  WINDING_CCW\nTwoSidedLightingEnabled:      0\n"
         "LocalCameraLightingEnabled:   0\nPerspectiveCorrectionEnabled: 0\n"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.culling);
        auto mode = PolygonMode::create();
        mode->setCulling(c.culling);
        mode->setShading(c.shading);
        mode->setWinding(c.winding);
        mode->setTwoSidedLightingEnable(c.twoSided);
        mode->setLocalCameraLightingEnable(c.localCamera);
        mode->setPerspectiveCorrectionEnable(c.perspective);
#ifdef OMBRIX_M3G_DESKTOP
        EXPECT_EQ(ownPart(*mode), "PolygonMode Object\n==================\n" + std::string(c.text));
#else
        EXPECT_EQ(ownPart(*mode), "PolygonMode Object\n==================\n" + std::string(6, '\n'));
#endif
    }
}

#ifdef OMBRIX_M3G_DESKTOP
// FakeJni knows only the PolygonMode class. Asking for the peer must construct exactly one handle
// whose object is this mode, and the first JNI call must look that class up. The test deletes the
// handle cell itself after checking it.
TEST(PolygonMode, PeerIsOfThePolygonModeClass)
{
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/PolygonMode"};
    auto mode = PolygonMode::create();
    EXPECT_NE(mode->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, mode);
    delete cell;
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/PolygonMode");
}
#endif
