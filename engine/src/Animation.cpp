// Animation of any object: evaluation of its tracks, application of the summed values through
// its class's setters, and the walk over everything it refers to.
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Node.h"
#include "ombrix_m3g/Object3D.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <unordered_set>

namespace ombrix_m3g {

namespace {

// Not a number counts as the low end, so no animated value can fail a setter's range check.
float limited(float value, float low, float high)
{
    return value == value ? std::max(std::min(value, high), low) : low;
}

float atLeast(float value, float low)
{
    return value >= low ? value : low; // NaN too
}

// Fog distances are not limited; a NaN one becomes 0, the default near distance.
float fogDistance(float value)
{
    return value == value ? value : 0.0f;
}

int argb(const std::vector<float>& e, float alpha)
{
    return int(floatsToARGB(e[0], e[1], e[2], alpha));
}

int rgb(const std::vector<float>& e)
{
    return int(colorFromRGB(e[0], e[1], e[2]));
}

// Applies one property of a camera's projection, keeping the other parameters.
void applyProjection(Camera& camera, int property, float e0)
{
    float p[4];
    const int type = camera.getProjectionParams(p);
    if (type != Camera::PARALLEL && type != Camera::PERSPECTIVE)
        return;
    const bool parallel = type == Camera::PARALLEL;
    switch (property) {
    case AnimationTrack::FAR_DISTANCE:
        p[3] = parallel ? e0 : std::max(e0, FLT_MIN);
        break;
    case AnimationTrack::FIELD_OF_VIEW:
        p[0] = parallel ? std::max(e0, FLT_MIN) : std::max(e0, 0.0f);
        break;
    case AnimationTrack::NEAR_DISTANCE:
        p[2] = parallel ? e0 : std::max(e0, FLT_MIN);
        break;
    }
    if (parallel)
        camera.setParallel(p[0], p[1], p[2], p[3]);
    else
        camera.setPerspective(p[0], p[1], p[2], p[3]);
}

}

int Object3D::collectAnimation(int worldTime)
{
    int validity = INT_MAX;
    for (const boost::shared_ptr<AnimationTrack>& track : m_animationTracks) {
        const boost::shared_ptr<AnimationController>& controller = track->getController();
        if (!controller || !controller->isActive(worldTime))
            continue;
        validity = std::min(validity, controller->timeToActivity(worldTime));
        int count = 0;
        const float* values = track->getContribution(worldTime, count);
        if (count == 0)
            continue;
        auto it = m_animationValues.find(unsigned(track->getTargetProperty()));
        if (it == m_animationValues.end()) {
            m_animationValues[unsigned(track->getTargetProperty())] = HashEntry{count, std::vector<float>(values, values + count)};
        } else {
            HashEntry& sum = it->second;
            sum.values = vecAdd(sum.values.data(), sum.count, values, count);
            sum.count = int(sum.values.size());
        }
    }
    return validity;
}

void Object3D::applyAnimation()
{
    auto alphaEntry = m_animationValues.find(AnimationTrack::ALPHA);
    const float alpha = alphaEntry != m_animationValues.end() && alphaEntry->second.count >= 1
        ? alphaEntry->second.values[0]
        : 1.0f;
    Node* node = dynamic_cast<Node*>(this);
    Material* material = dynamic_cast<Material*>(this);
    Light* light = dynamic_cast<Light*>(this);
    Fog* fog = dynamic_cast<Fog*>(this);
    Camera* camera = dynamic_cast<Camera*>(this);
    Transformable* transformable = dynamic_cast<Transformable*>(this);

    for (auto& entry : m_animationValues) {
        std::vector<float>& e = entry.second.values;
        const int count = entry.second.count;
        switch (entry.first) {
        case AnimationTrack::ALPHA:
            if (node && count >= 1)
                node->setAlphaFactor(limited(e[0], 0.0f, 1.0f));
            break;
        case AnimationTrack::AMBIENT_COLOR:
            if (material && count >= 3)
                material->setColor(Material::AMBIENT, argb(e, 1.0f));
            break;
        case AnimationTrack::COLOR:
            if (count < 3)
                break;
            if (VertexBuffer* vertices = dynamic_cast<VertexBuffer*>(this))
                vertices->setDefaultColor(argb(e, alpha));
            else if (light)
                light->setColor(rgb(e));
            else if (fog)
                fog->setColor(rgb(e));
            else if (Background* background = dynamic_cast<Background*>(this))
                background->setColor(argb(e, alpha));
            else if (Texture2D* texture = dynamic_cast<Texture2D*>(this))
                texture->setBlendColor(rgb(e));
            break;
        case AnimationTrack::DENSITY:
            if (fog && count >= 1)
                fog->setDensity(atLeast(e[0], 0.0f));
            break;
        case AnimationTrack::DIFFUSE_COLOR:
            if (material && count >= 3)
                material->setColor(Material::DIFFUSE, argb(e, alpha));
            break;
        case AnimationTrack::EMISSIVE_COLOR:
            if (material && count >= 3)
                material->setColor(Material::EMISSIVE, argb(e, 1.0f));
            break;
        case AnimationTrack::FAR_DISTANCE:
        case AnimationTrack::NEAR_DISTANCE:
            if (count < 1)
                break;
            if (camera)
                applyProjection(*camera, int(entry.first), e[0]);
            else if (fog && entry.first == AnimationTrack::FAR_DISTANCE)
                fog->setLinear(fog->getNearDistance(), fogDistance(e[0]));
            else if (fog)
                fog->setLinear(fogDistance(e[0]), fog->getFarDistance());
            break;
        case AnimationTrack::FIELD_OF_VIEW:
            if (camera && count >= 1)
                applyProjection(*camera, int(entry.first), e[0]);
            break;
        case AnimationTrack::INTENSITY:
            if (light && count >= 1)
                light->setIntensity(e[0]);
            break;
        case AnimationTrack::ORIENTATION:
            if (transformable && count >= 4) {
                quatNormalize(e.data());
                const std::array<float, 4> angleAxis = quatToAxisAngle(e.data());
                transformable->setOrientation(angleAxis[0], angleAxis[1], angleAxis[2], angleAxis[3]);
            }
            break;
        case AnimationTrack::PICKABILITY:
            if (node && count >= 1)
                node->setPickingEnable(e[0] >= 0.5f);
            break;
        case AnimationTrack::SCALE:
            if (transformable && count == 1)
                transformable->setScale(e[0], e[0], e[0]);
            else if (transformable && count == 3)
                transformable->setScale(e[0], e[1], e[2]);
            break;
        case AnimationTrack::SHININESS:
            if (material && count >= 1)
                material->setShininess(limited(e[0], 0.0f, 128.0f));
            break;
        case AnimationTrack::SPECULAR_COLOR:
            if (material && count >= 3)
                material->setColor(Material::SPECULAR, argb(e, 1.0f));
            break;
        case AnimationTrack::SPOT_ANGLE:
            if (light && count >= 1)
                light->setSpotAngle(limited(e[0], 0.0f, 90.0f));
            break;
        case AnimationTrack::SPOT_EXPONENT:
            if (light && count >= 1)
                light->setSpotExponent(limited(e[0], 0.0f, 128.0f));
            break;
        case AnimationTrack::TRANSLATION:
            if (transformable && count >= 3)
                transformable->setTranslation(e[0], e[1], e[2]);
            break;
        case AnimationTrack::VISIBILITY:
            if (node && count >= 1)
                node->setRenderingEnable(e[0] >= 0.5f);
            break;
        default: // CROP and MORPH_WEIGHTS change nothing here
            break;
        }
    }
}

// Depth first over the references, without recursion. An object reachable along two paths is
// animated twice, but one already on the current path is not entered again, so a reference
// cycle (a track added to its own controller) ends.
int Object3D::animate(int worldTime)
{
    struct Frame {
        Object3D* object;
        std::vector<boost::shared_ptr<Object3D>> references;
        size_t next;
    };
    std::vector<Frame> path;
    std::unordered_set<const Object3D*> onPath;
    int validity = INT_MAX;
    // The references are held by the frame of the object that lists them.
    auto enter = [&](Object3D* object) {
        object->m_animationValues.clear();
        validity = std::min(validity, object->collectAnimation(worldTime));
        object->applyAnimation();
        const int count = object->getReferences(nullptr, 0);
        std::vector<boost::shared_ptr<Object3D>> references(size_t(std::max(count, 0)));
        if (count > 0)
            object->getReferences(references.data(), count);
        path.push_back(Frame{object, std::move(references), 0});
        onPath.insert(object);
    };
    enter(this);
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next == top.references.size()) {
            onPath.erase(top.object);
            path.pop_back();
            continue;
        }
        const boost::shared_ptr<Object3D> reference = top.references[top.next++];
        if (reference && !onPath.count(reference.get()))
            enter(reference.get());
    }
    return validity;
}

}
