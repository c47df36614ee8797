/*
 * Checks, against a live fixed-function OpenGL ES context, that the state appliers send an
 * Appearance's components to GL and skip what the render caches say is already in place. The
 * fixture binds a Graphics3D target so the caches start empty, then resets the GL call counter so
 * each test counts only the calls made by its own body. Tests apply components, then compare call
 * counts with queried GL state. Some tests also draw a full-surface quad and read the centre pixel
 * to see the state take effect. Teardown puts the shared globals back so one test's state never
 * reaches the next.
 */
#include "GlCallCounter.h"
#include "GlContext.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/RenderCaches.h"
#include "ombrix_m3g/StateAppliers.h"
#include "ombrix_m3g/Texture2D.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::CompositingMode;
using ombrix_m3g::Fog;
using ombrix_m3g::Graphics3D;
using ombrix_m3g::Image2D;
using ombrix_m3g::Material;
using ombrix_m3g::PolygonMode;
using ombrix_m3g::Texture2D;
using ombrix_test::glCalls::count;
using Vec4 = std::array<float, 4>;
using Rgba = std::array<uint8_t, 4>;

namespace {

// Side length used both for the viewport and for finding the centre pixel.
const int SIZE = ombrix_test::GlContext::WIDTH;

// Starts from -1, so a query that GL does not answer shows up as -1 rather than as a plausible
// value.
GLint integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// Float counterpart of integer, with the same -1 marker for an unanswered query.
float floatValue(GLenum name)
{
    GLfloat value = -1;
    glGetFloatv(name, &value);
    return value;
}

// Reads a front-face material vector; -7 in every component marks values GL did not write.
Vec4 materialParameter(GLenum name)
{
    Vec4 v = {-7, -7, -7, -7};
    glGetMaterialfv(GL_FRONT, name, v.data());
    return v;
}

// A tolerance of 1e-6 per component absorbs the byte-to-float conversion of colours such as 0x40 /
// 255.
void expectNear(const Vec4& actual, const Vec4& expected)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
}

// Both sides of the 4x4 image are powers of two, so creating this texture prints no validation
// message.
boost::shared_ptr<Texture2D> whiteTexture()
{
    return Texture2D::create(Image2D::create(Image2D::RGB, 4, 4));
}

// State of one texture unit, read with the unit made active.
struct UnitState {
    bool texturing, coordArray;
    GLint binding;
};

// Makes the unit active for both server and client state before querying, and leaves it active, so
// later texture queries read that same unit.
UnitState unitState(int unit)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
    return {glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE,
            integer(GL_TEXTURE_BINDING_2D)};
}

// Turns texturing and the coordinate array on for one unit, so a test can see the applier turn
// them off; like unitState, it leaves the unit active.
void enableUnit(int unit)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

::testing::AssertionResult pixelNear(const Rgba& expected)
{
    // Only the centre pixel is read, and the full-surface quad always covers it. Each channel may
    // differ by 1 for rounding, e.g. 0.1 * 255 = 25.5 may land on 25 or 26.
    const Rgba actual = ombrix_test::readPixel(SIZE / 2, SIZE / 2);
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > 1)
            return ::testing::AssertionFailure() << "pixel is " << testing::PrintToString(actual) << ", expected "
                                                 << testing::PrintToString(expected);
    return ::testing::AssertionSuccess();
}

// Reads a parameter of the texture bound to GL_TEXTURE_2D on whichever unit is active.
GLint texParameter(GLenum name)
{
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Reads the texture environment mode of the active unit.
GLint textureEnvMode()
{
    GLint mode = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode;
}

// A target bound as the render pipeline finds it: the caches reset by the bind.
class StateAppliersGl : public ombrix_test::GlTest {
protected:
    // Texturing is cleared on both units while no target is bound. The loop goes from unit 1 down,
    // so unit 0 is active at the end. The bind then resets the caches against that state, and
    // counting starts only after it so the bind's own calls are not included.
    void SetUp() override
    {
        GlTest::SetUp();
        // A failed base setup leaves no context to work with.
        if (HasFatalFailure())
            return;
        const auto& gl = ombrix_test::glContext();
        ASSERT_TRUE(eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context));
        surface = gl.surface;
        g = Graphics3D::getInstance();
        g->releaseTarget();
        for (int unit = 1; unit >= 0; --unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            // MODULATE is the mode the tests expect on a unit no texture was applied to.
            glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLfloat(GL_MODULATE));
        }
        g->bindTarget(&surface);
        ombrix_test::glCalls::reset();
    }

    // Restores the unit limit that some tests change and empties every cache, so the next test
    // starts as SetUp expects. resetRenderState keeps the current Appearance, as a test below
    // shows, so that cache is cleared here separately.
    void TearDown() override
    {
        // g stays null when SetUp stopped before getting the instance.
        if (g != nullptr)
            g->releaseTarget();
        ombrix_m3g::s_maxTextureUnits = savedUnits;
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        ombrix_m3g::s_currentAppearance.reset();
        ombrix_m3g::resetRenderState();
    }

    // Draws a quad over the whole surface in the given colour, with the state as applied.
    static void drawQuad(const Vec4& color)
    {
        // Identity matrices put the quad's corners at the clip-space corners, so it covers the
        // whole viewport.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, SIZE, SIZE); // binding does not set it; an earlier clear may have
        // With the colour array off, the colour given to glColor4f below is used for every vertex;
        // the normal array is off because no normals are supplied.
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        const GLfloat quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, quad);
        glColor4f(color[0], color[1], color[2], color[3]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    // Both masks are opened first, because an applied CompositingMode may have closed them and
    // glClear honours the masks.
    static void clearTo(float r, float g, float b, float a)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(r, g, b, a);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    EGLSurface surface = EGL_NO_SURFACE;
    Graphics3D* g = nullptr;
    // Read at construction, before any test body changes the limit, so TearDown can put it back.
    const int savedUnits = ombrix_m3g::s_maxTextureUnits;
};

} // namespace

TEST_F(StateAppliersGl, SharedComponentsAreSentOnce)
{
    auto material = Material::create();
    material->setColor(Material::DIFFUSE, int(0x80405060));
    material->setShininess(20);
    auto polygonMode = PolygonMode::create();
    polygonMode->setCulling(PolygonMode::CULL_FRONT);
    auto fog = Fog::create();
    auto first = Appearance::create();
    auto second = Appearance::create();
    // Both Appearances hold the same three component objects, so applying the second finds each
    // one already current and sends nothing for it; every count below is from the first apply.
    for (const auto& a : {first, second}) {
        a->setMaterial(material);
        a->setPolygonMode(polygonMode);
        a->setFog(fog);
    }

    ombrix_m3g::applyAppearance(*g, first);
    EXPECT_EQ(ombrix_m3g::s_currentAppearance, first);
    ombrix_m3g::applyAppearance(*g, second);
    EXPECT_EQ(ombrix_m3g::s_currentAppearance, second);
    EXPECT_EQ(count("glMaterialfv"), 4); // ambient, diffuse, specular, emission
    EXPECT_EQ(count("glMaterialf"), 1);
    EXPECT_EQ(count("glCullFace"), 1);
    EXPECT_EQ(count("glFrontFace"), 1);
    EXPECT_EQ(count("glShadeModel"), 1);
    EXPECT_EQ(count("glLightModelf"), 1);
    EXPECT_EQ(count("glFogfv"), 1);
    EXPECT_EQ(count("glFogf"), 3); // linear: mode, start, end

    // What was sent is the components' state.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // Lighting comes with normalisation turned on, and colour tracking stays off because it was
    // not enabled on the material.
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    // Material colours are ARGB: 0x80405060 gives alpha 0x80 and red, green, blue 0x40, 0x50,
    // 0x60, each divided by 255.
    expectNear(materialParameter(GL_DIFFUSE), Vec4{0x40 / 255.0f, 0x50 / 255.0f, 0x60 / 255.0f, 0x80 / 255.0f});
    Vec4 shininess = {-1, -1, -1, -1};
    glGetMaterialfv(GL_FRONT, GL_SHININESS, shininess.data());
    EXPECT_EQ(shininess[0], 20.0f);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_EQ(integer(GL_FOG_MODE), GL_LINEAR);

    // Another material is sent in turn.
    auto other = Appearance::create();
    // A new Material object is a different component even with default values, so all four vectors
    // go out again. The shared PolygonMode still sends nothing, so glCullFace stays at 1.
    other->setMaterial(Material::create());
    other->setPolygonMode(polygonMode);
    other->setFog(fog);
    ombrix_m3g::applyAppearance(*g, other);
    EXPECT_EQ(count("glMaterialfv"), 8);
    EXPECT_EQ(count("glCullFace"), 1);
}

TEST_F(StateAppliersGl, VertexColourTrackingSendsOnlySpecularAndEmission)
{
    auto material = Material::create();
    material->setVertexColorTrackingEnable(true);
    ombrix_m3g::applyMaterial(material);
    // With tracking on, ambient and diffuse follow the vertex colour, so only specular and
    // emission are sent, plus the shininess scalar.
    EXPECT_EQ(count("glMaterialfv"), 2);
    EXPECT_EQ(count("glMaterialf"), 1);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_EQ(ombrix_m3g::s_currentMaterial, material);
}

TEST_F(StateAppliersGl, AnAppearanceWithoutMaterialTurnsLightingOffOnce)
{
    auto lit = Appearance::create();
    lit->setMaterial(Material::create());
    auto unlit = Appearance::create();
    auto alsoUnlit = Appearance::create();
    ombrix_m3g::applyAppearance(*g, lit);
    ASSERT_TRUE(glIsEnabled(GL_LIGHTING));

    const int unitDisables = ombrix_m3g::s_maxTextureUnits; // each applied Appearance turns off its empty units
    ombrix_test::glCalls::reset();
    ombrix_m3g::applyAppearance(*g, unlit);
    // The two extra disables are lighting and normalisation, both checked below.
    EXPECT_EQ(count("glDisable"), 2 + unitDisables);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(ombrix_m3g::s_currentMaterial);

    ombrix_test::glCalls::reset();
    // Lighting is now known to be off, so only the per-unit texture disables remain and nothing is
    // enabled.
    ombrix_m3g::applyAppearance(*g, alsoUnlit);
    EXPECT_EQ(count("glDisable"), unitDisables);
    EXPECT_EQ(count("glEnable"), 0);
}

TEST_F(StateAppliersGl, AlphaThresholdPassesFragmentsAtLeastAsOpaque)
{
    auto mode = CompositingMode::create();
    // A threshold of 0.5 becomes GL_GEQUAL with reference 0.5, so fragments with an alpha of at
    // least 0.5 pass.
    mode->setAlphaThreshold(0.5f);
    ombrix_m3g::applyCompositingMode(mode);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
    EXPECT_FLOAT_EQ(floatValue(GL_ALPHA_TEST_REF), 0.5f);
    EXPECT_EQ(ombrix_m3g::s_currentCompositingMode, mode);

    // Setting the default polygon mode turns culling on; it is then turned off by hand so the quad
    // is drawn whatever its winding.
    ombrix_m3g::applyDefaultPolygonMode();
    glDisable(GL_CULL_FACE);
    clearTo(0, 0, 0, 0);
    // Alpha 0.6 passes and is written without blending: 0.6 * 255 = 153.
    drawQuad({1, 0, 0, 0.6f});
    EXPECT_TRUE(pixelNear(Rgba{255, 0, 0, 153}));
    clearTo(0, 0, 0, 0);
    // Alpha 0.4 fails the test, so the cleared black stays.
    drawQuad({0, 1, 0, 0.4f});
    EXPECT_TRUE(pixelNear(Rgba{0, 0, 0, 0}));

    // A threshold of 0 turns the test off.
    mode->setAlphaThreshold(0);
    ombrix_m3g::applyCompositingMode(mode);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
    clearTo(0, 0, 0, 0);
    // Alpha 0.1 would fail any positive threshold; here it is drawn as 0.1 * 255 = 25.5, which is
    // 26 within rounding.
    drawQuad({0, 1, 0, 0.1f});
    EXPECT_TRUE(pixelNear(Rgba{0, 255, 0, 26}));
}

TEST_F(StateAppliersGl, ACompositingModeIsSentInFullEveryTime)
{
    auto mode = CompositingMode::create();
    mode->setBlending(CompositingMode::ALPHA_ADD);
    mode->setDepthTestEnable(false);
    mode->setDepthOffset(1.5f, 2.0f);
    mode->setColorWriteEnable(false);
    mode->setDepthWriteEnable(false);
    // Applied twice to the same object. Unlike the other components, a CompositingMode is sent in
    // full each time, as the two glBlendFunc calls show.
    ombrix_m3g::applyCompositingMode(mode);
    ombrix_m3g::applyCompositingMode(mode);
    EXPECT_EQ(count("glBlendFunc"), 2);
    // ALPHA_ADD maps to a source factor of source alpha and a destination factor of one.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // A depth offset turns on fill polygon offset with the factor and units exactly as given.
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(floatValue(GL_POLYGON_OFFSET_FACTOR), 1.5f);
    EXPECT_EQ(floatValue(GL_POLYGON_OFFSET_UNITS), 2.0f);
    GLboolean colorMask[4] = {1, 1, 1, 1};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    // Turning colour writes off closes red, green and blue only; the alpha channel stays writable.
    EXPECT_EQ((std::array<GLboolean, 4>{colorMask[0], colorMask[1], colorMask[2], colorMask[3]}),
              (std::array<GLboolean, 4>{GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE}));
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_FALSE);

    // Without one the defaults come back, once.
    ombrix_test::glCalls::reset();
    ombrix_m3g::applyCompositingMode(boost::shared_ptr<CompositingMode>());
    ombrix_m3g::applyCompositingMode(boost::shared_ptr<CompositingMode>());
    // The second null apply finds the defaults already set and sends nothing, so glDepthFunc is
    // counted once.
    EXPECT_EQ(count("glDepthFunc"), 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_TRUE);
    EXPECT_FALSE(ombrix_m3g::s_currentCompositingMode);
}

TEST_F(StateAppliersGl, FogIsSentWhenNewOrChanged)
{
    auto fog = Fog::create();
    fog->setLinear(2, 40);
    fog->setColor(0x336699);
    ombrix_m3g::applyFog(fog);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_EQ(integer(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(floatValue(GL_FOG_START), 2.0f);
    EXPECT_EQ(floatValue(GL_FOG_END), 40.0f);
    Vec4 color;
    glGetFloatv(GL_FOG_COLOR, color.data());
    // A 0xRRGGBB fog colour: 0x33, 0x66 and 0x99, each over 255, with alpha 1.
    expectNear(color, Vec4{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1});
    // Applying clears the fog's changed flag, and the next apply relies on that flag.
    EXPECT_FALSE(fog->isChanged());

    ombrix_test::glCalls::reset();
    // Same object and unchanged, so the cache skips it entirely.
    ombrix_m3g::applyFog(fog);
    EXPECT_EQ(count("glFogf") + count("glFogfv"), 0);

    // A change of the fog itself is sent although it is the one sent last.
    fog->setMode(Fog::EXPONENTIAL);
    fog->setDensity(0.25f);
    // No reset is needed here, since the previous apply sent nothing; these counts therefore
    // belong to this apply alone, and the colour goes out once more with the rest.
    ombrix_m3g::applyFog(fog);
    EXPECT_EQ(count("glFogfv"), 1);
    EXPECT_EQ(integer(GL_FOG_MODE), GL_EXP);
    EXPECT_EQ(floatValue(GL_FOG_DENSITY), 0.25f);

    ombrix_test::glCalls::reset();
    // Only the first null apply disables fog; the second finds it already off.
    ombrix_m3g::applyFog(boost::shared_ptr<Fog>());
    ombrix_m3g::applyFog(boost::shared_ptr<Fog>());
    EXPECT_EQ(count("glDisable"), 1);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(ombrix_m3g::s_currentFog);
}

TEST_F(StateAppliersGl, PolygonModeState)
{
    auto mode = PolygonMode::create();
    // With CULL_NONE, culling is disabled and no cull face is chosen at all.
    mode->setCulling(PolygonMode::CULL_NONE);
    mode->setWinding(PolygonMode::WINDING_CW);
    mode->setShading(PolygonMode::SHADE_FLAT);
    mode->setTwoSidedLightingEnable(true);
    mode->setPerspectiveCorrectionEnable(true);
    ombrix_m3g::applyPolygonMode(mode);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(count("glCullFace"), 0);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
    GLboolean twoSided = GL_FALSE;
    glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, GL_TRUE);
    // Perspective correction turned on becomes GL_NICEST.
    EXPECT_EQ(integer(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    EXPECT_EQ(ombrix_m3g::s_currentPolygonMode, mode);

    // The defaults come back without one.
    ombrix_m3g::applyPolygonMode(boost::shared_ptr<PolygonMode>());
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
    glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, GL_FALSE);
    EXPECT_FALSE(ombrix_m3g::s_currentPolygonMode);
}

TEST_F(StateAppliersGl, ATextureOnlyInTheSecondSlotTurnsTheFirstUnitOff)
{
    // The context itself must offer two units, not just the library's limit.
    ASSERT_GE(integer(GL_MAX_TEXTURE_UNITS), 2);
    // Raised to two for this test only; TearDown puts the saved value back.
    ombrix_m3g::s_maxTextureUnits = 2;
    auto appearance = Appearance::create(); // its slots are counted now
    ASSERT_EQ(appearance->getTextureUnitCount(), 2);
    auto texture = whiteTexture();
    texture->setWrapping(Texture2D::WRAP_CLAMP, Texture2D::WRAP_REPEAT);
    texture->setFiltering(Texture2D::FILTER_BASE_LEVEL, Texture2D::FILTER_LINEAR);
    texture->setBlending(Texture2D::FUNC_ADD);
    appearance->setTexture(1, texture);
    // Both units start enabled and unit 0 has no texture bound, so every change seen below comes
    // from the applier.
    enableUnit(0);
    enableUnit(1);
    glBindTexture(GL_TEXTURE_2D, 0);
    ombrix_test::glCalls::reset();

    ombrix_m3g::applyAppearance(*g, appearance);
    // One upload for the single texture image.
    EXPECT_EQ(count("glTexImage2D"), 1);
    const UnitState first = unitState(0);
    EXPECT_FALSE(first.texturing);
    EXPECT_FALSE(first.coordArray);
    const UnitState second = unitState(1);
    EXPECT_TRUE(second.texturing);
    EXPECT_TRUE(second.coordArray); // left to the vertex submission
    EXPECT_EQ(GLuint(second.binding), texture->getImage()->getGLTexture()->getName());
    // WRAP_CLAMP maps to GL_CLAMP_TO_EDGE and WRAP_REPEAT to GL_REPEAT.
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), texture->getGLMinFilter());
    EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), texture->getGLMagFilter());
    EXPECT_EQ(textureEnvMode(), GL_ADD);
    // unitState left unit 1 active; unit 0 should still have the mode SetUp gave it.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(textureEnvMode(), GL_MODULATE);

    // An Appearance made under a limit of one unit still turns the second unit off.
    ombrix_m3g::s_maxTextureUnits = 1;
    auto narrow = Appearance::create();
    ombrix_m3g::s_maxTextureUnits = 2;
    ASSERT_EQ(narrow->getTextureUnitCount(), 1);
    // Unit 1 was left on by the previous apply.
    ombrix_m3g::applyAppearance(*g, narrow);
    EXPECT_FALSE(unitState(1).texturing);
    EXPECT_FALSE(unitState(1).coordArray);
}

TEST_F(StateAppliersGl, EachTextureFunctionHasItsEnvironmentMode)
{
    // Each case resets the mode to GL_DECAL first, so a value that sends no mode leaves GL_DECAL
    // visible. The call count then tells FUNC_DECAL, which does send it, apart from those values.
    const struct {
        int function;
        GLint mode;
    } cases[] = {
        {Texture2D::FUNC_ADD, GL_ADD},           {Texture2D::FUNC_BLEND, GL_BLEND},
        {Texture2D::FUNC_DECAL, GL_DECAL},       {Texture2D::FUNC_MODULATE, GL_MODULATE},
        {Texture2D::FUNC_REPLACE, GL_REPLACE},   {229, GL_DECAL}, // no function: the previous mode stays
        {223, GL_DECAL},
    };
    auto texture = whiteTexture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        glActiveTexture(GL_TEXTURE0);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLfloat(GL_DECAL));
        texture->setBlending(c.function);
        ombrix_test::glCalls::reset();
        ombrix_m3g::applyTexture(*g, texture, 0);
        EXPECT_EQ(textureEnvMode(), c.mode);
        // Only values from 224 to 228 send an environment mode; 223 and 229 lie just outside that
        // range.
        EXPECT_EQ(count("glTexEnvf"), c.function >= 224 && c.function <= 228 ? 1 : 0);
        // Texturing is enabled on unit 0 whatever the function.
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    }
}

TEST_F(StateAppliersGl, EachWrappingHasItsGLMode)
{
    const struct {
        int s, t;
        GLint wrapS, wrapT;
    } cases[] = {
        {Texture2D::WRAP_CLAMP, Texture2D::WRAP_CLAMP, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {Texture2D::WRAP_REPEAT, Texture2D::WRAP_CLAMP, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {Texture2D::WRAP_CLAMP, Texture2D::WRAP_REPEAT, GL_CLAMP_TO_EDGE, GL_REPEAT},
    };
    auto texture = whiteTexture();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << ", " << c.t);
        texture->setWrapping(c.s, c.t);
        // The same texture is applied again after each change of wrapping, and the new parameters
        // reach GL each time.
        ombrix_m3g::applyTexture(*g, texture, 0);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), c.wrapS);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), c.wrapT);
    }
}

TEST_F(StateAppliersGl, AfterABindTheFirstAppearanceIsSentInFull)
{
    auto appearance = Appearance::create();
    appearance->setMaterial(Material::create());
    appearance->setPolygonMode(PolygonMode::create());
    appearance->setFog(Fog::create());
    ombrix_m3g::applyAppearance(*g, appearance);
    ombrix_test::glCalls::reset();
    // Nothing changed, so the second apply sends none of the three.
    ombrix_m3g::applyAppearance(*g, appearance);
    EXPECT_EQ(count("glMaterialfv") + count("glCullFace") + count("glFogfv"), 0);

    g->releaseTarget();
    // Rebinding sends the defaults and empties the caches, so the first apply after it sends every
    // component again.
    g->bindTarget(&surface);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    ombrix_test::glCalls::reset();
    ombrix_m3g::applyAppearance(*g, appearance);
    EXPECT_EQ(count("glMaterialfv"), 4);
    EXPECT_EQ(count("glCullFace"), 1);
    EXPECT_EQ(count("glFogfv"), 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
}

TEST_F(StateAppliersGl, ABindSendsTheDefaultsEvenWhenTheyWereKnownToBeInPlace)
{
    // The newly bound target's context may hold anything, whatever the flags say.
    ASSERT_TRUE(ombrix_m3g::s_fogDisabled && ombrix_m3g::s_lightingDisabled &&
                ombrix_m3g::s_defaultPolygonModeSet && ombrix_m3g::s_defaultCompositingSet);
    // State is changed by hand between release and bind. The bind must overwrite all of it even
    // though the flags already said the defaults were in place.
    g->releaseTarget();
    glEnable(GL_FOG);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    g->bindTarget(&surface);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(StateAppliersGl, ResettingEmptiesTheFourCachesAndSendsTheDefaults)
{
    auto appearance = Appearance::create();
    auto compositing = CompositingMode::create();
    compositing->setBlending(CompositingMode::ALPHA);
    compositing->setDepthTestEnable(false);
    auto polygonMode = PolygonMode::create();
    polygonMode->setCulling(PolygonMode::CULL_NONE);
    appearance->setMaterial(Material::create());
    appearance->setPolygonMode(polygonMode);
    appearance->setFog(Fog::create());
    appearance->setCompositingMode(compositing);
    ombrix_m3g::applyAppearance(*g, appearance);
    // All four caches hold the applied components before the reset.
    ASSERT_TRUE(ombrix_m3g::s_currentFog && ombrix_m3g::s_currentMaterial && ombrix_m3g::s_currentPolygonMode &&
                ombrix_m3g::s_currentCompositingMode);

    // The reset empties the four component caches, keeps the current Appearance, sets the four
    // defaults flags and sends the defaults.
    ombrix_m3g::resetRenderState();
    EXPECT_FALSE(ombrix_m3g::s_currentFog);
    EXPECT_FALSE(ombrix_m3g::s_currentMaterial);
    EXPECT_FALSE(ombrix_m3g::s_currentPolygonMode);
    EXPECT_FALSE(ombrix_m3g::s_currentCompositingMode);
    EXPECT_EQ(ombrix_m3g::s_currentAppearance, appearance);
    EXPECT_TRUE(ombrix_m3g::s_fogDisabled && ombrix_m3g::s_lightingDisabled &&
                ombrix_m3g::s_defaultPolygonModeSet && ombrix_m3g::s_defaultCompositingSet);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // The default compositing leaves the alpha test passing everything.
    EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_ALWAYS);

    // The defaults are now known to be in place: asking for them again sends nothing.
    ombrix_test::glCalls::reset();
    ombrix_m3g::disableFog();
    ombrix_m3g::disableLighting();
    ombrix_m3g::applyDefaultPolygonMode();
    ombrix_m3g::applyDefaultCompositing();
    EXPECT_EQ(ombrix_test::glCalls::total(), 0);

    // The bind resets the same way.
    ombrix_m3g::applyAppearance(*g, appearance);
    // Applying first fills the caches again, so the bind has something to empty.
    g->releaseTarget();
    g->bindTarget(&surface);
    EXPECT_FALSE(ombrix_m3g::s_currentFog);
    EXPECT_FALSE(ombrix_m3g::s_currentMaterial);
    EXPECT_FALSE(ombrix_m3g::s_currentPolygonMode);
    EXPECT_FALSE(ombrix_m3g::s_currentCompositingMode);
    EXPECT_EQ(ombrix_m3g::s_currentAppearance, appearance);
}
