/*
 * Checks the carousel scene on its own, with no window or thread: panel placement around the
 * circle, the curved panel geometry, the two rings, and which panel is highlighted. It also steps
 * turns and scrolls frame by frame. Each picture's red channel is its item number, so reading one
 * texel tells which item a panel shows. Built captures what buildWorld prints. panelTexture gives
 * a panel's texture or none, and blending tells the highlighted panel (replace) from the others
 * (decal).
 */
#include "handscene/app/Carousel.h"
#include "handscene/app/CarouselMeshes.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace handscene;
using namespace ombrix_m3g;

namespace {

// n users with the given item counts; pictures are flat, their red channel the item number.
CarouselContent content(std::vector<int> items, int width = 128, int height = 64)
{
    CarouselContent c;
    c.userCount = static_cast<int>(items.size());
    c.itemCount = items;
    c.firstItem.assign(items.size(), 0);
    c.pictureWidth = width;
    c.pictureHeight = height;
    c.picture = [width, height](int, int item) {
        // Channels other than red are 127; only the red value differs between items.
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 127);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = std::uint8_t(item);
        return pixels;
    };
    c.userName = [](int user) { return "user" + std::to_string(user); };
    c.itemTitle = [](int user, int item) { return "title" + std::to_string(user) + "." + std::to_string(item); };
    return c;
}

struct Built {
    std::unique_ptr<Carousel> carousel;
    // The first highlighted user defaults to 1, as in the shell.
    explicit Built(CarouselContent c, int firstUser = 1) : carousel(std::make_unique<Carousel>(std::move(c), firstUser))
    {
        testing::internal::CaptureStdout();
        carousel->buildWorld();
        output = testing::internal::GetCapturedStdout();
    }
    std::string output;
};

int blending(const boost::shared_ptr<Mesh>& panel)
{
    const auto texture = panelTexture(panel);
    return texture ? texture->getBlending() : 0;
}

float yAngle(Transformable& node)
{
    float orientation[4];
    node.getOrientation(orientation);
    // M3G orientations are an angle followed by an axis; a rotation about the downward y axis is
    // read as the negated angle, so every panel yields a signed turn about +y.
    return orientation[2] < 0 ? -orientation[0] : orientation[0];
}

// An angle in degrees as its difference from `reference`, within (-180, 180].
float angleFrom(float angle, float reference)
{
    // fmod keeps the sign of its first argument, so d starts within (-360, 360) before folding.
    // Example: 350 from 0 gives -10, and -190 gives 170.
    float d = std::fmod(angle - reference, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d <= -180.0f)
        d += 360.0f;
    return d;
}

int firstTexelRed(const boost::shared_ptr<Mesh>& panel)
{
    // The red byte of the first texel equals the item number the panel shows.
    return panelTexture(panel)->getImage()->getPixels()[0];
}

}

TEST(CarouselTest, BuildsOnePanelPerUserAroundTheCircle)
{
    Built built(content({1, 2, 3, 1, 2}));
    Carousel& carousel = *built.carousel;
    EXPECT_EQ(built.output, "finished loading world\n");
    ASSERT_EQ(carousel.carousel()->getChildCount(), 5);
    // Five panels are spaced 360 / 5 = 72 degrees apart, going the negative way.
    const float expected[] = {0, -72, -144, -216, -288};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(angleFrom(yAngle(*carousel.panel(i)), expected[i]), 0, 0.01) << i;
        // Panel 1 is highlighted because Built starts at user 1.
        EXPECT_EQ(blending(carousel.panel(i)), i == 1 ? Texture2D::FUNC_REPLACE : Texture2D::FUNC_DECAL) << i;
        EXPECT_EQ(panelTexture(carousel.panel(i))->getImage()->getWidth(), 128);
    }
    // World: carousel, two rings, camera, light.
    EXPECT_EQ(carousel.world()->getChildCount(), 5);
}

TEST(CarouselTest, PanelGeometryFollowsTheArc)
{
    // Fifteen columns of two vertices each, from angle 0 to pi/4 at radius 100 and height 50.
    const auto panel = buildCurvedPanel(100, 50, float(3.14159265 / 4), 1.0f);
    const auto& buffer = panel->getVertexBuffer();
    std::vector<std::int16_t> positions(30 * 3);
    buffer->getPositions(nullptr)->get(0, 30, positions.data());
    EXPECT_EQ(positions[0], 100); // column 0 at angle 0
    EXPECT_EQ(positions[2], 0);
    EXPECT_EQ(positions[4], 50); // the upper vertex
    EXPECT_EQ(positions[28 * 3], 70); // the last column at 45 degrees: trunc(70.71)
    EXPECT_EQ(positions[28 * 3 + 2], 70);
    std::vector<std::int16_t> texCoords(30 * 2);
    buffer->getTexCoords(0, nullptr)->get(0, 30, texCoords.data());
    // Fourteen intervals share the range 0..32767, so column 1 gets 32767 / 14 = 2340.5, truncated
    // to 2340.
    EXPECT_EQ(texCoords[2 * 2], 2340);
    EXPECT_EQ(texCoords[28 * 2], 32767);
    EXPECT_EQ(texCoords[29 * 2 + 1], 32767);
}

TEST(CarouselTest, TheLowerRingIsDarkerAndTenUnitsDown)
{
    Built built(content({1}));
    const auto& world = built.carousel->world();
    // Children 1 and 2 of the world are the upper and lower rings.
    const auto upper = boost::dynamic_pointer_cast<Mesh>(world->getChild(1));
    const auto lower = boost::dynamic_pointer_cast<Mesh>(world->getChild(2));
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(static_cast<unsigned>(upper->getVertexBuffer()->getDefaultColor()), 0xFF004000u);
    EXPECT_EQ(lower->getVertexBuffer()->getDefaultColor(), 0x00000F00);
    float translation[3];
    lower->getTranslation(translation);
    EXPECT_EQ(translation[1], -10);
}

TEST(CarouselTest, OneUserHighlightsThatUsersPanel)
{
    // The first highlighted panel would be the missing second one.
    Built built(content({2}));
    // With one user, the start falls back to user 0.
    EXPECT_EQ(built.carousel->currentUser(), 0);
    EXPECT_EQ(blending(built.carousel->panel(0)), Texture2D::FUNC_REPLACE);
    EXPECT_EQ(built.carousel->currentUserName(), "user0");
}

TEST(CarouselTest, TurnStepsAddUpToThePanelSpacing)
{
    // Each step is the panel spacing over eight frames: for five users 72 / 8 = 9, and eight steps
    // of 9 make 72.
    const std::pair<int, float> cases[] = {{1, 45.0f}, {2, 22.5f}, {4, 11.25f}, {5, 9.0f}, {9, 5.0f}};
    for (const auto& [users, step] : cases) {
        EXPECT_EQ(Carousel::turnAngle(users, +1), step) << users;
        EXPECT_EQ(Carousel::turnAngle(users, -1), -step) << users;
    }
    Built built(content({1, 1, 1, 1, 1}));
    Carousel& carousel = *built.carousel;
    std::vector<std::string> names;
    for (int change = 0; change < 5; ++change)
        for (int frame = 1; frame <= Carousel::TURN_FRAMES; ++frame) {
            // A name comes back only on a turn's last frame; the other frames return an empty
            // string.
            const std::string name = carousel.turnStep(+1, frame == Carousel::TURN_FRAMES);
            if (!name.empty())
                names.push_back(name);
        }
    // Starting at user 1, five turns name users 2, 3, 4, 0 and then 1 again.
    EXPECT_EQ(names, (std::vector<std::string>{"user2", "user3", "user4", "user0", "user1"}));
    EXPECT_NEAR(angleFrom(yAngle(*carousel.carousel()), 0), 0, 0.5); // a full circle, give or take float rounding
    EXPECT_EQ(carousel.currentUser(), 1);
    EXPECT_EQ(blending(carousel.panel(1)), Texture2D::FUNC_REPLACE);
    EXPECT_EQ(blending(carousel.panel(0)), Texture2D::FUNC_DECAL);
    // A single call marked last still moves the highlight, here from user 1 back to user 0.
    carousel.turnStep(-1, true);
    EXPECT_EQ(carousel.currentUser(), 0);
}

TEST(CarouselTest, ScrollFractionsCountDownInQuarters)
{
    // The cases fit ((counter - 1) mod 4) / 4: counter 8 gives 0.75 and counter 5 gives 0.
    const std::pair<int, float> cases[] = {{4, 0.75f}, {3, 0.5f}, {2, 0.25f}, {1, 0.0f}, {8, 0.75f}, {5, 0.0f}};
    for (const auto& [counter, fraction] : cases)
        EXPECT_EQ(Carousel::scrollFraction(counter), fraction) << counter;
}

TEST(CarouselTest, AScrollMovesTheHighlightedPanelToItsNextItem)
{
    Built built(content({1, 3}));
    Carousel& carousel = *built.carousel;
    std::string title;
    for (int counter = 4; counter >= 1; --counter)
        title = carousel.scrollStep(+1, Carousel::scrollFraction(counter), counter == 1);
    EXPECT_EQ(title, "title1.1");
    EXPECT_EQ(carousel.currentItem(1), 1);
    // The strip follows the scrolled user.
    EXPECT_EQ(carousel.strip().user(), 1);
    EXPECT_EQ(firstTexelRed(carousel.panel(1)), 1);
    EXPECT_EQ(blending(carousel.panel(1)), Texture2D::FUNC_REPLACE);
    // Backward from the first item wraps to the last.
    carousel.scrollStep(-1, 0.0f, true);
    // The first backward step goes from item 1 to 0, and the second wraps to item 2.
    carousel.scrollStep(-1, 0.0f, true);
    EXPECT_EQ(carousel.currentItem(1), 2);
    EXPECT_EQ(firstTexelRed(carousel.panel(1)), 2);
}

// A turn that completes in the middle of a scroll: the scroll finishes on the panel it began
// on, which then shows one whole thumbnail, and the new front panel is left as it was; the
// status names the front panel's item, which Enter opens.
TEST(CarouselTest, AScrollInterruptedByATurnEndsOnThePanelItBeganOn)
{
    for (const int direction : {+1, -1}) {
        Built built(content({3, 3, 3}));
        Carousel& carousel = *built.carousel;
        carousel.scrollStep(direction, Carousel::scrollFraction(4), false);
        carousel.scrollStep(direction, Carousel::scrollFraction(3), false);
        // The turn completes between the scroll's second and third frames.
        carousel.turnStep(+1, true); // the turn's last frame: user 2 is in front
        carousel.scrollStep(direction, Carousel::scrollFraction(2), false);
        const std::string title = carousel.scrollStep(direction, Carousel::scrollFraction(1), true);
        // Example: forward gives (3 + 1) % 3 = 1, backward gives (3 - 1) % 3 = 2.
        const int moved = (3 + direction) % 3;
        EXPECT_EQ(carousel.currentItem(1), moved) << direction;
        EXPECT_EQ(firstTexelRed(carousel.panel(1)), moved) << "one whole thumbnail";
        EXPECT_EQ(carousel.currentItem(2), 0) << "the new front panel did not scroll";
        // The status names the front panel's item 0, not the item that panel 1 reached.
        EXPECT_EQ(title, "title2.0");
        // The next scroll is the front panel's.
        for (int counter = 4; counter >= 1; --counter)
            carousel.scrollStep(direction, Carousel::scrollFraction(counter), counter == 1);
        EXPECT_EQ(carousel.currentItem(2), moved);
        EXPECT_EQ(carousel.currentItem(1), moved);
    }
}

TEST(CarouselTest, AUserWithoutItemsHasAnUntexturedPanelThatDoesNotScroll)
{
    Built built(content({2, 0}));
    Carousel& carousel = *built.carousel;
    EXPECT_FALSE(panelTexture(carousel.panel(1)));
    // The title callback is still asked for item 0 of the empty user, and the panel stays
    // untextured.
    EXPECT_EQ(carousel.scrollStep(+1, 0.0f, true), "title1.0");
    EXPECT_FALSE(panelTexture(carousel.panel(1)));
    EXPECT_EQ(carousel.currentItem(1), 0);
}
