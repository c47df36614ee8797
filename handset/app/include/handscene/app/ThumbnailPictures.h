#ifndef HANDSCENE_APP_THUMBNAILPICTURES_H
#define HANDSCENE_APP_THUMBNAILPICTURES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace handscene {

struct BgrPicture;

constexpr std::uint8_t THUMBNAIL_ALPHA = 127;

// A width x height square of a blue-green-red picture (rows of `stride` bytes, starting at
// `first`) as texture pixels: RGBA with alpha 127, turned by 180 degrees, which the panel's
// texture coordinates show upright and unmirrored.
std::vector<std::uint8_t> toTexturePixels(const std::uint8_t* first, std::size_t stride, int width, int height);

// A thumbnail cache file as 128 x 64 texture pixels; empty when the file cannot be opened.
// Pixels that a short file does not supply are black.
std::vector<std::uint8_t> readThumbnailFile(const std::string& path);

// The centred 64 x 64 square of a bitmap file as texture pixels; empty (after a message on
// standard error) when the file is missing, broken or smaller than 64 x 64.
std::vector<std::uint8_t> loadBmpThumbnail(const std::string& path);

}

#endif
