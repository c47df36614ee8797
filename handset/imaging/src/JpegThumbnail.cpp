/*
 * Turns JPEG bytes into a blue-green-red picture with libjpeg, then into a fixed-size thumbnail by
 * nearest-neighbour sampling. decodeJpeg sets up an ErrorManager whose hooks replace the library's
 * fatal-error exit with a longjmp back into decodeInto and record the premature-end warning.
 * decodeInto checks the header, decodes row by row and swaps red and blue. decodeJpeg always
 * destroys the decompressor and empties the picture on failure, and decodeJpegThumbnail passes its
 * result to resampleToThumbnail, turning any failure into an empty vector.
 */
#include "handscene/imaging/JpegThumbnail.h"

#include <algorithm>
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
#include <jerror.h>

namespace handscene {
namespace {

// base must stay the first member, because libjpeg hands back only the jpeg_error_mgr pointer and
// onError and onMessage cast it to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The decoder met the end of the data and goes on with grey in place of what is missing.
    bool dataEnded;
};

// Never returns to libjpeg: it saves the library's text and jumps to decodeInto's setjmp, which
// then returns false with that text.
void onError(j_common_ptr info)
{
    ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Replaces the default emit_message, so warnings and trace messages are dropped. A negative level
// is a warning, and only the premature-end warning is recorded.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(info->err)->dataEnded = true;
}

// Everything that must survive a longjmp lives outside the function that calls setjmp.
bool decodeInto(jpeg_decompress_struct& info, ErrorManager& errors, const std::uint8_t* bytes, std::size_t size,
                BgrPicture& out, std::string& error, std::vector<std::uint8_t>& row)
{
    if (setjmp(errors.jump)) {
        error = errors.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        error = "CMYK JPEG pictures are not supported";
        return false;
    }
    // Checked from the header before any pixel memory is allocated, so out.pixels never exceeds
    // MAX_DECODED_DIMENSION squared times 3 bytes and the int casts below fit.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > MAX_DECODED_DIMENSION ||
        info.image_height > MAX_DECODED_DIMENSION) {
        error = "JPEG picture size " + std::to_string(info.image_width) + " x " + std::to_string(info.image_height) +
                " is outside 1 to " + std::to_string(MAX_DECODED_DIMENSION);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        error = "JPEG picture does not convert to RGB";
        return false;
    }
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    const std::size_t stride = std::size_t(out.width) * 3;
    out.pixels.assign(stride * out.height, 0);
    row.assign(stride, 0);
    while (info.output_scanline < info.output_height) {
        const std::size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        // The premature-end warning arrives inside jpeg_read_scanlines, so it is checked after
        // every row.
        if (errors.dataEnded) {
            error = "JPEG data ends before the picture does";
            return false;
        }
        std::uint8_t* target = out.pixels.data() + y * stride;
        // RGB to BGR: a row holding 200, 100, 30 is stored as 30, 100, 200.
        for (std::size_t x = 0; x < stride; x += 3) {
            target[x] = row[x + 2];
            target[x + 1] = row[x + 1];
            target[x + 2] = row[x];
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}

bool decodeJpeg(const std::uint8_t* bytes, std::size_t size, BgrPicture& out, std::string& error)
{
    if (bytes == nullptr || size == 0) {
        error = "no JPEG data";
        return false;
    }
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    std::vector<std::uint8_t> row;
    const bool ok = decodeInto(info, errors, bytes, size, out, error, row);
    jpeg_destroy_decompress(&info);
    // A failed decode may have sized or partly filled out; resetting it leaves no pixels that a
    // caller could mistake for a picture.
    if (!ok)
        out = BgrPicture();
    return ok;
}

std::vector<std::uint8_t> resampleToThumbnail(const BgrPicture& picture)
{
    const double sx = double(THUMBNAIL_WIDTH) / picture.width;
    const double sy = double(THUMBNAIL_HEIGHT) / picture.height;
    if (sx == 1.0 && sy == 1.0)
        return picture.pixels;
    std::vector<std::uint8_t> out(THUMBNAIL_FILE_BYTES);
    const std::size_t stride = std::size_t(picture.width) * 3;
    for (int y = 0; y < THUMBNAIL_HEIGHT; ++y) {
        // floor(y / sy), clamped against rounding. For a 3 x 200 source, sy = 0.32, so thumbnail
        // row 63 reads source row 196.
        const std::size_t sourceRow = std::min<std::size_t>(static_cast<std::size_t>(y / sy), picture.height - 1);
        for (int x = 0; x < THUMBNAIL_WIDTH; ++x) {
            const std::size_t column = std::min<std::size_t>(static_cast<std::size_t>(x / sx), picture.width - 1);
            const std::size_t source = sourceRow * stride + column * 3;
            std::uint8_t* target = &out[(std::size_t(y) * THUMBNAIL_WIDTH + x) * 3];
            target[0] = picture.pixels[source];
            target[1] = picture.pixels[source + 1];
            target[2] = picture.pixels[source + 2];
        }
    }
    return out;
}

std::vector<std::uint8_t> decodeJpegThumbnail(const std::uint8_t* bytes, std::size_t size)
{
    BgrPicture picture;
    std::string error;
    if (!decodeJpeg(bytes, size, picture, error))
        return {};
    return resampleToThumbnail(picture);
}

}
