#include "handscene/app/ThumbnailPictures.h"

#include "AppTestSupport.h"

#include "BoundedFifoCall.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <algorithm>
#include <fstream>

using namespace handscene;
using namespace handscene_test;

namespace {

// A cache file whose pixel (x, y) is blue x, green y, red 9.
std::vector<std::uint8_t> coordinateFile(std::size_t bytes = 24576)
{
    std::vector<std::uint8_t> file;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            file.insert(file.end(), {std::uint8_t(x), std::uint8_t(y), 9});
    file.resize(bytes);
    return file;
}

const std::uint8_t* texel(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
{
    return &pixels[(std::size_t(y) * width + x) * 4];
}

}

TEST(ThumbnailPicturesTest, CacheFilesBecomeTurnedRgbaWithHalfAlpha)
{
    TempDir dir;
    dir.write("t.img", coordinateFile());
    const std::vector<std::uint8_t> pixels = readThumbnailFile(dir.file("t.img"));
    ASSERT_EQ(pixels.size(), 32768u);
    // Texel (0, 0) is the file's last pixel (127, 63): red from byte 2, blue from byte 0.
    EXPECT_EQ(pixels[0], 9);
    EXPECT_EQ(pixels[1], 63);
    EXPECT_EQ(pixels[2], 127);
    EXPECT_EQ(pixels[3], 127);
    const std::uint8_t* last = texel(pixels, 128, 127, 63);
    EXPECT_EQ(last[1], 0);
    EXPECT_EQ(last[2], 0);
}

TEST(ThumbnailPicturesTest, ShortFilesGiveBlackAndMissingFilesNothing)
{
    TempDir dir;
    dir.write("short.img", coordinateFile(100));
    const std::vector<std::uint8_t> pixels = readThumbnailFile(dir.file("short.img"));
    ASSERT_EQ(pixels.size(), 32768u);
    const std::uint8_t* unsupplied = texel(pixels, 128, 0, 0); // the file's last pixel
    EXPECT_EQ(unsupplied[0], 0);
    EXPECT_EQ(unsupplied[1], 0);
    EXPECT_EQ(unsupplied[2], 0);
    EXPECT_EQ(unsupplied[3], 127);
    const std::uint8_t* supplied = texel(pixels, 128, 127, 63); // the file's first pixel
    EXPECT_EQ(supplied[0], 9);
    EXPECT_TRUE(readThumbnailFile(dir.file("none.img")).empty());
}

// A FIFO named like a cache file or a bitmap is a missing one, never a wait.
TEST(ThumbnailPicturesTest, FifosGiveNothingAtOnce)
{
    TempDir dir;
    for (const char* name : {"fifo.img", "fifo.bmp"}) {
        const std::string fifo = dir.file(name);
        ASSERT_TRUE(ombrix_test::makeFifo(fifo));
        std::vector<std::uint8_t> pixels{1};
        EXPECT_TRUE(ombrix_test::returnsWithin(fifo, std::chrono::seconds(10), [&] {
            testing::internal::CaptureStderr();
            pixels = std::string(name).find(".img") != std::string::npos ? readThumbnailFile(fifo)
                                                                          : loadBmpThumbnail(fifo);
            testing::internal::GetCapturedStderr();
        })) << name;
        EXPECT_TRUE(pixels.empty()) << name;
    }
}

TEST(ThumbnailPicturesTest, BitmapsShowTheirCentredSquare)
{
    TempDir dir;
    // 100 x 70: the square spans columns 18 to 81 and rows 3 to 66.
    std::vector<std::uint8_t> bgr;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
            bgr.insert(bgr.end(), {std::uint8_t(x), std::uint8_t(y), 200});
    dir.write("img1.bmp", encodeBmp24(100, 70, bgr));
    const std::vector<std::uint8_t> pixels = loadBmpThumbnail(dir.file("img1.bmp"));
    ASSERT_EQ(pixels.size(), 16384u);
    // Turned by 180 degrees: texel (0, 0) is the square's bottom-right pixel (81, 66).
    EXPECT_EQ(texel(pixels, 64, 0, 0)[2], 81);
    EXPECT_EQ(texel(pixels, 64, 0, 0)[1], 66);
    EXPECT_EQ(texel(pixels, 64, 63, 63)[2], 18);
    EXPECT_EQ(texel(pixels, 64, 63, 63)[1], 3);
    EXPECT_EQ(texel(pixels, 64, 5, 5)[0], 200);
    EXPECT_EQ(texel(pixels, 64, 5, 5)[3], 127);
}

TEST(ThumbnailPicturesTest, UnusableBitmapsGiveNoPicture)
{
    TempDir dir;
    dir.write("small.bmp", encodeBmp24(32, 32, std::vector<std::uint8_t>(32 * 32 * 3)));
    dir.write("junk.bmp", std::vector<std::uint8_t>{'B', 'M', 1, 2, 3});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(loadBmpThumbnail(dir.file("small.bmp")).empty());
    EXPECT_TRUE(loadBmpThumbnail(dir.file("junk.bmp")).empty());
    EXPECT_TRUE(loadBmpThumbnail(dir.file("missing.bmp")).empty());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("bitmap is 32 x 32; at least 64 x 64 is needed"), std::string::npos);
    EXPECT_NE(errors.find("cannot open"), std::string::npos);
}

// A bitmap file over the largest size is refused from its size: none of it is read (the peak
// memory of a child that tries it stays where it was).
TEST(ThumbnailPicturesTest, AnOversizedBitmapIsRefusedUnread)
{
    TempDir dir;
    const std::string path = dir.file("img1.bmp");
    std::ofstream(path).close();
    ASSERT_EQ(truncate(path.c_str(), 100 << 20), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rusage before;
        getrusage(RUSAGE_SELF, &before);
        std::fclose(stderr);
        const bool refused = loadBmpThumbnail(path).empty();
        rusage after;
        getrusage(RUSAGE_SELF, &after);
        _exit(refused ? int(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 200)) : 255);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 255) << "not refused";
    EXPECT_LT(WEXITSTATUS(status), 4) << "MiB more at the peak";
}
