/*
 * Builds the small RGB PNG and JPEG that the loader target keeps beside its inputs and the seed
 * generator stores as image seeds.
 */
#include "FuzzFiles.h"
#include "ImageFiles.h"

namespace ombrix_fuzz {

namespace {

ombrix_writer::Bytes gradient(int width, int height)
{
    ombrix_writer::Bytes pixels(size_t(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 29);
    return pixels;
}

}

ombrix_writer::Bytes referencedPng()
{
    ombrix_test::PngImage image;
    image.width = 4;
    image.height = 2;
    image.rows = gradient(4, 2);
    return ombrix_test::writePng(image);
}

ombrix_writer::Bytes referencedJpeg()
{
    ombrix_test::JpegImage image;
    image.width = 8;
    image.height = 8;
    image.pixels = gradient(8, 8);
    image.quality = 50;
    return ombrix_test::writeJpeg(image);
}

}
