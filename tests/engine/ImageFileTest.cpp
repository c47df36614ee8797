/*
 * Tests the loader's PNG and JPEG readers on files built in memory. Each case writes image bytes
 * with the test writers and saves them to a temporary file. It reads that file back through
 * readPNG or readJPEG, then checks the format, size and pixels, or the exact runtime_error text
 * thrown. Most reads go through readCapturing, which gathers the image, the thrown message and any
 * error-stream output into one Read value. Byte helpers build, cut and splice files so that
 * corrupt inputs can be made from good ones, and JPEG decoding is tested only under
 * OMBRIX_M3G_DESKTOP.
 */
#include "ExactThrow.h"
#include "ImageFiles.h"
#include "M3gWriter.h"
#include "OutputCapture.h"
#include "TempFile.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>

using ombrix_m3g::Image2D;
using ombrix_m3g::Loader;
using ombrix_writer::Bytes;
using ombrix_test::JpegColourSpace;
using ombrix_test::JpegImage;
using ombrix_test::PngImage;
using ombrix_test::TempFile;

namespace {

// The expected texts are compared whole, so each must match the reader's message character for
// character, punctuation included.
const char* const PNG_UNREADABLE = "Loader::readPNG Couldn't read PNG file";
const char* const NOT_PNG = "Loader::readPNG: External reference is not PNG";
const char* const PNG_ERROR = "Loader::readPNG: Problem calling setjmp";
const char* const PNG_TOO_LARGE = "Loader::readPNG: image too large";
const char* const JPEG_UNREADABLE = "Loader:readJPEG Couldn't read external JPEG file";
const char* const JPEG_SETUP = "Loader::readJPEG Couldn't setup JPEG decompression library";
const char* const JPEG_TOO_LARGE = "Loader::readJPEG: image too large";

// Copies width times height times bytes per pixel, so a 3 x 2 RGB image gives 18 bytes; a null
// pixel pointer gives an empty vector, which lets a comparison fail rather than read through null.
Bytes pixelsOf(const Image2D& image)
{
    const uint8_t* p = image.getPixels();
    // The size is widened to size_t before the multiplication so the product cannot overflow int.
    return p == nullptr ? Bytes() : Bytes(p, p + size_t(image.getWidth()) * image.getHeight() * image.getBytesPerPixel());
}

// Grey levels as the RGB pixels they become.
Bytes greyAsRgb(const Bytes& levels)
{
    Bytes rgb;
    // Each level is written three times, so {10, 20} becomes {10, 10, 10, 20, 20, 20}.
    for (uint8_t v : levels)
        rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

// Returns count bytes starting at from, each wrapped to eight bits; counting(1, 3) is {1, 2, 3}.
Bytes counting(int from, int count)
{
    Bytes b;
    for (int i = 0; i < count; ++i)
        b.push_back(uint8_t(from + i));
    return b;
}

// Packs samples of a sub-byte depth into rows, the first sample in the high bits.
Bytes packRows(const Bytes& samples, int width, int depth)
{
    Bytes rows;
    // Samples per byte are 8 at 1 bit, 4 at 2 bits and 2 at 4 bits; depth must divide 8.
    const int perByte = 8 / depth;
    // Each row starts on a fresh byte, so a row whose width is no multiple of perByte ends in zero
    // padding bits.
    for (size_t start = 0; start < samples.size(); start += size_t(width)) {
        for (int x = 0; x < width; x += perByte) {
            uint8_t byte = 0;
            for (int i = 0; i < perByte; ++i) {
                const uint8_t s = x + i < width ? samples[start + size_t(x + i)] : 0;
                // Sample i sits depth * (i + 1) bits below the top; at depth 2, a three-wide row
                // 0, 1, 2 gives 0x00 | 0x10 | 0x08 = 0x18, the first byte of the grey 2-bit case.
                byte |= uint8_t(s << (8 - depth * (i + 1)));
            }
            rows.push_back(byte);
        }
    }
    return rows;
}

// Palette and transparency default to empty, so callers give only what a case needs.
PngImage png(int width, int height, int colourType, int bitDepth, Bytes rows, Bytes palette = {}, Bytes trns = {})
{
    PngImage p;
    p.width = width;
    p.height = height;
    p.colourType = colourType;
    p.bitDepth = bitDepth;
    p.rows = std::move(rows);
    p.palette = std::move(palette);
    p.transparency = std::move(trns);
    return p;
}

// The outcome of one read is the image (null when the reader threw), the runtime_error message
// (empty when nothing was thrown) and the captured error-stream text.
struct Read {
    boost::shared_ptr<Image2D> image;
    std::string thrown;
    std::string err;
};

// Reads a file through one of the readers, catching what it throws and what libraries print.
template <class F>
Read readCapturing(F reader, const Bytes& bytes, const std::string& suffix)
{
    // The temporary file stays in place until this function returns, after the reader has finished
    // with it.
    TempFile file(bytes, suffix);
    Read r;
    // Capture starts before the read so library messages are recorded; err() is taken after the
    // try block so that both successful and failed reads report them.
    ombrix_test::OutputCapture capture;
    try {
        r.image = reader(file.path());
    } catch (const std::runtime_error& e) {
        r.thrown = e.what();
    }
    r.err = capture.err();
    return r;
}

Read readPng(const Bytes& bytes)
{
    return readCapturing([](const std::string& name) { return Loader::readPNG(name); }, bytes, ".png");
}

// A PNG whose compressed data is long enough to cut in the middle.
Bytes noisyPng()
{
    // A 16 x 16 RGB image gets 768 pseudo-random sample bytes that compress poorly, so the IDAT
    // chunk stays long; the corruption test requires more than 100 bytes of it.
    PngImage p = png(16, 16, ombrix_test::PNG_RGB, 8, {});
    uint32_t state = 12345;
    for (int i = 0; i < 16 * 16 * 3; ++i) {
        // The seed is fixed, so every run produces the same file.
        state = state * 1103515245u + 12345u;
        p.rows.push_back(uint8_t(state >> 16));
    }
    return ombrix_test::writePng(p);
}

// Returns the offset of the chunk's four-byte length field in front of the first match of the type
// text; callers pass a type the file contains.
size_t chunkOffset(const Bytes& file, const std::string& type)
{
    const auto at = std::search(file.begin(), file.end(), type.begin(), type.end());
    return size_t(at - file.begin()) - 4; // the chunk starts with its length
}

Bytes prefix(const Bytes& bytes, size_t length)
{
    // A length past the end gives the whole vector and never reads beyond it.
    return Bytes(bytes.begin(), bytes.begin() + std::min(length, bytes.size()));
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A file of signature, IHDR, one IDAT chunk with the given data, and IEND.
Bytes rawPng(const Bytes& header, const Bytes& idatData)
{
    // The header arrives as an already-built chunk, so any IHDR values, valid or not, reach the
    // reader unchanged.
    return concat({ombrix_test::pngSignature(), header, ombrix_test::pngChunk("IDAT", idatData),
                   ombrix_test::pngChunk("IEND", {})});
}

JpegImage jpeg(int width, int height, JpegColourSpace space, Bytes pixels)
{
    JpegImage j;
    j.width = width;
    j.height = height;
    j.colourSpace = space;
    j.pixels = std::move(pixels);
    return j;
}

// repeated({1, 2, 3}, 2) gives {1, 2, 3, 1, 2, 3}.
Bytes repeated(const Bytes& pixel, int count)
{
    Bytes all;
    for (int i = 0; i < count; ++i)
        all.insert(all.end(), pixel.begin(), pixel.end());
    return all;
}

}

// --- PNG ---

TEST(LoaderReadPng, EveryColourTypeBecomesRgbOrRgba)
{
    using namespace ombrix_test;
    using namespace ombrix_writer;
    // palette3 holds three RGB entries, so index 2 maps to {70, 80, 90}, as the palette 8-bit case
    // expects.
    const Bytes palette3 = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Bytes palette4 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes palette5 = {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    // Interlacing must not change what comes back, so the expected pixels are the counting bytes
    // of the source.
    PngImage interlacedRgb = png(7, 5, PNG_RGB, 8, counting(0, 7 * 5 * 3));
    interlacedRgb.interlaced = true;
    Bytes checker;
    // A 9 x 9 pattern of 0 and 1 samples; width 9 is no multiple of 8, so each packed row ends in
    // padding bits.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            checker.push_back(uint8_t((x * 3 + y * 5) % 7 < 3));
    PngImage interlacedGrey = png(9, 9, PNG_GREY, 1, packRows(checker, 9, 1));
    interlacedGrey.interlaced = true;
    Bytes checkerLevels;
    // At 1 bit, sample 1 is expected as full white 0xFF and sample 0 as black.
    for (uint8_t v : checker)
        checkerLevels.push_back(v ? 0xFF : 0x00);

    // Each case gives its source image, the expected Image2D format and the exact expected bytes;
    // grey becomes RGB, alpha or tRNS gives RGBA, and 16-bit samples keep only their high byte.
    struct Case {
        const char* name;
        PngImage image;
        int format;
        Bytes pixels;
    } cases[] = {
        {"grey 1-bit", png(9, 2, PNG_GREY, 1, {0xB2, 0x80, 0x4D, 0x00}), Image2D::RGB,
         greyAsRgb({0xFF, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0xFF, 0})},
        {"grey 2-bit", png(3, 2, PNG_GREY, 2, {0x18, 0xE4}), Image2D::RGB,
         greyAsRgb({0x00, 0x55, 0xAA, 0xFF, 0xAA, 0x55})},
        {"grey 4-bit", png(3, 2, PNG_GREY, 4, {0x17, 0xF0, 0x0A, 0x30}), Image2D::RGB,
         greyAsRgb({0x11, 0x77, 0xFF, 0x00, 0xAA, 0x33})},
        {"grey 8-bit", png(3, 2, PNG_GREY, 8, {10, 20, 30, 40, 50, 60}), Image2D::RGB,
         greyAsRgb({10, 20, 30, 40, 50, 60})},
        // 16-bit samples keep their high byte, however large the low one.
        {"grey 16-bit", png(3, 2, PNG_GREY, 16, {0x12, 0xFF, 0x34, 0x00, 0xAB, 0x01, 0xFF, 0xFF, 0x00, 0x80, 0x7F, 0x7F}),
         Image2D::RGB, greyAsRgb({0x12, 0x34, 0xAB, 0xFF, 0x00, 0x7F})},
        {"grey+alpha 8-bit", png(3, 1, PNG_GREY_ALPHA, 8, {10, 255, 20, 128, 30, 0}), Image2D::RGBA,
         {10, 10, 10, 255, 20, 20, 20, 128, 30, 30, 30, 0}},
        {"grey+alpha 16-bit", png(2, 1, PNG_GREY_ALPHA, 16, {0x10, 0x11, 0x20, 0x22, 0xF0, 0xFF, 0x01, 0x02}),
         Image2D::RGBA, {0x10, 0x10, 0x10, 0x20, 0xF0, 0xF0, 0xF0, 0x01}},
        {"RGB 8-bit", png(3, 2, PNG_RGB, 8, counting(1, 18)), Image2D::RGB, counting(1, 18)},
        {"RGB 16-bit", png(2, 1, PNG_RGB, 16, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xA0, 0xFF, 0xB0, 0xFF, 0xC0, 0xFF}),
         Image2D::RGB, {0x01, 0x03, 0x05, 0xA0, 0xB0, 0xC0}},
        {"RGBA 8-bit", png(3, 2, PNG_RGBA, 8, counting(1, 24)), Image2D::RGBA, counting(1, 24)},
        {"RGBA 16-bit",
         png(1, 2, PNG_RGBA, 16, {0x11, 0, 0x22, 0, 0x33, 0, 0x44, 0, 0x55, 0xFF, 0x66, 0xFF, 0x77, 0xFF, 0x88, 0xFF}),
         Image2D::RGBA, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {"palette 8-bit", png(3, 2, PNG_PALETTE, 8, {2, 0, 1, 1, 1, 2}, palette3), Image2D::RGB,
         {70, 80, 90, 10, 20, 30, 40, 50, 60, 40, 50, 60, 40, 50, 60, 70, 80, 90}},
        {"palette 1-bit", png(3, 1, PNG_PALETTE, 1, {0xA0}, {0, 0, 0, 255, 128, 0}), Image2D::RGB,
         {255, 128, 0, 0, 0, 0, 255, 128, 0}},
        {"palette 2-bit", png(3, 1, PNG_PALETTE, 2, {0xD8}, palette4), Image2D::RGB, {10, 11, 12, 4, 5, 6, 7, 8, 9}},
        {"palette 4-bit", png(3, 1, PNG_PALETTE, 4, {0x40, 0x30}, palette5), Image2D::RGB,
         {40, 41, 42, 0, 1, 2, 30, 31, 32}},
        // Entries past the end of a short tRNS chunk are opaque.
        {"palette 8-bit with tRNS", png(3, 1, PNG_PALETTE, 8, {2, 0, 1}, palette3, {0, 128}), Image2D::RGBA,
         {70, 80, 90, 255, 10, 20, 30, 0, 40, 50, 60, 128}},
        {"palette 2-bit with tRNS", png(3, 1, PNG_PALETTE, 2, {0xC0}, palette4, {50}), Image2D::RGBA,
         {10, 11, 12, 255, 1, 2, 3, 50, 1, 2, 3, 50}},
        {"grey 8-bit with tRNS", png(3, 1, PNG_GREY, 8, {10, 20, 30}, {}, {0, 20}), Image2D::RGBA,
         {10, 10, 10, 255, 20, 20, 20, 0, 30, 30, 30, 255}},
        {"grey 2-bit with tRNS", png(3, 1, PNG_GREY, 2, {0x1C}, {}, {0, 1}), Image2D::RGBA,
         {0, 0, 0, 255, 0x55, 0x55, 0x55, 0, 0xFF, 0xFF, 0xFF, 255}},
        {"RGB 8-bit with tRNS", png(2, 1, PNG_RGB, 8, {4, 5, 6, 4, 5, 7}, {}, {0, 4, 0, 5, 0, 6}), Image2D::RGBA,
         {4, 5, 6, 0, 4, 5, 7, 255}},
        // The key is compared at 16 bits: the second pixel differs only in a low byte.
        {"RGB 16-bit with tRNS",
         png(2, 1, PNG_RGB, 16, {1, 2, 3, 4, 5, 6, 1, 3, 3, 4, 5, 6}, {}, {1, 2, 3, 4, 5, 6}), Image2D::RGBA,
         {1, 3, 5, 0, 1, 3, 5, 255}},
        {"interlaced RGB", interlacedRgb, Image2D::RGB, counting(0, 7 * 5 * 3)},
        {"interlaced grey 1-bit", interlacedGrey, Image2D::RGB, greyAsRgb(checkerLevels)},
    };
    // SCOPED_TRACE tags every failure with the case name, since all cases share one loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readPng(writePng(c.image));
        // The ASSERTs end this case before the image is dereferenced when the read threw or
        // returned null.
        ASSERT_EQ(r.thrown, "");
        ASSERT_TRUE(r.image);
        EXPECT_EQ(r.image->getFormat(), c.format);
        EXPECT_EQ(r.image->getWidth(), c.image.width);
        EXPECT_EQ(r.image->getHeight(), c.image.height);
        // Images read from files are expected to be immutable.
        EXPECT_FALSE(r.image->isMutable());
        EXPECT_EQ(pixelsOf(*r.image), c.pixels);
    }
}

TEST(LoaderReadPng, MissingFile)
{
    // A missing directory and an empty name both fail at open and give the same message.
    EXPECT_THROW_EXACT(Loader::readPNG("/nonexistent-directory/wood.png"), std::runtime_error, PNG_UNREADABLE);
    EXPECT_THROW_EXACT(Loader::readPNG(""), std::runtime_error, PNG_UNREADABLE);
}

TEST(LoaderReadPng, FilesWithoutThePngSignatureAreRefused)
{
    // Starts from a valid one-pixel PNG so that only the signature differs.
    Bytes textModeSignature = ombrix_test::writePng(png(1, 1, ombrix_test::PNG_GREY, 8, {0}));
    textModeSignature.erase(textModeSignature.begin() + 4); // the CR of CR LF, as a text-mode copy drops it
    ombrix_test::JpegImage j = jpeg(1, 1, JpegColourSpace::Grey, {0});
    ombrix_writer::M3gFile m3g;
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"seven bytes of the signature", prefix(ombrix_test::pngSignature(), 7)},
        {"signature changed by a text-mode copy", textModeSignature},
        {"JPEG", ombrix_test::writeJpeg(j)},
        {"M3G", m3g.bytes()},
    };
    // Every case, from an empty file to other formats, must give the signature message rather than
    // libpng's error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readPng(c.bytes).thrown, NOT_PNG);
    }
}

// libpng's errors come back to the reader, which frees what it had and throws.
TEST(LoaderReadPng, CorruptOrTruncatedFilesFailCleanly)
{
    using namespace ombrix_test;
    using namespace ombrix_writer;
    const Bytes good = noisyPng();
    // Offset of the IDAT length field, from which the cut points below are measured.
    const size_t idat = chunkOffset(good, "IDAT");
    // Chunk lengths are big-endian, so the four bytes are combined most significant first.
    const uint32_t idatLength = uint32_t(good[idat]) << 24 | uint32_t(good[idat + 1]) << 16 | uint32_t(good[idat + 2]) << 8 | good[idat + 3];
    // A long IDAT is needed so that a cut at half its length falls inside compressed data.
    ASSERT_GT(idatLength, 100u);
    Bytes badCrc = good;
    // Eight signature bytes, eight bytes of IHDR length and type, and thirteen bytes of IHDR data
    // put the CRC at offset 29.
    badCrc[8 + 8 + 13] ^= 0x01; // the first CRC byte of IHDR
    // A valid 2 x 2 8-bit RGB header, reused by cases that break only the data.
    const Bytes rgbHeader = pngHeaderChunk(2, 2, 8, PNG_RGB);
    // Two rows, each a filter byte plus six sample bytes, all zero: exactly the 14 bytes that
    // header needs.
    const Bytes rgbData = zlibCompress(Bytes(2 * (1 + 6), 0));

    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"signature only", pngSignature()},
        {"cut inside IHDR", prefix(good, 8 + 8 + 6)},
        {"cut after IHDR", prefix(good, 8 + 25)},
        {"cut inside the IDAT header", prefix(good, idat + 6)},
        {"cut in the middle of the image data", prefix(good, idat + 8 + idatLength / 2)},
        {"cut before the IDAT CRC", prefix(good, idat + 8 + idatLength)},
        {"wrong IHDR CRC", badCrc},
        {"width 0", rawPng(pngHeaderChunk(0, 2, 8, PNG_RGB), rgbData)},
        {"height 0", rawPng(pngHeaderChunk(2, 0, 8, PNG_RGB), rgbData)},
        {"RGB at 4 bits", rawPng(pngHeaderChunk(2, 2, 4, PNG_RGB), rgbData)},
        {"colour type 5", rawPng(pngHeaderChunk(2, 2, 8, 5), rgbData)},
        {"palette image without a palette", rawPng(pngHeaderChunk(2, 2, 8, PNG_PALETTE), zlibCompress(Bytes(6, 0)))},
        {"image data that is not zlib", rawPng(rgbHeader, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"too little image data", rawPng(rgbHeader, zlibCompress(Bytes(7, 0)))},
        {"IEND before any image data", concat({pngSignature(), rgbHeader, pngChunk("IEND", {})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must end in the setjmp message with no image, and the test going on
        // afterwards shows the process survived libpng's error.
        const Read r = readPng(c.bytes);
        EXPECT_EQ(r.thrown, PNG_ERROR);
        EXPECT_FALSE(r.image);
    }
}

// Sizes are refused before any pixel memory is taken (libpng's own limits may refuse first).
TEST(LoaderReadPng, OversizeImagesAreRefusedBeforeAllocating)
{
    using namespace ombrix_test;
    using namespace ombrix_writer;
    struct Case {
        const char* name;
        uint32_t width, height;
        int bitDepth, colourType;
    } cases[] = {
        {"RGB 30000 x 30000", 30000, 30000, 8, PNG_RGB},
        {"grey 20000 x 20000, made RGB", 20000, 20000, 8, PNG_GREY},
        {"palette 1-bit 30000 x 30000, made RGB", 30000, 30000, 1, PNG_PALETTE},
        {"RGBA 8192 x 8193, one row past the limit", 8192, 8193, 8, PNG_RGBA},
        {"RGBA 16-bit 16384 x 16384", 16384, 16384, 16, PNG_RGBA},
        {"grey 2000000 x 1", 2000000, 1, 8, PNG_GREY},
        {"grey 1 x 2000000000", 1, 2000000000, 8, PNG_GREY},
    };
    // Either message is allowed per case, since libpng may refuse the dimensions itself before the
    // reader checks them.
    const std::set<std::string> accepted = {PNG_TOO_LARGE, PNG_ERROR};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes header = pngHeaderChunk(c.width, c.height, c.bitDepth, c.colourType);
        // Palette images also get a PLTE chunk, so a missing palette is not what makes them fail.
        Bytes body = header;
        if (c.colourType == PNG_PALETTE)
            body = concat({header, pngChunk("PLTE", {0, 0, 0, 255, 255, 255})});
        // Only 64 zero bytes of data are given, far short of any of these sizes; the test is about
        // which check refuses first.
        const Read r = readPng(rawPng(body, zlibCompress(Bytes(64, 0))));
        // Printing r.thrown on failure shows which message came back.
        EXPECT_EQ(accepted.count(r.thrown), 1u) << r.thrown;
        EXPECT_FALSE(r.image);
    }
    // The common case ends in the reader's own check, not in libpng.
    const Read r = readPng(rawPng(pngHeaderChunk(30000, 30000, 8, PNG_RGB), zlibCompress(Bytes(64, 0))));
    EXPECT_EQ(r.thrown, PNG_TOO_LARGE);
}

// --- JPEG ---

#ifdef OMBRIX_M3G_DESKTOP

namespace {

Read readJpeg(const Bytes& bytes)
{
    return readCapturing([](const std::string& name) { return Loader::readJPEG(name); }, bytes, ".jpg");
}

// An RGB image of 8 x 8 blocks, each of one colour, laid out blocksAcross wide.
JpegImage blockJpeg(const std::vector<Bytes>& colours, int blocksAcross)
{
    // Integer division drops colours that do not fill a whole row of blocks; six colours three
    // across give 24 x 16.
    const int blocksDown = int(colours.size()) / blocksAcross;
    const int width = blocksAcross * 8;
    JpegImage j = jpeg(width, blocksDown * 8, JpegColourSpace::RGB, {});
    for (int y = 0; y < blocksDown * 8; ++y)
        for (int x = 0; x < width; ++x) {
            // Block (x / 8, y / 8) picks the colour, so pixel (10, 3) in a three-across layout
            // uses colours[1].
            const Bytes& c = colours[size_t((y / 8) * blocksAcross + x / 8)];
            j.pixels.insert(j.pixels.end(), c.begin(), c.end());
        }
    return j;
}

// Each byte within tolerance of the expected one; reports the first that is not.
::testing::AssertionResult closeTo(const Bytes& actual, const Bytes& expected, int tolerance)
{
    // A size mismatch is reported first, so the byte loop never indexes past either vector.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    // The difference is taken in int so that negative values survive until abs.
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return ::testing::AssertionFailure() << "byte " << i << " is " << int(actual[i]) << ", expected "
                                                 << int(expected[i]) << " within " << tolerance;
    return ::testing::AssertionSuccess();
}

}

TEST(LoaderReadJpeg, FlatBlocksComeBackInPlace)
{
    // Six flat colours, three across, so each 8 x 8 block is a single colour and lossy coding
    // should change every byte only a little.
    const std::vector<Bytes> colours = {{255, 0, 0},   {0, 255, 0}, {0, 0, 255},
                                        {255, 255, 255}, {0, 0, 0}, {200, 100, 50}};
    const JpegImage source = blockJpeg(colours, 3);
    const Read r = readJpeg(ombrix_test::writeJpeg(source));
    ASSERT_EQ(r.thrown, "");
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.image->getFormat(), Image2D::RGB);
    EXPECT_EQ(r.image->getWidth(), 24);
    EXPECT_EQ(r.image->getHeight(), 16);
    EXPECT_FALSE(r.image->isMutable());
    // Tolerance 3 allows for JPEG rounding while still catching blocks that moved or swapped.
    EXPECT_TRUE(closeTo(pixelsOf(*r.image), source.pixels, 3));
}

TEST(LoaderReadJpeg, SizesThatAreNoMultipleOfTheBlock)
{
    // Each size is tried with full-resolution chroma and with subsampled chroma.
    for (bool subsample : {false, true}) {
        // 13 x 7, 1 x 1 and 17 x 3 all leave partial 8 x 8 blocks, and a single flat colour keeps
        // the check independent of where the edges fall.
        for (auto size : {std::pair<int, int>{13, 7}, {1, 1}, {17, 3}}) {
            SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second) +
                         (subsample ? " subsampled" : ""));
            JpegImage j = jpeg(size.first, size.second, JpegColourSpace::RGB,
                               repeated({30, 160, 220}, size.first * size.second));
            j.subsampleChroma = subsample;
            const Read r = readJpeg(ombrix_test::writeJpeg(j));
            ASSERT_EQ(r.thrown, "");
            EXPECT_EQ(r.image->getWidth(), size.first);
            EXPECT_EQ(r.image->getHeight(), size.second);
            EXPECT_TRUE(closeTo(pixelsOf(*r.image), j.pixels, 3));
        }
    }
}

TEST(LoaderReadJpeg, GreyscaleBecomesRgb)
{
    Bytes levels;
    // The left half is dark and the right half light, each exactly one 8 x 8 block.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            levels.push_back(x < 8 ? 0x20 : 0xC0);
    const Read r = readJpeg(ombrix_test::writeJpeg(jpeg(16, 8, JpegColourSpace::Grey, levels)));
    ASSERT_EQ(r.thrown, "");
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.image->getFormat(), Image2D::RGB);
    EXPECT_EQ(r.image->getWidth(), 16);
    EXPECT_EQ(r.image->getHeight(), 8);
    // Each level is expected three times over, within 1.
    EXPECT_TRUE(closeTo(pixelsOf(*r.image), greyAsRgb(levels), 1));
}

TEST(LoaderReadJpeg, FourComponentImagesAreRefused)
{
    for (JpegColourSpace space : {JpegColourSpace::CMYK, JpegColourSpace::YCCK}) {
        SCOPED_TRACE(space == JpegColourSpace::CMYK ? "CMYK" : "YCCK");
        // 8 x 8 pixels with four components each, so 64 copies of the four-byte pixel.
        const Read r = readJpeg(ombrix_test::writeJpeg(jpeg(8, 8, space, repeated({10, 20, 30, 40}, 64))));
        EXPECT_EQ(r.thrown, JPEG_SETUP);
        EXPECT_FALSE(r.image);
    }
}

TEST(LoaderReadJpeg, MissingFile)
{
    EXPECT_THROW_EXACT(Loader::readJPEG("/nonexistent-directory/photo.jpg"), std::runtime_error, JPEG_UNREADABLE);
    EXPECT_THROW_EXACT(Loader::readJPEG(""), std::runtime_error, JPEG_UNREADABLE);
}

// libjpeg's error exit writes its message and jumps back: the reader throws, the process goes on.
TEST(LoaderReadJpeg, CorruptOrTruncatedFilesFailCleanly)
{
    // A two-block 16 x 8 JPEG, from whose segment offsets the cases below are built.
    const Bytes good = ombrix_test::writeJpeg(blockJpeg({{10, 200, 30}, {90, 80, 70}}, 2));
    const uint8_t startOfScan[] = {0xFF, 0xDA};
    // Marker bytes FF DA begin the scan, so cutting there keeps all the tables and no data.
    const auto sos = std::search(good.begin(), good.end(), std::begin(startOfScan), std::end(startOfScan));
    ASSERT_NE(sos, good.end());
    const size_t scan = size_t(sos - good.begin());
    const uint8_t startOfFrame[] = {0xFF, 0xC0};
    Bytes twelveBit = good;
    const auto sof = std::search(twelveBit.begin(), twelveBit.end(), std::begin(startOfFrame), std::end(startOfFrame));
    ASSERT_NE(sof, twelveBit.end());
    // The precision byte follows the two marker bytes and the two length bytes.
    sof[4] = 12; // sample precision: this library reads 8 bits only
    Bytes noComponents = good;
    // Offset 9 from the marker is the component count, after precision, height and width;
    // twelveBit is a copy of good, so the offset found in it holds for good as well.
    noComponents[size_t(sof - twelveBit.begin()) + 9] = 0;
    ombrix_writer::M3gFile m3g;
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"SOI only", prefix(good, 2)},
        {"cut in the tables", prefix(good, 40)},
        {"cut before the scan", prefix(good, scan)},
        {"12-bit samples", twelveBit},
        {"frame without components", noComponents},
        {"PNG", ombrix_test::writePng(png(1, 1, ombrix_test::PNG_GREY, 8, {0}))},
        {"M3G", m3g.bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readJpeg(c.bytes);
        EXPECT_EQ(r.thrown, JPEG_SETUP);
        EXPECT_FALSE(r.image);
        // Each case also expects libjpeg to have printed its message to the error stream.
        EXPECT_NE(r.err, "") << "libjpeg's message";
    }
}

// libjpeg only warns when the entropy-coded data stops early, and fills the rest.
TEST(LoaderReadJpeg, CutInTheScanDataStillGivesTheWholeImage)
{
    // Four colours, two across, give a 16 x 16 image.
    const Bytes good = ombrix_test::writeJpeg(blockJpeg({{10, 200, 30}, {90, 80, 70}, {1, 2, 3}, {4, 5, 6}}, 2));
    // Dropping the last 20 bytes ends the file inside the scan.
    const Read r = readJpeg(prefix(good, good.size() - 20));
    ASSERT_EQ(r.thrown, "");
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.image->getWidth(), 16);
    EXPECT_EQ(r.image->getHeight(), 16);
    // The warning still reaches the error stream.
    EXPECT_NE(r.err, "");
}

TEST(LoaderReadJpeg, OversizeImagesAreRefusedBeforeAllocating)
{
    for (JpegColourSpace space : {JpegColourSpace::RGB, JpegColourSpace::Grey}) {
        SCOPED_TRACE(space == JpegColourSpace::RGB ? "RGB" : "grey");
        const int components = space == JpegColourSpace::RGB ? 3 : 1;
        // A valid 8 x 8 file whose frame header is then patched to a huge size.
        Bytes bytes = ombrix_test::writeJpeg(jpeg(8, 8, space, Bytes(size_t(64 * components), 128)));
        const uint8_t startOfFrame[] = {0xFF, 0xC0};
        const auto sof = std::search(bytes.begin(), bytes.end(), std::begin(startOfFrame), std::end(startOfFrame));
        ASSERT_NE(sof, bytes.end());
        // Height and width, big-endian, behind the segment length and the sample precision.
        const size_t at = size_t(sof - bytes.begin()) + 5;
        // Bytes at and at + 1 hold the height and at + 2 and at + 3 the width, so both become the
        // same value.
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = i % 2 == 0 ? 0xFD : 0xE8; // 65000
        const Read r = readJpeg(bytes);
        // The reader must refuse from the header alone.
        EXPECT_EQ(r.thrown, JPEG_TOO_LARGE);
        EXPECT_FALSE(r.image);
    }
}

#else

// The handset decodes no JPEG: whatever the name, a new white 1 x 1 image.
TEST(LoaderReadJpeg, HandsetGivesAWhitePixelForEveryName)
{
    // A real JPEG, a PNG named .jpg, a missing path and an empty name must all give the same
    // result.
    TempFile real(ombrix_test::writeJpeg(jpeg(8, 8, JpegColourSpace::RGB, repeated({1, 2, 3}, 64))), ".jpg");
    TempFile notJpeg(ombrix_test::writePng(png(1, 1, ombrix_test::PNG_GREY, 8, {0})), ".jpg");
    const std::string names[] = {real.path(), notJpeg.path(), "/nonexistent-directory/photo.jpg", ""};
    boost::shared_ptr<Image2D> previous;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const boost::shared_ptr<Image2D> image = Loader::readJPEG(name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getFormat(), Image2D::RGB);
        EXPECT_EQ(image->getWidth(), 1);
        EXPECT_EQ(image->getHeight(), 1);
        EXPECT_TRUE(image->isMutable());
        EXPECT_EQ(pixelsOf(*image), (Bytes{0xFF, 0xFF, 0xFF}));
        // Each call must give a separate image object, not one shared instance.
        EXPECT_NE(image, previous);
        previous = image;
    }
}

#endif
