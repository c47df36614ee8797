#ifndef HANDSCENE_IMAGING_JPEGTHUMBNAIL_H
#define HANDSCENE_IMAGING_JPEGTHUMBNAIL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace handscene {

constexpr int THUMBNAIL_WIDTH = 128;
constexpr int THUMBNAIL_HEIGHT = 64;
constexpr std::size_t THUMBNAIL_FILE_BYTES = THUMBNAIL_WIDTH * THUMBNAIL_HEIGHT * 3;
// Larger pictures are refused before anything is allocated for them.
constexpr int MAX_DECODED_DIMENSION = 2048;

// A decoded picture: rows top first, 3 bytes per pixel in blue, green, red order.
struct BgrPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes JPEG bytes (any colour space that converts to RGB; CMYK is refused). Returns false
// with a message in `error` when the data is not a usable JPEG.
bool decodeJpeg(const std::uint8_t* bytes, std::size_t size, BgrPicture& out, std::string& error);

// The picture at 128 x 64, nearest neighbour (unchanged when it is that size already).
std::vector<std::uint8_t> resampleToThumbnail(const BgrPicture& picture);

// A downloaded thumbnail as the 24,576 bytes of a cache file; empty when it cannot be decoded.
std::vector<std::uint8_t> decodeJpegThumbnail(const std::uint8_t* bytes, std::size_t size);

}

#endif
