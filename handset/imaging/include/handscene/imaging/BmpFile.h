#ifndef HANDSCENE_IMAGING_BMPFILE_H
#define HANDSCENE_IMAGING_BMPFILE_H

#include "handscene/imaging/JpegThumbnail.h"

#include <string>

namespace handscene {

// Bitmaps smaller than this are refused: the carousel shows their centred 64 x 64 square.
constexpr int MIN_BITMAP_DIMENSION = 64;
constexpr int MAX_BITMAP_DIMENSION = 4096;

// The centred MIN_BITMAP_DIMENSION square of an uncompressed 24- or 32-bit Windows bitmap file,
// into `out` (rows top first, blue, green, red). A file larger than the largest bitmap is
// refused from its size; otherwise every header field is checked against the file's size and
// only the square's rows are read. False with a message in `error` when the file is missing,
// broken, unsupported, too small or too large.
bool readBmpCentre(const std::string& path, BgrPicture& out, std::string& error);

// A whole bitmap from its bytes in memory, checked the same way.
bool decodeBmp(const std::uint8_t* bytes, std::size_t size, BgrPicture& out, std::string& error);

}

#endif
