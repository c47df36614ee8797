/*
 * Holds a 2D image of one of five formats as a byte vector of width × height × bytes-per-pixel,
 * with a GLTexture that is rebuilt whenever the storage is rebuilt. The three create() paths and
 * load() all follow the same order. setFormat() sets the bytes per pixel, then allocateStorage()
 * sizes, fills and retextures, then pixels are copied or a palette is expanded, and
 * updatePowerOfTwo() runs last, once the size is final. Images given pixels or a palette are
 * immutable; blank ones are mutable and can be written through set().
 */
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Print.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// Formats are taken as the consecutive values ALPHA to RGBA, and the tables below are indexed by
// format - ALPHA.
bool knownFormat(int format)
{
    return format >= Image2D::ALPHA && format <= Image2D::RGBA;
}

const char* formatName(int format)
{
    static const char* const names[] = {"ALPHA", "LUMINANCE", "LUMINANCE_ALPHA", "RGB", "RGBA"};
    return knownFormat(format) ? names[format - Image2D::ALPHA] : "UNKNOWN";
}

void checkFormat(int format)
{
    if (!knownFormat(format))
        throw std::invalid_argument("Illegal image format");
}

}

Image2D::Image2D() {}

Image2D::~Image2D() {}

// Copies width × height × bytes-per-pixel bytes from pixels, so the caller must supply at least
// that many; RGB at 2×2 reads 12 bytes.
boost::shared_ptr<Image2D> Image2D::create(int format, int width, int height, const uint8_t* pixels)
{
    boost::shared_ptr<Image2D> image(new Image2D);
    image->init();
    if (pixels == nullptr)
        throw std::invalid_argument("NULL image byte array");
    image->setFormat(format);
    // Storage is zero-filled here and then overwritten by the copy below.
    image->allocateStorage(format, width, height, false);
    if (!image->m_pixels.empty())
        std::memcpy(image->m_pixels.data(), pixels, image->m_pixels.size());
    image->m_mutable = false;
    image->updatePowerOfTwo();
    return image;
}

boost::shared_ptr<Image2D> Image2D::create(int format, int width, int height, const uint8_t* indices,
                                           const uint8_t* palette, size_t paletteLength)
{
    boost::shared_ptr<Image2D> image(new Image2D);
    image->init();
    if (indices == nullptr)
        throw std::invalid_argument("NULL image byte array");
    if (palette == nullptr)
        throw std::invalid_argument("NULL palette array");
    image->m_mutable = false;
    image->setFormat(format);
    image->allocateStorage(format, width, height, false);
    // The index array must hold width × height bytes, one palette index per pixel.
    image->expandPalette(format, width, height, indices, palette, paletteLength);
    image->updatePowerOfTwo();
    return image;
}

boost::shared_ptr<Image2D> Image2D::create(int format, int width, int height)
{
    boost::shared_ptr<Image2D> image(new Image2D);
    image->init();
    image->setFormat(format);
    // A blank mutable image starts with every byte 0xFF.
    image->m_mutable = true;
    image->allocateStorage(format, width, height, true);
    image->updatePowerOfTwo();
    return image;
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Image2D::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Image2D", shared_from_this());
}
#endif

// An unknown format leaves m_bytesPerPixel as it was; checkFormat() in allocateStorage() then
// rejects it before anything is sized with it.
void Image2D::setFormat(int format)
{
    m_format = format;
    // In name order: ALPHA 1, LUMINANCE 1, LUMINANCE_ALPHA 2, RGB 3, RGBA 4 bytes.
    static const int bytesPerPixel[] = {1, 1, 2, 3, 4};
    if (knownFormat(format))
        m_bytesPerPixel = bytesPerPixel[format - ALPHA];
}

void Image2D::allocateStorage(int format, int width, int height, bool mutableImage)
{
    checkFormat(format);
    // Checked in 64 bits before anything is allocated.
    if (width < 0 || height < 0 || uint64_t(width) * uint64_t(height) * uint64_t(m_bytesPerPixel) > MAX_PIXEL_BYTES)
        throw std::invalid_argument("Image2D: image size out of range");
    // With 64-bit products, 4096 × 4096 RGBA gives 67,108,864 bytes exactly, without wrapping an
    // int, before the comparison against MAX_PIXEL_BYTES.
    m_size = Rect(0, 0, width, height);
    m_pixels.assign(size_t(width) * size_t(height) * size_t(m_bytesPerPixel), mutableImage ? 0xFF : 0x00);
    // Runs after m_size and m_pixels are set, because the new GLTexture is built from *this.
    replaceTexture();
}

void Image2D::replaceTexture()
{
    m_glTexture.reset(); // gives its texture name back
    m_glTexture.reset(new GLTexture(*this));
}

void Image2D::updatePowerOfTwo()
{
    m_powerOfTwo = GLTexture::isPowerOfTwo(m_size.width, m_size.height);
}

// Copies a width × height block to (x, y) row by row; source rows are packed rowBytes apart. For
// an RGB image 10 wide, set(2, 3, 4, ...) writes row 0 at (3·10 + 2)·3 = 96 with 12 bytes per row.
void Image2D::set(int x, int y, int width, int height, const uint8_t* pixels)
{
    if (!m_mutable)
        throw std::runtime_error("Image2D.set(x, y, w, h, byteImage ) -- This Image2D is immutable");
    if (pixels == nullptr)
        throw std::invalid_argument("Image2D.set(x, y, w, h, byteImage ) --Null image reference");
    if (width < 0 || height < 0 || !m_size.contains(Rect(x, y, width, height)))
        throw std::invalid_argument("Image2D.set(x, y, w, h, byteImage ) -- supplied image does not fit within this image");
    const size_t rowBytes = size_t(width) * size_t(m_bytesPerPixel);
    for (int row = 0; row < height; ++row) {
        const size_t offset = (size_t(y + row) * size_t(m_size.width) + size_t(x)) * size_t(m_bytesPerPixel);
        std::memcpy(m_pixels.data() + offset, pixels + size_t(row) * rowBytes, rowBytes);
    }
    // The whole image is marked dirty, not just the written rectangle.
    if (m_glTexture)
        m_glTexture->markDirty(m_size);
}

// For RGB and RGBA, the padded palette becomes a table of packed ARGB values: red is bits 16–23,
// green 8–15, blue 0–7 and alpha 24–31. Other formats copy bytes-per-pixel bytes of the entry
// straight out. Each pixel reads one byte index from indices.
void Image2D::expandPalette(int format, int width, int height, const uint8_t* indices, const uint8_t* palette,
                            size_t paletteLength)
{
    const size_t bpp = size_t(m_bytesPerPixel);
    // A palette of fewer than 256 entries is padded with zeros: an index past its end gives a
    // fixed colour (0) instead of reading beyond it.
    std::vector<uint8_t> entries(256 * bpp, 0);
    // Palette bytes beyond 256 entries are ignored.
    std::memcpy(entries.data(), palette, std::min(paletteLength, entries.size()));
    const size_t pixelCount = size_t(width) * size_t(height);
    if (format == RGB || format == RGBA) {
        const std::vector<uint32_t> table =
            format == RGB ? expandPaletteRGB(entries.data()) : expandPaletteRGBA(entries.data());
        for (size_t i = 0; i < pixelCount; ++i) {
            const uint32_t argb = table[indices[i]];
            uint8_t* out = &m_pixels[i * bpp];
            out[0] = uint8_t(argb >> 16);
            out[1] = uint8_t(argb >> 8);
            out[2] = uint8_t(argb);
            if (format == RGBA)
                out[3] = uint8_t(argb >> 24);
        }
    } else {
        for (size_t i = 0; i < pixelCount; ++i)
            std::memcpy(&m_pixels[i * bpp], &entries[size_t(indices[i]) * bpp], bpp);
    }
    replaceTexture();
}

// With no target, it makes a blank mutable image of the same format and size. Pixels are copied
// only when both sizes match, and m_mutable is then copied, so an immutable source gives an
// immutable copy.
boost::shared_ptr<Object3D> Image2D::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = create(m_format, m_size.width, m_size.height);
    Object3D::duplicateImpl(target);
    if (Image2D* copy = dynamic_cast<Image2D*>(target.get())) {
        if (!m_pixels.empty() && copy->m_pixels.size() == m_pixels.size())
            copy->m_pixels = m_pixels;
        copy->m_mutable = m_mutable;
    }
    return target;
}

void Image2D::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // The format is set before it is checked, so m_bytesPerPixel is ready for the length checks
    // below.
    const int format = stream.readByte();
    setFormat(format);
    const bool mutableImage = stream.readBoolean();
    const uint32_t width = stream.readUInt32();
    const uint32_t height = stream.readUInt32();
    // Sizes above 0x7FFFFFFF are refused so that the int casts below stay non-negative.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        throw std::invalid_argument("Image2D: image size out of range");
    if (mutableImage) {
        // A mutable image carries no pixel data in the file; it starts blank.
        allocateStorage(format, int(width), int(height), true);
    } else {
        checkFormat(format);
        // Both arrays are read and checked before the storage is made: the storage is sized by
        // the header's width and height, which only the pixels that really follow can vouch for.
        const std::vector<uint8_t> palette = stream.readByteArray();
        const std::vector<uint8_t> pixels = stream.readByteArray();
        const size_t bpp = size_t(m_bytesPerPixel);
        const uint64_t pixelCount = uint64_t(width) * height;
        if (!palette.empty()) {
            // A palette is refused only when it is both shorter than 256 entries and not a whole
            // number of entries. With RGB, 10 bytes is refused, 9 bytes (three entries) passes,
            // and 800 bytes passes with only the first 768 used.
            if (palette.size() < 256 * bpp && palette.size() % bpp != 0)
                throw std::runtime_error("Invalid palette array length in Image2D file constructor");
            // One index byte per pixel is needed; extra bytes are ignored.
            if (pixels.size() < pixelCount)
                throw std::runtime_error("Invalid pixel index array length in Image2D file constructor");
            allocateStorage(format, int(width), int(height), false);
            expandPalette(format, int(width), int(height), pixels.data(), palette.data(), palette.size());
        } else {
            // Direct pixels need bytes-per-pixel bytes per pixel; extra bytes are ignored.
            if (pixels.size() < pixelCount * bpp)
                throw std::runtime_error("Invalid pixel array length in Image2D file constructor");
            allocateStorage(format, int(width), int(height), false);
            if (!m_pixels.empty())
                std::memcpy(m_pixels.data(), pixels.data(), m_pixels.size());
        }
    }
    // Set after storage is built, because allocateStorage() itself takes its mutability as an
    // argument.
    m_mutable = mutableImage;
    updatePowerOfTwo();
}

void Image2D::print()
{
    Object3D::print();
    printLine("Image2D Object");
    printLine("==============");
    printField("%s %s", "ImageFormat:", formatName(m_format));
    printField("isMutable: %u", unsigned(m_mutable));
    printField("Dimensions WxH: %ux%u", unsigned(m_size.width), unsigned(m_size.height));
}

}
