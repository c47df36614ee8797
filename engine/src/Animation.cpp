// Animation of any object: evaluation of its tracks, application of the summed values through
// its class's setters, and the walk over everything it refers to.
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/KeyframeSequence.h"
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
#include <typeinfo>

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

int argb(const float* e, float alpha)
{
    return int(floatsToARGB(e[0], e[1], e[2], alpha));
}

int rgb(const float* e)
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

// An object animates a few properties: a walk along them beats a search.
template <class Entries>
auto firstNotBelow(Entries& entries, unsigned int property)
{
    auto it = entries.begin();
    while (it != entries.end() && it->first < property)
        ++it;
    return it;
}

template <class Entries>
auto* sumOf(Entries& entries, unsigned int property)
{
    auto it = firstNotBelow(entries, property);
    return it != entries.end() && it->first == property ? &it->second : nullptr;
}

}

Object3D::HashEntry& Object3D::addAnimationSum(unsigned int property)
{
    return m_animationValues.insert(firstNotBelow(m_animationValues, property), {property, HashEntry()})->second;
}

int Object3D::collectAnimation(int worldTime)
{
    for (auto& entry : m_animationValues)
        entry.second.count = 0;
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
        const unsigned int property = unsigned(track->getTargetProperty());
        HashEntry* found = sumOf(m_animationValues, property);
        HashEntry& sum = found != nullptr ? *found : addAnimationSum(property);
        if (sum.count == 0) {
            // Most properties have one track: its own array serves until a second one comes.
            sum.values = values;
            sum.count = count;
            continue;
        }
        // The sum has as many elements as the shorter of the two.
        const size_t summed = size_t(std::min(sum.count, count));
        if (sum.values == sum.sum.data())
            sum.sum.resize(summed);
        else
            sum.sum.assign(sum.values, sum.values + summed);
        for (size_t i = 0; i < summed; ++i)
            sum.sum[i] += values[i];
        sum.values = sum.sum.data();
        sum.count = int(summed);
    }
    return validity;
}

namespace {

// A cast of the animated object made only when a property needs it: dynamic casts are the
// dearest part of applying a few values.
template <class T>
class CastOnDemand {
public:
    explicit CastOnDemand(Object3D* object) : m_object(object) {}
    T* get()
    {
        if (!m_done) {
            m_cast = castOf(m_object);
            m_done = true;
        }
        return m_cast;
    }

private:
    // Whether an object is a T depends on its class alone, so the answer for the class asked
    // about last is kept: a scene animates runs of objects of one class.
    static T* castOf(Object3D* object)
    {
        thread_local const std::type_info* lastClass = nullptr;
        thread_local bool lastIsT = false;
        const std::type_info* objectClass = &typeid(*object);
        if (objectClass != lastClass) {
            lastIsT = dynamic_cast<T*>(object) != nullptr;
            lastClass = objectClass;
        }
        return lastIsT ? static_cast<T*>(object) : nullptr;
    }

    Object3D* m_object;
    T* m_cast = nullptr;
    bool m_done = false;
};

// Nodes are the transformables animated most; the node cast, often made already, serves them.
// The answer is kept, as three properties ask for it.
class TransformableOnDemand {
public:
    TransformableOnDemand(CastOnDemand<Node>& nodeCast, Object3D* object) : m_nodeCast(nodeCast), m_otherCast(object) {}
    Transformable* get()
    {
        if (!m_done) {
            Node* node = m_nodeCast.get();
            m_transformable = node != nullptr ? node : m_otherCast.get();
            m_done = true;
        }
        return m_transformable;
    }

private:
    CastOnDemand<Node>& m_nodeCast;
    CastOnDemand<Transformable> m_otherCast;
    Transformable* m_transformable = nullptr;
    bool m_done = false;
};

}

void Object3D::applyAnimation()
{
    const HashEntry* alphaSum = sumOf(m_animationValues, AnimationTrack::ALPHA);
    const float alpha = alphaSum != nullptr && alphaSum->count >= 1 ? alphaSum->values[0] : 1.0f;
    CastOnDemand<Node> nodeCast(this);
    CastOnDemand<Material> materialCast(this);
    CastOnDemand<Light> lightCast(this);
    CastOnDemand<Fog> fogCast(this);
    CastOnDemand<Camera> cameraCast(this);
    TransformableOnDemand transformableCast(nodeCast, this);
    // Translation, orientation and scale are stored first and announced once, after the last
    // property or when a setter throws: each announcement walks up to the parent.
    struct TransformChange {
        Transformable* changed = nullptr;
        ~TransformChange()
        {
            if (changed != nullptr)
                changed->changed();
        }
    } transformChange;

    for (auto& entry : m_animationValues) {
        const float* e = entry.second.values;
        const int count = entry.second.count;
        if (count == 0)
            continue;
        switch (entry.first) {
        case AnimationTrack::ALPHA:
            if (Node* node = nodeCast.get(); node && count >= 1)
                node->setAlphaFactor(limited(e[0], 0.0f, 1.0f));
            break;
        case AnimationTrack::AMBIENT_COLOR:
            if (Material* material = materialCast.get(); material && count >= 3)
                material->setColor(Material::AMBIENT, argb(e, 1.0f));
            break;
        case AnimationTrack::COLOR:
            if (count < 3)
                break;
            if (VertexBuffer* vertices = dynamic_cast<VertexBuffer*>(this))
                vertices->setDefaultColor(argb(e, alpha));
            else if (Light* light = lightCast.get())
                light->setColor(rgb(e));
            else if (Fog* fog = fogCast.get())
                fog->setColor(rgb(e));
            else if (Background* background = dynamic_cast<Background*>(this))
                background->setColor(argb(e, alpha));
            else if (Texture2D* texture = dynamic_cast<Texture2D*>(this))
                texture->setBlendColor(rgb(e));
            break;
        case AnimationTrack::DENSITY:
            if (Fog* fog = fogCast.get(); fog && count >= 1)
                fog->setDensity(atLeast(e[0], 0.0f));
            break;
        case AnimationTrack::DIFFUSE_COLOR:
            if (Material* material = materialCast.get(); material && count >= 3)
                material->setColor(Material::DIFFUSE, argb(e, alpha));
            break;
        case AnimationTrack::EMISSIVE_COLOR:
            if (Material* material = materialCast.get(); material && count >= 3)
                material->setColor(Material::EMISSIVE, argb(e, 1.0f));
            break;
        case AnimationTrack::FAR_DISTANCE:
        case AnimationTrack::NEAR_DISTANCE:
            if (count < 1)
                break;
            if (Camera* camera = cameraCast.get())
                applyProjection(*camera, int(entry.first), e[0]);
            else if (Fog* fog = fogCast.get(); fog && entry.first == AnimationTrack::FAR_DISTANCE)
                fog->setLinear(fog->getNearDistance(), fogDistance(e[0]));
            else if (fog)
                fog->setLinear(fogDistance(e[0]), fog->getFarDistance());
            break;
        case AnimationTrack::FIELD_OF_VIEW:
            if (Camera* camera = cameraCast.get(); camera && count >= 1)
                applyProjection(*camera, int(entry.first), e[0]);
            break;
        case AnimationTrack::INTENSITY:
            if (Light* light = lightCast.get(); light && count >= 1)
                light->setIntensity(e[0]);
            break;
        case AnimationTrack::ORIENTATION:
            if (Transformable* transformable = transformableCast.get(); transformable && count >= 4) {
                float q[4] = {e[0], e[1], e[2], e[3]};
                quatNormalize(q);
                const std::array<float, 4> angleAxis = quatToAxisAngle(q);
                transformable->storeOrientation(angleAxis[0], angleAxis[1], angleAxis[2], angleAxis[3]);
                transformChange.changed = transformable;
            }
            break;
        case AnimationTrack::PICKABILITY:
            if (Node* node = nodeCast.get(); node && count >= 1)
                node->setPickingEnable(e[0] >= 0.5f);
            break;
        case AnimationTrack::SCALE:
            if (Transformable* transformable = transformableCast.get(); transformable && (count == 1 || count == 3)) {
                if (count == 1)
                    transformable->storeScale(e[0], e[0], e[0]);
                else
                    transformable->storeScale(e[0], e[1], e[2]);
                transformChange.changed = transformable;
            }
            break;
        case AnimationTrack::SHININESS:
            if (Material* material = materialCast.get(); material && count >= 1)
                material->setShininess(limited(e[0], 0.0f, 128.0f));
            break;
        case AnimationTrack::SPECULAR_COLOR:
            if (Material* material = materialCast.get(); material && count >= 3)
                material->setColor(Material::SPECULAR, argb(e, 1.0f));
            break;
        case AnimationTrack::SPOT_ANGLE:
            if (Light* light = lightCast.get(); light && count >= 1)
                light->setSpotAngle(limited(e[0], 0.0f, 90.0f));
            break;
        case AnimationTrack::SPOT_EXPONENT:
            if (Light* light = lightCast.get(); light && count >= 1)
                light->setSpotExponent(limited(e[0], 0.0f, 128.0f));
            break;
        case AnimationTrack::TRANSLATION:
            if (Transformable* transformable = transformableCast.get(); transformable && count >= 3) {
                transformable->storeTranslation(e[0], e[1], e[2]);
                transformChange.changed = transformable;
            }
            break;
        case AnimationTrack::VISIBILITY:
            if (Node* node = nodeCast.get(); node && count >= 1)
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
    // The references of every object on the path, back to back on one stack; each frame knows
    // where its own begin and which comes next. Plain pointers: animating changes values only,
    // never references, so every object listed stays owned by the one that lists it.
    struct Frame {
        Object3D* object;
        size_t begin;
        size_t next;
    };
    std::vector<Frame> path;
    std::vector<Object3D*> references;
    ReferenceList list(references);
    int validity = INT_MAX;
    // Controllers and sequences, most of the objects reached, refer to nothing but their own
    // tracks: without tracks there is nothing to do in them. Their exact classes only, since a
    // subclass may list more.
    auto isBareLeaf = [](const Object3D& object) {
        const std::type_info* objectClass = &typeid(object);
        return object.m_animationTracks.empty()
            && (objectClass == &typeid(AnimationController) || objectClass == &typeid(KeyframeSequence));
    };
    // A track refers to its own tracks, its controller and its sequence: when all of these are
    // bare, nothing below it needs a visit.
    auto isBareTrack = [&isBareLeaf](Object3D& object) {
        if (&typeid(object) != &typeid(AnimationTrack) || !object.m_animationTracks.empty())
            return false;
        const AnimationTrack& track = static_cast<AnimationTrack&>(object);
        const AnimationController* controller = track.getController().get();
        const KeyframeSequence* sequence = track.getKeyframeSequence().get();
        return (!controller || isBareLeaf(*controller)) && (!sequence || isBareLeaf(*sequence));
    };
    auto enter = [&](Object3D* object) {
        // Most objects reached (controllers, sequences, vertex data) have no tracks of their own.
        if (!object->m_animationTracks.empty()) {
            validity = std::min(validity, object->collectAnimation(worldTime));
            object->applyAnimation();
        }
        if (isBareTrack(*object))
            return;
        // Listed as plain pointers, which spares two atomic count changes per reference.
        const size_t begin = references.size();
        object->listReferences(list);
        if (references.size() == begin)
            return; // nothing below it: no frame needed
        path.push_back(Frame{object, begin, begin});
        object->m_onAnimationPath = true;
    };
    // Leaves every frame still open, also when a setter throws, so no object stays marked.
    struct PathGuard {
        std::vector<Frame>& path;
        ~PathGuard()
        {
            for (const Frame& frame : path)
                frame.object->m_onAnimationPath = false;
        }
    } guard{path};
    enter(this);
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next == references.size()) {
            top.object->m_onAnimationPath = false;
            references.resize(top.begin);
            path.pop_back();
            continue;
        }
        Object3D* const reference = references[top.next++];
        if (reference && !reference->m_onAnimationPath && !isBareLeaf(*reference))
            enter(reference);
    }
    return validity;
}

}
