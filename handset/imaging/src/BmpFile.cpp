#include "handscene/imaging/BmpFile.h"

#include "handscene/platform/DataFile.h"

namespace handscene {
namespace {

std::uint32_t u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

}

bool decodeBmp(const std::uint8_t* bytes, std::size_t size, BgrPicture& out, std::string& error)
{
    out = BgrPicture();
    if (size < kFileHeader + kInfoHeader || bytes[0] != 'B' || bytes[1] != 'M') {
        error = "not a bitmap file";
        return false;
    }
    const std::uint32_t pixelOffset = u32(bytes + 10);
    const std::uint8_t* info = bytes + kFileHeader;
    const std::uint32_t infoSize = u32(info);
    const std::int32_t width = static_cast<std::int32_t>(u32(info + 4));
    const std::int32_t rawHeight = static_cast<std::int32_t>(u32(info + 8));
    const std::uint16_t planes = u16(info + 12);
    const std::uint16_t bitsPerPixel = u16(info + 14);
    const std::uint32_t compression = u32(info + 16);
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
    const std::size_t stride = (std::size_t(width) * sourcePixel + 3) & ~std::size_t(3);
    if (pixelOffset < kFileHeader + infoSize || pixelOffset > size || stride * height > size - pixelOffset) {
        error = "bitmap pixel data (offset " + std::to_string(pixelOffset) + ") does not fit the file";
        return false;
    }
    out.width = width;
    out.height = static_cast<int>(height);
    out.pixels.resize(std::size_t(width) * 3 * height);
    for (int y = 0; y < out.height; ++y) {
        const std::size_t sourceRow = bottomUp ? std::size_t(out.height - 1 - y) : std::size_t(y);
        const std::uint8_t* source = bytes + pixelOffset + sourceRow * stride;
        std::uint8_t* target = out.pixels.data() + std::size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            target[x * 3] = source[x * sourcePixel];
            target[x * 3 + 1] = source[x * sourcePixel + 1];
            target[x * 3 + 2] = source[x * sourcePixel + 2];
        }
    }
    return true;
}

bool readBmpFile(const std::string& path, BgrPicture& out, std::string& error)
{
    // A FIFO or device named like a bitmap is a missing bitmap, never a wait.
    DataFile file(path, DataFile::Mode::Read);
    if (!file.isOpen()) {
        error = file.failure();
        return false;
    }
    // The largest bitmap accepted, with generous room for headers and row padding.
    constexpr std::size_t kMaxFile = std::size_t(MAX_BITMAP_DIMENSION) * MAX_BITMAP_DIMENSION * 4 + (1 << 20);
    std::vector<std::uint8_t> bytes;
    bool whole = false;
    if (!file.readPrefix(kMaxFile, bytes, whole)) {
        error = "cannot read " + path;
        return false;
    }
    if (!whole) {
        error = path + " is too large for a bitmap";
        return false;
    }
    if (!decodeBmp(bytes.data(), bytes.size(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}
