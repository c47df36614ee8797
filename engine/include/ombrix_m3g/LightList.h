#ifndef OMBRIX_M3G_LIGHTLIST_H
#define OMBRIX_M3G_LIGHTLIST_H

#include "ombrix_m3g/Transform.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace ombrix_m3g {

class Light;

// The lights of immediate rendering: entry i is bound to the OpenGL ES light GL_LIGHT0 + i; a
// light at several entries is bound to the GL light of its last one.
// Each keeps the transform it was given (the identity for none), for getTransform.
class LightList {
public:
    int addLight(const boost::shared_ptr<Light>& light, const Transform* transform);
    void setLight(int index, const boost::shared_ptr<Light>& light, const Transform* transform);
    const boost::shared_ptr<Light>& getLight(int index) const;
    // The transform of entry index, which must exist.
    const Transform& getTransform(int index) const { return m_lights[size_t(index)].transform; }
    void removeAll();
    // For a newly bound target: every light sends all it has at its next apply, and the OpenGL
    // ES lights that no entry is bound to are disabled.
    void forgetSentState();
    // Enables each light whose scope shares a bit with `scope`, disables the others.
    void applyLights(int scope);
    int size() const { return int(m_lights.size()); }

private:
    bool holds(const Light& light) const;
    // Binds every light as addLight alone would have, after an edit, and turns off the GL
    // lights below glLightsHeld that no light holds.
    void bindAsAdded(size_t glLightsHeld);

    struct Entry {
        boost::shared_ptr<Light> light;
        Transform transform;
    };
    std::vector<Entry> m_lights;
    unsigned m_lightSpace = 0; // s_lightSpaceGeneration when the lights were last applied
};

}

#endif
