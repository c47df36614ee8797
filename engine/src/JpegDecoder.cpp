#include "ombrix_m3g/ImageDecoding.h"
#include "ombrix_m3g/Variant.h"

#ifdef OMBRIX_M3G_DESKTOP

#include "ombrix_m3g/Image2D.h"

#include <jpeglib.h>

#include <csetjmp>

namespace ombrix_m3g {

namespace {

// The standard error manager, with a place to jump back to instead of leaving the process.
struct ErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf jumpBack;
};

}

// libjpeg's error exit: writes libjpeg's own message, then returns to the decoder.
extern "C" void jpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jumpBack, 1);
}

// Plain C inside, for the same reason as the PNG decoder: errors arrive by longjmp.
DecodeStatus decodeJpeg(std::FILE* file, DecodedImage* image)
{
    jpeg_decompress_struct jpeg;
    ErrorManager errors;
    jpeg.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = jpegErrorExit;
    uint8_t* volatile pixels = nullptr;
    if (setjmp(errors.jumpBack)) {
        std::free(pixels);
        jpeg_destroy_decompress(&jpeg);
        return DecodeStatus::Corrupt;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_stdio_src(&jpeg, file);
    jpeg_read_header(&jpeg, TRUE);
    if (jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&jpeg);
        return DecodeStatus::Unsupported;
    }
    // Refused before decompression starts: for a file of several scans libjpeg sizes its
    // whole-image coefficient buffers by the header alone, so a few hundred bytes could ask for
    // gigabytes.
    if (uint64_t(jpeg.image_width) * jpeg.image_height * 3 > Image2D::MAX_PIXEL_BYTES) {
        jpeg_destroy_decompress(&jpeg);
        return DecodeStatus::TooLarge;
    }
    jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress(&jpeg);
    const size_t rowBytes = size_t(jpeg.output_width) * 3;
    const uint64_t total = uint64_t(rowBytes) * jpeg.output_height;
    if (jpeg.output_components != 3 || total == 0 || total > Image2D::MAX_PIXEL_BYTES) {
        jpeg_destroy_decompress(&jpeg);
        return jpeg.output_components != 3 ? DecodeStatus::Unsupported : DecodeStatus::TooLarge;
    }
    pixels = static_cast<uint8_t*>(std::malloc(size_t(total)));
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&jpeg);
        return DecodeStatus::OutOfMemory;
    }
    while (jpeg.output_scanline < jpeg.output_height) {
        JSAMPROW row = pixels + size_t(jpeg.output_scanline) * rowBytes;
        jpeg_read_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_decompress(&jpeg);
    image->width = int(jpeg.output_width);
    image->height = int(jpeg.output_height);
    jpeg_destroy_decompress(&jpeg);
    image->pixels = pixels;
    image->channels = 3;
    return DecodeStatus::Ok;
}

}

#endif
