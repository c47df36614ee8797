/*
 * Draws a World holding one orthographic camera and one red rectangle, then reads back pixels: the
 * centre must be full red with no green, and a pixel near the corner must carry no red.
 */
#include "GlContext.h"
#include "TestScenes.h"

#include <gtest/gtest.h>

using namespace ombrix_m3g;

class RenderSmoke : public ombrix_test::GlTest {};

TEST_F(RenderSmoke, WorldWithOneRectangle)
{
    auto world = World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    world->addChild(camera);
    world->setActiveCamera(camera);
    world->addChild(ombrix_test::makeRectangle(-16, -16, 16, 16, 0, 0xFFFF0000, Appearance::create()));
    ombrix_test::BoundTarget target;
    target.g3d().render(world);
    const auto centre = ombrix_test::readPixel(32, 32);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    const auto corner = ombrix_test::readPixel(2, 2);
    EXPECT_EQ(corner[0], 0);
}
