/*
 * Holds what fills a viewport before a scene is drawn. That is a clear colour, whether colour and
 * depth are cleared, and an optional RGB or RGBA image with a crop rectangle and a per-axis BORDER
 * or REPEAT mode. drawBackground sets a pixel-aligned orthographic projection over the viewport
 * and clears inside a scissor. When an image is present and colour clearing is on, it then draws
 * the image as a textured quad and updates the render-state caches it disturbs. Texture
 * coordinates are lazy: setCrop and setImageMode mark them dirty, and updateTexCoords rebuilds
 * them at the next draw. A null background falls back to the shared default one.
 */
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/RenderCaches.h"
#include "ombrix_m3g/StateAppliers.h"

#include <GLES/gl.h>

#include <stdexcept>

namespace ombrix_m3g {

namespace {

const char* modeName(int mode)
{
    return mode == Background::BORDER ? "BORDER" : mode == Background::REPEAT ? "REPEAT" : "UNKNOWN";
}

GLfloat wrapFor(int mode)
{
    // REPEAT tiles the texture; any other mode clamps to the edge texel, and the quad geometry
    // then confines the image to its crop.
    return GLfloat(mode == Background::REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

}

Background::Background() {}

Background::~Background() {}

boost::shared_ptr<Background> Background::create()
{
    boost::shared_ptr<Background> background(new Background);
    background->init();
    // create yields black with both clears enabled.
    background->setColor(0);
    background->setColorClearEnable(true);
    background->setDepthClearEnable(true);
    return background;
}

boost::shared_ptr<Background> Background::createDefault()
{
    // Unlike create, neither init nor the setters run here.
    return boost::shared_ptr<Background>(new Background);
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Background::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Background", shared_from_this());
}
#endif

void Background::setColor(int argb)
{
    // The packed value is kept for duplication and print, the floats for glClearColor. The mask
    // after each shift drops sign extension, e.g. 0x80FF0000 gives red 1.0, green 0, blue 0 and
    // alpha 128/255, about 0.502.
    m_color = argb;
    m_colorRGBA[0] = float((argb >> 16) & 0xFF) / 255.0f;
    m_colorRGBA[1] = float((argb >> 8) & 0xFF) / 255.0f;
    m_colorRGBA[2] = float(argb & 0xFF) / 255.0f;
    m_colorRGBA[3] = float((argb >> 24) & 0xFF) / 255.0f;
}

void Background::setImage(const boost::shared_ptr<Image2D>& image)
{
    // Only RGB and RGBA images are accepted; null removes the image.
    if (image && image->getFormat() != Image2D::RGB && image->getFormat() != Image2D::RGBA)
        throw std::invalid_argument("image format must be one of Image2D.RGB or Image2D.RGBA");
    m_image = image;
    // Setting an image resets the crop to the whole image, e.g. a 128x64 image gives (0, 0, 128,
    // 64); null resets it to empty.
    if (image)
        setCrop(0, 0, image->getWidth(), image->getHeight());
    else
        setCrop(0, 0, 0, 0);
}

void Background::setImageMode(int modeX, int modeY)
{
    m_imageModeX = modeX;
    m_imageModeY = modeY;
    m_texCoordsDirty = true;
}

void Background::setCrop(int x, int y, int width, int height)
{
    // Only negative sizes throw; x and y are unrestricted, and a zero size makes drawBackground
    // skip the image.
    if (width < 0 || height < 0)
        throw std::invalid_argument("Background.setCrop negative width/height");
    m_crop.set(x, y, width, height);
    m_texCoordsDirty = true;
}

void Background::updateTexCoords()
{
    // Without an image the dirty flag stays set until one is present.
    if (!m_image || !m_texCoordsDirty)
        return;
    const float width = float(m_image->getWidth());
    const float height = float(m_image->getHeight());
    // A non-repeating axis spans the whole texture, 0 to 1, and its crop is applied by stretching
    // the quad in drawBackgroundImage instead.
    float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    if (m_imageModeX == REPEAT) {
        // REPEAT maps the crop straight to texture coordinates that may leave 0..1, e.g. crop x 64
        // and width 256 on a 128-wide image give s0 0.5 and s1 2.5; int64_t keeps x + width from
        // overflowing int.
        s0 = float(m_crop.x) / width;
        s1 = float(int64_t(m_crop.x) + m_crop.width) / width;
    }
    if (m_imageModeY == REPEAT) {
        t0 = float(int64_t(m_crop.y) - m_crop.height) / height;
        t1 = float(m_crop.y) / height;
    }
    // Pairs match the strip order in drawBackgroundImage: left-top, left-bottom, right-top,
    // right-bottom.
    const float coords[8] = {s0, t0, s0, t1, s1, t0, s1, t1};
    std::copy(coords, coords + 8, m_texCoords);
    m_texCoordsDirty = false;
}

void Background::drawBackgroundImage(int64_t left, int64_t right, int64_t top, int64_t bottom)
{
    // Floats, so that no crop scale can overflow a 16-bit vertex.
    float l = float(left), r = float(right), t = float(top), b = float(bottom);
    // In this file only drawBackground calls this, after checking that the image and crop are
    // non-empty, so the divisions below have non-zero divisors.
    const double imageWidth = m_image->getWidth();
    const double imageHeight = m_image->getHeight();
    if (m_imageModeX != REPEAT) {
        // The quad is stretched so that the crop fills the viewport and the rest of the image lies
        // outside it; sx is viewport pixels per image pixel. Example: viewport 0..99, crop x 25
        // width 50 on a 100-wide image give sx 1.98, l = -49.5 truncated to -49, and r = 99 +
        // 25*1.98 = 148.5 truncated to 148.
        const double sx = double(right - left) / m_crop.width;
        l = float(int64_t(left - m_crop.x * sx));
        r = float(int64_t(right - (double(m_crop.x) + m_crop.width - imageWidth) * sx));
    }
    if (m_imageModeY != REPEAT) {
        // top - bottom is used because top holds the larger y; the vertical stretch mirrors the
        // horizontal one.
        const double sy = double(top - bottom) / m_crop.height;
        t = float(int64_t(top + m_crop.y * sy));
        b = float(int64_t(bottom + (double(m_crop.y) + m_crop.height - imageHeight) * sy));
    }
    // Rebuilt just before the texture coordinate pointer is set, so any crop or mode change since
    // the last draw takes effect.
    updateTexCoords();
    // z of -1 is the far plane of the glOrthof(..., 0, 1) volume set in drawBackground.
    const GLfloat vertices[12] = {l, t, -1, l, b, -1, r, t, -1, r, b, -1};
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, m_texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void drawBackground(Graphics3D& g3d, const boost::shared_ptr<Background>& background)
{
    // A null background falls back to s_defaultBackground.
    Background& b = background ? *background : *s_defaultBackground;
    const Rect& viewport = g3d.getGLViewport();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    // The far edges of a viewport near the end of the int range lie past it.
    const int64_t right = int64_t(viewport.x) + viewport.width - 1;
    const int64_t top = int64_t(viewport.y) + viewport.height - 1;
    // One unit maps to one pixel over the viewport, so drawBackgroundImage works in pixel
    // coordinates.
    glOrthof(float(viewport.x), float(right), float(viewport.y), float(top), 0.0f, 1.0f);
    applyDefaultCompositing();
    glDisable(GL_LIGHTING);
    s_currentMaterial.reset(); // so that the next lit mesh turns lighting on again

    GLbitfield mask = 0;
    if (b.isColorClearEnabled()) {
        // The colour write mask is opened before the clear, since glClear honours it.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const float* c = b.getColorRGBA();
        glClearColor(c[0], c[1], c[2], c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Depth is cleared only when the Graphics3D target has a depth buffer enabled and the
    // background asks for it.
    if (g3d.isDepthBufferEnabled() && b.isDepthClearEnabled()) {
        glDepthMask(GL_TRUE);
        glClearDepthf(1.0f);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // Only the viewport is the background's to clear.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    // With both clears off the mask is 0 and nothing is cleared.
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const boost::shared_ptr<Image2D>& image = b.getImage();
    // An empty image or crop has nothing to show, and would divide by zero.
    if (!image || !b.isColorClearEnabled() || b.getCropWidth() == 0 || b.getCropHeight() == 0
        || image->getWidth() == 0 || image->getHeight() == 0)
        return;
    // The image is drawn as it is: no fog, no culling, no texture matrix left by an earlier
    // draw. The caches learn that the polygon state changed.
    disableFog();
    s_currentFog.reset();
    glDisable(GL_CULL_FACE);
    s_currentPolygonMode.reset();
    s_defaultPolygonModeSet = false;
    // The texture matrix is reset and the mode is set back to GL_MODELVIEW, as it was after the
    // clear.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    // The filter and wrap parameters that follow apply to the texture bound here.
    image->getGLTexture()->bind();
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLfloat(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLfloat(GL_LINEAR));
    // The image's own wrapping per axis, and its texels as they are, whatever colour is current.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapFor(b.getImageModeX()));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapFor(b.getImageModeY()));
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLfloat(GL_REPLACE));
    // An RGB texture takes its alpha from the current colour, which an earlier draw may have
    // left at any value.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // viewport.y is passed as bottom and the inclusive top edge as top, matching the glOrthof
    // bounds.
    b.drawBackgroundImage(viewport.x, right, top, viewport.y);
    // Texturing and both client arrays are switched off again after the draw.
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void Background::listReferences(ReferenceList& list)
{
    Object3D::listReferences(list);
    list.append(m_image, "Background image exceeds reference limit in getReferences");
}

boost::shared_ptr<Object3D> Background::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = create();
    Object3D::duplicateImpl(target);
    if (Background* copy = dynamic_cast<Background*>(target.get())) {
        // Copied through the setters, so the float colour and the dirty flag are rebuilt.
        copy->setColor(m_color);
        copy->setImageMode(m_imageModeX, m_imageModeY);
        copy->setColorClearEnable(m_colorClearEnabled);
        copy->setDepthClearEnable(m_depthClearEnabled);
        // setImage resets the crop, so the crop is copied after it.
        copy->setImage(m_image);
        copy->setCrop(m_crop.x, m_crop.y, m_crop.width, m_crop.height);
    }
    return target;
}

void Background::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    setColor(int(stream.readColorRGBA()));
    const boost::shared_ptr<Image2D> image =
        resolveReference<Image2D>(objects, stream.readUInt32(), "Background:.. invalid Image2D reference index",
                                  "Background:.. invalid Image2D reference index", NullReference::Allowed);
    // Only a non-null image is set; its crop reset is then replaced by the crop read below.
    if (image)
        setImage(image);
    // Modes are stored as read; any value other than REPEAT takes the non-repeating path when
    // drawn and prints as UNKNOWN unless it is BORDER.
    const int modeX = stream.readByte();
    const int modeY = stream.readByte();
    setImageMode(modeX, modeY);
    const int x = stream.readInt32();
    const int y = stream.readInt32();
    const int width = stream.readInt32();
    const int height = stream.readInt32();
    setCrop(x, y, width, height);
    // The file stores depth clear before colour clear.
    setDepthClearEnable(stream.readBoolean());
    setColorClearEnable(stream.readBoolean());
}

void Background::print()
{
    Object3D::print();
    printLine("Background Object");
    printLine("=================");
    printField("ColorRGBA: 0x%X", unsigned(m_color));
    if (m_image)
        printField("BackgroundImageID: %u", unsigned(m_image->getUserID()));
    printField("%s %s", "BackgroundImageModeX:", modeName(m_imageModeX));
    printField("%s %s", "BackgroundImageModeY:", modeName(m_imageModeY));
    printField("CropX:                %u", unsigned(m_crop.x));
    printField("CropY:                %u", unsigned(m_crop.y));
    printField("CropSize WxH:         %ux%u", unsigned(m_crop.width), unsigned(m_crop.height));
    printField("DepthClearEnabled:    %u", unsigned(m_depthClearEnabled));
    printField("ColorClearEnabled:    %u", unsigned(m_colorClearEnabled));
}

}
