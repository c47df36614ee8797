#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/Image2D.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ombrix_m3g {

namespace {

// Names of textures whose image went while no context was current; deleted at the next bind.
// An image may go on any thread, so the list has a lock of its own.
struct PendingDeletions {
    std::mutex lock;
    std::vector<GLuint> names;
    std::atomic<bool> any{false};
};

PendingDeletions& pendingDeletions()
{
    static auto* pending = new PendingDeletions; // images may still go at exit
    return *pending;
}

void deleteLater(GLuint name)
{
    PendingDeletions& pending = pendingDeletions();
    std::lock_guard<std::mutex> guard(pending.lock);
    pending.names.push_back(name);
    pending.any.store(true, std::memory_order_release);
}

void deletePendingNames()
{
    PendingDeletions& pending = pendingDeletions();
    if (!pending.any.load(std::memory_order_acquire))
        return;
    std::vector<GLuint> names;
    {
        // Taken whole, so a name queued while these are deleted waits for the next bind.
        std::lock_guard<std::mutex> guard(pending.lock);
        names.swap(pending.names);
        pending.any.store(false, std::memory_order_relaxed);
    }
    glDeleteTextures(GLsizei(names.size()), names.data());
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
        deleteLater(m_name);
    m_name = 0;
    m_fullDirty = true;
}

}
