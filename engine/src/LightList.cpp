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
    const int previous = light->getGLLight();
    m_lights.push_back(Entry{light, transform ? *transform : s_identityTransform});
    light->bind(GL_LIGHT0 + index, m_lights.back().transform);
    // A light added again leaves the GL light of its earlier entry, which no light holds now.
    if (previous != Light::UNBOUND && previous != GL_LIGHT0 + index)
        glDisable(GLenum(previous));
    return index;
}

void LightList::setLight(int index, const boost::shared_ptr<Light>& light, const Transform* transform)
{
    if (index < 0 || index >= size())
        throw std::out_of_range("index out of range");
    const size_t glLightsHeld = m_lights.size();
    const boost::shared_ptr<Light> replaced = m_lights[size_t(index)].light;
    if (light) {
        Entry& entry = m_lights[size_t(index)];
        entry.light = light;
        entry.transform.set(transform ? *transform : s_identityTransform);
    } else {
        m_lights.erase(m_lights.begin() + index);
    }
    // A light that left the list gives up its GL light: should it come back, it must send
    // everything again, since another light may have overwritten it.
    if (replaced != light && !holds(*replaced))
        replaced->unbind();
    bindAsAdded(glLightsHeld);
}

bool LightList::holds(const Light& light) const
{
    return std::any_of(m_lights.begin(), m_lights.end(), [&](const Entry& e) { return e.light.get() == &light; });
}

void LightList::bindAsAdded(size_t glLightsHeld)
{
    // As addLight alone leaves them: entry i is GL_LIGHT0 + i, and a light at several entries
    // holds the GL light of its last one (a light that stays where it was sends nothing again).
    for (size_t i = 0; i < m_lights.size(); ++i) {
        const Light* light = m_lights[i].light.get();
        const bool last = std::none_of(m_lights.begin() + std::ptrdiff_t(i) + 1, m_lights.end(),
                                       [&](const Entry& later) { return later.light.get() == light; });
        if (last)
            m_lights[i].light->bind(GLenum(GL_LIGHT0 + i), m_lights[i].transform);
    }
    // The GL lights that no light holds any more go off.
    for (size_t gl = 0; gl < glLightsHeld; ++gl) {
        const bool held = std::any_of(m_lights.begin(), m_lights.end(), [&](const Entry& e) {
            return e.light->getGLLight() == int(GL_LIGHT0 + gl);
        });
        if (!held)
            glDisable(GLenum(GL_LIGHT0 + gl));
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
