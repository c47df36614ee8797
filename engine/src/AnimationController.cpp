/*
 * Maps world time to a position in an animation sequence through a linear mapping anchored at a
 * stored (world time, sequence time) pair and scaled by a speed. setPosition moves the anchor.
 * setSpeed first re-anchors at the current position so the mapping stays continuous. getPosition
 * evaluates the mapping. A blending weight and an active interval are stored alongside it, and
 * create, duplicateImpl and load build or fill the object through the same setters and fields.
 */
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <cstdio>
#include <stdexcept>

namespace ombrix_m3g {

AnimationController::AnimationController() {}

AnimationController::~AnimationController() {}

boost::shared_ptr<AnimationController> AnimationController::create()
{
    boost::shared_ptr<AnimationController> controller(new AnimationController);
    // create pairs construction with init, which the constructor itself does not do.
    controller->init();
    return controller;
}

void AnimationController::init()
{
    Object3D::init();
    // Unlike resetToDefaults, which sets the weight to 0, init sets it to 1.
    m_weight = 1.0f;
}

#ifdef OMBRIX_M3G_DESKTOP
jobject AnimationController::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "AnimationController", shared_from_this());
}
#endif

void AnimationController::resetToDefaults()
{
    Object3D::resetToDefaults();
    m_activeIntervalStart = 0;
    m_activeIntervalEnd = 0;
    m_weight = 0.0f;
    m_speed = 1.0f;
    m_refSequenceTime = 0.0f;
    m_refWorldTime = 0;
}

void AnimationController::setActiveInterval(int start, int end)
{
    // An interval with start equal to end is accepted; only a reversed one throws.
    if (start > end)
        throw std::invalid_argument("Invalid active interval");
    m_activeIntervalStart = start;
    m_activeIntervalEnd = end;
}

void AnimationController::setWeight(float weight)
{
    if (!(weight >= 0.0f)) // NaN too
        throw std::invalid_argument("Invalid blending weight");
    m_weight = weight;
}

void AnimationController::setSpeed(float speed, int worldTime)
{
    // Re-anchors at the position the old speed gives for worldTime, so the position does not jump.
    // Example: anchor (world 100, seq 0), speed 1, setSpeed(2, 300) gives anchor (300, 200), and
    // world 400 then maps to 200 + 100*2 = 400.
    m_refSequenceTime = getPosition(worldTime);
    m_refWorldTime = worldTime;
    m_speed = speed;
}

void AnimationController::setPosition(float sequenceTime, int worldTime)
{
    m_refSequenceTime = sequenceTime;
    m_refWorldTime = worldTime;
}

float AnimationController::getPosition(int worldTime) const
{
    // The difference of two ints needs 33 bits.
    const int64_t elapsed = int64_t(worldTime) - int64_t(m_refWorldTime);
    // Example: anchor (1000, 5.0) and speed 0.5 give, for world time 1200, 200*0.5 + 5 = 105.
    return float(elapsed) * m_speed + m_refSequenceTime;
}

boost::shared_ptr<Object3D> AnimationController::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // With no target a fresh controller is created; a supplied target is filled in place.
    if (!target)
        target = create();
    Object3D::duplicateImpl(target);
    // A target of another type gets only the base-class state copied.
    if (AnimationController* copy = dynamic_cast<AnimationController*>(target.get())) {
        copy->m_activeIntervalStart = m_activeIntervalStart;
        copy->m_activeIntervalEnd = m_activeIntervalEnd;
        copy->m_refSequenceTime = m_refSequenceTime;
        copy->m_speed = m_speed;
        copy->m_weight = m_weight;
        copy->m_refWorldTime = m_refWorldTime;
    }
    return target;
}

void AnimationController::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // The speed is applied with world time 0 before the reference pair is read, so this
    // re-anchoring is overwritten by the setPosition call at the end.
    setSpeed(stream.readFloat32(), 0);
    setWeight(stream.readFloat32());
    const int start = stream.readInt32();
    const int end = stream.readInt32();
    setActiveInterval(start, end);
    const float sequenceTime = stream.readFloat32();
    // The sequence time is read into a local first because argument evaluation order is
    // unspecified, and the stream holds it before the world time.
    setPosition(sequenceTime, stream.readInt32());
}

void AnimationController::print()
{
    Object3D::print();
    printLine("AnimationController Object");
    printLine("==========================");
    printField("Speed:               %f", m_speed);
    printField("Weight:              %f", m_weight);
    // Cast to unsigned for %u, so negative values print as large unsigned numbers.
    printField("ActiveIntervalStart: %u", unsigned(m_activeIntervalStart));
    printField("ActiveIntervalEnd:   %u", unsigned(m_activeIntervalEnd));
    printField("RefSeqTime:          %f", m_refSequenceTime);
    printField("RefWorldTime:        %u", unsigned(m_refWorldTime));
}

}
