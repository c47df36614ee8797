#ifndef OMBRIX_M3G_POLYGONMODE_H
#define OMBRIX_M3G_POLYGONMODE_H

#include "ombrix_m3g/Object3D.h"

namespace ombrix_m3g {

// The polygon-level state of an appearance. Next to each M3G value it keeps the OpenGL ES
// enum the renderer sends. Every setter empties the renderer's last-applied PolygonMode when
// that is this object, so a change to the mode in use is sent on the next draw.
class PolygonMode : public Object3D {
public:
    enum Culling { CULL_BACK = 160, CULL_FRONT = 161, CULL_NONE = 162 };
    enum Shading { SHADE_FLAT = 164, SHADE_SMOOTH = 165 };
    enum Winding { WINDING_CCW = 168, WINDING_CW = 169 };

    static boost::shared_ptr<PolygonMode> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~PolygonMode() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    // Any value is stored; an unknown one keeps the previous GL face.
    void setCulling(int culling);
    int getCulling() const { return m_culling; }
    // Values other than the two constants are ignored.
    void setWinding(int winding);
    int getWinding() const { return m_winding; }
    void setShading(int shading);
    int getShading() const { return m_shading; }
    void setTwoSidedLightingEnable(bool enable);
    bool isTwoSidedLightingEnabled() const { return m_twoSidedLightingEnabled; }
    void setLocalCameraLightingEnable(bool enable);
    bool isLocalCameraLightingEnabled() const { return m_localCameraLightingEnabled; }
    void setPerspectiveCorrectionEnable(bool enable);
    bool isPerspectiveCorrectionEnabled() const { return m_perspectiveCorrectionEnabled; }

    // The arguments of glCullFace, glFrontFace and glShadeModel.
    int getGLCullFace() const { return m_glCullFace; }
    int getGLFrontFace() const { return m_glFrontFace; }
    int getGLShadeModel() const { return m_glShadeModel; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    PolygonMode();
    void init();

private:
    void invalidateRenderCache();

    int m_glCullFace = 0x0405;   // GL_BACK
    int m_glFrontFace = 0x0901;  // GL_CCW
    int m_glShadeModel = 0x1D01; // GL_SMOOTH
    bool m_twoSidedLightingEnabled = false;
    bool m_localCameraLightingEnabled = false; // reported only; the renderer does not use it
    bool m_perspectiveCorrectionEnabled = false;
    int m_culling = CULL_BACK;
    int m_winding = WINDING_CCW;
    int m_shading = SHADE_SMOOTH;
};

}

#endif
