/*
 * Tests ThumbnailStrip, which loads one picture per item through a loader callback and returns a
 * window of one picture's height that scrolls between neighbouring items. A forward or backward
 * scroll with a fraction sets the window's top row. Scrolling wraps from the last item to the
 * first. A window inside the strip comes back without touching the caller's composed buffer, while
 * a wrapped window is built in that buffer. Loader calls are counted to show that a user is loaded
 * only once.
 */
#include "handscene/app/ThumbnailStrip.h"

#include <gtest/gtest.h>

using namespace handscene;

namespace {

// Pictures whose every texel holds its item number (red) and row (green); loads are counted.
struct NumberedPictures {
    // Counts loader calls, so a test can see whether a repeated load reached the loader.
    int loads = 0;
    // The returned loader captures this, so this object must outlive every call of it; width and
    // height fix the size of each picture it makes.
    ThumbnailStrip::PictureLoader loader(int width, int height)
    {
        // The first argument is ignored; each picture depends only on its item number.
        return [this, width, height](int, int item) {
            ++loads;
            std::vector<std::uint8_t> pixels;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.insert(pixels.end(), {std::uint8_t(item), std::uint8_t(y), 0, 127});
            return pixels;
        };
    }
};

// Item and row of the window's first and last rows.
std::pair<int, int> rowAt(const std::uint8_t* window, int width, int row)
{
    // A row is width texels of 4 bytes; the pair is the red and green bytes of the row's first
    // texel, i.e. its item and source row.
    const std::uint8_t* texel = window + std::size_t(row) * width * 4;
    return {texel[0], texel[1]};
}

}

TEST(ThumbnailStripTest, AForwardScrollSlidesTheWindowIntoTheNextPicture)
{
    NumberedPictures pictures;
    ThumbnailStrip strip(128, 64);
    ASSERT_TRUE(strip.load(0, 3, pictures.loader(128, 64)));
    std::vector<std::uint8_t> composed;
    // In a forward scroll the window's top row is (1 − fraction) × 64: 0.75 gives row 16 of item
    // 0, and the last window row is then row 15 of item 1.
    const std::pair<float, int> steps[] = {{0.75f, 16}, {0.5f, 32}, {0.25f, 48}};
    for (const auto& [fraction, row] : steps) {
        const std::uint8_t* window = strip.window(0, +1, fraction, composed);
        EXPECT_EQ(rowAt(window, 128, 0), std::make_pair(0, row)) << fraction;
        EXPECT_EQ(rowAt(window, 128, 63), std::make_pair(1, row - 1)) << fraction;
        EXPECT_TRUE(composed.empty()); // in place, no copy
    }
    // At fraction 0 the forward scroll has arrived, and the window's top is row 0 of item 1.
    EXPECT_EQ(rowAt(strip.window(0, +1, 0.0f, composed), 128, 0), std::make_pair(1, 0));
}

TEST(ThumbnailStripTest, ABackwardScrollStartsInThePreviousPicture)
{
    NumberedPictures pictures;
    ThumbnailStrip strip(128, 64);
    strip.load(0, 3, pictures.loader(128, 64));
    std::vector<std::uint8_t> composed;
    // Backward from item 2, the top row is fraction × 64 of item 1: 0.75 gives row 48, down to row
    // 0 at fraction 0.
    const std::pair<float, int> steps[] = {{0.75f, 48}, {0.5f, 32}, {0.25f, 16}, {0.0f, 0}};
    for (const auto& [fraction, row] : steps)
        EXPECT_EQ(rowAt(strip.window(2, -1, fraction, composed), 128, 0), std::make_pair(1, row)) << fraction;
}

TEST(ThumbnailStripTest, ScrollsWrapBetweenTheLastAndTheFirstItem)
{
    NumberedPictures pictures;
    ThumbnailStrip strip(128, 64);
    strip.load(0, 3, pictures.loader(128, 64));
    std::vector<std::uint8_t> composed;
    const std::uint8_t* forward = strip.window(2, +1, 0.75f, composed);
    // Past the last item the window is built in composed: 48 rows from item 2 (rows 16 to 63),
    // then item 0 from its row 0.
    EXPECT_EQ(forward, composed.data());
    EXPECT_EQ(rowAt(forward, 128, 0), std::make_pair(2, 16));
    EXPECT_EQ(rowAt(forward, 128, 47), std::make_pair(2, 63));
    EXPECT_EQ(rowAt(forward, 128, 48), std::make_pair(0, 0));
    EXPECT_EQ(rowAt(strip.window(2, +1, 0.0f, composed), 128, 63), std::make_pair(0, 63));

    // Backward from item 0 at 0.25 wraps to item 2 and gives the same window as forward from item
    // 2 at 0.75.
    const std::uint8_t* backward = strip.window(0, -1, 0.25f, composed);
    EXPECT_EQ(rowAt(backward, 128, 0), std::make_pair(2, 16));
    EXPECT_EQ(rowAt(backward, 128, 47), std::make_pair(2, 63));
    EXPECT_EQ(rowAt(backward, 128, 48), std::make_pair(0, 0));
}

TEST(ThumbnailStripTest, OneItemScrollsToItselfAndAStripLoadsOncePerUser)
{
    NumberedPictures pictures;
    ThumbnailStrip strip(64, 64);
    ASSERT_TRUE(strip.load(4, 1, pictures.loader(64, 64)));
    // A second load for the same user returns false and calls no loader, so loads stays at 1.
    EXPECT_FALSE(strip.load(4, 1, pictures.loader(64, 64)));
    EXPECT_EQ(pictures.loads, 1);
    std::vector<std::uint8_t> composed;
    // With one item, the neighbour is the item itself: at 0.5 the window starts at its row 32, and
    // window row 32 is its row 0 again.
    const std::uint8_t* window = strip.window(0, +1, 0.5f, composed);
    EXPECT_EQ(rowAt(window, 64, 0), std::make_pair(0, 32));
    EXPECT_EQ(rowAt(window, 64, 32), std::make_pair(0, 0));
    // A different user number loads again.
    EXPECT_TRUE(strip.load(5, 1, pictures.loader(64, 64)));
}

TEST(ThumbnailStripTest, MissingPicturesKeepTheirPlaceInBlack)
{
    ThumbnailStrip strip(128, 64);
    // The loader returns no pixels for item 0.
    strip.load(0, 2, [](int, int item) {
        return item == 0 ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(128 * 64 * 4, 7);
    });
    std::vector<std::uint8_t> composed;
    const std::uint8_t* window = strip.window(0, +1, 0.0f, composed);
    EXPECT_EQ(window[0], 7);
    // Backward from item 1 at fraction 0 shows item 0, whose missing picture kept its place as
    // black rows.
    EXPECT_EQ(strip.window(1, -1, 0.0f, composed)[0], 0);
}
