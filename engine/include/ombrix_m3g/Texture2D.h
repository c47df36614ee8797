/*
 * Declares a texture: an image paired with wrapping modes for S and T, a level filter and an image
 * filter, the matching OpenGL ES filter values, and a texture function with its blend color.
 * Objects come from create, or from the Loader through the protected constructor, init and load.
 */
#ifndef OMBRIX_M3G_TEXTURE2D_H
#define OMBRIX_M3G_TEXTURE2D_H

#include "ombrix_m3g/Transformable.h"

namespace ombrix_m3g {

class Image2D;

// Binds an image to a texture unit with wrapping, filtering and a texture function; its
// transformation is the unit's texture matrix.
class Texture2D : public Transformable {
public:
    // The three enums use separate value ranges, so a filter, function or wrapping value cannot be
    // taken for a value of another kind.
    enum Filter { FILTER_BASE_LEVEL = 208, FILTER_LINEAR = 209, FILTER_NEAREST = 210 };
    enum Function { FUNC_ADD = 224, FUNC_BLEND = 225, FUNC_DECAL = 226, FUNC_MODULATE = 227, FUNC_REPLACE = 228 };
    enum Wrapping { WRAP_CLAMP = 240, WRAP_REPEAT = 241 };

    static boost::shared_ptr<Texture2D> create(const boost::shared_ptr<Image2D>& image);

    void listReferences(ReferenceList& list) override;
#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Texture2D() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    void setImage(const boost::shared_ptr<Image2D>& image);
    const boost::shared_ptr<Image2D>& getImage() const { return m_image; }
    void setFiltering(int levelFilter, int imageFilter);
    int getLevelFilter() const { return m_levelFilter; }
    int getImageFilter() const { return m_imageFilter; }
    int getGLMinFilter() const { return m_glMinFilter; }
    int getGLMagFilter() const { return m_glMagFilter; }
    void setWrapping(int wrapS, int wrapT);
    int getWrappingS() const { return m_wrappingS; }
    int getWrappingT() const { return m_wrappingT; }
    // Stores the function exactly as given; setBlendColor likewise keeps its int unchanged.
    void setBlending(int function) { m_blending = function; }
    int getBlending() const { return m_blending; }
    void setBlendColor(int rgb) { m_blendColor = rgb; }
    int getBlendColor() const { return m_blendColor; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Texture2D();
    void init(const boost::shared_ptr<Image2D>& image);

private:
    boost::shared_ptr<Image2D> m_image;
    int m_wrappingS = WRAP_REPEAT;
    int m_wrappingT = WRAP_REPEAT;
    int m_levelFilter = FILTER_BASE_LEVEL;
    int m_imageFilter = FILTER_NEAREST;
    // OpenGL ES filter values are kept beside the enum-style filters, and their starting value
    // fits the default pair of base level and nearest.
    int m_glMagFilter = 0x2600; // GL_NEAREST
    int m_glMinFilter = 0x2600;
    int m_blending = FUNC_MODULATE;
    int m_blendColor = 0;
};

}

#endif
