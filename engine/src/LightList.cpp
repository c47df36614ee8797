#include "ombrix_m3g/LightList.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/RenderCaches.h"

#include <GLES/gl.h>

#include <stdexcept>

namespace ombrix_m3g {

int LightList::addLight(const boost::shared_ptr<Light>& light, const Transform* transform)
{
    if (!light)
        throw std::invalid_argument("Graphics3D.addLight() -- light is null");
    const int index = size();
    m_lights.push_back(light);
    light->bind(GL_LIGHT0 + index, transform ? *transform : s_identityTransform);
    return index;
}

void LightList::setLight(int index, const boost::shared_ptr<Light>& light, const Transform* transform)
{
    if (index < 0 || index >= size())
        throw std::out_of_range("index out of range");
    if (light) {
        m_lights[size_t(index)] = light;
        light->bind(GL_LIGHT0 + index, transform ? *transform : s_identityTransform);
    } else {
        // The later entries move down and keep the GL light they were bound to.
        m_lights[size_t(index)]->unbind();
        m_lights.erase(m_lights.begin() + index);
    }
}

const boost::shared_ptr<Light>& LightList::getLight(int index) const
{
    static const boost::shared_ptr<Light> none;
    return index >= 0 && index < size() ? m_lights[size_t(index)] : none;
}

void LightList::removeAll()
{
    for (const auto& light : m_lights)
        light->unbind();
    m_lights.clear();
}

void LightList::applyLights(int scope)
{
    if (m_lightSpace != s_lightSpaceGeneration) {
        m_lightSpace = s_lightSpaceGeneration;
        for (const auto& light : m_lights)
            light->invalidateSentPosition();
    }
    for (const auto& light : m_lights) {
        if ((light->getScope() & scope) != 0)
            light->apply();
        else
            light->disable();
    }
}

}
