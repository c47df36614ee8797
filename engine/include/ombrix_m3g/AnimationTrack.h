/*
 * Declares the track that binds a keyframe sequence and an optional controller to one target
 * property of the object holding it. Tracks come from create or from the Loader, which may use the
 * protected constructor and init. getContribution gives the weighted sample at a world time, with
 * its float count returned through count, or null and 0 when the track is inactive.
 */
#ifndef OMBRIX_M3G_ANIMATIONTRACK_H
#define OMBRIX_M3G_ANIMATIONTRACK_H

#include "ombrix_m3g/Object3D.h"

#include <vector>

namespace ombrix_m3g {

class AnimationController;
class KeyframeSequence;

// Binds a keyframe sequence and a controller to one animated property of the object that
// holds the track.
class AnimationTrack : public Object3D {
public:
    // The target properties are consecutive values from 256 to 276, in alphabetical order.
    enum Property {
        ALPHA = 256,
        AMBIENT_COLOR = 257,
        COLOR = 258,
        CROP = 259,
        DENSITY = 260,
        DIFFUSE_COLOR = 261,
        EMISSIVE_COLOR = 262,
        FAR_DISTANCE = 263,
        FIELD_OF_VIEW = 264,
        INTENSITY = 265,
        MORPH_WEIGHTS = 266,
        NEAR_DISTANCE = 267,
        ORIENTATION = 268,
        PICKABILITY = 269,
        SCALE = 270,
        SHININESS = 271,
        SPECULAR_COLOR = 272,
        SPOT_ANGLE = 273,
        SPOT_EXPONENT = 274,
        TRANSLATION = 275,
        VISIBILITY = 276,
    };

    // The property is passed as a plain int, so the signature itself accepts any value.
    static boost::shared_ptr<AnimationTrack> create(const boost::shared_ptr<KeyframeSequence>& sequence, int property);

    void listReferences(ReferenceList& list) override;
#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~AnimationTrack() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    // Replaces the controller, and a null controller may be stored.
    void setController(const boost::shared_ptr<AnimationController>& controller) { m_controller = controller; }
    const boost::shared_ptr<AnimationController>& getController() const { return m_controller; }
    const boost::shared_ptr<KeyframeSequence>& getKeyframeSequence() const { return m_sequence; }
    int getTargetProperty() const { return m_property; }

    void checkPropertyCompatibility() const;
    // The weighted sample at a world time; null with count 0 when the track is inactive.
    const float* getContribution(int worldTime, int& count);

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    AnimationTrack();
    void init(const boost::shared_ptr<KeyframeSequence>& sequence, int property);

private:
    // Private, so only the track itself can rebind the sequence, as it does during init.
    void setSequence(const boost::shared_ptr<KeyframeSequence>& sequence);

    boost::shared_ptr<AnimationController> m_controller;
    boost::shared_ptr<KeyframeSequence> m_sequence;
    // Tracks start out targeting ALPHA until init sets the property.
    int m_property = ALPHA;
    // The track's own storage for weighted sample values.
    std::vector<float> m_contribution;
};

}

#endif
