#ifndef HANDSCENE_IMAGING_BMPFILE_H
#define HANDSCENE_IMAGING_BMPFILE_H

#include "handscene/imaging/JpegThumbnail.h"

#include <string>

namespace handscene {

// Bitmaps smaller than this are refused: the carousel shows their centred 64 x 64 square.
constexpr int MIN_BITMAP_DIMENSION = 64;
constexpr int MAX_BITMAP_DIMENSION = 4096;

// Reads an uncompressed 24- or 32-bit Windows bitmap file into `out` (rows top first, blue,
// green, red). Every header field is checked against the file before pixels are allocated;
// false with a message in `error` when the file is missing, broken, unsupported or too small.
bool readBmpFile(const std::string& path, BgrPicture& out, std::string& error);

// The same for bitmap bytes already in memory.
bool decodeBmp(const std::uint8_t* bytes, std::size_t size, BgrPicture& out, std::string& error);

}

#endif
