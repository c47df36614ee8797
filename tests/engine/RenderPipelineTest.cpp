// The scene pass: collection of inherited values, render layers and their draw order, and the
// World and node forms of Graphics3D::render.
#include "ExactThrow.h"
#include "GlCallCounter.h"
#include "GlContext.h"
#include "TestScenes.h"
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/RenderLayer.h"
#include "ombrix_m3g/SceneRenderer.h"
#include "ombrix_m3g/Sprite3D.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/VertexArray.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ombrix_m3g;
using ombrix_test::BoundTarget;
using ombrix_test::pixelIs;
namespace glCalls = ombrix_test::glCalls;

using ombrix_test::glCalls::draws;
using ombrix_test::window;

namespace {

// Colours are given as ARGB with full alpha, the form makeRectangle takes. pixelIs is given only
// the low 24 bits, so cases mask them with 0xFFFFFF before comparing.
const uint32_t RED = 0xFFFF0000;
const uint32_t GREEN = 0xFF00FF00;
const uint32_t BLUE = 0xFF0000FF;
// appearanceIn compares the blending argument against this value and then creates no
// CompositingMode at all. The layer-index test below finds such an appearance opaque.
const int NO_COMPOSITING = 0; // an appearance without CompositingMode



// Reads one integer GL state value, such as a matrix stack depth. The tests expect 1 after every
// pass: only the base matrix is left, so each push the engine made was matched by a pop, even when
// the pass threw.
GLint stackDepth(GLenum query)
{
    // Starting at -1 means a query that writes nothing shows as an impossible depth rather than as
    // a plausible one.
    GLint depth = -1;
    glGetIntegerv(query, &depth);
    return depth;
}

// An appearance in a layer, with a CompositingMode of the given blending (none for
// NO_COMPOSITING) and the depth test off, so that the later draw wins where rectangles overlap.
boost::shared_ptr<Appearance> appearanceIn(int layer, int blending)
{
    auto appearance = Appearance::create();
    appearance->setLayer(layer);
    // Only when a mode is made is the depth test turned off. Without one the appearance keeps the
    // engine's default depth handling.
    if (blending != NO_COMPOSITING) {
        auto mode = CompositingMode::create();
        mode->setBlending(blending);
        mode->setDepthTestEnable(false);
        appearance->setCompositingMode(mode);
    }
    return appearance;
}

// A World with a parallel camera at z = 10 as its active camera.
struct Scene {
    // The World owns the camera as a child. The Scene copy of the pointer lets tests move,
    // re-scope or remove the camera later.
    boost::shared_ptr<World> world = World::create();
    boost::shared_ptr<Camera> camera = ombrix_test::makeOrthoCamera(32);

    Scene()
    {
        // The camera must be a descendant of the World: render(world) rejects an active camera
        // outside it, as the camera test further down shows.
        world->addChild(camera);
        world->setActiveCamera(camera);
    }
};

// Fills the target with a colour that no render here produces, behind the engine's back, and
// empties its depth buffer.
void fillTarget()
{
    // 0.25, 0.5 and 0.75 times 255 round to 0x40, 0x80 and 0xBF, which is the FILL value below.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepthf(1.0f);
    // glClear honours the depth write mask, and a previous pass may have left depth writes off.
    // Without this line the depth part of the clear could silently do nothing.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
// Pixels still holding this value after a render show that the pass neither cleared nor drew
// there.
const uint32_t FILL = 0x4080BF;

// A finished pass should leave every render-layer entry empty. A live m_first would mean
// appearances queued in this frame could leak into the next one.
void expectLayersEmpty()
{
    for (int i = 0; i < RENDER_LAYER_COUNT; ++i)
        EXPECT_TRUE(s_renderLayers[i].m_first.expired()) << "layer entry " << i;
}

class RenderPipeline : public ombrix_test::GlTest {
protected:
    // Graphics3D is a process-wide instance from getInstance, so targets, lights, a camera and
    // queued layers left by an earlier test would otherwise carry into this one.
    void SetUp() override
    {
        GlTest::SetUp();
        // A fatal failure in GlTest::SetUp means there is no usable context, so no GL call is
        // made.
        if (HasFatalFailure())
            return;
        ombrix_test::resetRenderGlState();
        Graphics3D* g = Graphics3D::getInstance();
        g->releaseTarget();
        g->resetLights();
        g->setCamera(boost::shared_ptr<Camera>(), nullptr);
        // The layer table is global: it is emptied so that nothing queued by an earlier test is
        // drawn here.
        clearRenderLayers();
        // Counters are zeroed last, so the GL calls made by the resets above are not counted by
        // the test.
        glCalls::reset();
    }

    // Undoes the same global state after each test, whether or not it failed in the middle of a
    // render.
    void TearDown() override
    {
        Graphics3D* g = Graphics3D::getInstance();
        g->releaseTarget();
        g->resetLights();
        g->setCamera(boost::shared_ptr<Camera>(), nullptr);
        clearRenderLayers();
        ombrix_test::resetRenderGlState();
    }
};

} // namespace

// ---- render layers ----

TEST_F(RenderPipeline, AnAppearanceIsQueuedAtTwiceItsLayerPlus126AndOneMoreWhenItBlends)
{
    // index is the expected slot in s_renderLayers: twice the layer plus 126, plus one when the
    // appearance blends.
    struct Case {
        int layer;
        int blending;
        int index;
    };
    // Worked values: layer -63 gives -126 + 126 = 0; layer 7 with MODULATE_X2 gives 14 + 126 + 1 =
    // 141. REPLACE at layer -1 lands on the even 124, so REPLACE counts as opaque while ALPHA,
    // ALPHA_ADD, MODULATE and MODULATE_X2 count as blended.
    const Case cases[] = {
        {-63, NO_COMPOSITING, 0},
        {-63, CompositingMode::ALPHA, 1},
        {-1, CompositingMode::REPLACE, 124},
        {0, NO_COMPOSITING, 126},
        {0, CompositingMode::ALPHA_ADD, 127},
        {7, CompositingMode::MODULATE_X2, 141},
        {63, NO_COMPOSITING, 252},
        {63, CompositingMode::MODULATE, 253},
    };
    // Serves only as the user handed to queueAppearance; the checks look at the appearance slots
    // alone.
    auto node = Group::create();
    for (const Case& c : cases) {
        SCOPED_TRACE("layer " + std::to_string(c.layer) + ", blending " + std::to_string(c.blending));
        // Emptied per case so that exactly one entry is set, and every other index can be checked
        // as empty.
        clearRenderLayers();
        auto appearance = appearanceIn(c.layer, c.blending);
        // Opaque appearances sit at even indices, blended ones at the odd index just above.
        EXPECT_EQ(isOpaqueAppearance(*appearance), c.index % 2 == 0);
        queueAppearance(appearance, node);
        // Each entry is compared, so a slot off by one fails as clearly as a missing one.
        for (int i = 0; i < RENDER_LAYER_COUNT; ++i)
            EXPECT_EQ(s_renderLayers[i].m_first.lock() == appearance, i == c.index) << "entry " << i;
    }

    // Every layer in both kinds leaves the last two entries unused; an empty appearance is ignored.
    clearRenderLayers();
    // The layers hold weak pointers only, so this vector keeps the 254 appearances alive while the
    // entries are checked.
    std::vector<boost::shared_ptr<Appearance>> all;
    for (int layer = -63; layer <= 63; ++layer)
        for (int blending : {NO_COMPOSITING, int(CompositingMode::ALPHA)}) {
            all.push_back(appearanceIn(layer, blending));
            queueAppearance(all.back(), node);
        }
    // A null appearance must be ignored rather than fill or disturb a slot.
    queueAppearance(boost::shared_ptr<Appearance>(), node);
    // 127 layers times two kinds fill entries 0 to 253. Entries 254 and 255 exist, but no layer
    // maps to them.
    for (int i = 0; i < 254; ++i)
        EXPECT_FALSE(s_renderLayers[i].m_first.expired()) << "entry " << i;
    EXPECT_TRUE(s_renderLayers[254].m_first.expired());
    EXPECT_TRUE(s_renderLayers[255].m_first.expired());
}

TEST_F(RenderPipeline, ALayerHandsOutEachAppearanceOnceInTheOrderItWasFirstAdded)
{
    // The RenderLayer is filled by add and read back by next, which walks a cursor through the
    // appearances in the order they were first added.
    RenderLayer layer;
    auto a = Appearance::create();
    auto b = Appearance::create();
    auto c = Appearance::create();
    layer.add(a);
    layer.add(b);
    // Adding a or b a second time changes neither their place nor the count handed out.
    layer.add(a);
    layer.add(c);
    layer.add(b);
    EXPECT_EQ(layer.next().lock(), a);
    EXPECT_EQ(layer.next().lock(), b);
    EXPECT_EQ(layer.next().lock(), c);
    // Past the end, next keeps returning an empty pointer rather than wrapping back to the start.
    EXPECT_EQ(layer.next().lock(), nullptr);
    EXPECT_EQ(layer.next().lock(), nullptr);

    // A new frame rewrites the links: a, chained to b before, is now the last.
    layer.clear();
    // After clear the layer is empty, even though a and b still exist.
    EXPECT_EQ(layer.next().lock(), nullptr);
    layer.add(a);
    EXPECT_EQ(layer.next().lock(), a);
    EXPECT_EQ(layer.next().lock(), nullptr);
    layer.clear();
}

TEST_F(RenderPipeline, ALayerDoesNotKeepItsAppearancesAlive)
{
    RenderLayer layer;
    auto kept = Appearance::create();
    boost::weak_ptr<Appearance> watch;
    {
        // dropped is added first and so becomes the cursor, with kept reachable only after it.
        auto dropped = Appearance::create();
        watch = dropped;
        layer.add(dropped);
        layer.add(kept);
    }
    // The layer held no strong reference, so the appearance died with its last owner.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(layer.next().lock(), nullptr); // the cursor was the dropped appearance
    layer.clear();
}

TEST_F(RenderPipeline, LowerLayersAreDrawnFirst)
{
    // Two rectangles over each other, the depth test off: the one drawn last shows.
    struct Case {
        // Red is added to the World first, so a collection that keeps tree order meets it first.
        int redLayer;   // red is met first by the collection
        int greenLayer; // green second
        uint32_t shown;
    };
    // With the depth test off the later draw wins. Red in layer 0 and green in layer -1 draws
    // green first, so red shows. In one layer, order follows the collection, so green shows.
    const Case cases[] = {
        {0, -1, RED}, {-1, 0, GREEN}, {63, -63, RED}, {-63, 63, GREEN},
        {5, 5, GREEN}, // one layer: in the order the collection met them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("red layer " + std::to_string(c.redLayer) + ", green layer " + std::to_string(c.greenLayer));
        Scene scene;
        // REPLACE gives a CompositingMode, so appearanceIn turns the depth test off and overdraw
        // decides the colour.
        scene.world->addChild(
            ombrix_test::makeRectangle(-16, -16, 16, 16, 0, RED, appearanceIn(c.redLayer, CompositingMode::REPLACE)));
        scene.world->addChild(ombrix_test::makeRectangle(-16, -16, 16, 16, 0, GREEN,
                                                         appearanceIn(c.greenLayer, CompositingMode::REPLACE)));
        BoundTarget target;
        target.g3d().render(scene.world);
        EXPECT_TRUE(pixelIs(32, 32, c.shown & 0xFFFFFF));
        // The pass empties the layer table as it goes, so no entry is still set once render
        // returns.
        expectLayersEmpty();
    }
}

TEST_F(RenderPipeline, InOneLayerOpaqueAppearancesAreDrawnBeforeBlendedOnes)
{
    // The blended rectangle is opaque in colour (alpha 255) and met first by the collection;
    // it still shows, unless the opaque one sits in a higher layer.
    struct Case {
        // Blue uses ALPHA blending at alpha 255, so it is treated as blended yet covers
        // completely.
        int blendedLayer;
        int opaqueLayer;
        int opaqueBlending;
        uint32_t shown;
    };
    // Opaque red in layer 1 sits at index 128, above blue's 127, so red is drawn last. Blue in
    // layer 1 sits at 129, after red at 126.
    const Case cases[] = {
        {0, 0, CompositingMode::REPLACE, BLUE},
        {0, 0, NO_COMPOSITING, BLUE},
        {-3, -3, CompositingMode::REPLACE, BLUE},
        {0, 1, CompositingMode::REPLACE, RED},
        {1, 0, CompositingMode::REPLACE, BLUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("blended layer " + std::to_string(c.blendedLayer) + ", opaque layer " +
                     std::to_string(c.opaqueLayer) + " blending " + std::to_string(c.opaqueBlending));
        Scene scene;
        scene.world->addChild(ombrix_test::makeRectangle(-16, -16, 16, 16, 0, BLUE,
                                                         appearanceIn(c.blendedLayer, CompositingMode::ALPHA)));
        scene.world->addChild(
            ombrix_test::makeRectangle(-16, -16, 16, 16, 0, RED, appearanceIn(c.opaqueLayer, c.opaqueBlending)));
        BoundTarget target;
        target.g3d().render(scene.world);
        EXPECT_TRUE(pixelIs(32, 32, c.shown & 0xFFFFFF));
    }
}

TEST_F(RenderPipeline, EveryUserOfAnAppearanceIsDrawnOnceAndDeadUsersAreSkipped)
{
    Scene scene;
    // One appearance with no CompositingMode, so all users share a single layer entry.
    auto shared = Appearance::create();
    // Each rectangle spans x to x + 8, so its centre is at -20, 0 and 20.
    const int places[3] = {-24, -4, 16};
    for (int x : places)
        scene.world->addChild(ombrix_test::makeRectangle(x, -4, x + 8, 4, 0, RED, shared));
    {
        // Registered with the appearance, then destroyed.
        auto gone = ombrix_test::makeRectangle(-30, 20, 30, 30, 0, GREEN, shared);
    }
    BoundTarget target;
    target.g3d().render(scene.world);
    // Three live users means three draws; the destroyed one is skipped without a failure.
    EXPECT_EQ(draws(), 3);
    for (int x : places)
        EXPECT_TRUE(pixelIs(window(x + 4), 32, 0xFF0000));
    // Where the destroyed rectangle would have been, only the background clear shows.
    EXPECT_TRUE(pixelIs(32, window(25), 0x000000));
}

// A game's pooled enemy taken out of its level, a mesh never added, and the previous level's
// marker share the level's appearance: only the level's own meshes are drawn, in both forms of
// render.
TEST_F(RenderPipeline, OnlyTheMeshesOfTheRenderedTreeAreDrawn)
{
    Scene level;
    auto shared = Appearance::create();
    level.world->addChild(ombrix_test::makeRectangle(-28, -8, -12, 8, 0, RED, shared));
    auto pooled = ombrix_test::makeRectangle(12, -8, 28, 8, 0, RED, shared);
    level.world->addChild(pooled);
    auto parentless = ombrix_test::makeRectangle(-8, 12, 8, 28, 0, RED, shared);
    Scene previous;
    // The previous level's marker also registers as a user of shared, though it is in another
    // World.
    previous.world->addChild(ombrix_test::makeRectangle(-8, -28, 8, -12, 0, RED, shared));

    BoundTarget target;
    // Rendering the previous level, then the full level, leaves shared with users in two Worlds
    // and once queued from each.
    target.g3d().render(previous.world);
    target.g3d().render(level.world);
    level.world->removeChild(pooled);
    // Counts only the pass after the pooled enemy has been taken out.
    glCalls::reset();
    target.g3d().render(level.world);
    // One draw out of four users: meshes outside the rendered tree are skipped even though the
    // appearance lists them.
    EXPECT_EQ(draws(), 1);
    EXPECT_TRUE(pixelIs(window(-20), 32, 0xFF0000));
    EXPECT_TRUE(pixelIs(window(20), 32, 0x000000)) << "the mesh taken out of the level";
    EXPECT_TRUE(pixelIs(32, window(20), 0x000000)) << "the mesh never added";
    EXPECT_TRUE(pixelIs(32, window(-20), 0x000000)) << "the previous level's mesh";

    auto group = Group::create();
    group->addChild(ombrix_test::makeRectangle(-8, -8, 8, 8, 0, GREEN, shared));
    // render of a node does not clear, so the target is filled first to tell drawn pixels from
    // leftovers.
    fillTarget();
    glCalls::reset();
    // No camera is set here. The node form uses the camera that the last render(world) left, the
    // level's active camera.
    target.g3d().render(boost::shared_ptr<Node>(group), nullptr);
    EXPECT_EQ(draws(), 1);
    EXPECT_TRUE(pixelIs(32, 32, 0x00FF00));
    // The level's red mesh from the earlier pass is painted over by the fill and is not drawn
    // again, since only the group's tree counts.
    EXPECT_TRUE(pixelIs(window(-20), 32, FILL));
}

// Within one appearance the meshes go in the order in which the appearance lists its users.
TEST_F(RenderPipeline, MeshesSharingAnAppearanceAreDrawnInTheOrderOfItsUsers)
{
    // Even and odd rounds add red and green in opposite orders, so a result that merely followed
    // insertion order would differ from one that follows the user set.
    for (int round = 0; round < 4; ++round) {
        Scene scene;
        auto shared = appearanceIn(0, CompositingMode::REPLACE); // no depth test: the later draw wins
        auto red = ombrix_test::makeRectangle(-16, -16, 16, 16, 0, RED, shared);
        auto green = ombrix_test::makeRectangle(-16, -16, 16, 16, 0, GREEN, shared);
        scene.world->addChild(round % 2 == 0 ? red : green);
        scene.world->addChild(round % 2 == 0 ? green : red);
        // The expected winner is read from the set's own last element instead of assuming it is
        // the mesh added last.
        const Appearance::UserSet users = shared->getUsers();
        ASSERT_EQ(users.size(), 2u);
        const uint32_t last = *users.rbegin() == red ? 0xFF0000 : 0x00FF00;
        BoundTarget target;
        glCalls::reset();
        target.g3d().render(scene.world);
        // Both users are drawn once each, and the last in the set covers the other.
        EXPECT_EQ(draws(), 2);
        EXPECT_TRUE(pixelIs(32, 32, last)) << "round " << round;
    }
}

TEST_F(RenderPipeline, ASubmeshWithoutAppearanceIsNotDrawnAndSubmeshesSharingOneAreDrawnTogether)
{
    Scene scene;
    auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    // The buffer has no colour array, so its default colour, red, is what the submeshes show.
    vertices->setDefaultColor(int(RED));
    auto appearance = Appearance::create();
    const boost::shared_ptr<IndexBuffer> strips[3] = {ombrix_test::makeQuadStrip(), ombrix_test::makeQuadStrip(),
                                                      ombrix_test::makeQuadStrip()};
    // The middle submesh has no appearance and must be skipped rather than drawn with defaults.
    const boost::shared_ptr<Appearance> appearances[3] = {appearance, boost::shared_ptr<Appearance>(), appearance};
    scene.world->addChild(Mesh::create(vertices, strips, appearances, 3));
    BoundTarget target;
    target.g3d().render(scene.world);
    // Two draws for the two submeshes that have an appearance.
    EXPECT_EQ(draws(), 2);
    EXPECT_EQ(glCalls::count("glPushMatrix"), 2); // the scene and the one mesh
    EXPECT_TRUE(pixelIs(32, 32, 0xFF0000));
}

#ifdef OMBRIX_M3G_DESKTOP
TEST_F(RenderPipeline, ASpriteIsNeverDrawnEvenWhenItsAppearanceIs)
{
    Scene scene;
    // A 1 x 1 green RGBA texel, so any sprite pixel that was drawn would show as green.
    const uint8_t texel[4] = {0, 255, 0, 255};
    auto image = Image2D::create(Image2D::RGBA, 1, 1, texel);
    auto shared = Appearance::create();
    scene.world->addChild(ombrix_test::makeRectangle(-28, -8, -12, 8, 0, RED, shared));
    // This sprite shares the mesh's appearance, so queueing that appearance also reaches the
    // sprite as a user.
    auto withMesh = Sprite3D::create(false, image, shared);
    auto alone = Sprite3D::create(true, image, Appearance::create());
    scene.world->addChild(withMesh);
    scene.world->addChild(alone);
    BoundTarget target;
    target.g3d().render(scene.world);
    // Only the rectangle is drawn, and the centre, where the sprites sit, stays at the background
    // colour.
    EXPECT_EQ(draws(), 1);
    EXPECT_TRUE(pixelIs(window(-20), 32, 0xFF0000));
    EXPECT_TRUE(pixelIs(32, 32, 0x000000));
    // Skipping the sprites leaves no matrix pushed.
    EXPECT_EQ(stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);

    // A sprite may be rendered as a node: it is accepted, and draws nothing.
    target.g3d().setCamera(ombrix_test::makeOrthoCamera(32), nullptr);
    glCalls::reset();
    // The node form accepts a Sprite3D without throwing, unlike Camera and Light.
    EXPECT_NO_THROW(target.g3d().render(boost::shared_ptr<Node>(alone), nullptr));
    EXPECT_EQ(draws(), 0);
}
#endif

// ---- collection ----

TEST_F(RenderPipeline, AlphaFactorsMultiplyDownTheTreeAndRenderingFlagsAreAnded)
{
    Scene scene;
    // The World's factor of 0.5 does not enter the products below, so the World itself reads 1.0.
    scene.world->setAlphaFactor(0.5f); // the rendered node's own factor is not passed down
    auto outer = Group::create();
    auto inner = Group::create();
    auto mesh = ombrix_test::makeRectangle(-16, -16, 0, 0, 0, RED, Appearance::create());
    // Three factors of 0.5 below the World: outer 0.5, inner 0.5 × 0.5 = 0.25, and the mesh 0.25 ×
    // 0.5 = 0.125.
    outer->setAlphaFactor(0.5f);
    inner->setAlphaFactor(0.5f);
    mesh->setAlphaFactor(0.5f);
    scene.world->addChild(outer);
    outer->addChild(inner);
    inner->addChild(mesh);

    auto off = Group::create();
    // Disabling a group turns the inherited flag off for its whole subtree, while each node's own
    // flag is left as it was.
    off->setRenderingEnable(false);
    auto below = Group::create();
    auto hidden = ombrix_test::makeRectangle(0, 0, 16, 16, 0, GREEN, Appearance::create());
    scene.world->addChild(off);
    off->addChild(below);
    below->addChild(hidden);

    BoundTarget target;
    target.g3d().render(scene.world);
    EXPECT_FLOAT_EQ(scene.world->getInheritedAlphaFactor(), 1.0f);
    EXPECT_FLOAT_EQ(outer->getInheritedAlphaFactor(), 0.5f);
    EXPECT_FLOAT_EQ(inner->getInheritedAlphaFactor(), 0.25f);
    EXPECT_FLOAT_EQ(mesh->getInheritedAlphaFactor(), 0.125f);
    EXPECT_TRUE(mesh->isInheritedRenderingEnabled());
    EXPECT_FALSE(off->isInheritedRenderingEnabled());
    EXPECT_FALSE(below->isInheritedRenderingEnabled());
    EXPECT_FALSE(hidden->isInheritedRenderingEnabled());
    EXPECT_TRUE(hidden->isRenderingEnabled());
    // One draw: the red mesh. The hidden green one is not even issued.
    EXPECT_EQ(draws(), 1);
    EXPECT_TRUE(pixelIs(window(-8), window(-8), 0xFF0000));
    EXPECT_TRUE(pixelIs(window(8), window(8), 0x000000));

    // Enabled again, the next pass draws it.
    off->setRenderingEnable(true);
    glCalls::reset();
    target.g3d().render(scene.world);
    EXPECT_TRUE(hidden->isInheritedRenderingEnabled());
    // Counting restarted after the reset, and both meshes are now drawn.
    EXPECT_EQ(draws(), 2);
    EXPECT_TRUE(pixelIs(window(8), window(8), 0x00FF00));
}

namespace {

// A white quad blended over what is there: its alpha factor shows in its brightness.
boost::shared_ptr<Mesh> blendedWhiteQuad(int x0, int y0, int x1, int y1)
{
    // ALPHA blending over black gives the node's alpha factor times 255 in each channel: at 0.5
    // about 0x7F.
    auto mode = CompositingMode::create();
    mode->setBlending(CompositingMode::ALPHA);
    auto appearance = Appearance::create();
    appearance->setCompositingMode(mode);
    return ombrix_test::makeRectangle(x0, y0, x1, y1, 0, 0xFFFFFFFF, appearance);
}

void clearToBlack()
{
    // Both buffers are cleared, so each drawMesh starts from black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}

// A node rendered on its own is placed by the given transform times its own and takes its own
// alpha factor and rendering flag, passing them on to its descendants: its ancestors and what a
// pass over their World left on it never enter the frame.
TEST_F(RenderPipeline, ARenderedNodeStartsFromItsOwnValuesWhateverPassesCameBefore)
{
    Scene scene;
    auto group = Group::create();
    // The group moves its children 16 to the right and halves their alpha, neither of which may
    // reach the mesh when the mesh is rendered alone.
    group->setTranslation(16, 0, 0);
    group->setAlphaFactor(0.5f);
    auto mesh = blendedWhiteQuad(-4, -4, 4, 4);
    mesh->setTranslation(0, 12, 0);
    scene.world->addChild(group);
    group->addChild(mesh);
    auto inner = Group::create();
    // Under the group, the inner mesh ends up at x 16 - 16 = 0.
    inner->setTranslation(-16, 0, 0);
    auto below = blendedWhiteQuad(-4, -4, 4, 4);
    inner->addChild(below);
    group->addChild(inner);

    auto camera = ombrix_test::makeOrthoCamera(32);
    Transform cameraPlace;
    // The camera sits 10 along +z, looking down -z at the z = 0 plane.
    cameraPlace.postTranslate(0, 0, 10);
    BoundTarget target;
    // The mesh at its own place: (0, 12); under the group it would be at (16, 12).
    auto drawMesh = [&] {
        // Set again every time because render(world) replaces the Graphics3D camera with the
        // World's active one.
        target.g3d().setCamera(camera, &cameraPlace);
        // The node form does not clear, so it is cleared by hand to leave only this draw on
        // screen.
        clearToBlack();
        target.g3d().render(boost::shared_ptr<Node>(mesh), nullptr);
    };
    struct Pass {
        const char* name;
        std::function<void()> before;
    };
    // Each pass leaves different inherited values on the mesh before it is drawn alone. A disabled
    // group, for instance, marks the mesh inherited-disabled until the next collection.
    const Pass passes[] = {
        {"before any World pass", [] {}},
        {"after the World's", [&] { target.g3d().render(scene.world); }},
        {"after the World's with the group disabled",
         [&] {
             group->setRenderingEnable(false);
             target.g3d().render(scene.world);
         }},
        {"after the group's", [&] { target.g3d().render(boost::shared_ptr<Node>(group), nullptr); }},
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        pass.before();
        drawMesh();
        EXPECT_TRUE(pixelIs(window(0), window(12), 0xFFFFFF, 1));
        EXPECT_TRUE(pixelIs(window(16), window(12), 0x000000));
        EXPECT_FLOAT_EQ(mesh->getInheritedAlphaFactor(), 1.0f);
        EXPECT_TRUE(mesh->isInheritedRenderingEnabled());
        // Restored after every pass so the next one starts with the group enabled.
        group->setRenderingEnable(true);
    }

    // Its own values do count, and its descendants combine theirs with them.
    mesh->setAlphaFactor(0.5f);
    // Its own factor of 0.5 gives about 0x7F over black.
    drawMesh();
    EXPECT_TRUE(pixelIs(window(0), window(12), 0x7F7F7F, 1));
    // Its own flag off makes a lone render draw nothing.
    mesh->setRenderingEnable(false);
    drawMesh();
    EXPECT_TRUE(pixelIs(window(0), window(12), 0x000000));
    mesh->setRenderingEnable(true);
    mesh->setAlphaFactor(1.0f);

    Transform shift;
    shift.postTranslate(0, -24, 0);
    // A World pass first, so the group pass below follows one that left inherited values behind.
    target.g3d().render(scene.world);
    target.g3d().setCamera(camera, &cameraPlace);
    clearToBlack();
    // The shift moves everything down by 24. The mesh lands at (16, 12 - 24 = -12) and the inner
    // mesh at (0, -24). Unlike the World in render(world), the rendered group passes its own 0.5
    // down: 0.5 × 1 = 0.5 for both meshes.
    target.g3d().render(boost::shared_ptr<Node>(group), &shift);
    EXPECT_TRUE(pixelIs(window(16), window(-12), 0x7F7F7F, 1)) << "the mesh, at half the group's alpha";
    EXPECT_TRUE(pixelIs(window(0), window(-24), 0x7F7F7F, 1)) << "the inner group's mesh";
    EXPECT_FLOAT_EQ(below->getInheritedAlphaFactor(), 0.5f);
    group->setRenderingEnable(false);
    clearToBlack();
    target.g3d().render(boost::shared_ptr<Node>(group), &shift);
    EXPECT_TRUE(pixelIs(window(16), window(-12), 0x000000)) << "a disabled group draws nothing";
}

TEST_F(RenderPipeline, ScopeAndRenderingFlagDecideWhatIsDrawn)
{
    // A mesh is drawn only when the bitwise AND of its scope and the camera's scope is non-zero,
    // and its own flag and its parent's are both on.
    struct Case {
        int meshScope;
        int cameraScope;
        bool meshRendering;
        bool parentRendering;
        bool drawn;
    };
    // Worked values: 0x2 & 0x4 = 0, so not drawn; 0x2 & 0x6 = 0x2, drawn; 0 & -1 = 0, not drawn;
    // -1 & 1 = 1, drawn.
    const Case cases[] = {
        {0x2, 0x4, true, true, false},
        {0x2, 0x6, true, true, true},
        {0, -1, true, true, false},
        {-1, 1, true, true, true},
        {-1, -1, false, true, false},
        {-1, -1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mesh scope " + std::to_string(c.meshScope) + ", camera scope " + std::to_string(c.cameraScope) +
                     ", mesh rendering " + std::to_string(c.meshRendering) + ", parent rendering " +
                     std::to_string(c.parentRendering));
        Scene scene;
        scene.camera->setScope(c.cameraScope);
        auto parent = Group::create();
        parent->setRenderingEnable(c.parentRendering);
        auto mesh = ombrix_test::makeRectangle(-16, -16, 16, 16, 0, RED, Appearance::create());
        mesh->setScope(c.meshScope);
        mesh->setRenderingEnable(c.meshRendering);
        scene.world->addChild(parent);
        parent->addChild(mesh);
        BoundTarget target;
        glCalls::reset();
        target.g3d().render(scene.world);
        EXPECT_EQ(draws(), c.drawn ? 1 : 0);
        EXPECT_TRUE(pixelIs(32, 32, c.drawn ? 0xFF0000 : 0x000000));
    }
}

TEST_F(RenderPipeline, MeshesAreDrawnWithTheirTransformsToTheRoot)
{
    Scene scene;
    auto group = Group::create();
    // Group plus mesh translation put the rectangle's centre at (8, 12) in the World.
    group->setTranslation(8, 0, 0);
    auto mesh = ombrix_test::makeRectangle(-4, -4, 4, 4, 0, RED, Appearance::create());
    mesh->setTranslation(0, 12, 0);
    scene.world->addChild(group);
    group->addChild(mesh);
    BoundTarget target;
    target.g3d().render(scene.world);
    EXPECT_TRUE(pixelIs(window(8), window(12), 0xFF0000));
    // Neither the origin nor the mesh's own translation alone shows red, so both transforms were
    // applied.
    EXPECT_TRUE(pixelIs(window(0), window(0), 0x000000));
    EXPECT_TRUE(pixelIs(window(0), window(12), 0x000000));

    // A pass over the group alone places the nodes relative to it and leaves the transforms to
    // the root, which picking reads, as they were.
    Transform before;
    mesh->getToRootTransform(before);
    Transform shift;
    // The shift places the group elsewhere for this pass only.
    shift.postTranslate(-20, -20, 0);
    target.g3d().render(boost::shared_ptr<Node>(group), &shift);
    Transform after;
    mesh->getToRootTransform(after);
    // All 16 matrix entries match, so the node pass changed no transform to the root.
    EXPECT_TRUE(std::equal(before.getMatrix(), before.getMatrix() + 16, after.getMatrix()));
    RayIntersection hit;
    // A ray from (8, 12, 10) along -z with every scope bit set. If picking used a transform left
    // by the shifted pass, it would miss.
    EXPECT_TRUE(scene.world->pick(-1, 8, 12, 10, 0, 0, -1, &hit));
    EXPECT_EQ(hit.getIntersected(), mesh);
}

TEST_F(RenderPipeline, AVeryDeepTreeIsRenderedAndDestroyedWithoutRecursion)
{
    // 100000 / 250 gives 400 segments of 250 groups each.
    const int DEPTH = 100000;
    const int SEGMENT = 250;
    Scene scene;
    auto mesh = ombrix_test::makeRectangle(-8, -8, 8, 8, 0, RED, Appearance::create());
    {
        // Hung below the World a segment at a time, each segment built top-down on its own:
        // adding a child checks the parent's whole ancestry, so node by node from the World
        // would take quadratic time.
        boost::shared_ptr<Node> bottom = scene.world;
        for (int s = 0; s < DEPTH / SEGMENT; ++s) {
            boost::shared_ptr<Node> top = Group::create();
            boost::shared_ptr<Node> last = top;
            for (int i = 1; i < SEGMENT; ++i) {
                boost::shared_ptr<Node> next = Group::create();
                // Within a segment each link checks at most 250 ancestors, since the segment is
                // not yet attached.
                last->addChild(next);
                last = next;
            }
            // Each of the 400 attachments walks the long chain once, instead of once per node.
            bottom->addChild(top);
            bottom = last;
        }
        bottom->addChild(mesh);
    }
    // The mesh really sits under the whole chain.
    ASSERT_EQ(mesh->getRoot(), scene.world);
    {
        // The target is scoped so it is released before the tree is torn down.
        BoundTarget target;
        target.g3d().render(scene.world);
        EXPECT_EQ(draws(), 1);
        EXPECT_TRUE(pixelIs(32, 32, 0xFF0000));
    }
    boost::weak_ptr<World> world = scene.world;
    // Both references the Scene holds are dropped; the camera is a child of the World as well.
    scene.world.reset();
    scene.camera.reset();
    // The World and the whole chain were freed without exhausting the stack.
    EXPECT_TRUE(world.expired());
    // The mesh outlives the tree through the local pointer, and its parent link is cleared.
    EXPECT_FALSE(mesh->getParent());
}

// ---- render(world) ----

TEST_F(RenderPipeline, AWorldWithoutAUsableActiveCameraThrowsBeforeClearingOrDrawing)
{
    struct Case {
        const char* what;
        std::function<void(Scene&)> spoil;
        const char* message;
    };
    // EXPECT_THROW_EXACT compares the full message, so the text must match the engine's character
    // for character.
    const char* const NOT_DESCENDANT =
        "Graphics3D.render(world) -- World has active camera that is not decendent of World.";
    // A camera owned by another World: it has a tree, but not this one.
    auto other = World::create();
    auto foreign = ombrix_test::makeOrthoCamera(32);
    other->addChild(foreign);
    const Case cases[] = {
        {"no active camera", [](Scene& s) { s.world = World::create(); },
         "Graphics3D.render(world) -- World has null active camera."},
        {"a camera of another World", [&](Scene& s) { s.world->setActiveCamera(foreign); }, NOT_DESCENDANT},
        {"a camera in no tree", [](Scene& s) { s.world->setActiveCamera(ombrix_test::makeOrthoCamera(32)); },
         NOT_DESCENDANT},
        {"a camera taken out of the World",
         [](Scene& s) { s.world->removeChild(s.camera); }, NOT_DESCENDANT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        c.spoil(scene);
        auto mesh = ombrix_test::makeRectangle(-16, -16, 16, 16, 0, RED, Appearance::create());
        // The mesh's own factor. The inherited value checked afterwards shows whether the
        // collection reached it before the throw.
        mesh->setAlphaFactor(0.5f);
        scene.world->addChild(mesh);
        BoundTarget target;
        // The fill, still in place after the throw, proves that nothing was cleared or drawn.
        fillTarget();
        glCalls::reset();
        EXPECT_THROW_EXACT(target.g3d().render(scene.world), std::runtime_error, c.message);
        EXPECT_EQ(glCalls::count("glClear"), 0);
        EXPECT_EQ(draws(), 0);
        EXPECT_TRUE(pixelIs(32, 32, FILL));
        EXPECT_TRUE(pixelIs(1, 1, FILL));
        EXPECT_FLOAT_EQ(mesh->getInheritedAlphaFactor(), 0.5f); // the collection ran first
        // The throw leaves no matrix pushed.
        EXPECT_EQ(stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    }

    // What the failed pass left queued does not disturb the next one.
    Scene scene;
    scene.world->addChild(ombrix_test::makeRectangle(-16, -16, 16, 16, 0, GREEN, Appearance::create()));
    BoundTarget target;
    glCalls::reset();
    target.g3d().render(scene.world);
    EXPECT_EQ(draws(), 1);
    EXPECT_TRUE(pixelIs(32, 32, 0x00FF00));
    expectLayersEmpty();
}

TEST_F(RenderPipeline, RenderWorldArgumentChecks)
{
    Scene scene;
    glCalls::reset();
    // A null World fails with invalid_argument; a missing target fails with runtime_error.
    EXPECT_THROW_EXACT(Graphics3D::getInstance()->render(boost::shared_ptr<World>()), std::invalid_argument,
                       "Graphics3D.render(world) -- world is null ");
    EXPECT_THROW_EXACT(Graphics3D::getInstance()->render(scene.world), std::runtime_error,
                       "Graphics3D.render(world) -- RenderTarget is null");
    // Neither failure issues any GL call.
    EXPECT_EQ(glCalls::total(), 0);
}

TEST_F(RenderPipeline, AWorldIsClearedWithItsBackgroundOrTheDefaultOne)
{
    Scene scene;
    BoundTarget target;
    fillTarget();
    glCalls::reset();
    // One clear for the whole frame.
    target.g3d().render(scene.world);
    EXPECT_EQ(glCalls::count("glClear"), 1);
    const auto corner = ombrix_test::readPixel(1, 1);
    // readPixel also checks alpha: the default background clears all four channels to zero.
    EXPECT_EQ(corner, (std::array<uint8_t, 4>{0, 0, 0, 0}));

    auto background = Background::create();
    // ARGB: the top byte is alpha, and pixelIs compares 0x336699.
    background->setColor(int(0xFF336699));
    scene.world->setBackground(background);
    target.g3d().render(scene.world);
    EXPECT_TRUE(pixelIs(1, 1, 0x336699));
    EXPECT_TRUE(pixelIs(62, 62, 0x336699));
}

TEST_F(RenderPipeline, TheActiveCameraBecomesTheGraphics3DCameraWithItsPlaceInTheWorld)
{
    Scene scene;
    auto rig = Group::create();
    // The camera is re-parented under a rig raised 8 in y, so its place in the World combines both
    // translations.
    rig->setTranslation(0, 8, 0);
    scene.world->removeChild(scene.camera);
    scene.world->addChild(rig);
    rig->addChild(scene.camera);
    // Rig (0, 8, 0) plus camera (16, 0, 10) puts the camera at (16, 8, 10).
    scene.camera->setTranslation(16, 0, 10); // at (16, 8) in the World
    scene.world->addChild(ombrix_test::makeRectangle(-4, -4, 4, 4, 0, RED, Appearance::create()));
    BoundTarget target;
    target.g3d().render(scene.world);
    // The rectangle around the origin is seen 16 to the left of and 8 below the centre.
    EXPECT_TRUE(pixelIs(32 - 16, 32 - 8, 0xFF0000));
    EXPECT_TRUE(pixelIs(32, 32, 0x000000));

    Transform place;
    // getCamera hands back the active camera together with its transform to the World.
    EXPECT_EQ(target.g3d().getCamera(&place), scene.camera);
    float m[16];
    place.get(m); // row-major: the translation is the last column
    // Row-major: indices 3, 7 and 11 hold x, y and z of the translation.
    EXPECT_NEAR(m[3], 16.0f, 1e-4f);
    EXPECT_NEAR(m[7], 8.0f, 1e-4f);
    EXPECT_NEAR(m[11], 10.0f, 1e-4f);
}

TEST_F(RenderPipeline, TheWorldsEnabledLightsReplaceTheGraphics3DLights)
{
    Scene scene;
    auto off = Light::create();
    // A disabled light is not collected.
    off->setRenderingEnable(false);
    auto on = Light::create();
    scene.world->addChild(off);
    scene.world->addChild(on);
    BoundTarget target;
    // A light from an earlier immediate-mode call, which the World pass must drop.
    target.g3d().addLight(Light::create(), nullptr); // an immediate-mode light from before
    // Two frames, so a second pass that appended instead of replacing would show as a count of 2.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        target.g3d().render(scene.world);
        ASSERT_EQ(target.g3d().getLightCount(), 1);
        EXPECT_EQ(target.g3d().getLight(0, nullptr), on);
        // The one light left takes the first GL light slot.
        EXPECT_EQ(on->getGLLight(), int(GL_LIGHT0));
    }
}

TEST_F(RenderPipeline, AFailedRenderLeavesNoMatrixPushedAndTheNextRenderIsRight)
{
    Scene scene;
    scene.world->addChild(ombrix_test::makeRectangle(-16, -16, 16, 16, 0, GREEN, Appearance::create()));

    // A vertex buffer without positions fails in the middle of the layer walk.
    auto noPositions = VertexBuffer::create();
    // In layer 1, so the green rectangle in layer 0 is drawn before the failure.
    auto broken = Mesh::create(noPositions, ombrix_test::makeQuadStrip(), appearanceIn(1, NO_COMPOSITING));
    scene.world->addChild(broken);

    // A textured mesh whose strip reaches past its four vertices fails after its texture matrix
    // has been pushed.
    const uint8_t texel[4] = {255, 255, 255, 255};
    auto texture = Texture2D::create(Image2D::create(Image2D::RGBA, 1, 1, texel));
    auto texturedLook = appearanceIn(2, NO_COMPOSITING);
    texturedLook->setTexture(0, texture);
    auto texturedVertices = ombrix_test::makeRectangleVertices(-8, -8, 8, 8, 1);
    ombrix_test::addRectangleTexCoords(*texturedVertices, 0);
    // One strip of five indices from 0 reaches index 4, while the buffer has only the four
    // vertices 0 to 3.
    const int five[] = {5};
    auto overReaching = Mesh::create(texturedVertices, TriangleStripArray::create(0, five, 1), texturedLook);

    BoundTarget target;
    // The pass throws after the model-view matrix has been pushed for the mesh.
    EXPECT_THROW_EXACT(target.g3d().render(scene.world), std::runtime_error,
                       "renderVertexBuffers called with invalid vertex data");
    EXPECT_EQ(stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    // The vertex array the failed draw enabled is disabled again.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));

    scene.world->removeChild(broken);
    scene.world->addChild(overReaching);
    glCalls::reset();
    EXPECT_THROW_EXACT(target.g3d().render(scene.world), std::runtime_error,
                       "Graphics3D.render -- triangle strip index beyond the vertex arrays");
    EXPECT_EQ(stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    // GL_TEXTURE_STACK_DEPTH is per texture unit, so unit 0 is made active before querying it.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(stackDepth(GL_TEXTURE_STACK_DEPTH), 1);
    // Client array enables are per client texture unit, so unit 0 is selected before checking its
    // coordinate array.
    glClientActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(draws(), 1); // the green rectangle, in layer 0, before the failing one

    scene.world->removeChild(overReaching);
    glCalls::reset();
    target.g3d().render(scene.world);
    EXPECT_EQ(draws(), 1);
    EXPECT_TRUE(pixelIs(32, 32, 0x00FF00));
    // The frame was cleared, and nothing from the failed passes remains.
    EXPECT_TRUE(pixelIs(4, 4, 0x000000));
    EXPECT_EQ(stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(stackDepth(GL_TEXTURE_STACK_DEPTH), 1);
    // No entry survives the two failed passes and the good one.
    expectLayersEmpty();
}

// ---- render(node, transform) ----

TEST_F(RenderPipeline, RenderNodeArgumentChecks)
{
    auto camera = ombrix_test::makeOrthoCamera(32);
    auto group = Group::create();
    Graphics3D& g = *Graphics3D::getInstance();
    // The exact message for a node class the node form refuses, including its double space.
    const char* const ILLEGAL = "m3g.Graphics3D.render(node, transform)  called on illegal Node subclass";
    glCalls::reset();
    EXPECT_THROW_EXACT(g.render(boost::shared_ptr<Node>(), nullptr), std::invalid_argument,
                       "Render called for a null node");
    // A Camera and a Light are refused, and this check comes before the target check, since the
    // group fails on the target instead.
    EXPECT_THROW_EXACT(g.render(boost::shared_ptr<Node>(camera), nullptr), std::invalid_argument, ILLEGAL);
    EXPECT_THROW_EXACT(g.render(boost::shared_ptr<Node>(Light::create()), nullptr), std::invalid_argument, ILLEGAL);
    EXPECT_THROW_EXACT(g.render(boost::shared_ptr<Node>(group), nullptr), std::runtime_error,
                       "no rendering target currently defined");
    // Even with a camera, the missing target is reported first.
    g.setCamera(camera, nullptr);
    EXPECT_THROW_EXACT(g.render(boost::shared_ptr<Node>(group), nullptr), std::runtime_error,
                       "no rendering target currently defined");
    g.setCamera(boost::shared_ptr<Camera>(), nullptr);
    {
        BoundTarget target;
        EXPECT_THROW_EXACT(g.render(boost::shared_ptr<Node>(group), nullptr), std::runtime_error,
                           "Render called when no currentCamera defined.");
        // With a target but no camera, a Light still fails on its class, so the class check comes
        // before the camera check.
        EXPECT_THROW_EXACT(g.render(boost::shared_ptr<Node>(Light::create()), nullptr), std::invalid_argument,
                           ILLEGAL);
        glCalls::reset();
        EXPECT_THROW_EXACT(g.render(boost::shared_ptr<Node>(group), nullptr), std::runtime_error,
                           "Render called when no currentCamera defined.");
        // A refused node form issues no GL call.
        EXPECT_EQ(glCalls::total(), 0);
    }
}

TEST_F(RenderPipeline, RenderNodeDrawsTheTreeUnderTheGivenTransformWithoutClearing)
{
    auto camera = ombrix_test::makeOrthoCamera(32);
    Transform cameraPlace;
    // A camera 10 along +z, set by hand because the node form has no World to take one from.
    cameraPlace.postTranslate(0, 0, 10);
    auto group = Group::create();
    auto mesh = ombrix_test::makeRectangle(-4, -4, 4, 4, 0, RED, Appearance::create());
    mesh->setTranslation(0, 12, 0);
    group->addChild(mesh);
    auto lone = ombrix_test::makeRectangle(-4, -4, 4, 4, 0, GREEN, Appearance::create());

    BoundTarget target;
    target.g3d().setCamera(camera, &cameraPlace);
    fillTarget();
    glCalls::reset();
    Transform shift;
    shift.postTranslate(16, 0, 0);
    // The group's mesh at (0, 12) is moved 16 right to (16, 12).
    target.g3d().render(boost::shared_ptr<Node>(group), &shift);
    // The node form never clears, so the fill stays wherever nothing is drawn.
    EXPECT_EQ(glCalls::count("glClear"), 0);
    EXPECT_TRUE(pixelIs(window(16), window(12), 0xFF0000));
    EXPECT_TRUE(pixelIs(window(0), window(12), FILL));

    // A null transform is the identity, so the green rectangle lands at the centre.
    target.g3d().render(boost::shared_ptr<Node>(lone), nullptr); // no transform: the identity
    EXPECT_TRUE(pixelIs(32, 32, 0x00FF00));
    EXPECT_TRUE(pixelIs(window(16), window(12), 0xFF0000)); // still there
    // The node form leaves the camera it was given in place.
    EXPECT_EQ(target.g3d().getCamera(nullptr), camera);
    EXPECT_EQ(stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
}

TEST_F(RenderPipeline, RenderingAWorldAsANodeTakesItsActiveCameraAndClears)
{
    Scene scene;
    // The active camera moved 8 right sees the rectangle at the origin 8 pixels left of the
    // centre.
    scene.camera->setTranslation(8, 0, 10);
    scene.world->addChild(ombrix_test::makeRectangle(-4, -4, 4, 4, 0, RED, Appearance::create()));
    auto otherCamera = ombrix_test::makeOrthoCamera(32);
    BoundTarget target;
    // This camera is replaced by the World's active one when the World is rendered as a node.
    target.g3d().setCamera(otherCamera, nullptr);
    fillTarget();
    glCalls::reset();
    target.g3d().render(boost::shared_ptr<Node>(scene.world), nullptr);
    // A World given to the node form is cleared like a render(world) pass.
    EXPECT_EQ(glCalls::count("glClear"), 1);
    EXPECT_EQ(target.g3d().getCamera(nullptr), scene.camera);
    EXPECT_TRUE(pixelIs(32 - 8, 32, 0xFF0000));
    EXPECT_TRUE(pixelIs(1, 1, 0x000000));
}

// A render of one subtree refreshes that subtree only; the rest of the tree stays marked.
TEST_F(RenderPipeline, RenderingASubtreeLeavesTheOtherSubtreesToBeRefreshed)
{
    auto world = World::create();
    auto g = Group::create();
    auto h = Group::create();
    auto k = Group::create();
    auto s = Group::create();
    auto m2 = ombrix_test::makeRectangle(-2, -2, 2, 2, 0, RED, Appearance::create());
    world->addChild(g);
    g->addChild(h);
    h->addChild(k);
    world->addChild(s);
    s->addChild(m2);
    Transform out;
    // Computing this transform brings every cached transform on the path up to date.
    m2->getTransformTo(world, out); // every cache up to date

    // Both subtrees get a change: k under g, which is rendered, and m2 under s, which is not.
    k->setTranslation(1, 0, 0);
    m2->setTranslation(20, 0, 0);
    BoundTarget target;
    Transform cameraPlace;
    cameraPlace.postTranslate(0, 0, 10);
    target.g3d().setCamera(ombrix_test::makeOrthoCamera(32), &cameraPlace);
    target.g3d().render(boost::shared_ptr<Node>(g), nullptr);

    // m2's transform is recomputed on request, so its new x of 20 shows.
    ASSERT_TRUE(m2->getTransformTo(world, out));
    float origin[4] = {0, 0, 0, 1};
    out.transform(4, origin);
    EXPECT_FLOAT_EQ(origin[0], 20.0f);
    RayIntersection hit;
    EXPECT_TRUE(world->pick(-1, 20, 0, 10, 0, 0, -1, &hit));
    EXPECT_EQ(hit.getIntersected(), m2);
    // Picking at m2's old place misses, so picking also sees the new translation.
    EXPECT_FALSE(world->pick(-1, 0, 0, 10, 0, 0, -1, &hit));
}

namespace {

// A lit rectangle facing +z whose material reflects ambient light only.
boost::shared_ptr<Mesh> ambientOnlyRectangle()
{
    auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    ombrix_test::addRectangleNormals(*vertices);
    auto material = Material::create();
    // A white ambient and black diffuse mean that only ambient light can brighten the surface.
    material->setColor(Material::AMBIENT, int(0xFFFFFFFF));
    material->setColor(Material::DIFFUSE, int(0xFF000000));
    auto appearance = Appearance::create();
    appearance->setMaterial(material);
    return Mesh::create(vertices, ombrix_test::makeQuadStrip(), appearance);
}

}

TEST_F(RenderPipeline, AmbientLightComesFromAmbientLightsAlone)
{
    Scene scene;
    scene.world->addChild(ambientOnlyRectangle());
    BoundTarget target;
    target.g3d().render(scene.world);
    // Without an ambient light in the World, the ambient-only material stays black.
    EXPECT_TRUE(pixelIs(32, 32, 0x000000));

    auto light = Light::create();
    light->setMode(Light::AMBIENT);
    // An ambient light of 0x40 per channel gives 0x404040 on a white ambient material.
    light->setColor(0x404040);
    scene.world->addChild(light);
    target.g3d().render(scene.world);
    EXPECT_TRUE(pixelIs(32, 32, 0x404040, 1));
}

// OpenGL ES keeps a light's position as the model-view matrix made it when it was sent.
TEST_F(RenderPipeline, ALightAddedOnceMovesWithTheView)
{
    auto light = Light::create();
    light->setMode(Light::OMNI);
    Transform lightPlace;
    // The light sits at (0, 0, 5) in the world.
    lightPlace.postTranslate(0, 0, 5);
    auto vertices = ombrix_test::makeRectangleVertices(-4, -4, 4, 4, 0);
    ombrix_test::addRectangleNormals(*vertices);
    auto appearance = Appearance::create();
    appearance->setMaterial(Material::create());
    auto strips = ombrix_test::makeQuadStrip();
    auto camera = ombrix_test::makeOrthoCamera(32);

    BoundTarget target;
    // Added once. Each render must send it again under that frame's view for its eye-space
    // position to follow the camera.
    target.g3d().addLight(light, &lightPlace);
    for (float cameraX : {0.0f, 10.0f, -3.0f}) {
        SCOPED_TRACE(cameraX);
        Transform cameraPlace;
        cameraPlace.postTranslate(cameraX, 0, 10);
        target.g3d().setCamera(camera, &cameraPlace);
        // The immediate-mode render of a vertex buffer, which uses the lights added to Graphics3D.
        target.g3d().render(vertices, strips, appearance, nullptr);
        // GL_POSITION is read back in eye coordinates. With the camera at (x, 0, 10), the light at
        // (0, 0, 5) is at (-x, 0, -5): for x = 10, eye x is -10 and eye z is 5 - 10 = -5.
        const auto eye = ombrix_test::lightParameter(GLenum(light->getGLLight()), GL_POSITION);
        EXPECT_FLOAT_EQ(eye[0], -cameraX);
        EXPECT_FLOAT_EQ(eye[2], -5.0f);
    }
}

TEST_F(RenderPipeline, WithoutADepthBufferNothingIsDepthTestedOrWritten)
{
    Scene scene;
    // The far rectangle is drawn last: without a depth test it covers the near one.
    auto nearer = ombrix_test::makeRectangle(-8, -8, 8, 8, 5, RED, appearanceIn(0, NO_COMPOSITING));
    auto farther = ombrix_test::makeRectangle(-8, -8, 8, 8, -5, GREEN, appearanceIn(1, NO_COMPOSITING));
    scene.world->addChild(nearer);
    scene.world->addChild(farther);
    EGLSurface surface = ombrix_test::glContext().surface;
    Graphics3D* g = Graphics3D::getInstance();

    fillTarget();
    // A clear depth of 0 would reject every fragment if the depth test were on.
    glClearDepthf(0.0f); // a depth no fragment passes, left behind the engine's back
    glClear(GL_DEPTH_BUFFER_BIT);
    // The second argument turns the depth buffer off for this target.
    g->bindTarget(&surface, false, 0);
    g->render(scene.world);
    // The farther green rectangle, drawn last, covers the near red one.
    EXPECT_TRUE(pixelIs(32, 32, 0x00FF00));
    // Outside the rectangles the frame is still cleared to the default background, zero in all
    // four channels.
    EXPECT_EQ(ombrix_test::readPixel(window(-16), window(0)), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // The pass leaves the depth test off and depth writes masked.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
    g->releaseTarget();

    // With a depth buffer the near rectangle wins.
    g->bindTarget(&surface, true, 0);
    g->render(scene.world);
    EXPECT_TRUE(pixelIs(32, 32, 0xFF0000));
    g->releaseTarget();
}

namespace {

// A lit quad facing +z, x0..x1 by -10..10, without a colour array: its colour is the vertex
// buffer's default, 0xC02040.
boost::shared_ptr<Mesh> litQuad(int x0, int x1, const boost::shared_ptr<Material>& material)
{
    auto vertices = ombrix_test::makeRectangleVertices(x0, -10, x1, 10, 0);
    ombrix_test::addRectangleNormals(*vertices);
    // ARGB: an opaque 0xC02040 default colour, used because the buffer has no colour array.
    vertices->setDefaultColor(int(0xFFC02040));
    auto appearance = Appearance::create();
    appearance->setMaterial(material);
    return Mesh::create(vertices, ombrix_test::makeQuadStrip(), appearance);
}

boost::shared_ptr<Material> trackingMaterial()
{
    auto material = Material::create();
    // With tracking on, the vertex colour takes the place of the material's colours in lighting.
    material->setVertexColorTrackingEnable(true);
    return material;
}

}

// A material that tracks the vertex colour is lit in that colour, whatever material was applied
// before it and never drawn: here the green one of a quad whose rendering is off.
TEST_F(RenderPipeline, ATrackingMaterialTakesTheVertexColourWhateverWasAppliedBefore)
{
    auto green = Material::create();
    // Ambient and diffuse both green, so a colour leaking from this material into the tracking
    // quads would show.
    green->setColor(Material::AMBIENT, int(0xFF00FF00));
    green->setColor(Material::DIFFUSE, int(0xFF00FF00));
    auto left = litQuad(-30, -12, trackingMaterial());
    auto middle = litQuad(-9, 9, green);
    auto right = litQuad(12, 30, trackingMaterial());
    Scene scene;
    scene.world->addChild(Light::create()); // directional, along -z
    for (const auto& quad : {left, middle, right})
        scene.world->addChild(quad);
    BoundTarget target;
    struct Case {
        const char* name;
        bool middleEnabled;
        uint32_t middleColour;
    };
    // With the middle quad disabled, its material may still be collected but must not affect the
    // tracking quads.
    for (const Case& c : {Case{"all three drawn", true, 0x00FF00}, Case{"the middle one disabled", false, FILL}}) {
        SCOPED_TRACE(c.name);
        middle->setRenderingEnable(c.middleEnabled);
        // Filled first, so areas left undrawn show FILL.
        fillTarget();
        target.g3d().render(scene.world);
        // Both tracking quads show the vertex colour, 0xC02040, within a tolerance of 1.
        EXPECT_TRUE(pixelIs(window(-21), 32, 0xC02040, 1)) << "left";
        EXPECT_TRUE(pixelIs(window(21), 32, 0xC02040, 1)) << "right";
    }

    // A frame of the disabled middle quad alone, then one of the right quad alone.
    scene.world->removeChild(left);
    scene.world->removeChild(right);
    target.g3d().render(scene.world);
    scene.world->removeChild(middle);
    scene.world->addChild(right);
    target.g3d().render(scene.world);
    EXPECT_TRUE(pixelIs(window(21), 32, 0xC02040, 1)) << "right, after the middle quad's frame";
}

namespace {

// A blended quad facing +z, x0..x1 by -10..10, in `colour`: with a tracking material as the
// colour of its vertices (a colour array, or the buffer's default colour), otherwise as the
// ambient and diffuse colour of its material.
boost::shared_ptr<Mesh> fadingQuad(int x0, int x1, uint32_t colour, bool tracking, bool colourArray)
{
    auto vertices = ombrix_test::makeRectangleVertices(x0, -10, x1, 10, 0);
    ombrix_test::addRectangleNormals(*vertices);
    auto material = Material::create();
    if (tracking) {
        material->setVertexColorTrackingEnable(true);
        if (colourArray) {
            // Each vertex gets R, G, B, A: bits 16, 8, 0 and 24 of the ARGB value. For 0x80C08040
            // that is C0, 80, 40, 80.
            std::vector<int8_t> rgba;
            for (int v = 0; v < 4; ++v)
                for (int shift : {16, 8, 0, 24})
                    rgba.push_back(int8_t(uint8_t(colour >> shift)));
            // Four vertices of four one-byte components.
            auto colours = VertexArray::create(4, 4, 1);
            colours->set(0, 4, rgba.data());
            vertices->setColors(colours);
        } else {
            // With no colour array, tracking takes the buffer's default colour.
            vertices->setDefaultColor(int(colour));
        }
    } else {
        // Without tracking, the same colour goes into the material, so both quads should look
        // alike.
        material->setColor(Material::AMBIENT, int(colour));
        material->setColor(Material::DIFFUSE, int(colour));
    }
    auto mode = CompositingMode::create();
    // ALPHA blending, so the alpha factor darkens the quad over the black background.
    mode->setBlending(CompositingMode::ALPHA);
    auto appearance = Appearance::create();
    appearance->setMaterial(material);
    appearance->setCompositingMode(mode);
    return Mesh::create(vertices, ombrix_test::makeQuadStrip(), appearance);
}

}

// The alpha factor fades a mesh alike whether its material tracks the vertex colour or not:
// set on the node or through an ALPHA animation track, for colour arrays and the default colour.
TEST_F(RenderPipeline, ATrackingMaterialFadesWithTheAlphaFactorAsAnyMaterialDoes)
{
    struct Colour {
        const char* name;
        uint32_t argb;
        bool colourArray;
    };
    // Alpha 80 is included because the alpha factor must multiply the colour's own alpha, not
    // replace it.
    const Colour colours[] = {{"colour array, alpha FF", 0xFFC08040, true},
                              {"colour array, alpha 80", 0x80C08040, true},
                              {"default colour, alpha FF", 0xFFC08040, false},
                              {"default colour, alpha 80", 0x8040C080, false}};
    // One target for every case. Each render(world) clears, so a case does not see the last case's
    // pixels.
    BoundTarget target;
    for (const Colour& colour : colours) {
        for (const float factor : {1.0f, 0.5f, 0.25f, 0.0f}) {
            for (const bool animated : {false, true}) {
                SCOPED_TRACE(std::string(colour.name) + ", factor " + std::to_string(factor) +
                             (animated ? ", animated" : ", set"));
                // The tracking quad on the left and the plain quad on the right, with the same
                // colour.
                auto tracking = fadingQuad(-30, -2, colour.argb, true, colour.colourArray);
                auto plain = fadingQuad(2, 30, colour.argb, false, false);
                Scene scene;
                scene.world->addChild(Light::create()); // white, directional, along -z
                for (const auto& quad : {tracking, plain}) {
                    scene.world->addChild(quad);
                    if (!animated) {
                        quad->setAlphaFactor(factor);
                        continue;
                    }
                    // One keyframe with one component at time 0, so the track gives that factor at
                    // any time.
                    auto sequence = KeyframeSequence::create(1, 1, KeyframeSequence::LINEAR);
                    sequence->setKeyframe(0, 0, &factor);
                    auto track = AnimationTrack::create(sequence, AnimationTrack::ALPHA);
                    // The track is applied through its controller.
                    track->setController(AnimationController::create());
                    quad->addAnimationTrack(track);
                }
                // Applies the ALPHA tracks before the frame is drawn.
                if (animated)
                    scene.world->animate(0);
                target.g3d().render(scene.world);
                const std::array<uint8_t, 4> faded = ombrix_test::readPixel(window(-16), 32);
                // The tracking quad's pixel packed as RGB, to be matched by the plain quad within
                // 1.
                const uint32_t expected = uint32_t(faded[0]) << 16 | uint32_t(faded[1]) << 8 | faded[2];
                EXPECT_TRUE(pixelIs(window(16), 32, expected, 1)) << "the tracking quad shows " << std::hex << expected;
            }
        }
    }
}

// A bind may bring another context, or one whose lights other frames left on: the lights are
// sent again, and only they light the frame.
TEST_F(RenderPipeline, ANewlyBoundTargetIsLitByTheCurrentLightsAlone)
{
    // The material's diffuse is white, so each light shows in its own colour.
    auto whiteQuad = [] {
        auto material = Material::create();
        material->setColor(Material::DIFFUSE, int(0xFFFFFFFF));
        return litQuad(-16, 16, material);
    };
    auto lightOf = [](int rgb) {
        auto light = Light::create(); // directional, along -z
        light->setColor(rgb);
        return light;
    };
    // Three lights of red, green and blue, whose sum on the white quad is white.
    Scene three;
    three.world->addChild(whiteQuad());
    for (int rgb : {0xFF0000, 0x00FF00, 0x0000FF})
        three.world->addChild(lightOf(rgb));
    Scene one;
    one.world->addChild(whiteQuad());
    one.world->addChild(lightOf(0xFF0000));

    EGLSurface surface = ombrix_test::glContext().surface;
    // Binds, renders, reads the centre and releases, returning the centre as RGB.
    auto frame = [](EGLSurface* target, const Scene& scene) {
        Graphics3D& g3d = *Graphics3D::getInstance();
        g3d.bindTarget(target);
        g3d.render(scene.world);
        const std::array<uint8_t, 4> centre = ombrix_test::readPixel(32, 32);
        g3d.releaseTarget();
        return uint32_t(centre[0]) << 16 | uint32_t(centre[1]) << 8 | centre[2];
    };
    // The three lights together give white.
    EXPECT_EQ(frame(&surface, three), 0xFFFFFFu);
    {
        // A second context in which no light has been sent yet.
        ombrix_test::FreshContext fresh;
        EXPECT_EQ(frame(fresh.surface(), one), 0xFF0000u) << "in a fresh context";
    }
    // GL lights for green and blue may still be enabled from the three-light frame, yet only the
    // red one may light this frame.
    EXPECT_EQ(frame(&surface, one), 0xFF0000u) << "back in the first context";
}
