// A frame's pixels depend on its scene alone: random scenes, each drawn after random frames
// that applied other state (meshes with rendering off or outside the camera's scope, and every
// setting of every appearance component), match the same scene drawn in a fresh context; a
// node rendered on its own draws alike whatever earlier passes over its World left on it; a
// light list draws alike however it was edited.
#include "GlContext.h"
#include "TestScenes.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/VertexArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace ombrix_m3g;

namespace {

// Wraps a seeded Mersenne Twister so every random choice replays from its seed. Two objects built
// from the same seed, making the same calls in the same order, get equal results, and
// NestedScene's fresh and used copies rely on this. Adding, removing or reordering any draw shifts
// every value drawn after it.
class Dice {
public:
    explicit Dice(unsigned seed) : m_rng(seed) {}
    // Both bounds are inclusive, so between(0, 3) yields 0, 1, 2 or 3; the float overload draws
    // from the half-open range [low, high).
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    float between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_rng); }
    // The roll is 1 to 100, so chance(30) is true for 30 of the 100 outcomes, and chance(0) is
    // never true.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The full 32-bit draw becomes the colour, so the top byte, alpha in the ARGB constants used
    // here, is random too.
    int colour() { return int(m_rng()); }
    // Needs a nonempty vector; the index is drawn over the whole range, so every element is
    // equally likely.
    template <class T>
    const T& pick(const std::vector<T>& from) { return from[size_t(between(0, int(from.size()) - 1))]; }
    // One of the pool's components, or none.
    template <class T>
    boost::shared_ptr<T> pickOrNone(const std::vector<boost::shared_ptr<T>>& from)
    {
        // The chance roll comes first, and pick only consumes a further draw when it returns a
        // component.
        return chance(30) ? boost::shared_ptr<T>() : pick(from);
    }

private:
    std::mt19937 m_rng;
};

// Components of every setting, shared by the frames of one round, so that a frame meets what
// the frames before it applied.
struct Components {
    std::vector<boost::shared_ptr<Material>> materials;
    std::vector<boost::shared_ptr<Fog>> fogs;
    std::vector<boost::shared_ptr<CompositingMode>> compositing;
    std::vector<boost::shared_ptr<PolygonMode>> polygonModes;
    std::vector<boost::shared_ptr<Texture2D>> textures;

    // Builds four of each kind, with the draws interleaved across kinds, so the pool's contents
    // depend on the order of these calls.
    explicit Components(Dice& dice)
    {
        for (int i = 0; i < 4; ++i) {
            materials.push_back(material(dice));
            fogs.push_back(fog(dice));
            compositing.push_back(compositingMode(dice));
            polygonModes.push_back(polygonMode(dice));
            textures.push_back(texture(dice));
        }
    }

    static boost::shared_ptr<Material> material(Dice& dice)
    {
        auto m = Material::create();
        for (int target : {Material::AMBIENT, Material::DIFFUSE, Material::EMISSIVE, Material::SPECULAR})
            m->setColor(target, dice.pick(std::vector<int>{0, int(0xFF00FF00), int(0x80FF8000), dice.colour()}));
        m->setShininess(dice.between(0.0f, 128.0f));
        m->setVertexColorTrackingEnable(dice.chance(50));
        return m;
    }

    static boost::shared_ptr<Fog> fog(Dice& dice)
    {
        auto f = Fog::create();
        f->setColor(dice.colour());
        // Half the fogs are linear, with near in [0, 8) and far in [9, 20), so near always lies
        // below far; the rest are exponential.
        if (dice.chance(50)) {
            f->setMode(Fog::LINEAR);
            f->setLinear(dice.between(0.0f, 8.0f), dice.between(9.0f, 20.0f));
        } else {
            f->setMode(Fog::EXPONENTIAL);
            f->setDensity(dice.between(0.0f, 0.2f));
        }
        return f;
    }

    static boost::shared_ptr<CompositingMode> compositingMode(Dice& dice)
    {
        auto c = CompositingMode::create();
        c->setBlending(dice.pick(std::vector<int>{CompositingMode::ALPHA, CompositingMode::ALPHA_ADD,
                                                  CompositingMode::MODULATE, CompositingMode::MODULATE_X2,
                                                  CompositingMode::REPLACE}));
        c->setAlphaThreshold(dice.pick(std::vector<float>{0.0f, 0.25f, 0.6f}));
        // Only 30 percent of modes get a depth offset; the others keep the default.
        if (dice.chance(30))
            c->setDepthOffset(dice.between(-2.0f, 2.0f), dice.between(-2.0f, 2.0f));
        c->setDepthTestEnable(dice.chance(70));
        c->setDepthWriteEnable(dice.chance(70));
        c->setColorWriteEnable(dice.chance(80));
        c->setAlphaWriteEnable(dice.chance(70));
        return c;
    }

    static boost::shared_ptr<PolygonMode> polygonMode(Dice& dice)
    {
        auto p = PolygonMode::create();
        p->setCulling(dice.pick(std::vector<int>{PolygonMode::CULL_BACK, PolygonMode::CULL_FRONT, PolygonMode::CULL_NONE}));
        p->setWinding(dice.chance(50) ? PolygonMode::WINDING_CCW : PolygonMode::WINDING_CW);
        p->setShading(dice.chance(50) ? PolygonMode::SHADE_SMOOTH : PolygonMode::SHADE_FLAT);
        p->setTwoSidedLightingEnable(dice.chance(50));
        p->setLocalCameraLightingEnable(dice.chance(50));
        p->setPerspectiveCorrectionEnable(dice.chance(50));
        return p;
    }

    static boost::shared_ptr<Texture2D> texture(Dice& dice)
    {
        const bool alpha = dice.chance(50);
        // A 2 by 2 image has four pixels: 16 bytes at 4 per RGBA pixel, or 12 at 3 per RGB pixel.
        std::vector<uint8_t> pixels(alpha ? 16 : 12);
        for (uint8_t& p : pixels)
            p = uint8_t(dice.between(0, 255));
        auto t = Texture2D::create(Image2D::create(alpha ? Image2D::RGBA : Image2D::RGB, 2, 2, pixels.data()));
        // The first argument is one of three filters and the second is linear or nearest, each
        // wrap axis is drawn on its own, and the blend colour is always set, whatever function is
        // picked.
        t->setFiltering(dice.pick(std::vector<int>{Texture2D::FILTER_BASE_LEVEL, Texture2D::FILTER_LINEAR,
                                                   Texture2D::FILTER_NEAREST}),
                        dice.chance(50) ? Texture2D::FILTER_LINEAR : Texture2D::FILTER_NEAREST);
        t->setWrapping(dice.chance(50) ? Texture2D::WRAP_CLAMP : Texture2D::WRAP_REPEAT,
                       dice.chance(50) ? Texture2D::WRAP_CLAMP : Texture2D::WRAP_REPEAT);
        t->setBlending(dice.pick(std::vector<int>{Texture2D::FUNC_ADD, Texture2D::FUNC_BLEND, Texture2D::FUNC_DECAL,
                                                  Texture2D::FUNC_MODULATE, Texture2D::FUNC_REPLACE}));
        t->setBlendColor(dice.colour());
        return t;
    }
};

// Spot angle, exponent and attenuation are set whatever the mode. Attenuation keeps a constant
// term of 1 and gains a linear term of 0.05 in 30 percent of lights. The light sits 2 to 15 units
// along z and is tilted up to 30 degrees about x.
boost::shared_ptr<Light> randomLight(Dice& dice)
{
    auto l = Light::create();
    l->setMode(dice.pick(std::vector<int>{Light::AMBIENT, Light::DIRECTIONAL, Light::OMNI, Light::SPOT}));
    l->setColor(dice.colour());
    l->setIntensity(dice.between(0.2f, 1.5f));
    l->setSpotAngle(dice.between(10.0f, 90.0f));
    l->setSpotExponent(dice.between(0.0f, 10.0f));
    l->setAttenuation(1.0f, dice.chance(30) ? 0.05f : 0.0f, 0.0f);
    l->setTranslation(dice.between(-20.0f, 20.0f), dice.between(-20.0f, 20.0f), dice.between(2.0f, 15.0f));
    l->setOrientation(dice.between(-30.0f, 30.0f), 1, 0, 0);
    return l;
}

// A quad with normals, texture coordinates and, or not, a colour array of 3 or 4 components.
boost::shared_ptr<Mesh> quad(Dice& dice, const Components& components, bool preceding)
{
    // x0 and y0 lie in [-32, 20] and the size in [8, 30], so an edge can reach from -32 to 50; the
    // depth lies in [-5, 5].
    const int x0 = dice.between(-32, 20);
    const int y0 = dice.between(-32, 20);
    auto vertices = ombrix_test::makeRectangleVertices(x0, y0, x0 + dice.between(8, 30), y0 + dice.between(8, 30),
                                                       dice.between(-5, 5));
    ombrix_test::addRectangleNormals(*vertices);
    ombrix_test::addRectangleTexCoords(*vertices, 0);
    // Few colours, so that a buffer's colour is often the one sent before.
    vertices->setDefaultColor(dice.pick(std::vector<int>{int(0xFFC02040), int(0x8020A060), int(0xFFFFFFFF)}));
    // In 40 percent of quads, per-vertex colours of 3 or 4 signed bytes each cover the 4 vertices,
    // giving 12 or 16 bytes over the full byte range.
    if (dice.chance(40)) {
        const int components = dice.chance(50) ? 3 : 4;
        std::vector<int8_t> colours(size_t(4 * components));
        for (int8_t& c : colours)
            c = int8_t(dice.between(-128, 127));
        auto array = VertexArray::create(4, components, 1);
        array->set(0, 4, colours.data());
        vertices->setColors(array);
    }
    auto appearance = Appearance::create();
    // A layer in [-1, 1] varies the order in which the quads of one scene are drawn.
    appearance->setLayer(dice.between(-1, 1));
    // Each component may be null, so a quad's appearance can drop any of them.
    appearance->setMaterial(dice.pickOrNone(components.materials));
    appearance->setFog(dice.pickOrNone(components.fogs));
    appearance->setCompositingMode(dice.pickOrNone(components.compositing));
    appearance->setPolygonMode(dice.pickOrNone(components.polygonModes));
    appearance->setTexture(0, dice.pickOrNone(components.textures));
    auto mesh = Mesh::create(vertices, ombrix_test::makeQuadStrip(), appearance);
    if (dice.chance(25))
        mesh->setAlphaFactor(dice.between(0.0f, 1.0f));
    if (preceding) {
        // Applied, never drawn: rendering off, or a scope the camera does not share.
        mesh->setRenderingEnable(!dice.chance(25));
        // The preceding camera's scope is 1 (see scene), and a scope of 2 shares no bit with it.
        // Otherwise the scope stays -1.
        mesh->setScope(dice.chance(25) ? 2 : -1);
    }
    return mesh;
}

boost::shared_ptr<World> scene(Dice& dice, const Components& components, bool preceding)
{
    auto world = World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    // Preceding scenes use scope 1 to pair with the scope of 2 given to some of their meshes;
    // measured scenes use -1.
    camera->setScope(preceding ? 1 : -1);
    world->addChild(camera);
    world->setActiveCamera(camera);
    auto background = Background::create();
    background->setColor(dice.colour());
    world->setBackground(background);
    // A scene holds 0 to 3 lights and 1 to 6 quads, drawn after its background colour.
    for (int i = dice.between(0, 3); i > 0; --i)
        world->addChild(randomLight(dice));
    for (int i = dice.between(1, 6); i > 0; --i)
        world->addChild(quad(dice, components, preceding));
    return world;
}

// Binds, renders the World, reads the frame and releases. The Graphics3D singleton keeps whatever
// state this leaves between calls, which is what these tests probe.
std::vector<uint8_t> frame(EGLSurface* surface, const boost::shared_ptr<World>& world)
{
    Graphics3D& g3d = *Graphics3D::getInstance();
    g3d.bindTarget(surface);
    g3d.render(world);
    // Read back while the target is still bound.
    std::vector<uint8_t> pixels = ombrix_test::readFrame();
    g3d.releaseTarget();
    return pixels;
}

// "" when equal, else the first differing pixel and how many differ.
std::string difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int differing = 0;
    std::string first;
    // Steps 4 bytes per pixel and needs b to be at least as long as a. Coordinates use a row width
    // of 64, so byte 260 is pixel 65, shown as (1, 1).
    for (size_t i = 0; i < a.size(); i += 4) {
        if (std::equal(a.begin() + long(i), a.begin() + long(i) + 4, b.begin() + long(i)))
            continue;
        if (differing++ == 0) {
            const int pixel = int(i / 4);
            char text[96];
            // a is printed first as the frame under test, and b after it, labelled fresh.
            std::snprintf(text, sizeof text, "(%d, %d): %02X%02X%02X%02X, fresh %02X%02X%02X%02X", pixel % 64,
                          pixel / 64, a[i], a[i + 1], a[i + 2], a[i + 3], b[i], b[i + 1], b[i + 2], b[i + 3]);
            first = text;
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, first " + first;
}

// Rounds of the random tests: a few in every run; OMBRIX_RANDOM_ROUNDS asks for more.
unsigned roundsOr(unsigned fallback)
{
    const char* asked = std::getenv("OMBRIX_RANDOM_ROUNDS");
    // Unset, zero, negative or non-numeric values give the fallback: "abc" parses to 0 and falls
    // back, while "50" gives 50.
    return asked != nullptr && std::atoi(asked) > 0 ? unsigned(std::atoi(asked)) : fallback;
}

// Moves up to 10 units in x and y and up to 3 in z; 40 percent of places also rotate up to 40
// degrees about z.
Transform randomPlace(Dice& dice)
{
    Transform t;
    t.postTranslate(dice.between(-10.0f, 10.0f), dice.between(-10.0f, 10.0f), dice.between(-3.0f, 3.0f));
    if (dice.chance(40))
        t.postRotate(dice.between(-40.0f, 40.0f), 0, 0, 1);
    return t;
}

// A World of nested groups and quads, each node with its own transform, alpha factor and
// rendering flag, built alike from one seed.
struct NestedScene {
    // These initializers run in declaration order before the constructor body. The background and
    // camera here are the ones frameOf uses, apart from the World's own camera.
    boost::shared_ptr<World> world = World::create();
    std::vector<boost::shared_ptr<Node>> nodes; // every group and mesh, parents before children
    boost::shared_ptr<Background> background = Background::create();
    boost::shared_ptr<Camera> camera = ombrix_test::makeOrthoCamera(32);
    boost::shared_ptr<Light> light;

    NestedScene(unsigned seed)
    {
        // Every random value comes from the seed, so two scenes with the same seed get the same
        // nodes in the same order; the test asserts the counts match.
        Dice dice(seed);
        const Components components(dice);
        background->setColor(dice.colour());
        // This light is never added to the World; only frameOf uses it. The World gets a second
        // light.
        light = randomLight(dice);
        auto worldCamera = ombrix_test::makeOrthoCamera(32);
        world->addChild(worldCamera);
        world->setActiveCamera(worldCamera);
        world->addChild(randomLight(dice));
        fill(dice, components, *world, 0);
    }

    // Each group gets 1 to 3 children. A child becomes a group only while depth is below 3, so at
    // most three levels of groups lie under the World. The node is pushed before recursing, which
    // puts parents ahead of children, and its own transform is drawn after its subtree.
    void fill(Dice& dice, const Components& components, Group& parent, int depth)
    {
        for (int i = dice.between(1, 3); i > 0; --i) {
            boost::shared_ptr<Node> node;
            if (depth < 3 && dice.chance(45)) {
                auto group = Group::create();
                node = group;
                nodes.push_back(node);
                fill(dice, components, *group, depth + 1);
            } else {
                node = quad(dice, components, false);
                nodes.push_back(node);
            }
            node->setTranslation(dice.between(-8.0f, 8.0f), dice.between(-8.0f, 8.0f), dice.between(-2.0f, 2.0f));
            if (dice.chance(30))
                node->setOrientation(dice.between(-45.0f, 45.0f), 0, 0, 1);
            if (dice.chance(30))
                node->setAlphaFactor(dice.between(0.2f, 1.0f));
            if (dice.chance(15))
                node->setRenderingEnable(false);
            parent.addChild(node);
        }
    }

    // Whether `node` is `of` or below it.
    static bool within(const boost::shared_ptr<Node>& node, const boost::shared_ptr<Node>& of)
    {
        // Walks up the parent chain, so a node counts as within itself.
        for (boost::shared_ptr<Node> n = node; n; n = n->getParent())
            if (n == of)
                return true;
        return false;
    }

    // A frame of `node` alone under the scene's own camera and light, cleared first.
    std::vector<uint8_t> frameOf(EGLSurface* surface, const boost::shared_ptr<Node>& node, const Transform& t)
    {
        // The camera sits at z 10 and the light at z 8. resetLights first leaves this light as the
        // only one, and the clear drops whatever an earlier pass drew.
        Graphics3D& g3d = *Graphics3D::getInstance();
        g3d.bindTarget(surface);
        Transform cameraPlace;
        cameraPlace.postTranslate(0, 0, 10);
        g3d.setCamera(camera, &cameraPlace);
        g3d.resetLights();
        Transform lightPlace;
        lightPlace.postTranslate(0, 0, 8);
        g3d.addLight(light, &lightPlace);
        g3d.clear(background);
        // t places the node in place of its own position in the World.
        g3d.render(node, &t);
        std::vector<uint8_t> pixels = ombrix_test::readFrame();
        g3d.releaseTarget();
        return pixels;
    }
};

// SetUp resets GL render state only when the base setup did not fail. TearDown leaves the
// singleton unbound and without lights, since Graphics3D outlives each test.
class RenderStateIndependence : public ombrix_test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (!HasFatalFailure())
            ombrix_test::resetRenderGlState();
    }
    void TearDown() override
    {
        Graphics3D::getInstance()->releaseTarget();
        Graphics3D::getInstance()->resetLights();
        ombrix_test::resetRenderGlState();
    }
};

}

// Each round draws its scene once in a fresh context, then after several runs of random frames
// in the test's own context.
TEST_F(RenderStateIndependence, AFrameDrawsAsInAFreshContextWhateverFramesCameBefore)
{
    // The round number is the seed, so every run rebuilds the same scenes.
    for (unsigned round = 1; round <= 16; ++round) {
        Dice dice(round);
        const Components components(dice);
        const boost::shared_ptr<World> world = scene(dice, components, false);
        std::vector<uint8_t> fresh;
        {
            // The fresh context lives only in this block and is gone before the shared context
            // draws.
            ombrix_test::FreshContext context;
            fresh = frame(context.surface(), world);
        }
        // A copy of the shared context's surface; frame takes its address.
        EGLSurface surface = ombrix_test::glContext().surface;
        for (int run = 1; run <= 4; ++run) {
            SCOPED_TRACE("round " + std::to_string(round) + ", run " + std::to_string(run));
            // One or two preceding scenes per run draw on the same component pool, so they apply
            // the very objects the measured scene uses, with other settings.
            for (int i = dice.between(1, 2); i > 0; --i)
                frame(&surface, scene(dice, components, true));
            // An empty string means every pixel matched.
            EXPECT_EQ(difference(frame(&surface, world), fresh), "");
        }
    }
}

// Each round draws a few of its scene's nodes on their own in a fresh context, with no pass
// before; then, in a second copy of the scene, the same nodes after random passes over the
// World and over other nodes, with the nodes around the drawn one changed meanwhile (moved,
// faded, disabled): none of that enters the drawn node's frame.
TEST_F(RenderStateIndependence, ARenderedNodeDrawsAsWithNoEarlierPassWhateverPassesCameBefore)
{
    int frames = 0;
    // roundsOr reads the environment again on each iteration; 12 rounds by default.
    for (unsigned round = 1; round <= roundsOr(12); ++round) {
        NestedScene fresh(round);
        // fresh is only ever drawn, in the fresh context; used is mutated and drawn in the shared
        // one.
        NestedScene used(round);
        ASSERT_EQ(fresh.nodes.size(), used.nodes.size());
        // A separate seed keeps the picks and passes from shifting the scene's draws.
        Dice dice(1000 + round);
        struct Pick {
            size_t node;
            Transform t;
        };
        std::vector<Pick> picks;
        // Six picks, possibly of the same node, each with its own placement.
        for (int i = 0; i < 6; ++i)
            picks.push_back(Pick{size_t(dice.between(0, int(fresh.nodes.size()) - 1)), randomPlace(dice)});

        std::vector<std::vector<uint8_t>> expected;
        {
            ombrix_test::FreshContext context;
            for (const Pick& pick : picks)
                expected.push_back(fresh.frameOf(context.surface(), fresh.nodes[pick.node], pick.t));
        }
        EGLSurface surface = ombrix_test::glContext().surface;
        Graphics3D& g3d = *Graphics3D::getInstance();
        for (size_t p = 0; p < picks.size(); ++p) {
            const boost::shared_ptr<Node>& drawn = used.nodes[picks[p].node];
            // One to three passes come before each measured frame.
            for (int pass = dice.between(1, 3); pass > 0; --pass) {
                // Any node but those the round draws on their own and what lies below them:
                // their ancestors above all.
                const boost::shared_ptr<Node>& other = dice.pick(used.nodes);
                // Ancestors of picked nodes are not excluded, so their rendering flag, alpha and
                // translation change while the picked node's frame must stay as in the fresh
                // context.
                if (std::none_of(picks.begin(), picks.end(), [&](const Pick& pick) {
                        return NestedScene::within(other, used.nodes[pick.node]);
                    })) {
                    other->setRenderingEnable(dice.chance(60));
                    other->setAlphaFactor(dice.between(0.0f, 1.0f));
                    other->setTranslation(dice.between(-8.0f, 8.0f), dice.between(-8.0f, 8.0f), 0.0f);
                }
                g3d.bindTarget(&surface);
                // Sixty percent of passes render the whole World; the rest render one random node,
                // picked ones included, with the frameOf camera and no camera transform.
                if (dice.chance(60)) {
                    g3d.render(used.world);
                } else {
                    const Transform t = randomPlace(dice);
                    g3d.setCamera(used.camera, nullptr);
                    g3d.render(dice.pick(used.nodes), &t);
                }
                g3d.releaseTarget();
            }
            SCOPED_TRACE("round " + std::to_string(round) + ", node " + std::to_string(picks[p].node));
            // The measured frame comes from the used copy and is compared with the fresh frame of
            // the same pick.
            EXPECT_EQ(difference(used.frameOf(&surface, drawn, picks[p].t), expected[p]), "");
            ++frames;
        }
    }
    std::printf("%d frames of a node alone compared\n", frames);
}

// Each round edits the light list of Graphics3D by a random sequence of addLight, setLight with
// a light or null and resetLights, drawing between the edits; the frame then, and after a new
// bind, matches the same final list built with addLight alone in a fresh context.
TEST_F(RenderStateIndependence, ALightListDrawsAsTheSameListBuiltByAddLightAlone)
{
    // 24 rounds by default; each uses its round number as seed.
    for (unsigned round = 1; round <= roundsOr(24); ++round) {
        Dice dice(round);
        const Components components(dice);
        std::vector<boost::shared_ptr<Light>> pool;
        for (int i = 0; i < 10; ++i)
            pool.push_back(randomLight(dice));
        auto lit = Group::create();
        for (int i = 0; i < 4; ++i) {
            auto mesh = quad(dice, components, false);
            auto material = Material::create();
            material->setColor(Material::AMBIENT, dice.colour());
            // The diffuse alpha is forced to FF while the other bytes stay random.
            material->setColor(Material::DIFFUSE, dice.colour() | int(0xFF000000));
            material->setColor(Material::SPECULAR, dice.colour());
            material->setShininess(dice.between(1.0f, 60.0f));
            mesh->getAppearance(0)->setMaterial(material);
            // A null compositing mode removes any mode quad picked from the pool.
            mesh->getAppearance(0)->setCompositingMode(boost::shared_ptr<CompositingMode>());
            lit->addChild(mesh);
        }
        auto camera = ombrix_test::makeOrthoCamera(32);
        Transform cameraPlace;
        cameraPlace.postTranslate(0, 0, 10);
        Graphics3D& g3d = *Graphics3D::getInstance();
        // Clears with no background, then renders the group with no transform, under the camera
        // and light list current at the call.
        auto draw = [&] {
            g3d.clear(boost::shared_ptr<Background>());
            g3d.render(lit, nullptr);
        };

        struct Entry {
            boost::shared_ptr<Light> light;
            Transform t;
        };
        // A model of the light list, mirroring each edit made on Graphics3D.
        std::vector<Entry> list;
        EGLSurface surface = ombrix_test::glContext().surface;
        g3d.bindTarget(&surface);
        g3d.setCamera(camera, &cameraPlace);
        g3d.resetLights();
        std::string steps;
        for (int step = dice.between(3, 12); step > 0; --step) {
            // Lights not yet in the list. The list stays at 8 entries or fewer, so it holds at
            // most 8 distinct lights, and at least 2 of the 10 remain unused.
            std::vector<boost::shared_ptr<Light>> unused;
            for (const auto& light : pool)
                if (std::none_of(list.begin(), list.end(), [&](const Entry& e) { return e.light == light; }))
                    unused.push_back(light);
            // A light already in the list, now and then: a light may hold several entries.
            const auto anyLight = [&] {
                // The chance is rolled only when the list is nonempty; otherwise an unused light
                // is picked.
                return !list.empty() && dice.chance(35) ? list[size_t(dice.between(0, int(list.size()) - 1))].light
                                                        : dice.pick(unused);
            };
            // 0 resets. 1 to 4 adds while the list is under 8; with a full list they fall to the
            // remove branch. 5 to 7 remove, and 8 and 9 set; on an empty list, 5 to 9 change
            // nothing.
            const int what = dice.between(0, 9);
            if (what == 0) {
                g3d.resetLights();
                list.clear();
                steps += " reset";
            } else if (what <= 4 && list.size() < 8) {
                Entry e{anyLight(), randomPlace(dice)};
                g3d.addLight(e.light, &e.t);
                list.push_back(e);
                steps += " add";
            } else if (!list.empty() && what <= 7) {
                const int i = dice.between(0, int(list.size()) - 1);
                // The model erases entry i, so setLight with null is expected to drop that index
                // and shift later entries down.
                g3d.setLight(i, boost::shared_ptr<Light>(), nullptr);
                list.erase(list.begin() + i);
                steps += " remove" + std::to_string(i);
            } else if (!list.empty()) {
                const int i = dice.between(0, int(list.size()) - 1);
                Entry e{anyLight(), randomPlace(dice)};
                g3d.setLight(i, e.light, &e.t);
                list[size_t(i)] = e;
                steps += " set" + std::to_string(i);
            }
            // Seventy percent of steps draw between edits, so state from earlier lists meets later
            // ones.
            if (dice.chance(70))
                draw();
        }
        draw();
        // Read before release; the same surface is then bound again for a second frame.
        const std::vector<uint8_t> sameBind = ombrix_test::readFrame();
        g3d.releaseTarget();
        g3d.bindTarget(&surface);
        draw();
        const std::vector<uint8_t> newBind = ombrix_test::readFrame();
        g3d.releaseTarget();

        std::vector<uint8_t> built;
        {
            ombrix_test::FreshContext context;
            // setCamera is not called here or before the rebind; both draws use the camera set at
            // the start of the round. The list is rebuilt by addLight in model order.
            g3d.bindTarget(context.surface());
            g3d.resetLights();
            for (const Entry& e : list)
                g3d.addLight(e.light, &e.t);
            draw();
            built = ombrix_test::readFrame();
            g3d.releaseTarget();
        }
        SCOPED_TRACE("round " + std::to_string(round) + ":" + steps);
        EXPECT_EQ(difference(sameBind, built), "") << "in the bind that edited the list";
        EXPECT_EQ(difference(newBind, built), "") << "after a new bind";
    }
}
