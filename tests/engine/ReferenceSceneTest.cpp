// A small scene with every kind of state the renderer sends, drawn into the test pbuffer and
// compared with a stored image: a background image, a lit mesh, a textured mesh, a fogged
// mesh and a blended layer over them.
//
// To look at or renew the stored image, run the test with OMBRIX_WRITE_RENDER=<file>: the
// frame is written there as raw RGBA bytes, rows from the bottom up.
#include "GlContext.h"
#include "TestScenes.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ombrix_m3g;
using ombrix_test::pixelIs;

using ombrix_test::window;

namespace {

const int WIDTH = ombrix_test::GlContext::WIDTH;
const int HEIGHT = ombrix_test::GlContext::HEIGHT;
const int TOLERANCE = 3;

std::string referencePath()
{
    return std::string(OMBRIX_TEST_DATA_DIR) + "/reference_scene.rgba";
}


struct Scene {
    boost::shared_ptr<World> world = World::create();

    Scene()
    {
        auto camera = ombrix_test::makeOrthoCamera(32);
        world->addChild(camera);
        world->setActiveCamera(camera);

        // Background (40, 60, 80) with a 4 x 4 checker image over the top right quarter.
        std::vector<uint8_t> checker;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool light = (x + y) % 2 == 0;
                checker.insert(checker.end(), {uint8_t(light ? 255 : 120), uint8_t(light ? 220 : 0),
                                               uint8_t(light ? 0 : 160)});
            }
        auto background = Background::create();
        background->setColor(int(0xFF283C50));
        background->setImage(Image2D::create(Image2D::RGB, 4, 4, checker.data()));
        background->setCrop(-4, 0, 8, 8);
        world->setBackground(background);

        // Lit, bottom left: orange diffuse under a white directional light shining down -z.
        auto light = Light::create();
        light->setMode(Light::DIRECTIONAL);
        world->addChild(light);
        auto material = Material::create();
        material->setColor(Material::AMBIENT, 0);
        material->setDiffuseColor(int(0xFFFF8000));
        auto litLook = Appearance::create();
        litLook->setMaterial(material);
        auto litVertices = ombrix_test::makeRectangleVertices(-28, -28, -4, -4, 0);
        ombrix_test::addRectangleNormals(*litVertices);
        world->addChild(Mesh::create(litVertices, ombrix_test::makeQuadStrip(), litLook));

        // Textured, top left: a 4 x 4 RGBA image whose quadrants are red, green, blue and white.
        std::vector<uint8_t> quadrants;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int q = (y / 2) * 2 + x / 2;
                const uint8_t c[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
                quadrants.insert(quadrants.end(), c[q], c[q] + 4);
            }
        auto texture = Texture2D::create(Image2D::create(Image2D::RGBA, 4, 4, quadrants.data()));
        texture->setBlending(Texture2D::FUNC_REPLACE);
        texture->setWrapping(Texture2D::WRAP_CLAMP, Texture2D::WRAP_CLAMP);
        auto texturedLook = Appearance::create();
        texturedLook->setTexture(0, texture);
        auto texturedVertices = ombrix_test::makeRectangleVertices(-28, 4, -4, 28, 0);
        ombrix_test::addRectangleTexCoords(*texturedVertices, 0);
        world->addChild(Mesh::create(texturedVertices, ombrix_test::makeQuadStrip(), texturedLook));

        // Fogged, bottom right: white, 10 from the camera in a blue linear fog from 5 to 15.
        auto fog = Fog::create();
        fog->setMode(Fog::LINEAR);
        fog->setLinear(5, 15);
        fog->setColor(0x0000FF);
        auto foggedLook = Appearance::create();
        foggedLook->setFog(fog);
        world->addChild(ombrix_test::makeRectangle(4, -28, 28, -4, 0, 0xFFFFFFFF, foggedLook));

        // Blended layer in front, over the centre: red at alpha 128.
        auto blend = CompositingMode::create();
        blend->setBlending(CompositingMode::ALPHA);
        auto blendedLook = Appearance::create();
        blendedLook->setLayer(1);
        blendedLook->setCompositingMode(blend);
        world->addChild(ombrix_test::makeRectangle(-12, -12, 12, 12, 1, 0x80FF0000, blendedLook));
    }
};

class ReferenceScene : public ombrix_test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        ombrix_test::resetRenderGlState();
        Graphics3D::getInstance()->releaseTarget();
        Graphics3D::getInstance()->resetLights();
    }

    void TearDown() override
    {
        Graphics3D::getInstance()->releaseTarget();
        Graphics3D::getInstance()->resetLights();
        Graphics3D::getInstance()->setCamera(boost::shared_ptr<Camera>(), nullptr);
        ombrix_test::resetRenderGlState();
    }

    std::vector<uint8_t> render(int frames = 1)
    {
        Scene scene;
        ombrix_test::BoundTarget target;
        for (int i = 0; i < frames; ++i)
            target.g3d().render(scene.world);
        return ombrix_test::readFrame();
    }
};

} // namespace

TEST_F(ReferenceScene, MatchesTheStoredImage)
{
    const std::vector<uint8_t> frame = render();
    if (const char* out = std::getenv("OMBRIX_WRITE_RENDER")) {
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    }

    std::ifstream file(referencePath(), std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << referencePath();
    const std::vector<uint8_t> reference{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(reference.size(), frame.size()) << referencePath() << " is not a " << WIDTH << " x " << HEIGHT
                                              << " RGBA image";

    int differing = 0;
    std::string first;
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        bool same = true;
        for (int c = 0; c < 4; ++c)
            same = same && std::abs(int(frame[size_t(i * 4 + c)]) - int(reference[size_t(i * 4 + c)])) <= TOLERANCE;
        if (same)
            continue;
        if (differing++ == 0) {
            char text[120];
            const uint8_t* got = &frame[size_t(i * 4)];
            const uint8_t* want = &reference[size_t(i * 4)];
            std::snprintf(text, sizeof text, "(%d, %d): %d %d %d %d, stored %d %d %d %d", i % WIDTH, i / WIDTH, got[0],
                          got[1], got[2], got[3], want[0], want[1], want[2], want[3]);
            first = text;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels differing by more than " << TOLERANCE << " in a channel; the first at "
                            << first;
}

TEST_F(ReferenceScene, KnownPixelsHaveTheirComputedColours)
{
    render();
    // Background colour where nothing is drawn.
    EXPECT_TRUE(pixelIs(1, 1, 0x283C50));
    EXPECT_TRUE(pixelIs(1, 62, 0x283C50));
    EXPECT_TRUE(pixelIs(62, 1, 0x283C50));
    // Full diffuse orange: the light falls straight onto the surface.
    EXPECT_TRUE(pixelIs(window(-22), window(-22), 0xFF8000, 1));
    // Half way from white to the fog's blue.
    EXPECT_TRUE(pixelIs(window(20), window(-20), 0x8080FF, 2));
    // The texture's quadrants: red at the bottom left, white at the top right.
    EXPECT_TRUE(pixelIs(window(-24), window(8), 0xFF0000));
    EXPECT_TRUE(pixelIs(window(-8), window(24), 0xFFFFFF));
    // Red at alpha 128/255 over the orange and over the background colour.
    EXPECT_TRUE(pixelIs(window(-10), window(-10), 0xFF4000, TOLERANCE));
    EXPECT_TRUE(pixelIs(window(0), window(-8), 0x941E28, TOLERANCE));
}

TEST_F(ReferenceScene, ASecondFrameIsTheSameAsTheFirst)
{
    // Every byte, alpha included: whatever the first frame leaves in OpenGL ES state (the
    // current colour, caches, matrices) must not show in the second.
    const std::vector<uint8_t> once = render(1);
    ombrix_test::resetRenderGlState();
    const std::vector<uint8_t> twice = render(2);
    ASSERT_EQ(once.size(), twice.size());
    int differing = 0;
    for (size_t i = 0; i < once.size(); ++i)
        differing += once[i] != twice[i];
    EXPECT_EQ(differing, 0);
}
