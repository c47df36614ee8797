/*
 * Tests buildSpinAnimation. It adds one orientation track whose looping SLERP sequence has eight
 * quaternion keyframes, driven by a controller with speed zero over an interval starting at the
 * given time. A user count of zero or a null node is rejected with std::invalid_argument and an
 * exact message, and the count-0 case leaves the node without a track.
 */
#include "handscene/SpinAnimation.h"

#include "ExactThrow.h"
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/KeyframeSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using ombrix_m3g::AnimationTrack;
using ombrix_m3g::KeyframeSequence;

TEST(BuildSpinAnimation, LoopingOrientationKeyframesTwoTurnsPerUserCount)
{
    const auto node = ombrix_m3g::Group::create();
    handscene::buildSpinAnimation(node, 3);
    ASSERT_EQ(1, node->getAnimationTrackCount());
    const auto& track = node->getAnimationTrack(0);
    EXPECT_EQ(AnimationTrack::ORIENTATION, track->getTargetProperty());

    const KeyframeSequence& sequence = *track->getKeyframeSequence();
    ASSERT_EQ(8, sequence.getKeyframeCount());
    EXPECT_EQ(4, sequence.getComponentCount());
    EXPECT_EQ(KeyframeSequence::SLERP, sequence.getInterpolationType());
    EXPECT_EQ(1600, sequence.getDuration());
    EXPECT_EQ(KeyframeSequence::LOOP, sequence.getRepeatMode());
    // Keyframe k is at 200k ms over a duration of 1600. For 3 users its value is (0, sin a, 0, cos
    // a) with a = 4kπ/3, a rotation about y only; for k = 1 that is about (0, -0.866, 0, -0.5).
    for (int k = 0; k < 8; ++k) {
        float value[4];
        EXPECT_EQ(200 * k, sequence.getKeyframe(k, value));
        const double angle = k * 4 * M_PI / 3;
        EXPECT_EQ(0.0f, value[0]);
        EXPECT_NEAR(std::sin(angle), value[1], 1e-5) << k;
        EXPECT_EQ(0.0f, value[2]);
        EXPECT_NEAR(std::cos(angle), value[3], 1e-5) << k;
    }
}

TEST(BuildSpinAnimation, ControllerAtSpeedZeroHoldsTheFirstKeyframe)
{
    const auto node = ombrix_m3g::Group::create();
    node->setOrientation(90, 0, 0, 1);
    handscene::buildSpinAnimation(node, 2, 1000);
    const auto& controller = node->getAnimationTrack(0)->getController();
    ASSERT_TRUE(controller);
    // For 2 users the active interval runs from the given start, 1000, to 1400, 400 later.
    EXPECT_EQ(1000, controller->getActiveIntervalStart());
    EXPECT_EQ(1400, controller->getActiveIntervalEnd());
    EXPECT_EQ(0.0f, controller->getSpeed());
    // At speed zero the sequence position stays at 0 throughout the interval, so animating at 1300
    // applies keyframe 0.
    EXPECT_EQ(0.0f, controller->getPosition(1300));

    // Inside the active interval the first keyframe (no turn) replaces the orientation.
    node->animate(1300);
    float orientation[4];
    node->getOrientation(orientation);
    // Keyframe 0 is no turn, so the angle that getOrientation writes first drops from the earlier
    // 90 to 0.
    EXPECT_NEAR(0.0f, orientation[0], 1e-5f);
}

TEST(BuildSpinAnimation, RejectsAMissingNodeOrNoUsers)
{
    const auto node = ombrix_m3g::Group::create();
    EXPECT_THROW_EXACT(handscene::buildSpinAnimation(node, 0), std::invalid_argument,
                       "buildSpinAnimation: user count must be positive");
    // The count check leaves the node without a track.
    EXPECT_EQ(0, node->getAnimationTrackCount());
    EXPECT_THROW_EXACT(handscene::buildSpinAnimation(boost::shared_ptr<ombrix_m3g::Node>(), 3), std::invalid_argument,
                       "buildSpinAnimation: node is null");
}
