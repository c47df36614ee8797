/*
 * Binds a keyframe sequence to one animatable property. Through an optional animation controller,
 * it turns world time into a weighted sample of that sequence. setSequence sizes a per-track
 * buffer to the sequence's component count, and getContribution samples into that buffer and
 * scales it by the controller's weight. checkPropertyCompatibility ties each property to the
 * component counts and interpolation kinds it accepts, and load runs it after reading the
 * sequence, controller and property. duplicateImpl shares the sequence and controller pointers
 * with the copy rather than duplicating those objects.
 */
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <algorithm>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// Message handed to each ReferenceList::append call in this file.
const char* const REFERENCES_OVERFLOW = "Appearance::getReferences: reference count exceeded.";

// print indexes this table with property minus ALPHA, so its order must match the property
// constants from ALPHA through VISIBILITY with no gaps.
const char* const PROPERTY_NAMES[] = {
    "ALPHA", "AMBIENT_COLOR", "COLOR", "CROP", "DENSITY", "DIFFUSE_COLOR", "EMISSIVE_COLOR",
    "FAR_DISTANCE", "FIELD_OF_VIEW", "INTENSITY", "MORPH_WEIGHTS", "NEAR_DISTANCE", "ORIENTATION",
    "PICKABILITY", "SCALE", "SHININESS", "SPECULAR_COLOR", "SPOT_ANGLE", "SPOT_EXPONENT", "TRANSLATION",
    "VISIBILITY",
};

}

AnimationTrack::AnimationTrack() {}

AnimationTrack::~AnimationTrack() {}

boost::shared_ptr<AnimationTrack> AnimationTrack::create(const boost::shared_ptr<KeyframeSequence>& sequence,
                                                         int property)
{
    boost::shared_ptr<AnimationTrack> track(new AnimationTrack);
    // init throws for a null sequence, so create never returns a track without one.
    track->init(sequence, property);
    return track;
}

void AnimationTrack::init(const boost::shared_ptr<KeyframeSequence>& sequence, int property)
{
    Object3D::init();
    // Checked here because setSequence reads the component count through the pointer.
    if (!sequence)
        throw std::invalid_argument("AnimationTrack: Keyframe sequence is null");
    setSequence(sequence);
    // The property is not checked against the sequence here; in this file only load calls
    // checkPropertyCompatibility.
    m_property = property;
}

void AnimationTrack::setSequence(const boost::shared_ptr<KeyframeSequence>& sequence)
{
    m_sequence = sequence;
    // The buffer is zero-filled to the component count and rebuilt whenever the sequence changes;
    // getContribution clamps its writes to this size.
    m_contribution.assign(size_t(sequence->getComponentCount()), 0.0f);
}

#ifdef OMBRIX_M3G_DESKTOP
jobject AnimationTrack::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "AnimationTrack", shared_from_this());
}
#endif

void AnimationTrack::checkPropertyCompatibility() const
{
    if (!m_sequence)
        throw std::invalid_argument("AnimationTrack: Keyframe sequence is null");
    const int components = m_sequence->getComponentCount();
    const int interpolation = m_sequence->getInterpolationType();
    // SLERP and SQUAD are the quaternion interpolations, and every case below except ORIENTATION
    // rejects them.
    const bool quaternion = interpolation == KeyframeSequence::SLERP || interpolation == KeyframeSequence::SQUAD;
    switch (m_property) {
    case ALPHA:
    case DENSITY:
    case FAR_DISTANCE:
    case FIELD_OF_VIEW:
    case INTENSITY:
    case NEAR_DISTANCE:
    case PICKABILITY:
    case SHININESS:
    case SPOT_ANGLE:
    case SPOT_EXPONENT:
    case VISIBILITY:
        // Scalar properties need exactly one component.
        if (components != 1 || quaternion)
            throw std::invalid_argument("KeyframeSequence is not compatible with property");
        return;
    case AMBIENT_COLOR:
    case COLOR:
    case DIFFUSE_COLOR:
    case EMISSIVE_COLOR:
    case SPECULAR_COLOR:
    case TRANSLATION:
        // Colours and translation need exactly three components.
        if (components != 3 || quaternion)
            throw std::invalid_argument("KeyframeSequence componentCount is not compatible with property");
        return;
    case CROP:
        // CROP accepts either two or four components.
        if ((components != 2 && components != 4) || quaternion)
            throw std::invalid_argument("KeyframeSequence componentCount is not compatible with CROP property");
        return;
    case ORIENTATION:
        // ORIENTATION skips the quaternion test, so any interpolation with four components passes.
        if (components != 4)
            throw std::invalid_argument("KeyframeSequence componentCount is not compatible with ORIENTATION property");
        return;
    case SCALE:
        // SCALE accepts one or three components.
        if ((components != 1 && components != 3) || quaternion)
            throw std::invalid_argument("KeyframeSequence componentCount is not compatible with SCALE property");
        return;
    }
    // Any property value matching no case, such as an unknown value read by load, ends here.
    throw std::invalid_argument("AnimationTrack:  Invalid property");
}

const float* AnimationTrack::getContribution(int worldTime, int& count)
{
    count = 0;
    // With no controller, or one not active at worldTime, the result is null with count left at 0.
    if (!m_controller || !m_controller->isActive(worldTime))
        return nullptr;
    // Sampled into the track's own storage, and weighted there: the sequence may be shared.
    const float* sample = m_sequence->getKeyframe(m_controller->getPosition(worldTime), m_contribution.data(), count);
    // Clamps to the buffer size, e.g. a count of 4 with a 3-element buffer becomes 3, so the loop
    // stays inside m_contribution.
    count = std::min(count, int(m_contribution.size()));
    const float weight = m_controller->getWeight();
    for (int i = 0; i < count; ++i)
        m_contribution[size_t(i)] = sample[i] * weight;
    return m_contribution.data();
}

void AnimationTrack::listReferences(ReferenceList& list)
{
    Object3D::listReferences(list);
    // The controller is listed before the sequence.
    list.append(m_controller, REFERENCES_OVERFLOW);
    list.append(m_sequence, REFERENCES_OVERFLOW);
}

boost::shared_ptr<Object3D> AnimationTrack::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = create(m_sequence, m_property);
    Object3D::duplicateImpl(target);
    // The copy shares the same controller.
    if (AnimationTrack* copy = dynamic_cast<AnimationTrack*>(target.get()))
        copy->setController(m_controller);
    return target;
}

void AnimationTrack::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // Sequence, controller and property are read in this order; setSequence resizes the
    // contribution buffer to the loaded sequence.
    setSequence(resolveReference<KeyframeSequence>(
        objects, stream.readUInt32(), "AnimationTrack:   file load... invalid KeyframeSequence reference index",
        "AnimationTrack:   file load... invalid KeyframeSequence being set as attribute"));
    setController(resolveReference<AnimationController>(
        objects, stream.readUInt32(), "AnimationTrack:   file load... invalid AnimationController reference index",
        "AnimationTrack:   file load... invalid AnimationController being set as attribute"));
    // Any value outside the property constants is rejected by the check that follows.
    m_property = int(stream.readUInt32());
    // Runs last because it needs both the sequence and the property.
    checkPropertyCompatibility();
}

void AnimationTrack::print()
{
    Object3D::print();
    printLine("AnimationTrack Object");
    printLine("=====================");
    printField("KeyframeSequence ID: %u", m_sequence ? unsigned(m_sequence->getUserID()) : 0u);
    printField("AnimationController ID: %u", m_controller ? unsigned(m_controller->getUserID()) : 0u);
    // The range test keeps the table index inside PROPERTY_NAMES; other values print as a number.
    if (m_property >= ALPHA && m_property <= VISIBILITY)
        printField("PropertyID: %s", PROPERTY_NAMES[m_property - ALPHA]);
    else
        printField("PropertyID: UNKNOWN(%u)", unsigned(m_property));
}

}
