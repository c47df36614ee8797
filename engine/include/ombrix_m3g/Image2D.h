#ifndef OMBRIX_M3G_IMAGE2D_H
#define OMBRIX_M3G_IMAGE2D_H

#include "ombrix_m3g/Object3D.h"
#include "ombrix_m3g/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ombrix_m3g {

class GLTexture;

// A two-dimensional image in one of five pixel formats, immutable or mutable. Rows are stored
// from y = 0 up, tightly packed (3 bytes per pixel for RGB). Owns its OpenGL ES texture.
class Image2D : public Object3D {
public:
    enum Format { ALPHA = 96, LUMINANCE = 97, LUMINANCE_ALPHA = 98, RGB = 99, RGBA = 100 };

    // Largest pixel buffer an image may have: sizes are checked against it before anything is
    // allocated, so no width and height from outside can overflow or exhaust memory.
    static constexpr uint64_t MAX_PIXEL_BYTES = uint64_t(1) << 28;

    // Immutable, from pixels in the stored byte order of the format.
    static boost::shared_ptr<Image2D> create(int format, int width, int height, const uint8_t* pixels);
    // Immutable, from one palette index per pixel; paletteLength is the palette's size in bytes.
    static boost::shared_ptr<Image2D> create(int format, int width, int height, const uint8_t* indices,
                                             const uint8_t* palette, size_t paletteLength);
    // Mutable, every byte 0xFF.
    static boost::shared_ptr<Image2D> create(int format, int width, int height);

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Image2D() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    int getFormat() const { return m_format; }
    bool isMutable() const { return m_mutable; }
    int getWidth() const { return m_size.width; }
    int getHeight() const { return m_size.height; }
    bool isPowerOfTwo() const { return m_powerOfTwo; }
    int getBytesPerPixel() const { return m_bytesPerPixel; }
    const uint8_t* getPixels() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    GLTexture* getGLTexture() const { return m_glTexture.get(); }

    void set(int x, int y, int width, int height, const uint8_t* pixels);

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class GLTexture;
    friend class Loader;
    Image2D();
    void setFormat(int format);
    void allocateStorage(int format, int width, int height, bool mutableImage);
    void expandPalette(int format, int width, int height, const uint8_t* indices, const uint8_t* palette,
                       size_t paletteLength);
    void updatePowerOfTwo();
    void setPowerOfTwo(bool powerOfTwo) { m_powerOfTwo = powerOfTwo; }

private:
    void replaceTexture();

    std::unique_ptr<GLTexture> m_glTexture;
    std::vector<uint8_t> m_pixels;
    bool m_mutable = true;
    bool m_powerOfTwo = false;
    Rect m_size;
    int m_format = ALPHA;
    int m_bytesPerPixel = 1;
};

}

#endif
