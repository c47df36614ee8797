// A frame's pixels depend on its scene alone: random scenes, each drawn after random frames
// that applied other state (meshes with rendering off or outside the camera's scope, and every
// setting of every appearance component), match the same scene drawn in a fresh context.
#include "GlContext.h"
#include "TestScenes.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/VertexArray.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ombrix_m3g;

namespace {

class Dice {
public:
    explicit Dice(unsigned seed) : m_rng(seed) {}
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    float between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_rng); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    int colour() { return int(m_rng()); }
    template <class T>
    const T& pick(const std::vector<T>& from) { return from[size_t(between(0, int(from.size()) - 1))]; }
    // One of the pool's components, or none.
    template <class T>
    boost::shared_ptr<T> pickOrNone(const std::vector<boost::shared_ptr<T>>& from)
    {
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
        std::vector<uint8_t> pixels(alpha ? 16 : 12);
        for (uint8_t& p : pixels)
            p = uint8_t(dice.between(0, 255));
        auto t = Texture2D::create(Image2D::create(alpha ? Image2D::RGBA : Image2D::RGB, 2, 2, pixels.data()));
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

boost::shared_ptr<Light> light(Dice& dice)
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
    const int x0 = dice.between(-32, 20);
    const int y0 = dice.between(-32, 20);
    auto vertices = ombrix_test::makeRectangleVertices(x0, y0, x0 + dice.between(8, 30), y0 + dice.between(8, 30),
                                                       dice.between(-5, 5));
    ombrix_test::addRectangleNormals(*vertices);
    ombrix_test::addRectangleTexCoords(*vertices, 0);
    // Few colours, so that a buffer's colour is often the one sent before.
    vertices->setDefaultColor(dice.pick(std::vector<int>{int(0xFFC02040), int(0x8020A060), int(0xFFFFFFFF)}));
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
    appearance->setLayer(dice.between(-1, 1));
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
        mesh->setScope(dice.chance(25) ? 2 : -1);
    }
    return mesh;
}

boost::shared_ptr<World> scene(Dice& dice, const Components& components, bool preceding)
{
    auto world = World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    camera->setScope(preceding ? 1 : -1);
    world->addChild(camera);
    world->setActiveCamera(camera);
    auto background = Background::create();
    background->setColor(dice.colour());
    world->setBackground(background);
    for (int i = dice.between(0, 3); i > 0; --i)
        world->addChild(light(dice));
    for (int i = dice.between(1, 6); i > 0; --i)
        world->addChild(quad(dice, components, preceding));
    return world;
}

std::vector<uint8_t> frame(EGLSurface* surface, const boost::shared_ptr<World>& world)
{
    Graphics3D& g3d = *Graphics3D::getInstance();
    g3d.bindTarget(surface);
    g3d.render(world);
    std::vector<uint8_t> pixels = ombrix_test::readFrame();
    g3d.releaseTarget();
    return pixels;
}

// "" when equal, else the first differing pixel and how many differ.
std::string difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int differing = 0;
    std::string first;
    for (size_t i = 0; i < a.size(); i += 4) {
        if (std::equal(a.begin() + long(i), a.begin() + long(i) + 4, b.begin() + long(i)))
            continue;
        if (differing++ == 0) {
            const int pixel = int(i / 4);
            char text[96];
            std::snprintf(text, sizeof text, "(%d, %d): %02X%02X%02X%02X, fresh %02X%02X%02X%02X", pixel % 64,
                          pixel / 64, a[i], a[i + 1], a[i + 2], a[i + 3], b[i], b[i + 1], b[i + 2], b[i + 3]);
            first = text;
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, first " + first;
}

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
    for (unsigned round = 1; round <= 16; ++round) {
        Dice dice(round);
        const Components components(dice);
        const boost::shared_ptr<World> world = scene(dice, components, false);
        std::vector<uint8_t> fresh;
        {
            ombrix_test::FreshContext context;
            fresh = frame(context.surface(), world);
        }
        EGLSurface surface = ombrix_test::glContext().surface;
        for (int run = 1; run <= 4; ++run) {
            SCOPED_TRACE("round " + std::to_string(round) + ", run " + std::to_string(run));
            for (int i = dice.between(1, 2); i > 0; --i)
                frame(&surface, scene(dice, components, true));
            EXPECT_EQ(difference(frame(&surface, world), fresh), "");
        }
    }
}
