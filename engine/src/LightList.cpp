#include "ombrix_m3g/LightList.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/RenderCaches.h"

#include <GLES/gl.h>

#include <algorithm>
#include <stdexcept>

namespace ombrix_m3g {

int LightList::addLight(const boost::shared_ptr<Light>& light, const Transform* transform)
{
    if (!light)
        throw std::invalid_argument("Graphics3D.addLight() -- light is null");
    const int index = size();
    m_lights.push_back(Entry{light, transform ? *transform : s_identityTransform});
    light->bind(GL_LIGHT0 + index, m_lights.back().transform);
    return index;
}

void LightList::setLight(int index, const boost::shared_ptr<Light>& light, const Transform* transform)
{
    if (index < 0 || index >= size())
        throw std::out_of_range("index out of range");
    if (light) {
        Entry& entry = m_lights[size_t(index)];
        // The light it replaces gives up the GL light: should it come back to this entry, it
        // must send everything again, since the new light has overwritten it.
        if (entry.light != light)
            entry.light->unbind();
        entry.light = light;
        entry.transform.set(transform ? *transform : s_identityTransform);
        light->bind(GL_LIGHT0 + index, entry.transform);
    } else {
        // The later entries move down, each to the GL light of its new index, so that a light
        // added later finds its own GL light free; the last GL light is held by none now.
        m_lights[size_t(index)].light->unbind();
        m_lights.erase(m_lights.begin() + index);
        for (size_t i = size_t(index); i < m_lights.size(); ++i)
            m_lights[i].light->bind(GLenum(GL_LIGHT0 + i), m_lights[i].transform);
        glDisable(GLenum(GL_LIGHT0 + m_lights.size()));
    }
}

const boost::shared_ptr<Light>& LightList::getLight(int index) const
{
    static const boost::shared_ptr<Light> none;
    return index >= 0 && index < size() ? m_lights[size_t(index)].light : none;
}

void LightList::removeAll()
{
    for (const Entry& entry : m_lights)
        entry.light->unbind();
    m_lights.clear();
}

void LightList::forgetSentState()
{
    GLint glLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &glLights);
    std::vector<bool> bound(size_t(std::max(glLights, 0)), false);
    for (const Entry& entry : m_lights) {
        entry.light->invalidateSentState();
        const int index = entry.light->getGLLight() - GL_LIGHT0;
        if (index >= 0 && index < glLights)
            bound[size_t(index)] = true;
    }
    for (int i = 0; i < glLights; ++i)
        if (!bound[size_t(i)])
            glDisable(GLenum(GL_LIGHT0 + i));
}

void LightList::applyLights(int scope)
{
    if (m_lightSpace != s_lightSpaceGeneration) {
        m_lightSpace = s_lightSpaceGeneration;
        for (const Entry& entry : m_lights)
            entry.light->invalidateSentPosition();
    }
    for (const Entry& entry : m_lights) {
        if ((entry.light->getScope() & scope) != 0)
            entry.light->apply();
        else
            entry.light->disable();
    }
}

}
