#ifndef OMBRIX_M3G_IMAGEDECODING_H
#define OMBRIX_M3G_IMAGEDECODING_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ombrix_m3g {

// Pixels decoded from an image file: rows from the first one down, tightly packed, 3 (RGB) or
// 4 (RGBA) bytes each. The buffer is malloc'ed: the decoders run inside setjmp regions, where
// nothing with a destructor may live.
struct DecodedImage {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;

    ~DecodedImage() { std::free(pixels); }
};

enum class DecodeStatus { Ok, NotThisFormat, OutOfMemory, Corrupt, Unsupported, TooLarge };

// Each reads the whole image from an open file. On failure nothing stays allocated.
DecodeStatus decodePng(std::FILE* file, DecodedImage* image);
DecodeStatus decodeJpeg(std::FILE* file, DecodedImage* image);

}

#endif
