/*
 * Holds the polygon options of a rendering state (culling, shading, winding and three lighting and
 * perspective flags) together with the GL enums that culling, winding and shading map to. Every
 * setter updates the state and then clears the render cache's current-mode pointer if it names
 * this object. Duplication and file loading go through the same setters, so the enums follow the
 * stored values.
 */
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/RenderCaches.h"

#include <GLES/gl.h>

namespace ombrix_m3g {

namespace {

const char* cullingName(int culling)
{
    switch (culling) {
    case PolygonMode::CULL_BACK:
        return "CULL_BACK";
    case PolygonMode::CULL_FRONT:
        return "CULL_FRONT";
    case PolygonMode::CULL_NONE:
        return "CULL_NONE";
    }
    return "UNKNOWN";
}

const char* shadingName(int shading)
{
    switch (shading) {
    case PolygonMode::SHADE_FLAT:
        return "SHADE_FLAT";
    case PolygonMode::SHADE_SMOOTH:
        return "SHADE_SMOOTH";
    }
    return "UNKNOWN";
}

const char* windingName(int winding)
{
    switch (winding) {
    case PolygonMode::WINDING_CCW:
        return "WINDING_CCW";
    case PolygonMode::WINDING_CW:
        return "WINDING_CW";
    }
    return "UNKNOWN";
}

}

PolygonMode::PolygonMode() {}

PolygonMode::~PolygonMode() {}

boost::shared_ptr<PolygonMode> PolygonMode::create()
{
    boost::shared_ptr<PolygonMode> mode(new PolygonMode);
    mode->init();
    return mode;
}

void PolygonMode::init()
{
    Object3D::init();
}

#ifdef OMBRIX_M3G_DESKTOP
jobject PolygonMode::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "PolygonMode", shared_from_this());
}
#endif

void PolygonMode::invalidateRenderCache()
{
    // Only this object's entry is dropped; a cache naming another mode is left as it is.
    if (s_currentPolygonMode.get() == this)
        s_currentPolygonMode.reset();
}

void PolygonMode::setCulling(int culling)
{
    m_culling = culling;
    // m_culling is stored as given, but an unknown value leaves m_glCullFace as it was:
    // setCulling(99) keeps the previous face, and print shows UNKNOWN. CULL_NONE and CULL_BACK
    // both give GL_BACK here.
    if (culling == CULL_BACK || culling == CULL_NONE)
        m_glCullFace = GL_BACK;
    else if (culling == CULL_FRONT)
        m_glCullFace = GL_FRONT;
    invalidateRenderCache();
}

void PolygonMode::setWinding(int winding)
{
    // Unlike culling, an unknown winding is ignored entirely and the previous one kept, yet the
    // cache is still invalidated.
    if (winding == WINDING_CCW) {
        m_winding = WINDING_CCW;
        m_glFrontFace = GL_CCW;
    } else if (winding == WINDING_CW) {
        m_winding = WINDING_CW;
        m_glFrontFace = GL_CW;
    }
    invalidateRenderCache();
}

void PolygonMode::setShading(int shading)
{
    // An unknown shading value likewise leaves both fields unchanged.
    if (shading == SHADE_FLAT) {
        m_shading = SHADE_FLAT;
        m_glShadeModel = GL_FLAT;
    } else if (shading == SHADE_SMOOTH) {
        m_shading = SHADE_SMOOTH;
        m_glShadeModel = GL_SMOOTH;
    }
    invalidateRenderCache();
}

void PolygonMode::setTwoSidedLightingEnable(bool enable)
{
    m_twoSidedLightingEnabled = enable;
    invalidateRenderCache();
}

void PolygonMode::setLocalCameraLightingEnable(bool enable)
{
    m_localCameraLightingEnabled = enable;
    invalidateRenderCache();
}

void PolygonMode::setPerspectiveCorrectionEnable(bool enable)
{
    m_perspectiveCorrectionEnabled = enable;
    invalidateRenderCache();
}

boost::shared_ptr<Object3D> PolygonMode::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // Without a target a fresh mode is made; a target that is not a PolygonMode still gets the
    // Object3D part copied but none of these fields.
    if (!target)
        target = PolygonMode::create();
    Object3D::duplicateImpl(target);
    if (PolygonMode* copy = dynamic_cast<PolygonMode*>(target.get())) {
        // Through the setters, so that the copy derives its GL enums itself.
        copy->setCulling(m_culling);
        copy->setLocalCameraLightingEnable(m_localCameraLightingEnabled);
        copy->setPerspectiveCorrectionEnable(m_perspectiveCorrectionEnabled);
        copy->setShading(m_shading);
        copy->setTwoSidedLightingEnable(m_twoSidedLightingEnabled);
        copy->setWinding(m_winding);
        // An unknown culling value culls with the face set before it, which the copy
        // cannot derive.
        copy->m_glCullFace = m_glCullFace;
    }
    return target;
}

void PolygonMode::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // The fields are read in stream order, three bytes and then three booleans, and each value
    // passes through its setter, so an unknown byte is handled as the setters handle it.
    setCulling(stream.readByte());
    setShading(stream.readByte());
    setWinding(stream.readByte());
    setTwoSidedLightingEnable(stream.readBoolean());
    setLocalCameraLightingEnable(stream.readBoolean());
    setPerspectiveCorrectionEnable(stream.readBoolean());
}

void PolygonMode::print()
{
    Object3D::print();
    printLine("PolygonMode Object");
    printLine("==================");
    // The name helpers turn values outside their switch into "UNKNOWN", so a stored unknown
    // culling value still prints.
    printField("%s %s", "Culling:", cullingName(m_culling));
    printField("%s %s", "Shading: ", shadingName(m_shading));
    printField("%s %s", "Winding: ", windingName(m_winding));
    printField("TwoSidedLightingEnabled:      %u", unsigned(m_twoSidedLightingEnabled));
    printField("LocalCameraLightingEnabled:   %u", unsigned(m_localCameraLightingEnabled));
    printField("PerspectiveCorrectionEnabled: %u", unsigned(m_perspectiveCorrectionEnabled));
}

}
