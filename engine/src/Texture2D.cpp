/*
 * Texture2D pairs an Image2D with the texture settings: blend colour, blending function, wrapping
 * and filtering. It keeps the filter pair that was set and also turns it into OpenGL ES
 * minification and magnification filter values. It builds on Transformable, so the base class
 * handles init, reference listing, duplication, stream loading and printing before the texture
 * adds its own fields. The image is required from construction onward: every path that sets it
 * passes through setImage, which rejects null.
 */
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <GLES/gl.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// Turns a constant into its name by its offset from first. For example, first + 1 picks the second
// name; a negative offset or one past the end gives "UNKNOWN".
const char* valueName(int value, int first, std::initializer_list<const char*> names)
{
    const int index = value - first;
    return index >= 0 && index < int(names.size()) ? names.begin()[index] : "UNKNOWN";
}

// A field line whose label is first formatted into a 40-character prefix.
void printNamed(const char* label, const char* name)
{
    // snprintf copies at most 39 characters of the label and always ends the buffer with a
    // terminator, so a longer label is cut short.
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "%s", label);
    printField("%s %s", prefix, name);
}

}

Texture2D::Texture2D() {}

Texture2D::~Texture2D() {}

boost::shared_ptr<Texture2D> Texture2D::create(const boost::shared_ptr<Image2D>& image)
{
    boost::shared_ptr<Texture2D> texture(new Texture2D);
    texture->init(image);
    return texture;
}

void Texture2D::init(const boost::shared_ptr<Image2D>& image)
{
    // The base is initialised before the image is stored, so a null image throws only after the
    // transform components are reset.
    Transformable::init();
    setImage(image);
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Texture2D::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Texture2D", shared_from_this());
}
#endif

void Texture2D::setImage(const boost::shared_ptr<Image2D>& image)
{
    if (!image)
        throw std::invalid_argument("Texture2D.setImage() -- NULL image passed to Texture2D");
    // An image whose sides are not powers of two is still stored; the only effect is a line on
    // stderr.
    if (!image->isPowerOfTwo())
        std::cerr << "Ignoring image validation\n";
    m_image = image;
}

void Texture2D::setFiltering(int levelFilter, int imageFilter)
{
    // The image filter is checked before anything is assigned, so a rejected call leaves both
    // stored filters and both GL filters unchanged.
    if (imageFilter != FILTER_LINEAR && imageFilter != FILTER_NEAREST)
        throw std::invalid_argument("Texture2D.setFiltering .. invalid imageFilter argument");
    m_levelFilter = levelFilter;
    m_imageFilter = imageFilter;
    const bool linear = imageFilter == FILTER_LINEAR;
    // The level filter picks the mipmap mode and the image filter picks sampling within a level.
    // For example, level FILTER_NEAREST with image FILTER_LINEAR gives GL_LINEAR_MIPMAP_NEAREST
    // for minification and GL_LINEAR for magnification.
    switch (levelFilter) {
    case FILTER_BASE_LEVEL:
        m_glMinFilter = linear ? GL_LINEAR : GL_NEAREST;
        break;
    case FILTER_NEAREST:
        m_glMinFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
    case FILTER_LINEAR:
        m_glMinFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    default:
        return; // stored; the GL filters stay as they were
    }
    // Magnification never uses mipmaps, so it depends only on the image filter.
    m_glMagFilter = linear ? GL_LINEAR : GL_NEAREST;
}

void Texture2D::setWrapping(int wrapS, int wrapT)
{
    m_wrappingS = wrapS;
    m_wrappingT = wrapT;
}

void Texture2D::listReferences(ReferenceList& list)
{
    Transformable::listReferences(list);
    // The image is listed after the inherited references.
    list.append(m_image, "Unable to store texture image in getReferences");
}

boost::shared_ptr<Object3D> Texture2D::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // A fresh copy shares the same Image2D object through the shared_ptr. It then takes the
    // transform parts from the base and the texture settings through the setters, so setFiltering
    // rebuilds the GL filters.
    if (!target)
        target = create(m_image);
    Transformable::duplicateImpl(target);
    if (Texture2D* copy = dynamic_cast<Texture2D*>(target.get())) {
        copy->setBlendColor(m_blendColor);
        copy->setBlending(m_blending);
        copy->setFiltering(m_levelFilter, m_imageFilter);
        copy->setWrapping(m_wrappingS, m_wrappingT);
    }
    return target;
}

void Texture2D::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Transformable::load(stream, objects);
    // The stream fields come in this fixed order: image reference, RGB blend colour, blending
    // byte, wrapS, wrapT, level filter and image filter. Index 0 is rejected before any lookup.
    const uint32_t index = stream.readUInt32();
    if (index == 0)
        throw std::runtime_error("Texture2D: file loader... invalid Image2D reference index");
    setImage(resolveReference<Image2D>(objects, index, "Texture2D: file loader... invalid Image2D reference index",
                                       "Texture2D: file loader...  invalid Image2D reference"));
    setBlendColor(int(stream.readColorRGB()));
    setBlending(stream.readByte());
    const int wrapS = stream.readByte();
    const int wrapT = stream.readByte();
    setWrapping(wrapS, wrapT);
    const int levelFilter = stream.readByte();
    const int imageFilter = stream.readByte();
    setFiltering(levelFilter, imageFilter);
}

void Texture2D::print()
{
    Transformable::print();
    printLine("Texture2D Object");
    printLine("================");
    // If no image is set, the ID is printed as 0.
    printField("Image2D ID: %u", m_image ? unsigned(m_image->getUserID()) : 0u);
    printField("ColorRGB:   0x%X", unsigned(m_blendColor));
    printNamed("Blending: ", valueName(m_blending, FUNC_ADD,
                                       {"FUNC_ADD", "FUNC_BLEND", "FUNC_DECAL", "FUNC_MODULATE", "FUNC_REPLACE"}));
    printNamed("WrappingS:", valueName(m_wrappingS, WRAP_CLAMP, {"WRAP_CLAMP", "WRAP_REPEAT"}));
    printNamed("WrappingT:", valueName(m_wrappingT, WRAP_CLAMP, {"WRAP_CLAMP", "WRAP_REPEAT"}));
    printNamed("LevelFilter:", valueName(m_levelFilter, FILTER_BASE_LEVEL,
                                         {"FILTER_BASE_LEVEL", "FILTER_LINEAR", "FILTER_NEAREST"}));
    printNamed("ImageFilter:", valueName(m_imageFilter, FILTER_LINEAR, {"FILTER_LINEAR", "FILTER_NEAREST"}));
}

}
