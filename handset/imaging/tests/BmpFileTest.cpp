/*
 * Checks decodeBmp and readBmpCentre against bitmaps that encodeBmp24 makes from a coordinate
 * gradient, so each pixel's expected bytes follow from its position. Header fields are patched in
 * place, with put32 or with two-byte writes, to reach each refusal message, and every refusal must
 * leave the picture empty. The file-level tests write a real file and a FIFO in the test temp
 * folder and remove them afterwards.
 */
#include "handscene/imaging/BmpFile.h"

#include "handscene/sample/SampleContent.h"

#include "BoundedFifoCall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace handscene;

namespace {

// A bitmap whose pixel (x, y) has blue x, green y and red 7.
std::vector<std::uint8_t> gradientBmp(int width, int height)
{
    // Rows are appended top first, each pixel as blue, green, red. std::uint8_t(x) wraps past 255,
    // which no size used here reaches.
    std::vector<std::uint8_t> bgr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgr.insert(bgr.end(), {std::uint8_t(x), std::uint8_t(y), 7});
    return encodeBmp24(width, height, bgr);
}

// Little-endian: 0x12345678 written at `at` becomes 78 56 34 12.
void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = std::uint8_t(value >> (8 * i));
}

// Every decode expected to fail goes through here, which also checks that the picture was left
// empty.
std::string decodeError(const std::vector<std::uint8_t>& file)
{
    BgrPicture picture;
    std::string error;
    EXPECT_FALSE(decodeBmp(file.data(), file.size(), picture, error));
    EXPECT_TRUE(picture.pixels.empty());
    return error;
}

}

TEST(BmpFileTest, ReadsBottomUpRowsTopFirst)
{
    // 67 pixels make 201 bytes a row, stored with 3 pad bytes to reach 204, so a decoder that
    // ignored the padding would shift every later row.
    const std::vector<std::uint8_t> file = gradientBmp(67, 65); // rows padded to 4 bytes
    BgrPicture picture;
    std::string error;
    ASSERT_TRUE(decodeBmp(file.data(), file.size(), picture, error)) << error;
    EXPECT_EQ(picture.width, 67);
    EXPECT_EQ(picture.height, 65);
    for (const auto& [x, y] : {std::pair{0, 0}, {66, 0}, {0, 64}, {30, 40}}) {
        const std::uint8_t* p = &picture.pixels[(std::size_t(y) * 67 + x) * 3];
        EXPECT_EQ(p[0], x);
        EXPECT_EQ(p[1], y);
        EXPECT_EQ(p[2], 7);
    }
}

TEST(BmpFileTest, ReadsTopDownAnd32BitBitmaps)
{
    std::vector<std::uint8_t> file = gradientBmp(64, 64);
    put32(file, 22, std::uint32_t(-64)); // the same rows, now read top-down
    BgrPicture picture;
    std::string error;
    ASSERT_TRUE(decodeBmp(file.data(), file.size(), picture, error)) << error;
    EXPECT_EQ(picture.pixels[1], 63); // the first stored row is now the top one

    std::vector<std::uint8_t> wide(54 + 64 * 64 * 4, 0);
    std::copy(file.begin(), file.begin() + 54, wide.begin());
    // With a positive height the stored rows run bottom-up, so the first stored pixel row is y 63.
    put32(wide, 22, 64);
    // Offset 28 is the bits-per-pixel field, the one the "8 bits" case patches. 64 pixels of 4
    // bytes need no row padding.
    wide[28] = 32;
    wide[54 + 4] = 0x11; // pixel (1, 63): blue
    ASSERT_TRUE(decodeBmp(wide.data(), wide.size(), picture, error)) << error;
    // Index (63 * 64 + 1) * 3 = 12099, the blue byte of pixel (1, 63).
    EXPECT_EQ(picture.pixels[(63 * 64 + 1) * 3], 0x11);
}

TEST(BmpFileTest, BrokenHeadersAreRefusedBeforeAnyAllocation)
{
    const std::vector<std::uint8_t> good = gradientBmp(64, 64);
    // Each case patches one header field of a good 64 x 64 file and expects one exact message.
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        int width; // bytes written: 4, or 2 for 16-bit fields
        const char* error;
    };
    // "too tall for data" asks for 100 rows of 192 bytes, 19200 bytes, past the 12288 that follow
    // offset 54. "lowest height" writes the most negative 32-bit value and expects it shown as
    // 2147483648.
    const Case cases[] = {
        {"signature", 0, 0x4141, 2, "not a bitmap file"},
        {"header size", 14, 0x7FFFFFFF, 4, "bitmap header size 2147483647 does not fit the file"},
        {"small header", 14, 12, 4, "bitmap header size 12 does not fit the file"},
        {"8 bits", 28, 8, 2, "only uncompressed 24- and 32-bit bitmaps are supported (this one has 8 bits, compression 0)"},
        {"compressed", 30, 1, 4, "only uncompressed 24- and 32-bit bitmaps are supported (this one has 24 bits, compression 1)"},
        {"planes", 26, 2, 2, "only uncompressed 24- and 32-bit bitmaps are supported (this one has 24 bits, compression 0)"},
        {"zero width", 18, 0, 4, "bitmap size 0 x 64 is outside 1 to 4096"},
        {"negative width", 18, std::uint32_t(-64), 4, "bitmap size -64 x 64 is outside 1 to 4096"},
        {"huge height", 22, 0x7FFFFFFF, 4, "bitmap size 64 x 2147483647 is outside 1 to 4096"},
        {"lowest height", 22, 0x80000000u, 4, "bitmap size 64 x 2147483648 is outside 1 to 4096"},
        {"offset past end", 10, 0xFFFFFFF0u, 4, "bitmap pixel data (offset 4294967280) does not fit the file"},
        {"offset in header", 10, 20, 4, "bitmap pixel data (offset 20) does not fit the file"},
        {"too tall for data", 22, 100, 4, "bitmap pixel data (offset 54) does not fit the file"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = good;
        // Two-byte fields are written low byte first, as put32 writes.
        if (c.width == 2) {
            file[c.offset] = std::uint8_t(c.value);
            file[c.offset + 1] = std::uint8_t(c.value >> 8);
        } else {
            put32(file, c.offset, c.value);
        }
        EXPECT_EQ(decodeError(file), c.error) << c.name;
    }
    // 53 bytes, one short of the 54-byte header, is not taken for a bitmap at all.
    EXPECT_EQ(decodeError(std::vector<std::uint8_t>(good.begin(), good.begin() + 53)), "not a bitmap file");
    EXPECT_EQ(decodeError(std::vector<std::uint8_t>(good.begin(), good.end() - 1)),
              "bitmap pixel data (offset 54) does not fit the file");
}

TEST(BmpFileTest, BitmapsSmallerThanTheShownSquareAreRefused)
{
    EXPECT_EQ(decodeError(gradientBmp(63, 64)), "bitmap is 63 x 64; at least 64 x 64 is needed");
    EXPECT_EQ(decodeError(gradientBmp(200, 10)), "bitmap is 200 x 10; at least 64 x 64 is needed");
}

TEST(BmpFileTest, FileErrorsNameTheFile)
{
    BgrPicture picture;
    std::string error;
    EXPECT_FALSE(readBmpCentre("/nonexistent/img1.bmp", picture, error));
    EXPECT_EQ(error, "cannot open /nonexistent/img1.bmp");
    const std::string path = testing::TempDir() + "small.bmp";
    const std::vector<std::uint8_t> small = gradientBmp(32, 32);
    // A valid 32 x 32 bitmap opens and parses, so the refusal comes from the size check, and the
    // message is prefixed with the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(small.data()), small.size());
    EXPECT_FALSE(readBmpCentre(path, picture, error));
    EXPECT_EQ(error, path + ": bitmap is 32 x 32; at least 64 x 64 is needed");
    std::remove(path.c_str());
}

// A FIFO named like a bitmap is refused at once as no regular file.
TEST(BmpFileTest, AFifoIsNoBitmapAndIsNotWaitedFor)
{
    // The process id keeps concurrent runs from sharing one FIFO.
    const std::string fifo = testing::TempDir() + "bmp-fifo-" + std::to_string(getpid()) + ".bmp";
    ASSERT_TRUE(ombrix_test::makeFifo(fifo));
    BgrPicture picture;
    std::string error;
    // Starts true, so a lambda that never ran fails the EXPECT_FALSE below.
    bool read = true;
    // An open that waited for a writer on the FIFO would not come back within the ten seconds
    // given.
    EXPECT_TRUE(ombrix_test::returnsWithin(fifo, std::chrono::seconds(10), [&] { read = readBmpCentre(fifo, picture, error); }));
    std::remove(fifo.c_str());
    EXPECT_FALSE(read);
    EXPECT_EQ(error, fifo + " is not a regular file");
}
