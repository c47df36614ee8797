#ifndef OMBRIX_M3G_GLTEXTURE_H
#define OMBRIX_M3G_GLTEXTURE_H

#include "ombrix_m3g/Rect.h"

#include <cstdint>

namespace ombrix_m3g {

class Image2D;

// The OpenGL ES texture of one image: created with the image's storage, uploaded the first
// time the image is bound for drawing and refreshed after its pixels change.
class GLTexture {
public:
    explicit GLTexture(Image2D& image);
    ~GLTexture();
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    static bool isPowerOfTwo(int width, int height);

    void setImage();
    void markDirty(const Rect& region);
    // Brings the texture up to date and binds it to GL_TEXTURE_2D of the active unit.
    void bind();
    // Gives the texture name back: at once when a context is current, otherwise at the next bind.
    void release();

    unsigned getName() const { return m_name; }

private:
    void setFormat(int imageFormat);
    void upload();
    void uploadRegion();

    Image2D& m_image;
    const uint8_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    Rect m_dirtyRect;
    int m_glFormat = 0;
    int m_glInternalFormat = 0;
    int m_glType = 0;
    unsigned m_name = 0;
    bool m_regionDirty = false;
    bool m_fullDirty = true;
    int m_bytesPerPixel = 1;
};

}

#endif
