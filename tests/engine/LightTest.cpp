/*
 * Tests the scene-graph light: its defaults, the range checks in its setters, duplication, loading
 * and printing of light records, and the fixed-function GL state that bind and apply produce. The
 * plain tests work on Light objects alone. The LightGl fixture starts each test with an identity
 * modelview, GL_LIGHT0 and GL_LIGHT1 off and the GL call counter cleared, then reads the light
 * state back from GL. Several GL tests count glLightfv, glLightf and glEnable calls to show that
 * apply resends only the parameters that changed since the last apply on the same GL light and
 * transform.
 */
#include "ExactThrow.h"
#include "GlCallCounter.h"
#include "GlContext.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "ombrix_m3g/Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ombrix_m3g::Light;
using ombrix_m3g::Transform;
using ombrix_test::glCalls::count;
using Vec4 = std::array<float, 4>;

namespace {

// The setters are expected to reject NaN as well as values beyond their bounds.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// A tolerance of 1e-5 absorbs the rounding of channel / 255 times intensity, and the streamed
// index names the component that failed.
void expectVecNear(const Vec4& actual, const Vec4& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
}

// Reads one GL_LIGHT0 parameter back as four floats; scalar parameters such as attenuation or spot
// cutoff are in element 0.
Vec4 light0(GLenum name)
{
    return ombrix_test::lightParameter(GL_LIGHT0, name);
}

class LightGl : public ombrix_test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // GL multiplies GL_POSITION and GL_SPOT_DIRECTION by the current modelview when they are
        // set, so with an identity matrix the read-back values equal what the light sent.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Both lights start disabled, so glIsEnabled checks see only what apply switched on.
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
        // Drops the counts from the fixture's own GL calls, so the counts in each test start at
        // zero.
        ombrix_test::glCalls::reset();
    }

    // A light of the given mode bound to GL_LIGHT0 and applied once.
    boost::shared_ptr<Light> applied(int mode, const Transform& where = Transform())
    {
        auto light = Light::create();
        light->setMode(mode);
        // Colour 0x336699 at intensity 2 gives SCALED below; attenuation 2, 3, 4, angle 30 and
        // exponent 10 all differ, so each read-back shows which value reached GL.
        light->setColor(0x336699);
        light->setIntensity(2.0f);
        light->setAttenuation(2, 3, 4);
        light->setSpotAngle(30);
        light->setSpotExponent(10);
        // In these tests state reaches GL only through apply, after bind has named the GL light
        // and the node transform.
        light->bind(GL_LIGHT0, where);
        light->apply();
        return light;
    }
};

// Each channel is byte * intensity / 255: 0x33 gives 0.4, 0x66 gives 0.8 and 0x99 gives 1.2, so
// the expected blue is above 1; alpha stays 1.
const Vec4 SCALED = {0x33 * 2 / 255.0f, 0x66 * 2 / 255.0f, 0x99 * 2 / 255.0f, 1.0f};
// Unlike SCALED, alpha is 0 here too, so colours that a mode does not use are expected to be fully
// zero.
const Vec4 ZERO = {0, 0, 0, 0};

}

TEST(Light, Defaults)
{
    auto light = Light::create();
    EXPECT_EQ(light->getMode(), Light::DIRECTIONAL);
    EXPECT_EQ(light->getColor(), 0xFFFFFF);
    EXPECT_EQ(light->getIntensity(), 1.0f);
    EXPECT_EQ(light->getConstantAttenuation(), 1.0f);
    EXPECT_EQ(light->getLinearAttenuation(), 0.0f);
    EXPECT_EQ(light->getQuadraticAttenuation(), 0.0f);
    EXPECT_EQ(light->getSpotAngle(), 45.0f);
    EXPECT_EQ(light->getSpotExponent(), 0.0f);
    // A new light belongs to no GL light until bind.
    EXPECT_EQ(light->getGLLight(), Light::UNBOUND);
}

TEST(Light, SetterChecks)
{
    auto light = Light::create();
    const char* const angle = "Invalid spotlight angle -- value out of range.";
    const char* const exponent = "Invalid spotlight exponent -- value out of range.";
    // Both bounds are inclusive, so 0 and 90 are accepted.
    for (float ok : {0.0f, 90.0f, 12.5f}) {
        light->setSpotAngle(ok);
        EXPECT_EQ(light->getSpotAngle(), ok);
    }
    for (float bad : {-0.001f, 90.001f, NaN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(light->setSpotAngle(bad), std::invalid_argument, angle);
        // A rejected value leaves the last accepted one, 12.5, in place.
        EXPECT_EQ(light->getSpotAngle(), 12.5f);
    }
    // The exponent range is 0 to 128 inclusive, so 128.5 just beyond it fails.
    for (float ok : {0.0f, 128.0f}) {
        light->setSpotExponent(ok);
        EXPECT_EQ(light->getSpotExponent(), ok);
    }
    for (float bad : {-1.0f, 128.5f, NaN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(light->setSpotExponent(bad), std::invalid_argument, exponent);
        EXPECT_EQ(light->getSpotExponent(), 128.0f);
    }

    const struct {
        float c, l, q;
        const char* message;
    } attenuation[] = {
        {0, 0, 0, "Invalid Attenuation values - all are zero."},
        {0, -1, 0, "Invalid Attenuation value - negative values not allowed."},
        {-1, 0, 0, "Invalid Attenuation value - negative values not allowed."},
        {0, 0, -0.5f, "Invalid Attenuation value - negative values not allowed."},
    };
    // Starts from a valid 0, 0, 1, which shows that a zero constant term is allowed while another
    // term is positive, and gives each failed call below a known state to keep.
    light->setAttenuation(0, 0, 1);
    for (const auto& a : attenuation) {
        SCOPED_TRACE(a.message);
        EXPECT_THROW_EXACT(light->setAttenuation(a.c, a.l, a.q), std::invalid_argument, a.message);
        // Neither the all-zero check nor the negative check changes any stored term.
        EXPECT_EQ(light->getQuadraticAttenuation(), 1.0f);
        EXPECT_EQ(light->getConstantAttenuation(), 0.0f);
    }
    // Mode and intensity are stored unchecked; the colour as given.
    light->setMode(7);
    // Mode 7 is kept; an unknown mode matters only at apply time, where a later test shows it
    // switches the GL light off.
    EXPECT_EQ(light->getMode(), 7);
    light->setIntensity(-3);
    EXPECT_EQ(light->getIntensity(), -3.0f);
    // The top byte 0xFF is kept, not masked off.
    light->setColor(int(0xFF123456));
    EXPECT_EQ(light->getColor(), int(0xFF123456));
}

TEST(Light, DuplicateCopiesTheParametersAndIsUnbound)
{
    auto light = Light::create();
    light->setMode(Light::SPOT);
    light->setColor(0x102030);
    light->setIntensity(0.5f);
    // A zero constant term is accepted here because the linear term is positive.
    light->setAttenuation(0, 2, 0);
    light->setSpotAngle(20);
    light->setSpotExponent(3);
    // The original is bound so the test can show that the GL light is not carried over to the
    // copy.
    light->bind(GL_LIGHT1, Transform());
    light->setUserID(9);
    // duplicate returns a base pointer; if the copy is not a Light the cast yields null and the
    // ASSERT ends the test.
    auto copy = boost::dynamic_pointer_cast<Light>(light->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getUserID(), 9);
    EXPECT_EQ(copy->getMode(), Light::SPOT);
    EXPECT_EQ(copy->getColor(), 0x102030);
    EXPECT_EQ(copy->getIntensity(), 0.5f);
    EXPECT_EQ(copy->getLinearAttenuation(), 2.0f);
    EXPECT_EQ(copy->getConstantAttenuation(), 0.0f);
    EXPECT_EQ(copy->getSpotAngle(), 20.0f);
    EXPECT_EQ(copy->getSpotExponent(), 3.0f);
    EXPECT_EQ(copy->getGLLight(), Light::UNBOUND);
}

TEST(Light, LoadReadsTheLightFields)
{
    ombrix_writer::LightFields f;
    f.attenuation = {0, 0.5f, 0.25f};
    f.color = 0xABCDEF;
    // The record stores mode 131, which is expected to read back as Light::SPOT.
    f.mode = 131;
    f.intensity = 3;
    f.spotAngle = 60;
    f.spotExponent = 5;
    const auto result = ombrix_test::loadObjects({ombrix_writer::lightRecord(f)});
    // The light is expected at index 1 of the loaded objects.
    auto light = boost::dynamic_pointer_cast<Light>(result.objects.at(1));
    ASSERT_TRUE(light);
    EXPECT_EQ(light->getColor(), 0xABCDEF);
    EXPECT_EQ(light->getMode(), Light::SPOT);
    EXPECT_EQ(light->getIntensity(), 3.0f);
    EXPECT_EQ(light->getLinearAttenuation(), 0.5f);
    EXPECT_EQ(light->getQuadraticAttenuation(), 0.25f);
    EXPECT_EQ(light->getSpotAngle(), 60.0f);
    EXPECT_EQ(light->getSpotExponent(), 5.0f);
}

TEST(Light, LoadFailures)
{
    struct Case {
        const char* name;
        std::function<void(ombrix_writer::LightFields&)> edit;
        const char* type;
        const char* message;
    };
    // The first three cases expect the setter messages, so loading applies the same range checks.
    // The alignment cases fail with runtime_error instead: index 3 is out of range, and index 1 is
    // where the previous test finds the light itself.
    const Case cases[] = {
        {"zero attenuation", [](auto& f) { f.attenuation = {0, 0, 0}; }, "invalid", "Invalid Attenuation values - all are zero."},
        {"spot angle", [](auto& f) { f.spotAngle = 91; }, "invalid", "Invalid spotlight angle -- value out of range."},
        {"spot exponent", [](auto& f) { f.spotExponent = -1; }, "invalid", "Invalid spotlight exponent -- value out of range."},
        {"alignment reference out of range",
         [](auto& f) { f.alignment = ombrix_writer::Alignment{ombrix_writer::FILE_ORIGIN, ombrix_writer::FILE_NONE, 3, 0}; },
         "runtime", "Node: file loader... invalid zTarget reference index"},
        {"alignment reference of the wrong class",
         [](auto& f) { f.alignment = ombrix_writer::Alignment{ombrix_writer::FILE_ORIGIN, ombrix_writer::FILE_NONE, 1, 0}; },
         "runtime", "Node:  file loader... invlalid Z reference node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ombrix_writer::LightFields f;
        c.edit(f);
        // The type string selects which exception class the case expects.
        if (std::string(c.type) == "invalid")
            EXPECT_THROW_EXACT(ombrix_test::loadObjects({ombrix_writer::lightRecord(f)}), std::invalid_argument, c.message);
        else
            EXPECT_THROW_EXACT(ombrix_test::loadObjects({ombrix_writer::lightRecord(f)}), std::runtime_error, c.message);
    }
}

TEST(Light, PrintWritesTheLightFields)
{
    auto light = Light::create();
    light->setColor(0xABC);
    light->setMode(Light::OMNI);
    ombrix_test::OutputCapture capture;
    light->print();
    const std::string& out = capture.out();
    // Cuts the output at the light's heading, so anything print writes before it is ignored.
    const std::string lightPart = out.substr(out.find("Light Object"));
#ifdef OMBRIX_M3G_DESKTOP
    // Desktop builds print every field, with the colour in hex and no zero padding.
    EXPECT_EQ(lightPart, "Light Object\n============\nAttenuationConstant:    1.0000\nAttenuationLinear:      0.0000\n"
                         "AttenuationQuadratic:   0.0000\nColorRGB: 0xABC\nMode: OMNI\nIntensity:      1.0000\n"
                         "SpotAngle:     45.0000\nSpotExponent:   0.0000\n");
#else
    // Other builds print one empty line in place of each of the eight fields.
    EXPECT_EQ(lightPart, "Light Object\n============\n\n\n\n\n\n\n\n\n");
#endif
}

TEST_F(LightGl, EachModeSendsItsParameters)
{
    // Each applied call below creates a new light on GL_LIGHT0, translated by 1, 2, 3.
    Transform moved;
    moved.postTranslate(1, 2, 3);

    // Ambient sends the scaled colour as ambient only. The attenuation of 2, 3, 4 is not used, so
    // GL gets 1, 0, 0, and the 180 cutoff switches the cone off.
    applied(Light::AMBIENT, moved);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    expectVecNear(light0(GL_AMBIENT), SCALED);
    expectVecNear(light0(GL_DIFFUSE), ZERO);
    expectVecNear(light0(GL_SPECULAR), ZERO);
    EXPECT_EQ(light0(GL_CONSTANT_ATTENUATION)[0], 1.0f);
    EXPECT_EQ(light0(GL_LINEAR_ATTENUATION)[0], 0.0f);
    EXPECT_EQ(light0(GL_QUADRATIC_ATTENUATION)[0], 0.0f);
    EXPECT_EQ(light0(GL_SPOT_CUTOFF)[0], 180.0f);

    // Directional sets diffuse and specular. Its position has w = 0, so the translation is dropped
    // and only a direction remains.
    applied(Light::DIRECTIONAL, moved);
    expectVecNear(light0(GL_AMBIENT), ZERO);
    expectVecNear(light0(GL_DIFFUSE), SCALED);
    expectVecNear(light0(GL_SPECULAR), SCALED);
    expectVecNear(light0(GL_POSITION), {0, 0, 1, 0}); // towards the light: the node's +z
    EXPECT_EQ(light0(GL_CONSTANT_ATTENUATION)[0], 1.0f);

    // Omni sends the translation as a point with w = 1, together with the attenuation as set.
    applied(Light::OMNI, moved);
    expectVecNear(light0(GL_POSITION), {1, 2, 3, 1});
    EXPECT_EQ(light0(GL_CONSTANT_ATTENUATION)[0], 2.0f);
    EXPECT_EQ(light0(GL_LINEAR_ATTENUATION)[0], 3.0f);
    EXPECT_EQ(light0(GL_QUADRATIC_ATTENUATION)[0], 4.0f);

    // Spot adds the direction, cutoff 30 and exponent 10 on top of the omni parameters.
    applied(Light::SPOT, moved);
    expectVecNear(light0(GL_POSITION), {1, 2, 3, 1});
    const Vec4 direction = light0(GL_SPOT_DIRECTION);
    EXPECT_NEAR(direction[0], 0, 1e-6f);
    EXPECT_NEAR(direction[1], 0, 1e-6f);
    EXPECT_NEAR(direction[2], -1, 1e-6f); // along the node's -z
    EXPECT_EQ(light0(GL_SPOT_CUTOFF)[0], 30.0f);
    EXPECT_EQ(light0(GL_SPOT_EXPONENT)[0], 10.0f);
    EXPECT_EQ(light0(GL_LINEAR_ATTENUATION)[0], 3.0f);
}

TEST_F(LightGl, ScaledColourIsColourTimesIntensity)
{
    auto light = Light::create();
    light->setColor(0xFF8000);
    light->setIntensity(0.5f);
    light->bind(GL_LIGHT0, Transform());
    light->apply();
    // 0xFF * 0.5 / 255 = 0.5, 0x80 * 0.5 / 255 = 64 / 255 ≈ 0.2509804, and 0x00 gives 0.
    expectVecNear(light0(GL_DIFFUSE), {0.5f, 0.2509804f, 0.0f, 1.0f});
}

TEST_F(LightGl, ApplySendsOnlyWhatChanged)
{
    auto light = applied(Light::OMNI);
    const GLfloat planted[4] = {0.125f, 0.25f, 0.5f, 1.0f};
    // Written straight to GL, so any resend of the diffuse colour would overwrite it.
    glLightfv(GL_LIGHT0, GL_DIFFUSE, planted); // behind the engine's back
    ombrix_test::glCalls::reset();

    // Same GL light and an equal transform: no parameter is resent, yet glEnable is still called
    // once.
    light->bind(GL_LIGHT0, Transform());
    light->apply();
    EXPECT_EQ(count("glLightfv"), 0);
    EXPECT_EQ(count("glLightf"), 0);
    EXPECT_EQ(count("glEnable"), 1);
    expectVecNear(light0(GL_DIFFUSE), {0.125f, 0.25f, 0.5f, 1.0f});

    // The intensity change resends the diffuse colour over the planted value.
    light->setIntensity(2.0f);
    light->apply();
    expectVecNear(light0(GL_DIFFUSE), SCALED);
}

TEST_F(LightGl, AMovedLightResendsOnlyItsPosition)
{
    for (int mode : {Light::OMNI, Light::SPOT}) {
        SCOPED_TRACE(mode);
        auto light = applied(mode);
        Transform moved;
        moved.postTranslate(0, 5, 0);
        ombrix_test::glCalls::reset();
        light->bind(GL_LIGHT0, moved);
        light->apply();
        // Only the position moved; a spot also resends its direction, and no scalar parameter is
        // sent.
        EXPECT_EQ(count("glLightfv"), mode == Light::SPOT ? 2 : 1); // position, and the spot direction
        EXPECT_EQ(count("glLightf"), 0);
        // The translation 0, 5, 0 becomes a point with w = 1.
        expectVecNear(light0(GL_POSITION), {0, 5, 0, 1});
    }
}

TEST_F(LightGl, ANonSpotLightResetsTheConeOfAReusedGlLight)
{
    auto spot = applied(Light::SPOT);
    EXPECT_EQ(light0(GL_SPOT_CUTOFF)[0], 30.0f);
    // Unbinding frees GL_LIGHT0 for the next light.
    spot->unbind();

    // A new non-spot light on the same GL light sets the cutoff back to 180 and the exponent to 0,
    // so the old cone does not linger.
    auto directional = applied(Light::DIRECTIONAL);
    EXPECT_EQ(light0(GL_SPOT_CUTOFF)[0], 180.0f);
    EXPECT_EQ(light0(GL_SPOT_EXPONENT)[0], 0.0f);
    // Turning the same light into a spot light and back again does the same.
    directional->setMode(Light::SPOT);
    directional->apply();
    EXPECT_EQ(light0(GL_SPOT_CUTOFF)[0], 30.0f);
    directional->setMode(Light::OMNI);
    directional->apply();
    EXPECT_EQ(light0(GL_SPOT_CUTOFF)[0], 180.0f);
}

TEST_F(LightGl, UnbindDisablesTheGlLight)
{
    auto light = applied(Light::DIRECTIONAL);
    ASSERT_TRUE(glIsEnabled(GL_LIGHT0));
    light->unbind();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(light->getGLLight(), Light::UNBOUND);
    // Unbound, disable and apply touch no GL light at all.
    ombrix_test::glCalls::reset();
    // Called on an unbound light.
    light->disable();
    light->apply();
    EXPECT_EQ(ombrix_test::glCalls::total(), 0);
}

TEST_F(LightGl, UnknownModeOrRenderingOffDisablesTheGlLight)
{
    // Mode 200 is none of the four modes, so apply switches GL_LIGHT0 off.
    auto unknown = applied(200);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));

    auto hidden = applied(Light::DIRECTIONAL);
    ASSERT_TRUE(glIsEnabled(GL_LIGHT0));
    // With rendering off, apply disables the GL light and sends no parameters.
    hidden->setRenderingEnable(false);
    ombrix_test::glCalls::reset();
    hidden->apply();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(count("glLightfv"), 0);
}

TEST_F(LightGl, BindingToAnotherGlLightResendsEverything)
{
    auto light = applied(Light::OMNI);
    // A different GL light has none of the cached state, so every parameter is sent to GL_LIGHT1.
    light->bind(GL_LIGHT1, Transform());
    light->apply();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    expectVecNear(ombrix_test::lightParameter(GL_LIGHT1, GL_DIFFUSE), SCALED);
    EXPECT_EQ(ombrix_test::lightParameter(GL_LIGHT1, GL_LINEAR_ATTENUATION)[0], 3.0f);
}
