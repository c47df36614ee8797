/*
 * Encodes test images to PNG and JPEG bytes with libpng and libjpeg, and builds raw PNG pieces
 * (signature, chunks, header) for hand-made files. Each encoder first checks the input size and
 * fills a struct kept outside its setjmp frame. It then runs the library in a helper that turns a
 * longjmp into false and destroys the library state. Only after that does it throw or read back
 * the temporary file.
 */
#include "ImageFiles.h"

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace ombrix_test {

namespace {

// Both encoders write into an anonymous temporary file: it is the one destination whose state
// stays put when the library leaves by longjmp.
Bytes readAll(std::FILE* file)
{
    Bytes bytes;
    // Reads from the start wherever the encoder left the position; rewind also flushes any pending
    // output first.
    std::rewind(file);
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

struct TemporaryFile {
    // tmpfile gives a file with no name that is removed when the destructor's fclose runs.
    TemporaryFile() : handle(std::tmpfile())
    {
        if (handle == nullptr)
            throw std::runtime_error("image writer: no temporary file");
    }
    ~TemporaryFile() { std::fclose(handle); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    std::FILE* handle;
};

uint16_t bigEndian16(const Bytes& bytes, size_t at)
{
    // at() throws std::out_of_range when the transparency bytes are too short, for example fewer
    // than 6 for RGB.
    return uint16_t(bytes.at(at) << 8 | bytes.at(at + 1));
}

// Everything libpng touches between setjmp and a longjmp lives here, outside that frame.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::vector<png_color> palette;
    png_color_16 transparentColour = {};
};

bool encodePng(PngWrite& w, const PngImage& image, std::FILE* file)
{
    // setjmp returns 0 on the first pass; a libpng error jumps back here with a nonzero value, and
    // the caller then destroys the half-written state.
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, png_uint_32(image.width), png_uint_32(image.height), image.bitDepth,
                 image.colourType, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!w.palette.empty())
        png_set_PLTE(w.png, w.info, w.palette.data(), int(w.palette.size()));
    // Palette images take one alpha byte per palette entry; grey and RGB images take the single
    // colour key that writePng filled in.
    if (!image.transparency.empty()) {
        if (image.colourType == PNG_PALETTE)
            png_set_tRNS(w.png, w.info, image.transparency.data(), int(image.transparency.size()), nullptr);
        else
            png_set_tRNS(w.png, w.info, nullptr, 0, &w.transparentColour);
    }
    png_write_info(w.png, w.info);
    png_write_image(w.png, w.rows.data());
    png_write_end(w.png, nullptr);
    return true;
}

struct JpegErrors {
    jpeg_error_mgr standard;
    std::jmp_buf jumpBack;
};

// libjpeg's default error_exit ends the process; this one prints the message and jumps back into
// encodeJpeg instead. The cast works because standard is the first member of JpegErrors, so err
// points at the whole struct.
extern "C" void writerErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jumpBack, 1);
}

struct JpegWrite {
    jpeg_compress_struct jpeg;
    JpegErrors errors;
};

bool encodeJpeg(JpegWrite& w, const JpegImage& image, int components, std::FILE* file)
{
    // The handler is installed before jpeg_create_compress so that a failure during creation
    // already jumps back.
    w.jpeg.err = jpeg_std_error(&w.errors.standard);
    w.errors.standard.error_exit = writerErrorExit;
    if (setjmp(w.errors.jumpBack))
        return false;
    jpeg_create_compress(&w.jpeg);
    jpeg_stdio_dest(&w.jpeg, file);
    w.jpeg.image_width = JDIMENSION(image.width);
    w.jpeg.image_height = JDIMENSION(image.height);
    w.jpeg.input_components = components;
    // CMYK and YCCK input are both four-channel CMYK data; YCCK only changes the colour space
    // written to the file.
    switch (image.colourSpace) {
    case JpegColourSpace::RGB:
        w.jpeg.in_color_space = JCS_RGB;
        break;
    case JpegColourSpace::Grey:
        w.jpeg.in_color_space = JCS_GRAYSCALE;
        break;
    case JpegColourSpace::CMYK:
    case JpegColourSpace::YCCK:
        w.jpeg.in_color_space = JCS_CMYK;
        break;
    }
    // jpeg_set_defaults reads in_color_space, so it must come after that is set and before any
    // override.
    jpeg_set_defaults(&w.jpeg);
    if (image.colourSpace == JpegColourSpace::YCCK)
        jpeg_set_colorspace(&w.jpeg, JCS_YCCK);
    jpeg_set_quality(&w.jpeg, image.quality, TRUE);
    // A sampling factor of 1 on every component means no chroma subsampling; the defaults halve
    // the chroma resolution.
    if (!image.subsampleChroma) {
        for (int c = 0; c < w.jpeg.num_components; ++c) {
            w.jpeg.comp_info[c].h_samp_factor = 1;
            w.jpeg.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&w.jpeg, TRUE);
    const size_t rowBytes = size_t(image.width) * size_t(components);
    // Feeds one row per call, and next_scanline advances as each row is written; with width 4 RGB,
    // row starts are 12 bytes apart.
    while (w.jpeg.next_scanline < w.jpeg.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(image.pixels.data() + w.jpeg.next_scanline * rowBytes);
        jpeg_write_scanlines(&w.jpeg, &row, 1);
    }
    jpeg_finish_compress(&w.jpeg);
    return true;
}

}

Bytes writePng(const PngImage& image)
{
    // Channels per PNG colour type: type 0 (grey) has 1, 2 (RGB) has 3, 3 (palette) has 1, 4 (grey
    // with alpha) has 2 and 6 (RGBA) has 4. Types 1 and 5 are not defined and map to 0.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    if (image.colourType < 0 || image.colourType > 6 || channels[image.colourType] == 0)
        throw std::runtime_error("writePng: unknown colour type");
    // Row bytes round bits up to whole bytes: width 3 RGB at depth 8 is (72 + 7) / 8 = 9, and
    // width 5 grey at depth 1 is (5 + 7) / 8 = 1.
    const size_t rowBytes = (size_t(image.width) * size_t(channels[image.colourType]) * size_t(image.bitDepth) + 7) / 8;
    if (image.rows.size() != rowBytes * size_t(image.height))
        throw std::runtime_error("writePng: rows do not fit the size");

    PngWrite w;
    for (int r = 0; r < image.height; ++r)
        w.rows.push_back(const_cast<png_bytep>(image.rows.data() + size_t(r) * rowBytes));
    // Palette bytes are read as RGB triples; a trailing incomplete triple is dropped.
    for (size_t i = 0; i + 2 < image.palette.size(); i += 3)
        w.palette.push_back(png_color{image.palette[i], image.palette[i + 1], image.palette[i + 2]});
    if (!image.transparency.empty() && image.colourType == PNG_GREY)
        w.transparentColour.gray = bigEndian16(image.transparency, 0);
    if (!image.transparency.empty() && image.colourType == PNG_RGB) {
        w.transparentColour.red = bigEndian16(image.transparency, 0);
        w.transparentColour.green = bigEndian16(image.transparency, 2);
        w.transparentColour.blue = bigEndian16(image.transparency, 4);
    }

    TemporaryFile file;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (w.png != nullptr)
        w.info = png_create_info_struct(w.png);
    // Covers both failures, because when the write struct is null the info struct is never made
    // and stays null too.
    if (w.info == nullptr) {
        png_destroy_write_struct(&w.png, nullptr);
        throw std::runtime_error("writePng: no libpng structures");
    }
    const bool written = encodePng(w, image, file.handle);
    // Destroyed on both paths, before the throw that would otherwise skip it.
    png_destroy_write_struct(&w.png, &w.info);
    if (!written)
        throw std::runtime_error("writePng: libpng refused the image");
    return readAll(file.handle);
}

Bytes pngSignature()
{
    // The fixed 8-byte signature that starts every PNG file.
    return Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
}

Bytes pngChunk(const std::string& type, const Bytes& data)
{
    Bytes chunk;
    chunk.reserve(12 + type.size() + data.size());
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(uint8_t(length >> shift));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the 4 length bytes; an empty IEND chunk comes out as 12
    // bytes.
    const uLong crc = crc32(0L, chunk.data() + 4, uInt(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(uint8_t(crc >> shift));
    return chunk;
}

Bytes pngHeaderChunk(uint32_t width, uint32_t height, int bitDepth, int colourType)
{
    Bytes data;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(uint8_t(v >> shift));
    data.push_back(uint8_t(bitDepth));
    data.push_back(uint8_t(colourType));
    // Compression, filter and interlace methods, all 0, so an IHDR body is always 13 bytes.
    data.insert(data.end(), {0, 0, 0});
    return pngChunk("IHDR", data);
}

Bytes writeJpeg(const JpegImage& image)
{
    // CMYK and YCCK both take 4 bytes per pixel.
    const int components = image.colourSpace == JpegColourSpace::RGB ? 3 : image.colourSpace == JpegColourSpace::Grey ? 1 : 4;
    if (image.pixels.size() != size_t(image.width) * size_t(image.height) * size_t(components))
        throw std::runtime_error("writeJpeg: pixels do not fit the size");
    TemporaryFile file;
    JpegWrite w;
    const bool written = encodeJpeg(w, image, components, file.handle);
    // Destroyed whether or not encoding finished, since after a jump back the compressor may hold
    // a partly written image.
    jpeg_destroy_compress(&w.jpeg);
    if (!written)
        throw std::runtime_error("writeJpeg: libjpeg refused the image");
    // Pushes whatever the stdio destination has buffered into the file before it is read back.
    std::fflush(file.handle);
    return readAll(file.handle);
}

}
