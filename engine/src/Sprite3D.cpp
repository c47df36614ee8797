/*
 * Implements a scene node that draws one image, cut down to a crop rectangle, with an optional
 * Appearance and a scaled flag; it is compiled only when OMBRIX_M3G_DESKTOP is defined. create()
 * makes the shared owner first, and init() then sets the image and the appearance. setImage()
 * resets the crop to the image size, so any crop set later, by duplicateImpl() or load(), must
 * come after it. setAppearance() keeps the appearances' user lists matched to the one the sprite
 * holds. load() reads the fields in a fixed order and passes them through the same setters.
 */
#include "ombrix_m3g/Sprite3D.h"

#ifdef OMBRIX_M3G_DESKTOP

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// In 64 bits, so that INT_MIN has a magnitude too.
bool exceedsCropLimit(int size)
{
    const int64_t magnitude = size < 0 ? -int64_t(size) : int64_t(size);
    // The test is strict, so a size equal to the limit passes; a negative size passes when its
    // magnitude is within the limit.
    return magnitude > int64_t(s_maxSpriteCropDimension);
}

}

Sprite3D::Sprite3D() {}

Sprite3D::~Sprite3D() {}

boost::shared_ptr<Sprite3D> Sprite3D::create(bool scaled, const boost::shared_ptr<Image2D>& image,
                                             const boost::shared_ptr<Appearance>& appearance)
{
    // The shared_ptr must own the sprite before init(), because setAppearance() calls
    // shared_from_this().
    boost::shared_ptr<Sprite3D> sprite(new Sprite3D);
    sprite->init(scaled, image, appearance);
    return sprite;
}

void Sprite3D::init(bool scaled, const boost::shared_ptr<Image2D>& image, const boost::shared_ptr<Appearance>& appearance)
{
    Node::init();
    m_scaled = scaled;
    // A null image throws here, so create() never returns a sprite without an image.
    setImage(image);
    setAppearance(appearance);
}

jobject Sprite3D::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Sprite3D", shared_from_this());
}

void Sprite3D::setImage(const boost::shared_ptr<Image2D>& image)
{
    if (!image)
        throw std::invalid_argument("Sprite.setImage() called with null image");
    m_image = image;
    // Clamping keeps the default crop within the limit that setCrop() enforces; an image wider
    // than the limit gets a crop exactly as wide as the limit.
    setCrop(0, 0, std::min(image->getWidth(), s_maxSpriteCropDimension),
            std::min(image->getHeight(), s_maxSpriteCropDimension));
}

void Sprite3D::setCrop(int x, int y, int width, int height)
{
    // Only the sizes are checked; x and y take any int.
    if (exceedsCropLimit(width) || exceedsCropLimit(height))
        throw std::invalid_argument("m3g.Sprite3D.setCrop .. width and/or height exceed limits");
    m_cropX = x;
    m_cropY = y;
    m_cropWidth = width;
    m_cropHeight = height;
}

void Sprite3D::setAppearance(const boost::shared_ptr<Appearance>& appearance)
{
    const boost::shared_ptr<Node> self = boost::static_pointer_cast<Node>(shared_from_this());
    // The old appearance is released before the new one is registered, so passing the same
    // appearance again leaves it registered once; passing null only releases.
    if (m_appearance)
        m_appearance->removeUser(self);
    if (appearance)
        appearance->addUser(self);
    m_appearance = appearance;
}

void Sprite3D::listReferences(ReferenceList& list)
{
    Node::listReferences(list);
    list.append(m_appearance, "Cannot add appearance in Sprite3D::getReferences");
    list.append(m_image, "Cannot add image in Sprite3D::getReferences");
}

boost::shared_ptr<Object3D> Sprite3D::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // A new sprite shares this sprite's image and appearance objects.
    if (!target)
        target = create(m_scaled, m_image, m_appearance);
    Node::duplicateImpl(target);
    if (Sprite3D* copy = dynamic_cast<Sprite3D*>(target.get()))
        copy->setCrop(m_cropX, m_cropY, m_cropWidth, m_cropHeight);
    return target;
}

void Sprite3D::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Node::load(stream, objects);
    // Fields are read in this order: image index, appearance index, scaled flag, then crop x, y,
    // width and height.
    const uint32_t imageIndex = stream.readUInt32();
    if (imageIndex == 0)
        throw std::runtime_error("Sprite3D: file loader... invalid Image2D reference index");
    setImage(resolveReference<Image2D>(objects, imageIndex, "Sprite3D: file loader... invalid Image2D reference index",
                                       "Sprite3D: file loader... invalid Image2D reference"));
    const boost::shared_ptr<Appearance> appearance = resolveReference<Appearance>(
        objects, stream.readUInt32(), "Sprite3D: file loader... invalid Apperance reference index",
        "Sprite3D: file loader... invalid Appearance reference", NullReference::Allowed);
    // A null appearance reference leaves the current appearance in place.
    if (appearance)
        setAppearance(appearance);
    m_scaled = stream.readBoolean();
    const int32_t x = stream.readInt32();
    const int32_t y = stream.readInt32();
    const int32_t width = stream.readInt32();
    const int32_t height = stream.readInt32();
    // setImage() above reset the crop, so the stored crop replaces it; an oversized width or
    // height throws after the image is already set.
    setCrop(x, y, width, height);
}

}

#endif
