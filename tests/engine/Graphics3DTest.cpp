/*
 * Exercises the Graphics3D singleton: binding and releasing a target (an EGL surface current on
 * the test context, or an Image2D), the hints and depth-buffer flags, and the viewport with its
 * flip from a top-left origin to OpenGL's bottom-left one. It also covers the depth range, which
 * reaches OpenGL only at the next bind, the camera and its view transform, the light list with its
 * GL light slots, light scope, and the property query that fills process-wide limits. Before each
 * test the Graphics3DGl fixture makes the test context current, releases any target and drops the
 * lights and camera; afterwards it puts the default depth range back. LimitsGuard restores the
 * global limits and property table that a test changes, because these live for the whole process.
 */
#include "ExactThrow.h"
#include "GlCallCounter.h"
#include "GlContext.h"
#include "OutputCapture.h"
#include "TestScenes.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/RenderCaches.h"
#include "ombrix_m3g/StateAppliers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using ombrix_m3g::Camera;
using ombrix_m3g::Graphics3D;
using ombrix_m3g::Light;
using ombrix_m3g::Rect;
using ombrix_m3g::Transform;

namespace {

// EXPECT_THROW_EXACT compares both the exception type and this exact text, spacing included.
const char* const NOT_CURRENT = "Exception: Graphics3D.bindTarget(). targetCanvas must be an EGLSurface that has been "
                                "made current on the default display.";
const char* const ALREADY_BOUND = "Exception: GLDrawable already bound.  releaseTarget must be called first";
const char* const BAD_HINTS = "Exception: invalid hints argument.";
const char* const OVERSIZE = "Viewport maximum size exceeded";
const char* const SINGULAR = "Unable to invert matrix -- singularity encountered in the matrix";
const float NaN = std::numeric_limits<float>::quiet_NaN();

// The viewport flip expectations below use SIZE as the surface height.
const int SIZE = ombrix_test::GlContext::WIDTH; // the test surface is square

bool makeTestContextCurrent()
{
    const auto& gl = ombrix_test::glContext();
    // The same surface is made current for both drawing and reading, which bindTarget requires.
    return eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context) == EGL_TRUE;
}

// Restores the process-wide limits and the property table that a test changes.
class LimitsGuard {
public:
    // Values are captured at construction and restored by the destructor, even when a failed
    // ASSERT ends the test early.
    LimitsGuard()
        : m_width(ombrix_m3g::s_maxViewportWidth), m_height(ombrix_m3g::s_maxViewportHeight),
          m_units(ombrix_m3g::s_maxTextureUnits), m_transforms(ombrix_m3g::s_maxTransformsPerVertex),
          m_ready(ombrix_m3g::s_propertiesReady), m_properties(ombrix_m3g::s_properties)
    {
    }
    ~LimitsGuard()
    {
        ombrix_m3g::s_maxViewportWidth = m_width;
        ombrix_m3g::s_maxViewportHeight = m_height;
        ombrix_m3g::s_maxTextureUnits = m_units;
        ombrix_m3g::s_maxTransformsPerVertex = m_transforms;
        ombrix_m3g::s_propertiesReady = m_ready;
        ombrix_m3g::s_properties = m_properties;
    }

    // As in a process that has never queried the properties.
    static void forgetQuery()
    {
        // With the ready flag cleared and the table empty, the next getProperties queries OpenGL
        // again.
        ombrix_m3g::s_propertiesReady = false;
        ombrix_m3g::s_properties.clear();
    }

private:
    int m_width, m_height, m_units, m_transforms;
    bool m_ready;
    std::map<std::string, int> m_properties;
};

struct Viewport {
    int x, y, width, height;
    bool operator==(const Viewport& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

std::ostream& operator<<(std::ostream& os, const Viewport& v)
{
    return os << "(" << v.x << ", " << v.y << ", " << v.width << ", " << v.height << ")";
}

// The viewport as the API gives it, with y counted down from the top of the target.
Viewport viewportOf(const Graphics3D& g)
{
    return {g.getViewportX(), g.getViewportY(), g.getViewportWidth(), g.getViewportHeight()};
}

Viewport glViewportOf(const Graphics3D& g)
{
    // The rectangle passed to OpenGL, with y counted up from the bottom.
    const Rect& r = g.getGLViewport();
    return {r.x, r.y, r.width, r.height};
}

std::array<float, 2> glDepthRange()
{
    // The -1s stay if the query writes nothing.
    std::array<float, 2> range = {-1, -1};
    glGetFloatv(GL_DEPTH_RANGE, range.data());
    return range;
}

void expectTransformNear(const Transform& actual, const Transform& expected, float tolerance)
{
    // Compares element by element within a tolerance, because inverting a rotation leaves rounding
    // error.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.getMatrix()[i], expected.getMatrix()[i], tolerance) << "element " << i;
}

Transform cameraPlacement()
{
    // A translation, a rotation and an unequal scale: invertible, but far from the identity.
    Transform t;
    t.postTranslate(1, -2, 5);
    t.postRotate(30, 0, 1, 0);
    t.postScale(2, 2, 0.5f);
    return t;
}

class Graphics3DGl : public ombrix_test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // When the base fixture failed fatally there is no context, and g stays null for TearDown.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(makeTestContextCurrent());
        g = Graphics3D::getInstance();
        // Release with nothing bound does nothing, so this is allowed at the start of every test.
        g->releaseTarget();
        g->resetLights();
        g->setCamera(boost::shared_ptr<Camera>(), nullptr);
        surface = ombrix_test::glContext().surface;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // GL lights 0 to 2 start switched off, so the glIsEnabled checks see only what the test
        // enabled.
        for (int i = 0; i < 3; ++i)
            glDisable(GLenum(GL_LIGHT0 + i));
        ombrix_test::glCalls::reset();
    }

    void TearDown() override
    {
        // SetUp stopped before fetching the instance, so there is nothing to clean.
        if (g == nullptr)
            return;
        g->releaseTarget();
        g->resetLights();
        // The depth range outlives the binding; put the default back for the next test.
        if (g->getDepthRangeNear() != 0.0f || g->getDepthRangeFar() != 1.0f) {
            makeTestContextCurrent();
            g->bindTarget(&surface);
            g->setDepthRange(0, 1);
            g->releaseTarget();
        }
    }

    // Kept as a member so that &surface gives bindTarget a stable address for the whole test.
    Graphics3D* g = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
};

} // namespace

TEST(Graphics3D, TheInstanceIsSingle)
{
    Graphics3D* instance = Graphics3D::getInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Graphics3D::getInstance(), instance);
}

TEST_F(Graphics3DGl, BindAcceptsEveryHintFromZeroToThirty)
{
    const struct {
        int hints;
        bool depthBuffer;
    } cases[] = {{0, true}, {1, false}, {30, true}, {17, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hints);
        g->bindTarget(&surface, c.depthBuffer, c.hints);
        EXPECT_EQ(g->getTarget(), &surface);
        EXPECT_EQ(g->getHints(), c.hints);
        EXPECT_EQ(g->isDepthBufferEnabled(), c.depthBuffer);
        EXPECT_EQ(viewportOf(*g), (Viewport{0, 0, SIZE, SIZE}));
        EXPECT_EQ(glViewportOf(*g), (Viewport{0, 0, SIZE, SIZE}));
        g->releaseTarget();
        EXPECT_EQ(g->getTarget(), nullptr);
    }
    // The one-argument form: depth buffer on, no hints.
    g->bindTarget(&surface, false, 9);
    g->releaseTarget();
    g->bindTarget(&surface);
    EXPECT_EQ(g->getHints(), 0);
    EXPECT_TRUE(g->isDepthBufferEnabled());
}

TEST_F(Graphics3DGl, AFailedBindChangesNothing)
{
    const auto& gl = ombrix_test::glContext();
    const EGLint attributes[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
    // An 8x8 surface that is never made current.
    EGLSurface other = eglCreatePbufferSurface(gl.display, gl.config, attributes);
    ASSERT_NE(other, EGL_NO_SURFACE);
    EGLSurface none = EGL_NO_SURFACE;
    // The guard restores the limits changed by the "too wide" and "too high" cases.
    LimitsGuard limits;
    const int maxWidth = ombrix_m3g::s_maxViewportWidth;
    const int maxHeight = ombrix_m3g::s_maxViewportHeight;

    const struct {
        const char* name;
        std::function<void()> bind;
        const char* message;
    } cases[] = {
        {"hints 31", [&] { g->bindTarget(&surface, true, 31); }, BAD_HINTS},
        {"hints -1", [&] { g->bindTarget(&surface, true, -1); }, BAD_HINTS},
        {"no surface", [&] { g->bindTarget(&none, true, 12); }, NOT_CURRENT},
        {"null target", [&] { g->bindTarget(static_cast<void*>(nullptr), true, 12); }, NOT_CURRENT},
        {"surface not current", [&] { g->bindTarget(&other, true, 12); }, NOT_CURRENT},
        {"too wide",
         [&] {
             ombrix_m3g::s_maxViewportWidth = SIZE - 1;
             g->bindTarget(&surface, true, 12);
         },
         OVERSIZE},
        {"too high",
         [&] {
             ombrix_m3g::s_maxViewportHeight = SIZE - 1;
             g->bindTarget(&surface, true, 12);
         },
         OVERSIZE},
    };
    auto material = ombrix_m3g::Material::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Before each failing bind a known state is set up: hints 7, no depth buffer, viewport (1,
        // 2, 3, 4), a depth range and a current material. This lets each failure be shown to
        // change none of them.
        g->bindTarget(&surface, false, 7);
        g->setViewport(1, 2, 3, 4);
        g->releaseTarget();
        glDepthRangef(0.25f, 0.75f);
        ombrix_m3g::s_currentMaterial = material;

        EXPECT_THROW_EXACT(c.bind(), std::invalid_argument, c.message);
        // The limits are put back before the checks, so the next iteration's setup bind succeeds.
        ombrix_m3g::s_maxViewportWidth = maxWidth;
        ombrix_m3g::s_maxViewportHeight = maxHeight;
        EXPECT_EQ(g->getTarget(), nullptr);
        EXPECT_EQ(g->getHints(), 7);
        EXPECT_FALSE(g->isDepthBufferEnabled());
        EXPECT_EQ(viewportOf(*g), (Viewport{1, 2, 3, 4}));
        // The GL viewport's y is SIZE minus the top plus the height: SIZE - (2 + 4) = SIZE - 6.
        EXPECT_EQ(glViewportOf(*g), (Viewport{1, SIZE - 6, 3, 4}));
        EXPECT_EQ(glDepthRange(), (std::array<float, 2>{0.25f, 0.75f}));
        EXPECT_EQ(ombrix_m3g::s_currentMaterial, material); // the render state was not reset
    }
    ombrix_m3g::s_currentMaterial.reset();
    glDepthRangef(0, 1);
    eglDestroySurface(gl.display, other);

    // At the limit the surface still binds.
    ombrix_m3g::s_maxViewportWidth = SIZE;
    ombrix_m3g::s_maxViewportHeight = SIZE;
    g->bindTarget(&surface);
    EXPECT_EQ(g->getTarget(), &surface);
}

TEST_F(Graphics3DGl, BindNeedsTheSurfaceCurrentForBothDrawingAndReading)
{
    const auto& gl = ombrix_test::glContext();
    const EGLint attributes[] = {EGL_WIDTH, SIZE, EGL_HEIGHT, SIZE, EGL_NONE};
    EGLSurface other = eglCreatePbufferSurface(gl.display, gl.config, attributes);
    ASSERT_NE(other, EGL_NO_SURFACE);
    // The test surface is current for drawing and the other surface for reading, so neither
    // matches on both.
    ASSERT_TRUE(eglMakeCurrent(gl.display, surface, other, gl.context));
    EXPECT_THROW_EXACT(g->bindTarget(&surface), std::invalid_argument, NOT_CURRENT); // reads from other
    EXPECT_THROW_EXACT(g->bindTarget(&other), std::invalid_argument, NOT_CURRENT);   // draws to surface
    EXPECT_EQ(g->getTarget(), nullptr);
    ASSERT_TRUE(makeTestContextCurrent());
    eglDestroySurface(gl.display, other);
    g->bindTarget(&surface);
    EXPECT_EQ(g->getTarget(), &surface);
}

TEST_F(Graphics3DGl, BindingTwiceNeedsARelease)
{
    g->bindTarget(&surface, true, 5);
    // The binding is tested before the hints.
    for (int hints : {5, 9, 31}) {
        SCOPED_TRACE(hints);
        EXPECT_THROW_EXACT(g->bindTarget(&surface, false, hints), std::runtime_error, ALREADY_BOUND);
        EXPECT_EQ(g->getTarget(), &surface);
        EXPECT_EQ(g->getHints(), 5);
        EXPECT_TRUE(g->isDepthBufferEnabled());
    }
    g->releaseTarget();
    EXPECT_EQ(g->getTarget(), nullptr);
    g->bindTarget(&surface, false, 9);
    EXPECT_EQ(g->getHints(), 9);
}

TEST_F(Graphics3DGl, ReleaseWithNothingBoundIsSilent)
{
    ombrix_test::OutputCapture capture;
    EXPECT_NO_THROW(g->releaseTarget());
    EXPECT_NO_THROW(g->releaseTarget());
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(g->getTarget(), nullptr);
    // A release with nothing bound makes no GL call at all.
    EXPECT_EQ(ombrix_test::glCalls::total(), 0);
}

TEST_F(Graphics3DGl, SetViewportChecks)
{
    // Before any bind, setViewport throws a runtime_error rather than an invalid_argument.
    EXPECT_THROW_EXACT(g->setViewport(0, 0, 10, 10), std::runtime_error,
                       "setViewport called when renderingTarget has not been set.");
    LimitsGuard limits;
    g->bindTarget(&surface);
    g->setViewport(5, 6, 7, 8);
    ombrix_m3g::s_maxViewportWidth = 50;
    ombrix_m3g::s_maxViewportHeight = 40;
    const char* const SMALL = "setViewport called with width or height =< 0.";
    const char* const LARGE = "setViewport called with width or height greater than the max Viewport dimensions";
    const struct {
        Viewport v;
        const char* message;
    } cases[] = {
        {{0, 0, 0, 10}, SMALL},  {{0, 0, 10, 0}, SMALL},  {{0, 0, -1, 10}, SMALL},
        {{0, 0, 51, 10}, LARGE}, {{0, 0, 10, 41}, LARGE}, {{0, 0, 0, 41}, SMALL}, // the size floor is tested first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.v));
        EXPECT_THROW_EXACT(g->setViewport(c.v.x, c.v.y, c.v.width, c.v.height), std::invalid_argument, c.message);
        EXPECT_EQ(viewportOf(*g), (Viewport{5, 6, 7, 8}));
        // The stored viewport (5, 6, 7, 8) stays, and its GL y remains SIZE - (6 + 8) = SIZE - 14.
        EXPECT_EQ(glViewportOf(*g), (Viewport{5, SIZE - 14, 7, 8}));
    }
    // The limits themselves are allowed; the viewport may reach outside the surface.
    g->setViewport(-3, 100, 50, 40);
    EXPECT_EQ(viewportOf(*g), (Viewport{-3, 100, 50, 40}));
    // The GL y is SIZE - (100 + 40) = SIZE - 140, and nothing refuses it when it falls below zero.
    EXPECT_EQ(glViewportOf(*g), (Viewport{-3, SIZE - 140, 50, 40}));
}

TEST_F(Graphics3DGl, ViewportIsFlippedForOpenGL)
{
    g->bindTarget(&surface);
    g->setViewport(10, 20, 30, 40);
    EXPECT_EQ(viewportOf(*g), (Viewport{10, 20, 30, 40}));
    // The GL y is SIZE - (20 + 40) = SIZE - 60.
    EXPECT_EQ(glViewportOf(*g), (Viewport{10, SIZE - 60, 30, 40}));
    g->clear(boost::shared_ptr<ombrix_m3g::Background>());
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    // clear hands the flipped viewport to OpenGL; the y of 4 equals SIZE - 60, so the test surface
    // is 64 pixels high.
    EXPECT_EQ((Viewport{v[0], v[1], v[2], v[3]}), (Viewport{10, 4, 30, 40}));

    // The viewport survives a release; the next bind covers the whole surface again.
    g->releaseTarget();
    EXPECT_EQ(viewportOf(*g), (Viewport{10, 20, 30, 40}));
    g->bindTarget(&surface);
    EXPECT_EQ(viewportOf(*g), (Viewport{0, 0, SIZE, SIZE}));
    EXPECT_EQ(glViewportOf(*g), (Viewport{0, 0, SIZE, SIZE}));
}

TEST_F(Graphics3DGl, SetDepthRangeChecks)
{
    EXPECT_THROW_EXACT(g->setDepthRange(0, 1), std::runtime_error,
                       "setDepthRange called when renderingTarget has not been set.");
    g->bindTarget(&surface);
    // A NaN fails both interval checks, so it is refused as near and as far.
    const char* const NEAR = "near must be in interval 0 <= near <= 1";
    const char* const FAR = "far must be in interval 0 <= far <= 1";
    const struct {
        float near, far;
        const char* message;
    } cases[] = {
        {-0.1f, 0.5f, NEAR}, {1.001f, 0.5f, NEAR}, {NaN, 0.5f, NEAR}, {0.5f, -0.1f, FAR},
        {0.5f, 1.5f, FAR},   {0.5f, NaN, FAR},     {-1.0f, 2.0f, NEAR}, // near is tested first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_THROW_EXACT(g->setDepthRange(c.near, c.far), std::invalid_argument, c.message);
        EXPECT_EQ(g->getDepthRangeNear(), 0.0f);
        EXPECT_EQ(g->getDepthRangeFar(), 1.0f);
    }
    // Near above far, and two equal ends, are both accepted.
    for (const auto& ok : {std::array<float, 2>{1, 0}, std::array<float, 2>{0, 0}, std::array<float, 2>{1, 1}}) {
        g->setDepthRange(ok[0], ok[1]);
        EXPECT_EQ(g->getDepthRangeNear(), ok[0]);
        EXPECT_EQ(g->getDepthRangeFar(), ok[1]);
    }
}

TEST_F(Graphics3DGl, DepthRangeReachesOpenGLAtTheNextBind)
{
    g->bindTarget(&surface);
    EXPECT_EQ(glDepthRange(), (std::array<float, 2>{0, 1}));
    g->setDepthRange(0.5f, 0.25f); // near beyond far is allowed
    EXPECT_EQ(g->getDepthRangeNear(), 0.5f);
    EXPECT_EQ(g->getDepthRangeFar(), 0.25f);
    // The new range is stored at once, but OpenGL keeps the old one while the current binding
    // lasts.
    EXPECT_EQ(glDepthRange(), (std::array<float, 2>{0, 1}));
    g->releaseTarget();
    EXPECT_EQ(g->getDepthRangeNear(), 0.5f);
    EXPECT_EQ(glDepthRange(), (std::array<float, 2>{0, 1}));
    g->bindTarget(&surface);
    // The next bind applies the stored range, near above far as it stands.
    EXPECT_EQ(glDepthRange(), (std::array<float, 2>{0.5f, 0.25f}));
}

TEST(Graphics3D, CameraAndItsTransformRoundTrip)
{
    Graphics3D* g = Graphics3D::getInstance();
    auto camera = Camera::create();
    const Transform placement = cameraPlacement();
    g->setCamera(camera, &placement);
    Transform expectedView(placement);
    expectedView.invert();
    // The stored view transform is the inverse of the camera's placement.
    expectTransformNear(g->getViewTransform(), expectedView, 1e-6f);

    Transform out;
    // out is filled with a translation first, so the check shows that getCamera overwrote it.
    out.postTranslate(9, 9, 9);
    EXPECT_EQ(g->getCamera(&out), camera);
    // The tolerance is looser here because the placement has been inverted twice on the way back.
    expectTransformNear(out, placement, 1e-5f);
    // A null pointer means no transform is wanted back.
    EXPECT_EQ(g->getCamera(nullptr), camera);

    // No transform stands for the identity; so does no camera, which is stored too.
    g->setCamera(camera, nullptr);
    EXPECT_TRUE(g->getViewTransform().isIdentity());
    g->getCamera(&out);
    expectTransformNear(out, Transform(), 0);
    g->setCamera(camera, &placement);
    // A null camera with a placement still gives an identity view and returns an identity
    // placement.
    g->setCamera(boost::shared_ptr<Camera>(), &placement);
    EXPECT_EQ(g->getCamera(&out), boost::shared_ptr<Camera>());
    EXPECT_TRUE(g->getViewTransform().isIdentity());
    expectTransformNear(out, Transform(), 0);
}

TEST(Graphics3D, ASingularCameraTransformKeepsTheOldCameraAndView)
{
    Graphics3D* g = Graphics3D::getInstance();
    auto camera = Camera::create();
    const Transform placement = cameraPlacement();
    g->setCamera(camera, &placement);
    const Transform view(g->getViewTransform());

    Transform flat;
    // A zero y scale makes the matrix singular.
    flat.postScale(1, 0, 1);
    // The failed inversion throws underflow_error and leaves the earlier camera and view in place.
    EXPECT_THROW_EXACT(g->setCamera(Camera::create(), &flat), std::underflow_error, SINGULAR);
    EXPECT_EQ(g->getCamera(nullptr), camera);
    expectTransformNear(g->getViewTransform(), view, 0);
    // This test has no fixture, so it drops the camera itself, leaving none for later tests.
    g->setCamera(boost::shared_ptr<Camera>(), nullptr);
}

TEST(Graphics3D, SetCameraViewTakesTheViewAsItIs)
{
    Graphics3D* g = Graphics3D::getInstance();
    auto camera = Camera::create();
    const Transform view = cameraPlacement();
    // The given transform is stored as the view as it is, with no inversion.
    g->setCameraView(camera, view);
    EXPECT_EQ(g->getCamera(nullptr), camera);
    expectTransformNear(g->getViewTransform(), view, 0);
    g->setCamera(boost::shared_ptr<Camera>(), nullptr);
}

TEST_F(Graphics3DGl, LightsAreAddedSetAndRead)
{
    std::vector<boost::shared_ptr<Light>> lights;
    for (int i = 0; i < 3; ++i) {
        lights.push_back(Light::create());
        // addLight returns the new light's index and gives the light GL_LIGHT0 plus that index.
        EXPECT_EQ(g->addLight(lights.back(), nullptr), i);
        EXPECT_EQ(lights.back()->getGLLight(), GL_LIGHT0 + i);
    }
    EXPECT_EQ(g->getLightCount(), 3);
    EXPECT_THROW_EXACT(g->addLight(boost::shared_ptr<Light>(), nullptr), std::invalid_argument,
                       "Graphics3D.addLight() -- light is null");
    EXPECT_EQ(g->getLightCount(), 3);

    for (int bad : {3, -1, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(g->getLight(bad, nullptr), std::out_of_range, "Graphics3D.getLight() index out of range");
        EXPECT_THROW_EXACT(g->setLight(bad, Light::create(), nullptr), std::out_of_range, "index out of range");
        // The lights() list returns a null light for a bad index instead of throwing.
        EXPECT_EQ(g->lights().getLight(bad), boost::shared_ptr<Light>());
    }
    EXPECT_EQ(g->getLightCount(), 3);

    Transform written;
    written.postTranslate(4, 5, 6);
    EXPECT_EQ(g->getLight(0, &written), lights[0]);
    expectTransformNear(written, Transform(), 0); // added without a transform: the identity

    auto replacement = Light::create();
    g->setLight(1, replacement, nullptr);
    EXPECT_EQ(g->getLight(1, nullptr), replacement);
    // The replacement takes over the GL light of index 1.
    EXPECT_EQ(replacement->getGLLight(), GL_LIGHT1);
    EXPECT_EQ(g->getLightCount(), 3);

    g->resetLights();
    EXPECT_EQ(g->getLightCount(), 0);
    for (const auto& light : {lights[0], replacement, lights[2]})
        EXPECT_EQ(light->getGLLight(), Light::UNBOUND);
}

TEST_F(Graphics3DGl, LightsArePlacedByTheirTransform)
{
    Transform there;
    there.postTranslate(1, 2, 3);
    auto placed = Light::create();
    placed->setMode(Light::OMNI);
    auto atOrigin = Light::create();
    atOrigin->setMode(Light::OMNI);
    g->addLight(placed, &there);
    g->addLight(atOrigin, nullptr);
    // Scope -1 applies every light. SetUp left the modelview at the identity, so the position read
    // back is the transform's translation, with w 1 for an omni light.
    g->lights().applyLights(-1);
    EXPECT_EQ(ombrix_test::lightParameter(GL_LIGHT0, GL_POSITION), (std::array<float, 4>{1, 2, 3, 1}));
    EXPECT_EQ(ombrix_test::lightParameter(GL_LIGHT1, GL_POSITION), (std::array<float, 4>{0, 0, 0, 1}));

    // Replacing a light with a null transform puts it at the origin.
    auto replacement = Light::create();
    replacement->setMode(Light::OMNI);
    g->setLight(0, replacement, nullptr);
    g->lights().applyLights(-1);
    EXPECT_EQ(ombrix_test::lightParameter(GL_LIGHT0, GL_POSITION), (std::array<float, 4>{0, 0, 0, 1}));
}

TEST_F(Graphics3DGl, SettingAnEmptyLightRemovesItAndTheLaterOnesMoveToTheGLLightOfTheirIndex)
{
    std::vector<boost::shared_ptr<Light>> lights;
    for (int i = 0; i < 3; ++i) {
        lights.push_back(Light::create());
        g->addLight(lights.back(), nullptr);
    }
    g->lights().applyLights(-1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + i)));

    // Setting a null light at index 1 removes that entry, and the light after it moves down to
    // index 1.
    g->setLight(1, boost::shared_ptr<Light>(), nullptr);
    EXPECT_EQ(g->getLightCount(), 2);
    EXPECT_EQ(g->getLight(0, nullptr), lights[0]);
    EXPECT_EQ(g->getLight(1, nullptr), lights[2]);
    EXPECT_EQ(lights[2]->getGLLight(), GL_LIGHT1);
    EXPECT_EQ(lights[1]->getGLLight(), Light::UNBOUND);
    // No entry holds the last GL light any more.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));

    g->lights().applyLights(-1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));

    // A light added now takes the next GL light, which nobody else holds.
    auto added = Light::create();
    // The count is now 2, so the new light gets index 2 and GL_LIGHT2.
    EXPECT_EQ(g->addLight(added, nullptr), 2);
    EXPECT_EQ(added->getGLLight(), GL_LIGHT2);

    g->resetLights();
    // resetLights also switches the GL lights off.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
}

// A light at several entries holds the GL light of its last one, as addLight alone leaves it;
// the GL lights of its other entries are off.
TEST_F(Graphics3DGl, ALightAtTwoEntriesHoldsTheGLLightOfItsLastEntryAfterEveryEdit)
{
    const auto b = Light::create();
    const auto c = Light::create();
    const auto none = boost::shared_ptr<Light>();
    const struct {
        const char* edits;
        std::vector<boost::shared_ptr<Light>> added;
        int index;
        boost::shared_ptr<Light> set;
        std::vector<int> enabled; // GL_LIGHT0 + i, after the lights were applied
        int bGL, cGL;
    } cases[] = {
        {"[B, B], set 0 to C", {b, b}, 0, c, {1, 1}, GL_LIGHT1, GL_LIGHT0},
        {"[B, C, B], remove 2", {b, c, b}, 2, none, {1, 1, 0}, GL_LIGHT0, GL_LIGHT1},
        {"[B, C], set 0 to C", {b, c}, 0, c, {0, 1}, Light::UNBOUND, GL_LIGHT1},
        {"[B, C], set 1 to B", {b, c}, 1, b, {0, 1}, GL_LIGHT1, Light::UNBOUND},
        {"[B, B, C], remove 1", {b, b, c}, 1, none, {1, 1, 0}, GL_LIGHT0, GL_LIGHT1},
    };
    // The loop variable is named c_ so that c keeps naming the second light.
    for (const auto& c_ : cases) {
        SCOPED_TRACE(c_.edits);
        g->resetLights();
        for (const auto& light : c_.added) {
            g->addLight(light, nullptr);
            // Applying after each add mimics drawing between edits, so the GL lights are enabled
            // before the edit under test.
            g->lights().applyLights(-1); // drawn between the edits
        }
        // For "[B, C], set 0 to C", C stands at both entries and keeps the GL light of its last
        // entry, GL_LIGHT1. B is gone and reports UNBOUND, and GL_LIGHT0 is off.
        g->setLight(c_.index, c_.set, nullptr);
        g->lights().applyLights(-1);
        for (size_t i = 0; i < c_.enabled.size(); ++i)
            EXPECT_EQ(glIsEnabled(GLenum(GL_LIGHT0 + i)) == GL_TRUE, c_.enabled[i] != 0) << "GL light " << i;
        EXPECT_EQ(b->getGLLight(), c_.bGL);
        EXPECT_EQ(c->getGLLight(), c_.cGL);
    }
}

TEST_F(Graphics3DGl, LightsAreAppliedByScope)
{
    const int scopes[] = {1, 2, 3};
    for (int scope : scopes) {
        auto light = Light::create();
        // The scopes 1, 2 and 3 act as bit masks; 3 shares a bit with both 1 and 2.
        light->setScope(scope);
        g->addLight(light, nullptr);
    }
    const struct {
        int scope;
        std::array<bool, 3> enabled;
    } cases[] = {
        {2, {false, true, true}}, {1, {true, false, true}}, {0, {false, false, false}},
        {4, {false, false, false}}, {-1, {true, true, true}}, {3, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        // A light is enabled when its scope and the applied scope share a bit. Scope 2 enables the
        // lights with scopes 2 and 3, 0 and 4 enable none, and -1 and 3 enable all three.
        ombrix_m3g::applyLightScope(*g, c.scope);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(glIsEnabled(GLenum(GL_LIGHT0 + i)) == GL_TRUE, c.enabled[size_t(i)]) << "light " << i;
    }
}

TEST_F(Graphics3DGl, ClearNeedsATarget)
{
    EXPECT_THROW_EXACT(g->clear(boost::shared_ptr<ombrix_m3g::Background>()), std::runtime_error,
                       "no rendering target currently defined");
    // clear without a target throws before any glClear call.
    EXPECT_EQ(ombrix_test::glCalls::count("glClear"), 0);
}

TEST_F(Graphics3DGl, PropertiesComeFromOpenGL)
{
    LimitsGuard guard;
    LimitsGuard::forgetQuery();
    // Set below OpenGL's value so the check can show the query raising it.
    ombrix_m3g::s_maxTextureUnits = 1;
    GLint lights = 0, textureSize = 0, units = 0;
    GLint dims[2] = {0, 0};
    // OpenGL itself is queried for the values the properties must report.
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);

    ombrix_test::OutputCapture capture;
    const std::map<std::string, int>& p = Graphics3D::getProperties();
    EXPECT_EQ(capture.out(), "");
    // Fourteen entries; the sprite crop of 256, the 4 transforms per vertex and the support flags
    // are fixed values, not read from OpenGL.
    const std::map<std::string, int> expected = {
        {"maxLights", lights},
        {"maxSpriteCropDimension", 256},
        {"maxTextureDimension", textureSize},
        {"maxTextureUnits", units},
        {"maxTransformsPerVertex", 4},
        {"maxViewportDimension", std::max(dims[0], dims[1])},
        {"maxViewportHeight", dims[1]},
        {"maxViewportWidth", dims[0]},
        {"supportAntialiasing", 1},
        {"supportDithering", 1},
        {"supportLocalCameraLighting", 0},
        {"supportMipmapping", 1},
        {"supportPerspectiveCorrection", 1},
        {"supportTrueColor", 1},
    };
    EXPECT_EQ(p, expected);
    // getProperties returns a reference to the global table itself.
    EXPECT_EQ(&p, &ombrix_m3g::s_properties);
    EXPECT_TRUE(ombrix_m3g::s_propertiesReady);
    // The query also stores the viewport and texture unit limits in the globals.
    EXPECT_EQ(ombrix_m3g::s_maxViewportWidth, dims[0]);
    EXPECT_EQ(ombrix_m3g::s_maxViewportHeight, dims[1]);
    EXPECT_EQ(ombrix_m3g::s_maxTextureUnits, units);
    EXPECT_EQ(ombrix_m3g::getMaxTextureUnits(), units);
    EXPECT_EQ(ombrix_m3g::s_maxTransformsPerVertex, 4);
    EXPECT_EQ(ombrix_m3g::s_maxSpriteCropDimension, 256);

    // The caller's context stays current.
    const auto& gl = ombrix_test::glContext();
    EXPECT_EQ(eglGetCurrentContext(), gl.context);
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), gl.surface);
}

TEST_F(Graphics3DGl, ASecondPropertyQueryAsksNothing)
{
    LimitsGuard guard;
    LimitsGuard::forgetQuery();
    const std::map<std::string, int>& first = Graphics3D::getProperties();
    ASSERT_EQ(first.size(), 14u);

    // Were the second call to query again, it would overwrite these.
    ombrix_m3g::s_properties["maxLights"] = -1;
    ombrix_m3g::s_maxViewportWidth = 7;
    // With no context current, a fresh query would have to create one.
    ASSERT_TRUE(eglMakeCurrent(ombrix_test::glContext().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    ombrix_test::glCalls::reset();
    ombrix_test::OutputCapture capture;
    const std::map<std::string, int>& second = Graphics3D::getProperties();
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second.at("maxLights"), -1);
    EXPECT_EQ(ombrix_m3g::s_maxViewportWidth, 7);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT); // no temporary context either
    // No GL call is made and nothing is printed.
    EXPECT_EQ(ombrix_test::glCalls::total(), 0);
    EXPECT_EQ(capture.out(), "");
    ASSERT_TRUE(makeTestContextCurrent());
}

TEST_F(Graphics3DGl, AQueryWithoutAContextLeavesTheCallersDisplayUsable)
{
    LimitsGuard guard;
    LimitsGuard::forgetQuery();
    // No window system: the query goes to the same surfaceless display as the test context.
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    const auto& gl = ombrix_test::glContext();
    // No context is current, so the query must set up its own temporary one.
    ASSERT_TRUE(eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));

    ombrix_test::OutputCapture capture;
    const std::map<std::string, int>& p = Graphics3D::getProperties();
    // Capture stops before DISPLAY is restored, so only the query's own output is checked.
    capture.stop();
    if (display != nullptr)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(p.size(), 14u);
    EXPECT_TRUE(ombrix_m3g::s_propertiesReady);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT); // the temporary context is gone

    // The display is still initialised after the query, so the test context can be made current
    // again.
    EXPECT_NE(eglQueryString(gl.display, EGL_VENDOR), nullptr); // still initialised
    ASSERT_TRUE(makeTestContextCurrent());
    GLint textureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    // The values came from the same GL implementation the test context uses.
    EXPECT_EQ(p.at("maxTextureDimension"), textureSize);
    g->bindTarget(&surface);
    EXPECT_EQ(g->getTarget(), &surface);
}

TEST_F(Graphics3DGl, TheQueriedTextureUnitLimitOnlyRises)
{
    LimitsGuard guard;
    LimitsGuard::forgetQuery();
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // The global starts three above OpenGL's value. The property reports OpenGL's value, but the
    // global keeps the higher one.
    ombrix_m3g::s_maxTextureUnits = units + 3;
    const std::map<std::string, int>& p = Graphics3D::getProperties();
    EXPECT_EQ(p.at("maxTextureUnits"), units);
    EXPECT_EQ(ombrix_m3g::s_maxTextureUnits, units + 3);
    EXPECT_EQ(ombrix_m3g::getMaxTextureUnits(), units + 3);
}

TEST_F(Graphics3DGl, QueriedViewportLimitsBoundTheBind)
{
    LimitsGuard guard;
    LimitsGuard::forgetQuery();
    Graphics3D::getProperties();
    ASSERT_TRUE(ombrix_m3g::s_propertiesReady);
    // Needed for the surface to bind at all under the queried limits.
    ASSERT_GE(ombrix_m3g::s_maxViewportWidth, SIZE);
    g->bindTarget(&surface);
    EXPECT_THROW_EXACT(g->setViewport(0, 0, ombrix_m3g::s_maxViewportWidth + 1, 1), std::invalid_argument,
                       "setViewport called with width or height greater than the max Viewport dimensions");
    g->setViewport(0, 0, ombrix_m3g::s_maxViewportWidth, ombrix_m3g::s_maxViewportHeight);
    EXPECT_EQ(g->getViewportWidth(), ombrix_m3g::s_maxViewportWidth);
}

// ---- an Image2D as the render target ----

namespace {

// The image's pixel at (x, y), y counted down from the top as an image stores its rows.
std::array<uint8_t, 3> imagePixel(const ombrix_m3g::Image2D& image, int x, int y)
{
    // Targets are RGB or RGBA only, so every other format is treated as 3 bytes per pixel.
    const size_t bpp = image.getFormat() == ombrix_m3g::Image2D::RGBA ? 4 : 3;
    // Rows are stored top to bottom, width pixels each, so the offset is (y * width + x) * bpp.
    const uint8_t* p = image.getPixels() + (size_t(y) * size_t(image.getWidth()) + size_t(x)) * bpp;
    return {p[0], p[1], p[2]};
}

}

TEST_F(Graphics3DGl, AnImageTargetReceivesTheFrameAndTheCallersSurfaceIsLeftAlone)
{
    const auto& gl = ombrix_test::glContext();
    // The caller's surface is cleared blue, so any drawing that went to it instead of the image
    // would show at its centre.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto image = ombrix_m3g::Image2D::create(ombrix_m3g::Image2D::RGB, 16, 8);

    // A world whose red rectangle fills the upper half of what the camera sees.
    auto world = ombrix_m3g::World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    world->addChild(camera);
    world->setActiveCamera(camera);
    world->addChild(ombrix_test::makeRectangle(-32, 0, 32, 32, 0, 0xFFFF0000, ombrix_m3g::Appearance::create()));
    auto background = ombrix_m3g::Background::create();
    background->setColor(int(0xFF00FF00));
    world->setBackground(background);

    // The image itself is the target, and the viewport takes the image's size, 16 by 8.
    g->bindTarget(image.get(), true, 0);
    EXPECT_EQ(g->getTarget(), image.get());
    EXPECT_EQ(g->getViewportWidth(), 16);
    EXPECT_EQ(g->getViewportHeight(), 8);
    g->render(world);
    g->releaseTarget();

    // Counted from the top, row 1 lies in the upper half, which is red, and row 6 in the lower
    // half, which is the green background.
    EXPECT_EQ(imagePixel(*image, 8, 1), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(imagePixel(*image, 8, 6), (std::array<uint8_t, 3>{0, 255, 0}));
    // After release the caller's context and surfaces are current again, and the surface is still
    // blue.
    EXPECT_EQ(eglGetCurrentContext(), gl.context);
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), gl.surface);
    EXPECT_EQ(eglGetCurrentSurface(EGL_READ), gl.surface);
    EXPECT_EQ(ombrix_test::readPixel(SIZE / 2, SIZE / 2), (std::array<uint8_t, 4>{0, 0, 255, 255}));

    // A second image of another size is drawn at its own size.
    auto wide = ombrix_m3g::Image2D::create(ombrix_m3g::Image2D::RGBA, 32, 4);
    g->bindTarget(wide.get(), true, 0);
    g->render(world);
    g->releaseTarget();
    // In the 32x4 image the rightmost column is red in row 0 and green in row 3; the first pixel's
    // alpha byte is 255.
    EXPECT_EQ(imagePixel(*wide, 31, 0), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(imagePixel(*wide, 31, 3), (std::array<uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(wide->getPixels()[3], 255);
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), gl.surface);
}

TEST_F(Graphics3DGl, AnImageTargetMustBeMutableAndInColour)
{
    const uint8_t texels[4 * 3] = {};
    const char* const unusable = "Exception: Graphics3D.bindTarget(). An Image2D target must be mutable and RGB or RGBA.";
    // An image created from texel data cannot be a target; neither can an ALPHA image.
    auto immutable = ombrix_m3g::Image2D::create(ombrix_m3g::Image2D::RGB, 2, 2, texels);
    EXPECT_THROW_EXACT(g->bindTarget(immutable.get(), true, 0), std::invalid_argument, unusable);
    auto alpha = ombrix_m3g::Image2D::create(ombrix_m3g::Image2D::ALPHA, 2, 2);
    EXPECT_THROW_EXACT(g->bindTarget(alpha.get(), true, 0), std::invalid_argument, unusable);
    EXPECT_EQ(g->getTarget(), nullptr);
    // The failed binds leave the caller's draw surface current.
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), ombrix_test::glContext().surface);
}

// ---- capability limits ----

TEST_F(Graphics3DGl, BeforeAnyQueryTheViewportMayBe100000Square)
{
    LimitsGuard guard;
    // Every test that queries restores the old values through LimitsGuard, so without a query the
    // limits keep their starting value of 100000.
    EXPECT_EQ(ombrix_m3g::s_maxViewportWidth, 100000);
    EXPECT_EQ(ombrix_m3g::s_maxViewportHeight, 100000);
    g->bindTarget(&surface);
    g->setViewport(0, 0, 100000, 100000);
    EXPECT_EQ(g->getViewportWidth(), 100000);
    EXPECT_THROW_EXACT(g->setViewport(0, 0, 100001, 1), std::invalid_argument,
                       "setViewport called with width or height greater than the max Viewport dimensions");
    EXPECT_THROW_EXACT(g->setViewport(0, 0, 1, 100001), std::invalid_argument,
                       "setViewport called with width or height greater than the max Viewport dimensions");
}

TEST_F(Graphics3DGl, AFailedQueryReportsAndChangesNothingAndALaterOneTriesAgain)
{
    LimitsGuard guard;
    LimitsGuard::forgetQuery();
    // A sentinel value that a successful query would overwrite.
    ombrix_m3g::s_maxViewportWidth = 123;
    // No context is current and the window system named cannot be reached.
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    // No context is current and the named window system display cannot be reached, so the query
    // fails.
    setenv("DISPLAY", ":31999", 1);
    ASSERT_TRUE(eglMakeCurrent(ombrix_test::glContext().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    ombrix_test::OutputCapture capture;
    const std::map<std::string, int>& failed = Graphics3D::getProperties();
    capture.stop();
    if (display != nullptr)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    // Either message may be printed, depending on the step at which the query fails.
    EXPECT_TRUE(capture.out() == "Failed to get default display\n" || capture.out() == "Failed to initialize display\n")
        << capture.out();
    // A failed query returns an empty table and leaves the ready flag false, so the next call
    // tries again.
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(ombrix_m3g::s_propertiesReady);
    EXPECT_EQ(ombrix_m3g::s_maxViewportWidth, 123);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

    ASSERT_TRUE(makeTestContextCurrent());
    // With the context current the retry succeeds, fills all fourteen entries and replaces the
    // sentinel.
    EXPECT_EQ(Graphics3D::getProperties().size(), 14u);
    EXPECT_TRUE(ombrix_m3g::s_propertiesReady);
    EXPECT_NE(ombrix_m3g::s_maxViewportWidth, 123);
}
