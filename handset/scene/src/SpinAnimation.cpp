/*
 * Gives a node a looping orientation keyframe sequence and attaches it through a controller frozen
 * at its starting position. The node therefore rests at the first keyframe until something changes
 * the controller's speed.
 */
#include "handscene/SpinAnimation.h"

#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/Node.h"

#include <cmath>
#include <stdexcept>

namespace handscene {

namespace {
constexpr int KEYFRAME_SPACING = 200;
constexpr float TWO_TURNS = 12.5663706f;
}

void buildSpinAnimation(const boost::shared_ptr<ombrix_m3g::Node>& node, int userCount, int animationTime)
{
    if (!node)
        throw std::invalid_argument("buildSpinAnimation: node is null");
    // The step angle divides by the count.
    if (userCount <= 0)
        throw std::invalid_argument("buildSpinAnimation: user count must be positive");

    using ombrix_m3g::KeyframeSequence;
    // For userCount 3 there are 8 keyframes at 0 to 1400 ms. The duration of 1600 ms leaves one
    // spacing after the last, where the loop wraps back to the first.
    const int keyframeCount = (userCount + 1) * 2;
    const auto sequence = KeyframeSequence::create(keyframeCount, 4, KeyframeSequence::SLERP);
    sequence->setDuration((userCount + 1) * 2 * KEYFRAME_SPACING);
    sequence->setRepeatMode(KeyframeSequence::LOOP);

    // Each keyframe turns a further 12.566 / userCount radians, so the quaternion's y and w
    // components follow the sine and cosine of that angle.
    const float step = TWO_TURNS / float(userCount);
    for (int k = 0; k < keyframeCount; ++k) {
        const double angle = double(float(k) * step);
        const float value[4] = {0.0f, float(std::sin(angle)), 0.0f, float(std::cos(angle))};
        sequence->setKeyframe(k, k * KEYFRAME_SPACING, value);
    }

    const auto track = ombrix_m3g::AnimationTrack::create(sequence, ombrix_m3g::AnimationTrack::ORIENTATION);
    const auto controller = ombrix_m3g::AnimationController::create();
    // The controller is active only for 400 ms from animationTime. Speed 0 holds its position at
    // 0, so the sequence never advances.
    controller->setActiveInterval(animationTime, animationTime + 2 * KEYFRAME_SPACING);
    controller->setPosition(0.0f, animationTime);
    controller->setSpeed(0.0f, animationTime);
    track->setController(controller);
    node->addAnimationTrack(track);
}

}
