#ifndef OMBRIX_M3G_MATERIAL_H
#define OMBRIX_M3G_MATERIAL_H

#include "ombrix_m3g/Object3D.h"

namespace ombrix_m3g {

// The lighting material of an appearance. Each colour is held as the packed 0xAARRGGBB int
// it was set with and as four floats ready for glMaterialfv; only the diffuse colour takes
// its float alpha from the int.
class Material : public Object3D {
public:
    enum ColorTarget { AMBIENT = 1024, DIFFUSE = 2048, EMISSIVE = 4096, SPECULAR = 8192 };

    static boost::shared_ptr<Material> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Material() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    virtual void setAmbientColor(int argb);
    virtual void setDiffuseColor(int argb);
    virtual void setSpecularColor(int argb);
    virtual void setEmissiveColor(int argb);

    // Sets every colour named in targetMask (any of the four target bits, or none).
    void setColor(int targetMask, int argb);
    // target must be exactly one of the four target bits.
    int getColor(int target) const;
    void setShininess(float shininess);
    float getShininess() const { return m_shininess; }
    // Not sent again while this material stays the one applied last.
    void setVertexColorTrackingEnable(bool enable) { m_vertexColorTrackingEnabled = enable; }
    bool isVertexColorTrackingEnabled() const { return m_vertexColorTrackingEnabled; }

    // The colours as the renderer sends them: R, G, B, A in 0..1.
    const float* getAmbientRGBA() const { return m_ambientRGBA; }
    const float* getDiffuseRGBA() const { return m_diffuseRGBA; }
    const float* getEmissiveRGBA() const { return m_emissiveRGBA; }
    const float* getSpecularRGBA() const { return m_specularRGBA; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Material();
    void init();

private:
    void invalidateRenderCache();

    bool m_vertexColorTrackingEnabled = false;
    float m_ambientRGBA[4] = {0.2f, 0.2f, 0.2f, 0.0f};
    float m_diffuseRGBA[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float m_emissiveRGBA[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_specularRGBA[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_shininess = 0.0f;
    int m_ambientColor = 0x00333333;
    int m_diffuseColor = int(0xFFCCCCCC);
    int m_emissiveColor = 0x00000000;
    int m_specularColor = 0x00000000;
};

}

#endif
