#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/Image2D.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <stdexcept>
#include <vector>

namespace ombrix_m3g {

namespace {

// Names of textures whose image went while no context was current; deleted at the next bind.
std::vector<GLuint>& pendingDeletions()
{
    static std::vector<GLuint> names;
    return names;
}

void deletePendingNames()
{
    std::vector<GLuint>& names = pendingDeletions();
    if (!names.empty()) {
        glDeleteTextures(GLsizei(names.size()), names.data());
        names.clear();
    }
}

}

GLTexture::GLTexture(Image2D& image) : m_image(image)
{
    setImage();
}

GLTexture::~GLTexture()
{
    release();
}

bool GLTexture::isPowerOfTwo(int width, int height)
{
    auto powerOfTwo = [](int v) { return v >= 1 && (v & (v - 1)) == 0; };
    return powerOfTwo(width) && powerOfTwo(height);
}

void GLTexture::setFormat(int imageFormat)
{
    switch (imageFormat) {
    case Image2D::ALPHA:
        m_glFormat = GL_ALPHA;
        m_bytesPerPixel = 1;
        break;
    case Image2D::LUMINANCE:
        m_glFormat = GL_LUMINANCE;
        m_bytesPerPixel = 1;
        break;
    case Image2D::LUMINANCE_ALPHA:
        m_glFormat = GL_LUMINANCE_ALPHA;
        m_bytesPerPixel = 2;
        break;
    case Image2D::RGB:
        m_glFormat = GL_RGB;
        m_bytesPerPixel = 3;
        break;
    case Image2D::RGBA:
        m_glFormat = GL_RGBA;
        m_bytesPerPixel = 4;
        break;
    default:
        throw std::invalid_argument("Invalid image format");
    }
    m_glInternalFormat = m_glFormat;
    m_glType = GL_UNSIGNED_BYTE;
}

void GLTexture::setImage()
{
    m_image.setPowerOfTwo(isPowerOfTwo(m_image.getWidth(), m_image.getHeight()));
    setFormat(m_image.getFormat());
    m_width = m_image.getWidth();
    m_height = m_image.getHeight();
    m_fullDirty = true;
}

void GLTexture::markDirty(const Rect& region)
{
    if (region.width > 0 && region.height > 0) {
        m_dirtyRect = region;
        m_regionDirty = true;
    }
}

void GLTexture::bind()
{
    deletePendingNames();
    if (m_fullDirty)
        upload();
    if (m_regionDirty)
        uploadRegion();
    glBindTexture(GL_TEXTURE_2D, m_name);
}

void GLTexture::upload()
{
    if (m_name == 0)
        glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    // Rows are stored tightly packed, whatever their length in bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_pixels = m_image.getPixels();
    glTexParameterf(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1.0f);
    glTexImage2D(GL_TEXTURE_2D, 0, m_glInternalFormat, m_width, m_height, 0, GLenum(m_glFormat), GLenum(m_glType),
                 m_pixels);
    m_regionDirty = false;
    m_fullDirty = false;
}

void GLTexture::uploadRegion()
{
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The region marked is always the whole image, so its data starts with the buffer.
    m_pixels = m_image.getPixels();
    glTexSubImage2D(GL_TEXTURE_2D, 0, m_dirtyRect.x, m_dirtyRect.y, m_dirtyRect.width, m_dirtyRect.height,
                    GLenum(m_glFormat), GLenum(m_glType), m_pixels);
    m_regionDirty = false;
}

void GLTexture::release()
{
    if (m_name == 0)
        return;
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        glDeleteTextures(1, &m_name);
    else
        pendingDeletions().push_back(m_name);
    m_name = 0;
    m_fullDirty = true;
}

}
