/*
 * Reads a PNG from an open file into a tightly packed buffer of 8-bit RGB or RGBA pixels. libpng
 * is told to expand palettes, grey, sub-byte depths and transparency, and to strip 16-bit samples.
 * The result is accepted only with three or four channels and only within
 * Image2D::MAX_PIXEL_BYTES. On success image takes a malloc'd buffer that this function does not
 * free; each failing return frees what was made and reports why through a DecodeStatus.
 */
#include "ombrix_m3g/ImageDecoding.h"
#include "ombrix_m3g/Image2D.h"

#include <png.h>

#include <csetjmp>

namespace ombrix_m3g {

// Plain C inside: libpng reports errors by longjmp back to the setjmp below, so no object with
// a destructor may live in this function.
DecodeStatus decodePng(std::FILE* file, DecodedImage* image)
{
    png_byte signature[8];
    // A short read or a signature mismatch means the file is not a PNG; the eight bytes read stay
    // consumed, and png_set_sig_bytes below tells libpng so.
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
        return DecodeStatus::NotThisFormat;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return DecodeStatus::OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return DecodeStatus::OutOfMemory;
    }
    // These are volatile because they change after setjmp and are read in the longjmp branch,
    // where non-volatile locals would have indeterminate values.
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::Corrupt;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Grey images become RGB (or RGBA with their alpha), the two formats an image file gives.
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Interlaced images are read whole too; asking for it keeps libpng from warning.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The row-size test confirms one byte per channel with no padding: width 100 with 4 channels
    // must give 400 bytes a row, and 400 times the height must not pass the limit. Bounding width
    // and height by 0x7FFFFFFF keeps the int conversions below exact.
    if ((channels != 3 && channels != 4) || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF
        || rowBytes != size_t(width) * size_t(channels)
        || uint64_t(rowBytes) * height > Image2D::MAX_PIXEL_BYTES) {
        png_destroy_read_struct(&png, &info, nullptr);
        return channels != 3 && channels != 4 ? DecodeStatus::Unsupported : DecodeStatus::TooLarge;
    }
    pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (pixels == nullptr || rows == nullptr) {
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::OutOfMemory;
    }
    for (png_uint_32 r = 0; r < height; ++r)
        rows[r] = pixels + size_t(r) * rowBytes;
    png_read_image(png, rows);
    png_free_data(png, info, PNG_FREE_ALL, -1);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);

    image->pixels = pixels;
    image->width = int(width);
    image->height = int(height);
    image->channels = channels;
    return DecodeStatus::Ok;
}

}
