#ifndef OMBRIX_M3G_SPRITE3D_H
#define OMBRIX_M3G_SPRITE3D_H

#include "ombrix_m3g/Node.h"

// The handset engine has no sprites: its files' sprites are skipped as unknown objects.
#ifdef OMBRIX_M3G_DESKTOP

namespace ombrix_m3g {

class Appearance;
class Image2D;

// An image node: an Image2D shown through a crop rectangle with an optional Appearance,
// scaled or not. The engine keeps and loads its data and registers it with its appearance;
// the renderer draws meshes only, so a sprite is never drawn.
class Sprite3D : public Node {
public:
    static boost::shared_ptr<Sprite3D> create(bool scaled, const boost::shared_ptr<Image2D>& image,
                                              const boost::shared_ptr<Appearance>& appearance);

    void listReferences(ReferenceList& list) override;
    jobject createJavaPeer(JNIEnv* env) override;
    ~Sprite3D() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    virtual int getCropX() const { return m_cropX; }
    virtual int getCropY() const { return m_cropY; }
    virtual int getCropWidth() const { return m_cropWidth; }
    virtual int getCropHeight() const { return m_cropHeight; }

    // Stores the image and resets the crop to the whole image, within the crop limit.
    void setImage(const boost::shared_ptr<Image2D>& image);
    // Width and height may be negative (mirroring); their magnitudes are limited.
    void setCrop(int x, int y, int width, int height);
    void setAppearance(const boost::shared_ptr<Appearance>& appearance);

    bool isScaled() const { return m_scaled; }
    const boost::shared_ptr<Image2D>& getImage() const { return m_image; }
    const boost::shared_ptr<Appearance>& getAppearance() const { return m_appearance; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Sprite3D();
    void init(bool scaled, const boost::shared_ptr<Image2D>& image, const boost::shared_ptr<Appearance>& appearance);

private:
    boost::shared_ptr<Appearance> m_appearance;
    boost::shared_ptr<Image2D> m_image;
    bool m_scaled = false;
    int m_cropX = 0;
    int m_cropY = 0;
    int m_cropWidth = 0;
    int m_cropHeight = 0;
};

}

#endif

#endif
