#ifndef OMBRIX_M3G_BACKGROUND_H
#define OMBRIX_M3G_BACKGROUND_H

#include "ombrix_m3g/Object3D.h"
#include "ombrix_m3g/Rect.h"

#include <cstdint>

namespace ombrix_m3g {

class Image2D;

// How a frame is cleared: a clear colour, whether colour and depth are cleared, and an
// optional RGB or RGBA image drawn over the viewport with a crop and, per axis, BORDER or
// REPEAT behaviour.
class Background : public Object3D {
public:
    enum ImageMode { BORDER = 32, REPEAT = 33 };

    static boost::shared_ptr<Background> create();
    // Built by the constructor alone, as the default background of clears without one.
    static boost::shared_ptr<Background> createDefault();

    void listReferences(ReferenceList& list) override;
#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Background() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    void setColor(int argb);
    int getColor() const { return m_color; }
    const float* getColorRGBA() const { return m_colorRGBA; }
    void setColorClearEnable(bool enable) { m_colorClearEnabled = enable; }
    bool isColorClearEnabled() const { return m_colorClearEnabled; }
    void setDepthClearEnable(bool enable) { m_depthClearEnabled = enable; }
    bool isDepthClearEnabled() const { return m_depthClearEnabled; }
    void setImage(const boost::shared_ptr<Image2D>& image);
    const boost::shared_ptr<Image2D>& getImage() const { return m_image; }
    void setImageMode(int modeX, int modeY);
    int getImageModeX() const { return m_imageModeX; }
    int getImageModeY() const { return m_imageModeY; }
    void setCrop(int x, int y, int width, int height);
    int getCropX() const { return m_crop.x; }
    int getCropY() const { return m_crop.y; }
    int getCropWidth() const { return m_crop.width; }
    int getCropHeight() const { return m_crop.height; }

    // Draws the image over [left, right] x [bottom, top] in window coordinates.
    void drawBackgroundImage(int64_t left, int64_t right, int64_t top, int64_t bottom);
    const float* getTexCoords() const { return m_texCoords; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Background();

private:
    void updateTexCoords();

    int m_imageModeX = BORDER;
    int m_imageModeY = BORDER;
    Rect m_crop;
    float m_colorRGBA[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_texCoordsDirty = false;
    float m_texCoords[8] = {0, 0, 0, 1, 1, 0, 1, 1}; // top-left, bottom-left, top-right, bottom-right
    int m_color = 0;
    boost::shared_ptr<Image2D> m_image;
    bool m_colorClearEnabled = true;
    bool m_depthClearEnabled = true;
};

}

#endif
