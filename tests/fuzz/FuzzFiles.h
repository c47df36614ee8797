#ifndef OMBRIX_FUZZ_FUZZFILES_H
#define OMBRIX_FUZZ_FUZZFILES_H

// What the fuzz targets and their seed generator share.
#include "M3gWriter.h"

namespace ombrix_fuzz {

// The names an M3G input's external references use for the small images the loader target
// keeps in its working directory.
const char* const REFERENCED_PNG = "ref.png";
const char* const REFERENCED_JPEG = "ref.jpg";

// A small RGB PNG and a small RGB JPEG.
ombrix_writer::Bytes referencedPng();
ombrix_writer::Bytes referencedJpeg();

// The image target's first byte picks the file name's ending and so the decoder: even for
// ".png", odd for ".jpg"; the rest is the file.
const uint8_t IMAGE_AS_PNG = 0;
const uint8_t IMAGE_AS_JPEG = 1;

}

#endif
