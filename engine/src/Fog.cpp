/*
 * Holds the fog parameters: a mode, the exponential density, the linear near and far distances,
 * and a colour kept both as a packed RGB int and as floats. Every setter stores its values and
 * then calls markChanged(). load() reads the colour, then the mode, then only the parameters that
 * mode uses. duplicateImpl copies all fields and marks the copy changed in the same way.
 */
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <algorithm>
#include <stdexcept>

namespace ombrix_m3g {

Fog::Fog() {}

Fog::~Fog() {}

boost::shared_ptr<Fog> Fog::create()
{
    boost::shared_ptr<Fog> fog(new Fog);
    fog->init();
    return fog;
}

void Fog::init()
{
    Object3D::init();
    // The defaults are linear fog from 0 to 1, density 1 and a black colour.
    m_mode = LINEAR;
    m_density = 1.0f;
    m_nearDistance = 0.0f;
    m_farDistance = 1.0f;
    m_color = 0;
    std::fill(m_colorRGBA, m_colorRGBA + 4, 0.0f);
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Fog::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Fog", shared_from_this());
}
#endif

void Fog::setMode(int mode)
{
    m_mode = mode;
    markChanged();
}

void Fog::setLinear(float nearDistance, float farDistance)
{
    m_nearDistance = nearDistance;
    m_farDistance = farDistance;
    markChanged();
}

void Fog::setDensity(float density)
{
    // Written so that a NaN fails too: the density must stay a number, at least 0.
    if (!(density >= 0.0f))
        throw std::invalid_argument("Fog.setDensity -- density < 0");
    m_density = density;
    markChanged();
}

void Fog::setColor(int rgb)
{
    m_color = rgb;
    // Each channel is taken from the packed int and scaled to [0, 1], and alpha is always 1. For
    // example, 0x336699 gives 0.2, 0.4 and 0.6. Bits above the low 24 are ignored.
    m_colorRGBA[0] = float(((rgb >> 16) & 0xFF) / 255.0);
    m_colorRGBA[1] = float(((rgb >> 8) & 0xFF) / 255.0);
    m_colorRGBA[2] = float((rgb & 0xFF) / 255.0);
    m_colorRGBA[3] = 1.0f;
    markChanged();
}

boost::shared_ptr<Object3D> Fog::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = Fog::create();
    Object3D::duplicateImpl(target);
    // The dynamic_cast makes sure the fog fields are copied only when the target really is a Fog.
    if (Fog* copy = dynamic_cast<Fog*>(target.get())) {
        copy->m_color = m_color;
        copy->m_density = m_density;
        copy->m_farDistance = m_farDistance;
        copy->m_mode = m_mode;
        copy->m_nearDistance = m_nearDistance;
        std::copy(m_colorRGBA, m_colorRGBA + 4, copy->m_colorRGBA);
        // The copy is marked changed, just as it would be after calling its setters.
        copy->markChanged();
    }
    return target;
}

void Fog::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    setColor(int(stream.readColorRGB()));
    // The mode is kept as a local because it decides which parameters follow in the stream. A mode
    // that is neither EXPONENTIAL nor LINEAR reads no parameters.
    const uint8_t mode = stream.readByte();
    setMode(mode);
    if (mode == EXPONENTIAL) {
        setDensity(stream.readFloat32());
    } else if (mode == LINEAR) {
        const float nearDistance = stream.readFloat32();
        const float farDistance = stream.readFloat32();
        setLinear(nearDistance, farDistance);
    }
}

void Fog::print()
{
    Object3D::print();
    printLine("Fog Object");
    printLine("==========");
    printField("ColorRGB 0x%X", unsigned(m_color));
    // Only the parameters of the current mode are printed.
    if (m_mode == EXPONENTIAL) {
        printField("%s EXPONENTIAL", "Mode:");
        printField("Density: %8.4f", m_density);
    } else if (m_mode == LINEAR) {
        printField("%s LINEAR", "Mode:");
        printField("Near: %8.4f", m_nearDistance);
        printField("Far: %8.4f", m_farDistance);
    } else {
        printField("%s UNKNOWN", "Mode:");
    }
}

}
