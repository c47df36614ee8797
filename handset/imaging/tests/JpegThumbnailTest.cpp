/*
 * Checks the JPEG path end to end: pictures written by ombrix_test::writeJpeg are decoded, and the
 * thumbnail bytes, refusal messages and emptied pictures are compared with what decodeJpeg,
 * decodeJpegThumbnail and resampleToThumbnail should give. flatJpeg builds one-colour pictures in
 * any colour space. coordinates builds pictures whose pixel bytes name their position, so
 * resampling results can be checked by arithmetic.
 */
#include "handscene/imaging/JpegThumbnail.h"

#include "ImageFiles.h"

#include <gtest/gtest.h>

using namespace handscene;

namespace {

// `pixel` gives one value per component of `space`: three for RGB, one for grey, and four for CMYK
// and YCCK as used below.
ombrix_test::JpegImage flatJpeg(int width, int height, ombrix_test::JpegColourSpace space,
                                std::vector<std::uint8_t> pixel)
{
    ombrix_test::JpegImage image;
    image.width = width;
    image.height = height;
    image.colourSpace = space;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
    return image;
}

// A picture whose pixel (x, y) is blue x, green y, red 1.
BgrPicture coordinates(int width, int height)
{
    BgrPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels.insert(picture.pixels.end(), {std::uint8_t(x), std::uint8_t(y), 1});
    return picture;
}

const std::uint8_t* thumbnailPixel(const std::vector<std::uint8_t>& thumbnail, int x, int y)
{
    return &thumbnail[(std::size_t(y) * THUMBNAIL_WIDTH + x) * 3];
}

}

TEST(JpegThumbnailTest, DecodesToBlueGreenRedThumbnailBytes)
{
    // 128 x 64 is already the thumbnail size, so only the channel order changes the bytes, plus
    // the lossy coding, which is why the checks allow a tolerance.
    const auto bytes = ombrix_test::writeJpeg(flatJpeg(128, 64, ombrix_test::JpegColourSpace::RGB, {200, 100, 30}));
    const std::vector<std::uint8_t> thumbnail = decodeJpegThumbnail(bytes.data(), bytes.size());
    ASSERT_EQ(thumbnail.size(), THUMBNAIL_FILE_BYTES);
    EXPECT_NEAR(thumbnail[0], 30, 3);
    EXPECT_NEAR(thumbnail[1], 100, 3);
    EXPECT_NEAR(thumbnail[2], 200, 3);
}

TEST(JpegThumbnailTest, GreyPicturesBecomeThreeBytesAPixel)
{
    const auto bytes = ombrix_test::writeJpeg(flatJpeg(64, 32, ombrix_test::JpegColourSpace::Grey, {90}));
    const std::vector<std::uint8_t> thumbnail = decodeJpegThumbnail(bytes.data(), bytes.size());
    ASSERT_EQ(thumbnail.size(), THUMBNAIL_FILE_BYTES);
    // 64 x 32 is doubled, so the last thumbnail pixel comes from source pixel (63, 31).
    const std::uint8_t* last = thumbnailPixel(thumbnail, 127, 63);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(last[c], 90, 2);
}

TEST(JpegThumbnailTest, CmykAndBrokenDataAreRefusedWithAMessage)
{
    BgrPicture picture;
    std::string error;
    for (auto space : {ombrix_test::JpegColourSpace::CMYK, ombrix_test::JpegColourSpace::YCCK}) {
        const auto cmyk = ombrix_test::writeJpeg(flatJpeg(16, 16, space, {1, 2, 3, 4}));
        EXPECT_FALSE(decodeJpeg(cmyk.data(), cmyk.size(), picture, error));
        EXPECT_EQ(error, "CMYK JPEG pictures are not supported");
    }
    const auto good = ombrix_test::writeJpeg(flatJpeg(32, 32, ombrix_test::JpegColourSpace::RGB, {1, 2, 3}));
    // The start of a GIF file. libjpeg's own error comes back through the longjmp, so the test
    // checks only that the message is not empty.
    const std::vector<std::uint8_t> garbage = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_FALSE(decodeJpeg(garbage.data(), garbage.size(), picture, error));
    EXPECT_FALSE(error.empty());
    // Twenty bytes end inside the markers, so jpeg_read_header fails before any row is read.
    EXPECT_FALSE(decodeJpeg(good.data(), 20, picture, error)); // cut inside the header
    EXPECT_TRUE(decodeJpegThumbnail(good.data(), 0).empty());
    EXPECT_TRUE(decodeJpegThumbnail(nullptr, 10).empty());
    EXPECT_TRUE(picture.pixels.empty());
}

TEST(JpegThumbnailTest, DataEndingInsideThePictureIsRefused)
{
    // Without the refusal the decoder fills the missing rows with grey and reports success.
    ombrix_test::JpegImage image = flatJpeg(64, 64, ombrix_test::JpegColourSpace::RGB, {0, 0, 0});
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 11);
    const auto bytes = ombrix_test::writeJpeg(image);
    BgrPicture picture;
    std::string error;
    // Cuts at 700 bytes, at half, and 20 bytes short of the end all come after the header, so each
    // must fail with the premature-end message rather than a fatal error.
    for (std::size_t size : {std::size_t(700), bytes.size() / 2, bytes.size() - 20}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(decodeJpeg(bytes.data(), size, picture, error));
        EXPECT_EQ(error, "JPEG data ends before the picture does");
        EXPECT_TRUE(picture.pixels.empty());
    }
    // The whole file still decodes: 64 * 64 * 3 = 12288 bytes.
    EXPECT_TRUE(decodeJpeg(bytes.data(), bytes.size(), picture, error));
    EXPECT_EQ(picture.pixels.size(), 64u * 64 * 3);
}

TEST(JpegThumbnailTest, TooLargePicturesAreRefusedFromTheirHeader)
{
    auto bytes = ombrix_test::writeJpeg(flatJpeg(16, 16, ombrix_test::JpegColourSpace::RGB, {1, 2, 3}));
    // Rewrite the frame header's size to 60000 x 60000.
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // After the frame marker come a two-byte length and a precision byte, then the height
            // and the width, each two bytes, high byte first.
            bytes[i + 5] = bytes[i + 7] = 0xEA;
            bytes[i + 6] = bytes[i + 8] = 0x60;
            break;
        }
    BgrPicture picture;
    std::string error;
    EXPECT_FALSE(decodeJpeg(bytes.data(), bytes.size(), picture, error));
    // The size check rejects it from the header, before any pixel memory for 60000 x 60000 is
    // allocated.
    EXPECT_EQ(error, "JPEG picture size 60000 x 60000 is outside 1 to 2048");
}

TEST(JpegThumbnailTest, ResamplingByNearestNeighbour)
{
    // 128 x 64 is kept as it is.
    EXPECT_EQ(resampleToThumbnail(coordinates(128, 64)), coordinates(128, 64).pixels);
    // 256 x 128 keeps every second pixel of every second row.
    const auto halved = resampleToThumbnail(coordinates(256, 128));
    ASSERT_EQ(halved.size(), THUMBNAIL_FILE_BYTES);
    // 256 x 128 gives sx = 0.5: x 5 reads column 10 and y 7 reads row 14, and the blue byte names
    // the column.
    EXPECT_EQ(thumbnailPixel(halved, 5, 7)[0], 10);
    EXPECT_EQ(thumbnailPixel(halved, 5, 7)[1], 14);
    EXPECT_EQ(thumbnailPixel(halved, 127, 63)[0], 254);
    // 64 x 32 doubles every pixel.
    const auto doubled = resampleToThumbnail(coordinates(64, 32));
    // sx = 2: x 9 gives 4.5, truncated to column 4, and (127, 63) reads source pixel (63, 31).
    EXPECT_EQ(thumbnailPixel(doubled, 9, 9)[0], 4);
    EXPECT_EQ(thumbnailPixel(doubled, 9, 9)[1], 4);
    EXPECT_EQ(thumbnailPixel(doubled, 127, 63)[0], 63);
    EXPECT_EQ(thumbnailPixel(doubled, 127, 63)[1], 31);
    // Odd sizes stay inside the source.
    const auto odd = resampleToThumbnail(coordinates(3, 200));
    // sx = 128 / 3 and sy = 0.32: x 127 gives 2.98, so column 2, and y 63 gives 196.9, so row 196,
    // both inside 3 x 200.
    EXPECT_EQ(thumbnailPixel(odd, 127, 63)[0], 2);
    EXPECT_EQ(thumbnailPixel(odd, 127, 63)[1], 196);
}
