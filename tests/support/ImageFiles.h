#ifndef OMBRIX_TEST_IMAGEFILES_H
#define OMBRIX_TEST_IMAGEFILES_H

// Writers of PNG and JPEG files for the image readers' tests, through the libraries' own
// encoders, plus raw PNG chunks for files no encoder would write.
#include "M3gWriter.h"

#include <cstdint>
#include <string>

namespace ombrix_test {

using ombrix_writer::Bytes;

// PNG colour types, as written in the IHDR chunk.
enum PngColourType : int { PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_GREY_ALPHA = 4, PNG_RGBA = 6 };

struct PngImage {
    int width = 1;
    int height = 1;
    int colourType = PNG_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // Row after row, each as stored in the file: samples packed at the bit depth from the
    // high bits down, 16-bit samples big-endian, every row starting on a byte.
    Bytes rows;
    Bytes palette;      // red, green, blue per entry (palette images)
    Bytes transparency; // the tRNS chunk's data when not empty, written as it is
};

// Encodes the image with libpng; throws std::runtime_error when libpng refuses it.
Bytes writePng(const PngImage& image);

// The eight signature bytes, and one chunk with its length and CRC.
Bytes pngSignature();
Bytes pngChunk(const std::string& type, const Bytes& data);
// An IHDR chunk (compression, filter and interlace method 0).
Bytes pngHeaderChunk(uint32_t width, uint32_t height, int bitDepth, int colourType);

enum class JpegColourSpace { RGB, Grey, CMYK, YCCK };

struct JpegImage {
    int width = 1;
    int height = 1;
    JpegColourSpace colourSpace = JpegColourSpace::RGB;
    // Row after row, interleaved: 3 bytes a pixel for RGB, 1 for grey, 4 for CMYK and YCCK
    // (both given as CMYK samples).
    Bytes pixels;
    int quality = 100;
    // Full-resolution chroma, so that flat blocks come back flat right up to their edges.
    bool subsampleChroma = false;
};

// Encodes the image with libjpeg (baseline); throws std::runtime_error when libjpeg refuses it.
Bytes writeJpeg(const JpegImage& image);

}

#endif
