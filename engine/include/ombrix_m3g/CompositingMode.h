#ifndef OMBRIX_M3G_COMPOSITINGMODE_H
#define OMBRIX_M3G_COMPOSITINGMODE_H

#include "ombrix_m3g/Object3D.h"

namespace ombrix_m3g {

// The per-fragment state of an appearance: blending (with the GL blend factors it stands for),
// alpha test, depth offset, depth test and the write masks. The renderer sends it in full
// whenever an appearance holding it is applied, so its setters touch no render cache.
class CompositingMode : public Object3D {
public:
    enum Blending { ALPHA = 64, ALPHA_ADD = 65, MODULATE = 66, MODULATE_X2 = 67, REPLACE = 68 };

    static boost::shared_ptr<CompositingMode> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~CompositingMode() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    // Any value is stored; only the five modes change the blend factors.
    void setBlending(int mode);
    int getBlending() const { return m_blending; }
    void setAlphaThreshold(float threshold);
    float getAlphaThreshold() const { return m_alphaThreshold; }
    void setDepthOffset(float factor, float units);
    float getDepthOffsetFactor() const { return m_depthOffsetFactor; }
    float getDepthOffsetUnits() const { return m_depthOffsetUnits; }
    bool isDepthOffsetZero() const { return m_depthOffsetZero; }

    void setColorWriteEnable(bool enable) { m_colorWriteEnabled = enable; }
    bool isColorWriteEnabled() const { return m_colorWriteEnabled; }
    void setAlphaWriteEnable(bool enable) { m_alphaWriteEnabled = enable; }
    bool isAlphaWriteEnabled() const { return m_alphaWriteEnabled; }
    void setDepthWriteEnable(bool enable) { m_depthWriteEnabled = enable; }
    bool isDepthWriteEnabled() const { return m_depthWriteEnabled; }
    void setDepthTestEnable(bool enable) { m_depthTestEnabled = enable; }
    bool isDepthTestEnabled() const { return m_depthTestEnabled; }

    // The glBlendFunc arguments of the last of the five modes set (GL_ONE, GL_ZERO before any).
    int getSrcFactor() const { return m_srcFactor; }
    int getDstFactor() const { return m_dstFactor; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    CompositingMode();
    void init();

private:
    int m_blending = REPLACE;
    int m_srcFactor = 0x0001;
    int m_dstFactor = 0x0000;
    bool m_colorWriteEnabled = true;
    bool m_alphaWriteEnabled = true;
    bool m_depthWriteEnabled = true;
    bool m_depthTestEnabled = true;
    float m_alphaThreshold = 0.0f;
    bool m_depthOffsetZero = true;
    float m_depthOffsetUnits = 0.0f;
    float m_depthOffsetFactor = 0.0f;
};

}

#endif
