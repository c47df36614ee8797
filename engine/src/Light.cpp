/*
 * Represents a scene light and sends it to fixed-function OpenGL ES lighting. The setters store
 * the mode, color, intensity, spot and attenuation values and mark each change in m_dirty. bind
 * gives the light a GL light number and a position and direction under a transform. apply then
 * sends only what changed since the last apply and enables that GL light. unbind and disable turn
 * the GL light off, and rootChanging keeps the light registered with the World at the root of its
 * tree. duplicateImpl and load fill a Light through the same setters, so their values are checked
 * and flagged the same way.
 */
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/World.h"

#include <GLES/gl.h>

#include <algorithm>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// Gives the name that print shows for a mode; any value outside the four modes prints as UNKNOWN.
const char* modeName(int mode)
{
    switch (mode) {
    case Light::AMBIENT:
        return "AMBIENT";
    case Light::DIRECTIONAL:
        return "DIRECTIONAL";
    case Light::OMNI:
        return "OMNI";
    case Light::SPOT:
        return "SPOT";
    }
    return "UNKNOWN";
}

// Sent in place of the color for the components that the current mode must not light.
const GLfloat BLACK[4] = {0.0f, 0.0f, 0.0f, 0.0f};

}

Light::Light() {}

Light::~Light() {}

// Every Light made here has run init before the caller gets it.
boost::shared_ptr<Light> Light::create()
{
    boost::shared_ptr<Light> light(new Light);
    light->init();
    return light;
}

void Light::init()
{
    Node::init();
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Light::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Light", shared_from_this());
}
#endif

void Light::setRenderingEnable(bool enable)
{
    Node::setRenderingEnable(enable);
}

// getRoot still gives the old root here, so the light leaves the old World's list and joins the
// new one; a root that is not a World is skipped on either side.
void Light::rootChanging(const boost::shared_ptr<Node>& newRoot)
{
    const boost::shared_ptr<Light> self = boost::static_pointer_cast<Light>(shared_from_this());
    if (World* oldWorld = dynamic_cast<World*>(getRoot().get()))
        oldWorld->removeLight(self);
    if (World* newWorld = dynamic_cast<World*>(newRoot.get()))
        newWorld->addLight(self);
}

// No range check is made; apply turns the GL light off for a mode outside AMBIENT..SPOT.
void Light::setMode(int mode)
{
    m_mode = mode;
    m_dirty |= MODE_CHANGED;
}

// Takes the low three bytes as red, green and blue, and ignores the top byte. For example,
// 0x8040FF at intensity 1 gives about 0.502, 0.251 and 1.0; an intensity of 2 doubles them past 1.
void Light::updateScaledColor()
{
    m_scaledColor[0] = float((m_color >> 16) & 0xFF) * m_intensity / 255.0f;
    m_scaledColor[1] = float((m_color >> 8) & 0xFF) * m_intensity / 255.0f;
    m_scaledColor[2] = float(m_color & 0xFF) * m_intensity / 255.0f;
}

void Light::setColor(int rgb)
{
    m_color = rgb;
    updateScaledColor();
    m_dirty |= COLOR_CHANGED;
}

void Light::setIntensity(float intensity)
{
    m_intensity = intensity;
    updateScaledColor();
    m_dirty |= COLOR_CHANGED;
}

void Light::setSpotAngle(float angle)
{
    // The test is written negated so that NaN fails it as well as values outside 0 to 90.
    if (!(angle >= 0.0f && angle <= 90.0f))
        throw std::invalid_argument("Invalid spotlight angle -- value out of range.");
    m_spotAngle = angle;
    m_dirty |= SPOT_ANGLE_CHANGED;
}

void Light::setSpotExponent(float exponent)
{
    if (!(exponent >= 0.0f && exponent <= 128.0f))
        throw std::invalid_argument("Invalid spotlight exponent -- value out of range.");
    m_spotExponent = exponent;
    m_dirty |= SPOT_EXPONENT_CHANGED;
}

void Light::setAttenuation(float constant, float linear, float quadratic)
{
    if (constant < 0.0f || linear < 0.0f || quadratic < 0.0f)
        throw std::invalid_argument("Invalid Attenuation value - negative values not allowed.");
    // At least one factor must be positive.
    if (constant == 0.0f && linear == 0.0f && quadratic == 0.0f)
        throw std::invalid_argument("Invalid Attenuation values - all are zero.");
    m_attenuation[0] = constant;
    m_attenuation[1] = linear;
    m_attenuation[2] = quadratic;
    m_dirty |= ATTENUATION_CHANGED;
}

void Light::bind(int glLight, const Transform& transform)
{
    // Nothing sent to a different GL light counts any more, so every value is flagged for sending.
    if (glLight != m_glLight)
        m_dirty = ALL_CHANGED;
    m_glLight = glLight;
    // The light's origin (w = 1) and its +Z axis (w = 0, so it is not translated) are taken into
    // the space of the transform.
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float direction[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    transform.transform(4, position);
    transform.transform(4, direction);
    // When neither has moved, m_positionChanged stays as it is and nothing is resent.
    if (std::equal(position, position + 4, m_position) && std::equal(direction, direction + 4, m_direction))
        return;
    std::copy(position, position + 4, m_position);
    std::copy(direction, direction + 4, m_direction);
    m_positionChanged = true;
}

void Light::unbind()
{
    // The GL light would otherwise go on lighting the scene.
    disable();
    // m_positionChanged is set so that the next apply after a new bind sends the position again.
    m_glLight = UNBOUND;
    m_dirty = ALL_CHANGED;
    m_positionChanged = true;
}

void Light::disable()
{
    if (m_glLight != UNBOUND)
        glDisable(GLenum(m_glLight));
}

// An ambient light puts its color in GL_AMBIENT only. Other modes put it in diffuse and specular
// and leave ambient black. Alpha is always 1.
void Light::sendColor(bool ambient)
{
    const GLfloat color[4] = {m_scaledColor[0], m_scaledColor[1], m_scaledColor[2], 1.0f};
    const GLenum light = GLenum(m_glLight);
    glLightfv(light, GL_AMBIENT, ambient ? color : BLACK);
    glLightfv(light, GL_DIFFUSE, ambient ? BLACK : color);
    glLightfv(light, GL_SPECULAR, ambient ? BLACK : color);
}

// With stored false, the factors 1, 0, 0 leave the light unattenuated, as directional and ambient
// lights need.
void Light::sendAttenuation(bool stored)
{
    const GLenum light = GLenum(m_glLight);
    glLightf(light, GL_CONSTANT_ATTENUATION, stored ? m_attenuation[0] : 1.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, stored ? m_attenuation[1] : 0.0f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, stored ? m_attenuation[2] : 0.0f);
}

void Light::apply()
{
    if (m_glLight == UNBOUND)
        return;
    const GLenum light = GLenum(m_glLight);
    // The light is switched off without clearing m_dirty or m_positionChanged, so all pending
    // changes are still sent once it can be applied again.
    if (!isRenderingEnabled() || m_mode < AMBIENT || m_mode > SPOT) {
        glDisable(light);
        return;
    }
    // A mode change means every value sent so far was for another kind of light, so each group is
    // resent.
    const bool modeChanged = (m_dirty & MODE_CHANGED) != 0;
    const bool colorChanged = modeChanged || (m_dirty & COLOR_CHANGED);
    const bool attenuationChanged = modeChanged || (m_dirty & ATTENUATION_CHANGED);
    const bool positionChanged = modeChanged || m_positionChanged;

    if (colorChanged)
        sendColor(m_mode == AMBIENT);
    if (attenuationChanged)
        sendAttenuation(m_mode == OMNI || m_mode == SPOT);
    if (positionChanged && m_mode != AMBIENT)
        glLightfv(light, GL_POSITION, m_mode == DIRECTIONAL ? m_direction : m_position);
    if (m_mode == SPOT) {
        if (positionChanged) {
            // GL's spot direction is the way the light shines, which is the negated +Z axis.
            const GLfloat spotDirection[3] = {-m_direction[0], -m_direction[1], -m_direction[2]};
            glLightfv(light, GL_SPOT_DIRECTION, spotDirection);
        }
        if (modeChanged || (m_dirty & SPOT_ANGLE_CHANGED))
            glLightf(light, GL_SPOT_CUTOFF, m_spotAngle);
        if (modeChanged || (m_dirty & SPOT_EXPONENT_CHANGED))
            glLightf(light, GL_SPOT_EXPONENT, m_spotExponent);
    } else if (modeChanged) {
        // A GL light that served a spot light must not keep its cone.
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        glLightf(light, GL_SPOT_EXPONENT, 0.0f);
    }
    glEnable(light);
    // Cleared only after all changes have been sent.
    m_dirty = 0;
    m_positionChanged = false;
}

boost::shared_ptr<Object3D> Light::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // With no target, a new Light is made; a target that is not a Light gets only the Node part
    // copied.
    if (!target)
        target = Light::create();
    Node::duplicateImpl(target);
    if (Light* copy = dynamic_cast<Light*>(target.get())) {
        // Going through the setters recomputes the scaled color and sets the dirty flags on the
        // copy.
        copy->setAttenuation(m_attenuation[0], m_attenuation[1], m_attenuation[2]);
        copy->setColor(m_color);
        copy->setMode(m_mode);
        copy->setIntensity(m_intensity);
        copy->setSpotAngle(m_spotAngle);
        copy->setSpotExponent(m_spotExponent);
    }
    return target;
}

void Light::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Node::load(stream, objects);
    // The fields are read in the file's order: attenuation, color, mode, intensity, spot angle,
    // then spot exponent. Out-of-range values make the setters throw.
    const float constant = stream.readFloat32();
    const float linear = stream.readFloat32();
    const float quadratic = stream.readFloat32();
    setAttenuation(constant, linear, quadratic);
    setColor(int(stream.readColorRGB()));
    setMode(stream.readByte());
    setIntensity(stream.readFloat32());
    setSpotAngle(stream.readFloat32());
    setSpotExponent(stream.readFloat32());
}

void Light::print()
{
    Node::print();
    printLine("Light Object");
    printLine("============");
    printField("AttenuationConstant:  %8.4f", m_attenuation[0]);
    printField("AttenuationLinear:    %8.4f", m_attenuation[1]);
    printField("AttenuationQuadratic: %8.4f", m_attenuation[2]);
    printField("ColorRGB: 0x%X", unsigned(m_color));
    printField("%s %s", "Mode:", modeName(m_mode));
    printField("Intensity:    %8.4f", m_intensity);
    printField("SpotAngle:    %8.4f", m_spotAngle);
    printField("SpotExponent: %8.4f", m_spotExponent);
}

}
