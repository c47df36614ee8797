#ifndef OMBRIX_M3G_LIGHT_H
#define OMBRIX_M3G_LIGHT_H

#include "ombrix_m3g/Node.h"

namespace ombrix_m3g {

// The node that lights meshes. Besides the light parameters it owns its binding to one
// OpenGL ES light and sends that light only the parameters that changed since they were last
// sent. Registers itself with the world at its root.
class Light : public Node {
public:
    enum Mode { AMBIENT = 128, DIRECTIONAL = 129, OMNI = 130, SPOT = 131 };
    static constexpr int UNBOUND = -1;

    static boost::shared_ptr<Light> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Light() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    void setRenderingEnable(bool enable) override;

    void setMode(int mode);
    int getMode() const { return m_mode; }
    void setColor(int rgb);
    int getColor() const { return m_color; }
    void setIntensity(float intensity);
    float getIntensity() const { return m_intensity; }
    void setSpotAngle(float angle);
    float getSpotAngle() const { return m_spotAngle; }
    void setSpotExponent(float exponent);
    float getSpotExponent() const { return m_spotExponent; }
    void setAttenuation(float constant, float linear, float quadratic);
    float getConstantAttenuation() const { return m_attenuation[0]; }
    float getLinearAttenuation() const { return m_attenuation[1]; }
    float getQuadraticAttenuation() const { return m_attenuation[2]; }

    // The binding to an OpenGL ES light, driven by the renderer's light list.
    void bind(int glLight, const Transform& transform);
    void unbind();
    void apply();
    // The model-view matrix changed since the position was sent: send it again at apply.
    void invalidateSentPosition() { m_positionChanged = true; }
    // The OpenGL ES light holds nothing of this light's (a newly bound target): send it all.
    void invalidateSentState()
    {
        m_dirty = ALL_CHANGED;
        m_positionChanged = true;
    }
    void disable();
    int getGLLight() const { return m_glLight; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Light();
    void init();
    void rootChanging(const boost::shared_ptr<Node>& newRoot) override;

private:
    enum DirtyBit {
        MODE_CHANGED = 0x01, // counts as every parameter changed
        COLOR_CHANGED = 0x04,
        SPOT_ANGLE_CHANGED = 0x08,
        SPOT_EXPONENT_CHANGED = 0x10,
        ATTENUATION_CHANGED = 0x20,
        ALL_CHANGED = -1,
    };

    void updateScaledColor();
    void sendColor(bool ambient);
    void sendAttenuation(bool stored);

    int m_glLight = UNBOUND;
    int m_dirty = ALL_CHANGED;
    bool m_positionChanged = true;
    int m_mode = DIRECTIONAL;
    int m_color = 0xFFFFFF;
    float m_scaledColor[3] = {1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
    float m_attenuation[3] = {1.0f, 0.0f, 0.0f};
    float m_spotAngle = 45.0f;
    float m_spotExponent = 0.0f;
    float m_position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}

#endif
