#ifndef OMBRIX_M3G_FOG_H
#define OMBRIX_M3G_FOG_H

#include "ombrix_m3g/Object3D.h"

namespace ombrix_m3g {

// The fog of an appearance. It carries its own changed flag, raised by every setter and
// cleared by the renderer once it has sent the fog, so that a changed fog is sent again even
// when it is the one applied last.
class Fog : public Object3D {
public:
    enum Mode { EXPONENTIAL = 80, LINEAR = 81 };

    static boost::shared_ptr<Fog> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Fog() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    // Any value is stored.
    void setMode(int mode);
    int getMode() const { return m_mode; }
    void setLinear(float nearDistance, float farDistance);
    float getNearDistance() const { return m_nearDistance; }
    float getFarDistance() const { return m_farDistance; }
    void setDensity(float density);
    float getDensity() const { return m_density; }
    // Stored whole; the float colour takes R, G, B from it and an alpha of 1.
    void setColor(int rgb);
    int getColor() const { return m_color; }

    // GL_FOG_COLOR: R, G, B, A.
    const float* getColorRGBA() const { return m_colorRGBA; }

    void markChanged() { m_changed = true; }
    bool isChanged() const { return m_changed; }
    void clearChanged() { m_changed = false; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Fog();
    void init();

private:
    bool m_changed = true;
    int m_mode = LINEAR;
    float m_density = 1.0f;
    float m_nearDistance = 0.0f;
    float m_farDistance = 1.0f;
    int m_color = 0;
    float m_colorRGBA[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}

#endif
