// Rotations whose product is the identity, within float rounding: the node must come back
// unrotated and stay drawable and pickable.
#include "GlContext.h"
#include "TestScenes.h"

#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/Transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace ombrix_m3g;

namespace {

// One rotation step, angle in degrees; pre chooses preRotate over postRotate. The axis is passed
// as given, not normalised.
struct Turn {
    bool pre;
    float angle;
    std::array<float, 3> axis;
};

// `count` equal turns of `angle` degrees about `axis`, all before or all after.
std::vector<Turn> steps(int count, bool pre, float angle, std::array<float, 3> axis)
{
    // Zero gives an empty list; every element is the same turn.
    return std::vector<Turn>(count, Turn{pre, angle, axis});
}

// Takes the left list by value and appends, so chains like a + b + c keep the order in which turns
// are written.
std::vector<Turn> operator+(std::vector<Turn> a, const std::vector<Turn>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void turn(Transformable& node, const std::vector<Turn>& turns)
{
    // Turns are applied in list order; preRotate and postRotate multiply on opposite sides, so the
    // order decides the result.
    for (const Turn& t : turns) {
        if (t.pre)
            node.preRotate(t.angle, t.axis[0], t.axis[1], t.axis[2]);
        else
            node.postRotate(t.angle, t.axis[0], t.axis[1], t.axis[2]);
    }
}

// Whether the composite is the identity within `tolerance`; building it must not throw.
::testing::AssertionResult unrotated(Transformable& node, float tolerance)
{
    // Filled only if building the composite succeeds; a throw returns before the rows are read.
    float rows[16];
    try {
        Transform composite;
        node.getCompositeTransform(composite);
        composite.get(rows);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "composite threw: " << e.what();
    }
    // Diagonal elements are 0, 5, 10 and 15, which are the only ones with i % 5 == 0. The negated
    // <= makes a NaN fail.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(rows[i] - (i % 5 == 0 ? 1.0f : 0.0f)) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << " is " << rows[i];
    return ::testing::AssertionSuccess();
}

const std::array<float, 3> Y = {0, 1, 0};
// Not unit length; the case using it pairs a turn with its exact opposite about the same axis.
const std::array<float, 3> TILTED = {1, 2, 3};

class RotationRoundTrip : public ombrix_test::GlTest {};

}

TEST_F(RotationRoundTrip, TurnsThatComeBackLeaveTheNodeUnrotatedDrawableAndPickable)
{
    const struct {
        const char* name;
        std::vector<Turn> turns;
    } cases[] = {
        {"after, there and back", steps(1, false, 37, Y) + steps(1, false, -37, Y)},
        {"before, there and back", steps(1, true, 11.25f, Y) + steps(1, true, -11.25f, Y)},
        {"a quarter in eight steps and back", steps(8, true, 11.25f, Y) + steps(8, true, -11.25f, Y)},
        {"a fifth in eight steps and back", steps(8, true, 9, Y) + steps(8, true, -9, Y)},
        {"a half in eight steps and back", steps(8, true, 22.5f, Y) + steps(8, true, -22.5f, Y)},
        {"opposite steps interleaved", steps(1, true, 11.25f, Y) + steps(1, true, -11.25f, Y) +
                                           steps(1, true, 11.25f, Y) + steps(1, true, -11.25f, Y)},
        {"a whole turn in eight steps", steps(8, true, 45, Y)},
        {"a whole turn in five steps", steps(5, true, 72, Y) + steps(5, true, 72, Y)},
        {"before then after about a tilted axis", steps(1, true, 30, TILTED) + steps(1, false, -30, TILTED)},
    };
    auto world = World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    world->addChild(camera);
    world->setActiveCamera(camera);
    auto group = Group::create();
    world->addChild(group);
    // Off centre, so a leftover turn about y would move its edge.
    group->addChild(ombrix_test::makeRectangle(-8, -8, 24, 16, 0, 0xFFFF0000, Appearance::create()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Angle 0 is no rotation whatever the axis, so each case starts from identity.
        group->setOrientation(0, 0, 0, 0);
        turn(*group, c.turns);
        float orientation[4];
        group->getOrientation(orientation);
        // Rounding leaves at most a small fraction of a degree.
        EXPECT_TRUE(std::fabs(std::remainder(orientation[0], 360.0f)) < 0.5f) << orientation[0];
        EXPECT_TRUE(unrotated(*group, 1e-2f));

        RayIntersection hit;
        // A ray along -z at x = 20, near the rectangle's off-centre side, must still hit the
        // group.
        EXPECT_NO_THROW(EXPECT_TRUE(world->pick(-1, 20, 0, 10, 0, 0, -1, &hit)));

        ombrix_test::resetRenderGlState();
        ombrix_test::BoundTarget target;
        EXPECT_NO_THROW(target.g3d().render(world));
        // Pixel columns 23 and 25 sit either side of the rectangle's edge, so a leftover turn
        // would shift red across them.
        EXPECT_TRUE(ombrix_test::pixelIs(ombrix_test::window(23), ombrix_test::window(0), 0xFF0000));
        EXPECT_TRUE(ombrix_test::pixelIs(ombrix_test::window(25), ombrix_test::window(0), 0x000000));
    }
}

// These turns leave the quaternion (0, 0, 0, w) with w just under 1: no axis, so no angle.
TEST_F(RotationRoundTrip, AnAxisThatCancelledOutReportsNoAngle)
{
    auto group = Group::create();
    turn(*group, steps(8, true, 11.25f, Y) + steps(8, true, -11.25f, Y));
    std::array<float, 4> orientation;
    group->getOrientation(orientation.data());
    // Exact zeros, angle included: the axis cancelled and no angle is reported.
    EXPECT_EQ(orientation, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST_F(RotationRoundTrip, RandomRoundTripsNeverBreakTheComposite)
{
    // A fixed seed keeps the 2000 trips the same on every run.
    std::mt19937 random(26);
    std::uniform_real_distribution<float> angle(-180, 180), component(-1, 1);
    std::bernoulli_distribution pre;
    for (int trip = 0; trip < 2000; ++trip) {
        auto group = Group::create();
        const float a = angle(random);
        // A unit axis: the quaternion of a longer one is not a unit rotation.
        std::array<float, 3> axis = {component(random), component(random), component(random)};
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (float& c : axis)
            c /= length;
        // Drawn separately, so every pre/post pair is tried.
        const bool first = pre(random), second = pre(random);
        turn(*group, steps(1, first, a, axis) + steps(1, second, -a, axis));
        // ASSERT stops at the first trip that fails and names it.
        ASSERT_TRUE(unrotated(*group, 1e-2f)) << "trip " << trip;
    }
}
