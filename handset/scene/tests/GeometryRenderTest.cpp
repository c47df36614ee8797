#include "handscene/GeometryBuilders.h"

#include "GlContext.h"
#include "TestScenes.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

namespace {

// A world seen by a parallel camera over -32..32 (a pixel per unit), lit by white ambient light.
class GeometryRender : public ombrix_test::GlTest {
protected:
    void SetUp() override
    {
        ombrix_test::GlTest::SetUp();
        ombrix_test::resetRenderGlState();
        const auto camera = ombrix_test::makeOrthoCamera(32);
        world->addChild(camera);
        world->setActiveCamera(camera);
        const auto light = ombrix_m3g::Light::create();
        light->setMode(ombrix_m3g::Light::AMBIENT);
        world->addChild(light);
    }

    void render()
    {
        ombrix_test::BoundTarget target;
        target.g3d().render(world);
    }

    boost::shared_ptr<ombrix_m3g::World> world = ombrix_m3g::World::create();
};

// A default material's ambient colour (0x333333) under the white light; the engine adds no
// global ambient.
constexpr uint32_t DEFAULT_MATERIAL_GREY = 0x333333;

}

TEST_F(GeometryRender, BoxShowsItsBlueTexturedFrontFace)
{
    world->addChild(handscene::buildBox(8.0f));
    render();
    // Vertex colour tracking lights the white default colour; the texture modulates it.
    EXPECT_TRUE(ombrix_test::pixelIs(32, 32, 0x0000FF, 2));
    EXPECT_TRUE(ombrix_test::pixelIs(26, 38, 0x0000FF, 2));
    EXPECT_TRUE(ombrix_test::pixelIs(4, 4, 0x000000));
    EXPECT_TRUE(ombrix_test::pixelIs(52, 32, 0x000000));
}

TEST_F(GeometryRender, QuadIsDrawnFromEitherSide)
{
    for (const float turn : {90.0f, -90.0f}) {
        const auto quad = handscene::buildQuad(1);
        quad->setScale(16, 16, 16);
        quad->setOrientation(turn, 1, 0, 0);
        world->addChild(quad);
        render();
        EXPECT_TRUE(ombrix_test::pixelIs(32, 32, DEFAULT_MATERIAL_GREY, 2)) << turn;
        EXPECT_TRUE(ombrix_test::pixelIs(4, 4, 0x000000)) << turn;
        world->removeChild(quad);
    }
}

TEST_F(GeometryRender, SkyboxFacesAreSeenFromInside)
{
    // The camera at z = 10 is inside; the far wall at z = -64 fills the view.
    world->addChild(handscene::buildSkybox(0.5f));
    render();
    EXPECT_TRUE(ombrix_test::pixelIs(32, 32, DEFAULT_MATERIAL_GREY, 2));
    EXPECT_TRUE(ombrix_test::pixelIs(2, 60, DEFAULT_MATERIAL_GREY, 2));
}
