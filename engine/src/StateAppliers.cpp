/*
 * Turns an Appearance and its parts into fixed-function OpenGL ES state, caching what was last
 * sent so repeated calls skip redundant GL work. applyAppearance() is the entry point and hands
 * each part to its own apply function. The s_current* pointers remember the last part applied, and
 * the s_*Disabled and s_default*Set flags remember when default or off state is already in place.
 * resetRenderState() clears both kinds of cache and sends known defaults, so it is needed whenever
 * GL state may no longer match the cache.
 */
#include "ombrix_m3g/StateAppliers.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/RenderCaches.h"
#include "ombrix_m3g/Texture2D.h"

#include <GLES/gl.h>

namespace ombrix_m3g {

namespace {

// The texture function of a Texture2D blending mode; 0 for a value that sends none.
GLenum textureFunction(int blending)
{
    switch (blending) {
    case Texture2D::FUNC_ADD:
        return GL_ADD;
    case Texture2D::FUNC_BLEND:
        return GL_BLEND;
    case Texture2D::FUNC_DECAL:
        return GL_DECAL;
    case Texture2D::FUNC_MODULATE:
        return GL_MODULATE;
    case Texture2D::FUNC_REPLACE:
        return GL_REPLACE;
    }
    // A zero result makes applyTexture() skip glTexEnvf, so the unit keeps its previous
    // environment mode.
    return 0;
}

// Without a depth buffer nothing may test or write depth: the buffer is never cleared.
bool depthBufferBound()
{
    const Graphics3D* g3d = Graphics3D::getInstance();
    // With no Graphics3D instance, depth is treated as available.
    return g3d == nullptr || g3d->isDepthBufferEnabled();
}

void enableDepthTest(bool enable)
{
    if (enable && depthBufferBound()) {
        glEnable(GL_DEPTH_TEST);
        // LEQUAL lets a fragment at exactly the stored depth pass.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

GLboolean depthWrites(bool enable)
{
    return enable && depthBufferBound() ? GL_TRUE : GL_FALSE;
}

GLfloat wrapMode(int wrapping)
{
    // Any value other than WRAP_REPEAT clamps.
    return GLfloat(wrapping == Texture2D::WRAP_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

}

void applyAppearance(Graphics3D& g3d, const boost::shared_ptr<Appearance>& appearance)
{
    s_currentAppearance = appearance;
    applyFog(appearance->getFog());
    applyPolygonMode(appearance->getPolygonMode());
    applyMaterial(appearance->getMaterial());
    applyCompositingMode(appearance->getCompositingMode());
    // Every unit up to the limit is visited, so units a previous appearance used are turned off.
    // With a limit of 2 and one texture, unit 0 is applied and unit 1 is disabled.
    for (int unit = 0; unit < s_maxTextureUnits; ++unit) {
        if (unit < appearance->getTextureUnitCount() && appearance->getTexture(unit))
            applyTexture(g3d, appearance->getTexture(unit), unit);
        else
            disableTextureUnit(unit);
    }
}

void applyFog(const boost::shared_ptr<Fog>& fog)
{
    if (!fog) {
        disableFog();
    } else if (fog != s_currentFog || fog->isChanged()) {
        fog->clearChanged();
        glEnable(GL_FOG);
        glFogfv(GL_FOG_COLOR, fog->getColorRGBA());
        if (fog->getMode() == Fog::LINEAR) {
            glFogf(GL_FOG_MODE, GLfloat(GL_LINEAR));
            glFogf(GL_FOG_START, fog->getNearDistance());
            glFogf(GL_FOG_END, fog->getFarDistance());
        } else {
            glFogf(GL_FOG_MODE, GLfloat(GL_EXP));
            glFogf(GL_FOG_DENSITY, fog->getDensity());
        }
        // Clearing the flag makes a later disableFog() really issue glDisable.
        s_fogDisabled = false;
    }
    // Stored even when null, so the next non-null fog is always resent.
    s_currentFog = fog;
}

void disableFog()
{
    if (!s_fogDisabled) {
        glDisable(GL_FOG);
        s_fogDisabled = true;
    }
}

void applyPolygonMode(const boost::shared_ptr<PolygonMode>& mode)
{
    if (!mode) {
        applyDefaultPolygonMode();
    } else if (mode != s_currentPolygonMode) {
        if (mode->getCulling() == PolygonMode::CULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GLenum(mode->getGLCullFace()));
        }
        glFrontFace(GLenum(mode->getGLFrontFace()));
        glShadeModel(GLenum(mode->getGLShadeModel()));
        glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, mode->isTwoSidedLightingEnabled() ? 1.0f : 0.0f);
        if (mode->isPerspectiveCorrectionEnabled())
            glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        // Cleared so that the next null mode restores the defaults.
        s_defaultPolygonModeSet = false;
    }
    s_currentPolygonMode = mode;
}

void applyDefaultPolygonMode()
{
    // Defaults are sent once until a custom mode or resetRenderState() clears the flag.
    if (!s_defaultPolygonModeSet) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glShadeModel(GL_SMOOTH);
        glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);
        s_defaultPolygonModeSet = true;
    }
}

void applyMaterial(const boost::shared_ptr<Material>& material)
{
    if (!material) {
        disableLighting();
    } else if (material != s_currentMaterial) {
        glEnable(GL_LIGHTING);
        glEnable(GL_NORMALIZE);
        // With colour tracking, ambient and diffuse come from vertex colours, so only the other
        // terms are uploaded.
        if (material->isVertexColorTrackingEnabled()) {
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material->getAmbientRGBA());
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material->getDiffuseRGBA());
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material->getSpecularRGBA());
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material->getEmissiveRGBA());
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material->getShininess());
        s_lightingDisabled = false;
    }
    s_currentMaterial = material;
}

void disableLighting()
{
    if (!s_lightingDisabled) {
        glDisable(GL_LIGHTING);
        glDisable(GL_NORMALIZE);
        s_lightingDisabled = true;
    }
}

void applyCompositingMode(const boost::shared_ptr<CompositingMode>& mode)
{
    // A non-null compositing mode has no pointer cache and is resent on every call.
    if (!mode) {
        applyDefaultCompositing();
    } else {
        if (mode->isDepthOffsetZero()) {
            glDisable(GL_POLYGON_OFFSET_FILL);
        } else {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(mode->getDepthOffsetFactor(), mode->getDepthOffsetUnits());
        }
        enableDepthTest(mode->isDepthTestEnabled());
        // A threshold of exactly zero means no alpha test.
        if (mode->getAlphaThreshold() == 0.0f) {
            glAlphaFunc(GL_ALWAYS, 0.0f);
            glDisable(GL_ALPHA_TEST);
        } else {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, mode->getAlphaThreshold());
        }
        const GLboolean color = mode->isColorWriteEnabled() ? GL_TRUE : GL_FALSE;
        glColorMask(color, color, color, mode->isAlphaWriteEnabled() ? GL_TRUE : GL_FALSE);
        // depthWrites() masks writes off when there is no depth buffer, whatever the mode asks.
        glDepthMask(depthWrites(mode->isDepthWriteEnabled()));
        if (mode->getBlending() == CompositingMode::REPLACE) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GLenum(mode->getSrcFactor()), GLenum(mode->getDstFactor()));
        }
        s_defaultCompositingSet = false;
    }
    s_currentCompositingMode = mode;
}

void applyDefaultCompositing()
{
    if (!s_defaultCompositingSet) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        enableDepthTest(true);
        glAlphaFunc(GL_ALWAYS, 0.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(depthWrites(true));
        glDisable(GL_BLEND);
        s_defaultCompositingSet = true;
    }
}

void applyTexture(Graphics3D&, const boost::shared_ptr<Texture2D>& texture, int unit)
{
    // Unit 1 selects GL_TEXTURE1; the parameters below apply to the texture bound on this active
    // unit.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glEnable(GL_TEXTURE_2D);
    texture->getImage()->getGLTexture()->bind();
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode(texture->getWrappingS()));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode(texture->getWrappingT()));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLfloat(texture->getGLMinFilter()));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLfloat(texture->getGLMagFilter()));
    if (const GLenum function = textureFunction(texture->getBlending()))
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLfloat(function));
}

void disableTextureUnit(int unit)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    // The client unit is switched too, so the coordinate array of this unit, not another, is
    // disabled.
    glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void applyLightScope(Graphics3D& g3d, int scope)
{
    g3d.lights().applyLights(scope);
}

void resetRenderState()
{
    // Ambient light comes from AMBIENT lights alone, not from a global term.
    static const GLfloat NO_AMBIENT[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, NO_AMBIENT);
    // The flags are cleared first so the calls below issue GL commands instead of being skipped as
    // already done.
    s_fogDisabled = false;
    s_lightingDisabled = false;
    s_defaultPolygonModeSet = false;
    s_defaultCompositingSet = false;
    disableFog();
    disableLighting();
    applyDefaultPolygonMode();
    applyDefaultCompositing();
    // The pointers are cleared last, so the next apply of any part resends it in full.
    s_currentFog.reset();
    s_currentMaterial.reset();
    s_currentPolygonMode.reset();
    s_currentCompositingMode.reset();
}

}
