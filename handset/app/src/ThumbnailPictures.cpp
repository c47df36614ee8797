/*
 * Turns thumbnail pixels into texture-ready RGBA: raw files of fixed size and the centre square of
 * a BMP both pass through toTexturePixels.
 */
#include "handscene/app/ThumbnailPictures.h"

#include "handscene/imaging/BmpFile.h"
#include "handscene/imaging/JpegThumbnail.h"
#include "handscene/platform/DataFile.h"

#include <cstdio>

namespace handscene {

std::vector<std::uint8_t> toTexturePixels(const std::uint8_t* first, std::size_t stride, int width, int height)
{
    // Rows are read bottom to top and columns right to left, so source pixel (0,0) lands last.
    // Each BGR triple becomes R, G, B followed by THUMBNAIL_ALPHA.
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    std::size_t o = 0;
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = first + std::size_t(y) * stride;
        for (int x = width - 1; x >= 0; --x) {
            out[o++] = row[x * 3 + 2];
            out[o++] = row[x * 3 + 1];
            out[o++] = row[x * 3];
            out[o++] = THUMBNAIL_ALPHA;
        }
    }
    return out;
}

std::vector<std::uint8_t> readThumbnailFile(const std::string& path)
{
    DataFile file(path, DataFile::Mode::Read);
    std::vector<std::uint8_t> pixels;
    bool whole = false;
    // An unreadable file yields an empty vector rather than a black picture.
    if (!file.isOpen())
        return {};
    file.readPrefix(THUMBNAIL_FILE_BYTES, pixels, whole);
    pixels.resize(THUMBNAIL_FILE_BYTES, 0); // a short file shows black where it ends
    return toTexturePixels(pixels.data(), THUMBNAIL_WIDTH * 3, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
}

std::vector<std::uint8_t> loadBmpThumbnail(const std::string& path)
{
    BgrPicture square;
    std::string error;
    if (!readBmpCentre(path, square, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    return toTexturePixels(square.pixels.data(), std::size_t(square.width) * 3, square.width, square.height);
}

}
