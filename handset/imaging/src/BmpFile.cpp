/*
 * Reads uncompressed 24- and 32-bit bitmaps into blue, green, red rows, top row first.
 * parseBmpLayout checks the 54 header bytes against the file size and yields a BmpLayout that maps
 * picture coordinates to file offsets. decodeBmp copies every row from memory. readBmpCentre
 * refuses an oversized file by its size, then reads only the headers and the 64 rows of the
 * centred square.
 */
#include "handscene/imaging/BmpFile.h"

#include "handscene/platform/DataFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace handscene {
namespace {

// Little-endian, as bitmap header fields are stored.
std::uint32_t u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The 14-byte file header and the 40-byte info header must both be present, 54 bytes in all.
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

}

namespace {

// Where a bitmap's pixels are, from its headers, checked against the file's size.
struct BmpLayout {
    int width = 0;
    int height = 0;
    // A positive height in the file means rows are stored bottom row first.
    bool bottomUp = true;
    std::size_t sourcePixel = 0;
    std::size_t stride = 0;
    std::size_t pixelOffset = 0;

    // The file offset of the first byte of picture row y (top first), column x.
    std::size_t offsetOf(int x, int y) const
    {
        // With height 100 stored bottom-up, picture row 0 is source row 99.
        const std::size_t sourceRow = bottomUp ? std::size_t(height - 1 - y) : std::size_t(y);
        return pixelOffset + sourceRow * stride + std::size_t(x) * sourcePixel;
    }
};

// `header` holds the first `headerBytes` bytes of a file of `size` bytes.
bool parseBmpLayout(const std::uint8_t* header, std::size_t headerBytes, std::uint64_t size, BmpLayout& layout,
                    std::string& error)
{
    // The length check comes first, so every later header read stays within the 54 bytes.
    if (headerBytes < kFileHeader + kInfoHeader || header[0] != 'B' || header[1] != 'M') {
        error = "not a bitmap file";
        return false;
    }
    const std::uint32_t pixelOffset = u32(header + 10);
    const std::uint8_t* info = header + kFileHeader;
    const std::uint32_t infoSize = u32(info);
    const std::int32_t width = static_cast<std::int32_t>(u32(info + 4));
    const std::int32_t rawHeight = static_cast<std::int32_t>(u32(info + 8));
    const std::uint16_t planes = u16(info + 12);
    const std::uint16_t bitsPerPixel = u16(info + 14);
    const std::uint32_t compression = u32(info + 16);
    // headerBytes is at least 54 here and never exceeds size, so size - 14 cannot wrap. Bigger
    // info headers are allowed as long as they fit the file.
    if (infoSize < kInfoHeader || infoSize > size - kFileHeader) {
        error = "bitmap header size " + std::to_string(infoSize) + " does not fit the file";
        return false;
    }
    if (planes != 1 || (bitsPerPixel != 24 && bitsPerPixel != 32) || compression != 0) {
        error = "only uncompressed 24- and 32-bit bitmaps are supported (this one has " +
                std::to_string(bitsPerPixel) + " bits, compression " + std::to_string(compression) + ")";
        return false;
    }
    const bool bottomUp = rawHeight > 0;
    // Negating in 64 bits keeps the most negative int32 height from overflowing.
    const std::int64_t height = bottomUp ? std::int64_t(rawHeight) : -std::int64_t(rawHeight);
    if (width <= 0 || height <= 0 || width > MAX_BITMAP_DIMENSION || height > MAX_BITMAP_DIMENSION) {
        error = "bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1 to " +
                std::to_string(MAX_BITMAP_DIMENSION);
        return false;
    }
    if (width < MIN_BITMAP_DIMENSION || height < MIN_BITMAP_DIMENSION) {
        error = "bitmap is " + std::to_string(width) + " x " + std::to_string(height) + "; at least " +
                std::to_string(MIN_BITMAP_DIMENSION) + " x " + std::to_string(MIN_BITMAP_DIMENSION) + " is needed";
        return false;
    }
    const std::size_t sourcePixel = bitsPerPixel / 8;
    // Rows are padded to a multiple of 4 bytes: a 65-pixel, 24-bit row is 195 bytes, stored as
    // 196.
    const std::size_t stride = (std::size_t(width) * sourcePixel + 3) & ~std::size_t(3);
    // pixelOffset is checked against size before size - pixelOffset is used, so the subtraction
    // cannot wrap. The product is at most 16384 × 4096, so it cannot overflow.
    if (pixelOffset < kFileHeader + infoSize || pixelOffset > size || stride * height > size - pixelOffset) {
        error = "bitmap pixel data (offset " + std::to_string(pixelOffset) + ") does not fit the file";
        return false;
    }
    layout.width = width;
    layout.height = static_cast<int>(height);
    layout.bottomUp = bottomUp;
    layout.sourcePixel = sourcePixel;
    layout.stride = stride;
    layout.pixelOffset = pixelOffset;
    return true;
}

// One row of `width` source pixels into blue, green, red.
void copyRow(const std::uint8_t* source, std::size_t sourcePixel, int width, std::uint8_t* target)
{
    for (int x = 0; x < width; ++x) {
        // Only the first three bytes of each source pixel are copied; the fourth byte of a 32-bit
        // pixel is dropped.
        target[x * 3] = source[x * sourcePixel];
        target[x * 3 + 1] = source[x * sourcePixel + 1];
        target[x * 3 + 2] = source[x * sourcePixel + 2];
    }
}

}

bool decodeBmp(const std::uint8_t* bytes, std::size_t size, BgrPicture& out, std::string& error)
{
    // Resetting first leaves an empty picture on any failure.
    out = BgrPicture();
    BmpLayout layout;
    // The whole file is in memory, so its size serves as both the header length and the file size.
    if (!parseBmpLayout(bytes, size, size, layout, error))
        return false;
    out.width = layout.width;
    out.height = layout.height;
    out.pixels.resize(std::size_t(layout.width) * 3 * std::size_t(layout.height));
    for (int y = 0; y < out.height; ++y)
        copyRow(bytes + layout.offsetOf(0, y), layout.sourcePixel, layout.width,
                out.pixels.data() + std::size_t(y) * std::size_t(layout.width) * 3);
    return true;
}

bool readBmpCentre(const std::string& path, BgrPicture& out, std::string& error)
{
    out = BgrPicture();
    // A FIFO or device named like a bitmap is a missing bitmap, never a wait.
    DataFile file(path, DataFile::Mode::Read);
    if (!file.isOpen()) {
        error = file.failure();
        return false;
    }
    // The largest bitmap accepted, with generous room for headers and row padding: a larger
    // file is refused from its size, unread.
    constexpr std::uint64_t kMaxFile = std::uint64_t(MAX_BITMAP_DIMENSION) * MAX_BITMAP_DIMENSION * 4 + (1 << 20);
    // 4096 × 4096 × 4 plus 1 MiB gives 68,157,440 bytes.
    const std::uint64_t size = file.size();
    if (size > kMaxFile) {
        error = path + " is too large for a bitmap";
        return false;
    }
    std::uint8_t header[kFileHeader + kInfoHeader];
    // A file shorter than 54 bytes yields fewer header bytes, and parseBmpLayout then rejects it.
    const std::size_t headerBytes = std::size_t(std::min<std::uint64_t>(sizeof header, size));
    BmpLayout layout;
    if (!file.readAt(0, header, headerBytes)) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseBmpLayout(header, headerBytes, size, layout, error)) {
        error = path + ": " + error;
        return false;
    }
    // Only the rows of the square are read.
    const int side = MIN_BITMAP_DIMENSION;
    // The margin is halved and rounded down, so a 100-pixel width gives left = 18.
    const int left = (layout.width - side) / 2;
    const int top = (layout.height - side) / 2;
    std::vector<std::uint8_t> row(std::size_t(side) * layout.sourcePixel);
    std::vector<std::uint8_t> pixels(std::size_t(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        // Each read takes 64 contiguous source pixels starting at column left. parseBmpLayout's
        // size check keeps these reads within the file.
        if (!file.readAt(layout.offsetOf(left, top + y), row.data(), row.size())) {
            error = "cannot read " + path;
            return false;
        }
        copyRow(row.data(), layout.sourcePixel, side, pixels.data() + std::size_t(y) * side * 3);
    }
    out.width = side;
    out.height = side;
    // out is filled only after every row has been read.
    out.pixels = std::move(pixels);
    return true;
}

}
