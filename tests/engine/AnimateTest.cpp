/*
 * Tests animate: each object sums the weighted samples of its active tracks per property, writes
 * them to its own properties with each class's limits, and returns a validity, the time until
 * something changes, or INT_MAX when nothing limits it. The helpers build constant one-keyframe
 * sequences and tracks under always-active controllers, and read vectors into std::array so whole
 * values compare in one assertion. The counting and recording subclasses show how animate walks
 * references and calls setters. The walk follows every listed reference, so an object reached
 * along two paths is visited twice, cycles end, and an exception stops it.
 */
#include "ExactThrow.h"
#include "TestObjects.h"
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>

using ombrix_m3g::AnimationController;
using ombrix_m3g::AnimationTrack;
using ombrix_m3g::Background;
using ombrix_m3g::Camera;
using ombrix_m3g::Fog;
using ombrix_m3g::Group;
using ombrix_m3g::Image2D;
using ombrix_m3g::KeyframeSequence;
using ombrix_m3g::Light;
using ombrix_m3g::Material;
using ombrix_m3g::Object3D;
using ombrix_m3g::Texture2D;
using ombrix_m3g::Transformable;
using ombrix_m3g::VertexBuffer;
using Values = std::vector<float>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

namespace {

const double PI = 3.14159265358979323846;

// A sequence whose every sample is `values`.
boost::shared_ptr<KeyframeSequence> constant(const Values& values)
{
    // One keyframe at time 0 with as many components as `values`; with a single keyframe the tests
    // expect every sample to equal it, so the track is constant.
    auto s = KeyframeSequence::create(1, int(values.size()), KeyframeSequence::LINEAR);
    s->setKeyframe(0, 0, values.data());
    return s;
}

// Adds to `target` a track of `property` whose every sample is `values`, under a controller of
// the given weight that is active at all times.
boost::shared_ptr<AnimationTrack> addTrack(Object3D& target, int property, const Values& values, float weight = 1)
{
    auto track = AnimationTrack::create(constant(values), property);
    // A fresh controller per track, left at its default interval, which the tests treat as active
    // at all times; each track can then be given its own interval or weight through getController.
    auto controller = AnimationController::create();
    // The weight scales the sample before it is summed, e.g. 0.25 under weight 2 adds 0.5 to
    // ALPHA.
    controller->setWeight(weight);
    track->setController(controller);
    target.addAnimationTrack(track);
    // The track is returned so callers can reach its controller and sequence after it is attached.
    return track;
}

// The getters fill a caller's float array; returning std::array lets EXPECT_EQ compare all three
// components at once.
Vec3 translationOf(const Transformable& t)
{
    Vec3 v;
    t.getTranslation(v.data());
    return v;
}

Vec3 scaleOf(const Transformable& t)
{
    Vec3 v;
    t.getScale(v.data());
    return v;
}

// Components are the angle in degrees and then the axis x, y, z, the same order setOrientation
// takes.
Vec4 orientationOf(const Transformable& t)
{
    Vec4 v;
    t.getOrientation(v.data());
    return v;
}

Vec4 projectionOf(const Camera& c)
{
    // Prefilled with -1 so that any entry the camera leaves unwritten shows up as -1 in a failed
    // comparison.
    Vec4 p = {-1, -1, -1, -1};
    c.getProjectionParams(p.data());
    return p;
}

// Compares component by component and names the failing index, for values that come through float
// trigonometry.
template <size_t N>
void expectNear(const std::array<float, N>& actual, const std::array<float, N>& expected, float tolerance = 1e-5f)
{
    for (size_t i = 0; i < N; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// A quaternion in x, y, z, w order for a rotation about +Z; a negative angle turns about -Z.
Values rotationZ(double degrees)
{
    // Half the angle in radians, degrees·π/360; for 60 degrees h is π/6, giving {0, 0, 0.5,
    // 0.866}.
    const double h = degrees * PI / 360.0;
    return {0, 0, float(std::sin(h)), float(std::cos(h))};
}

// An object that counts how often it is animated: animate lists its references once per visit.
class CountingObject : public ombrix_test::TestObject {
public:
    static boost::shared_ptr<CountingObject> create()
    {
        boost::shared_ptr<CountingObject> object(new CountingObject);
        // Built with new and then init, the two steps the create functions below also take, so a
        // shared_ptr owns the object before any use.
        object->init();
        return object;
    }

    int animated = 0;

    void listReferences(ReferenceList& list) override
    {
        // Counted before forwarding, so each visit of the walk counts once even when the object
        // lists nothing.
        ++animated;
        // Forwarding keeps the base list, so the objects set in `references` are still walked.
        TestObject::listReferences(list);
    }
};

// A sequence that counts how often it is animated.
class CountingSequence : public KeyframeSequence {
public:
    static boost::shared_ptr<CountingSequence> create(float value)
    {
        boost::shared_ptr<CountingSequence> sequence(new CountingSequence);
        // One keyframe of one component, filled at time 0 from `value`.
        sequence->init(1, 1, LINEAR);
        sequence->setKeyframe(0, 0, &value);
        return sequence;
    }

    int animated = 0;

    void listReferences(ReferenceList& list) override
    {
        // Forwarding keeps the tracks of the sequence in the walk.
        ++animated;
        KeyframeSequence::listReferences(list);
    }
};

// A group that records the calls of the virtual setRenderingEnable.
class RecordingGroup : public Group {
public:
    static boost::shared_ptr<RecordingGroup> create()
    {
        boost::shared_ptr<RecordingGroup> group(new RecordingGroup);
        group->init();
        return group;
    }

    std::vector<bool> renderingCalls;

    void setRenderingEnable(bool enable) override
    {
        // Recorded before forwarding, so a test can tell that animate goes through this virtual
        // setter rather than writing the flag directly.
        renderingCalls.push_back(enable);
        Group::setRenderingEnable(enable);
    }
};

} // namespace

TEST(Animate, ObjectWithoutTracksOrReferencesReturnsTheLargestInt)
{
    // Nothing to sample and nothing to follow gives INT_MAX whatever the time, even negative times
    // and INT_MIN.
    EXPECT_EQ(ombrix_test::TestObject::create()->animate(0), INT_MAX);
    auto group = Group::create();
    EXPECT_EQ(group->animate(-100), INT_MAX);
    // With no tracks the alpha factor keeps its default of 1.
    EXPECT_EQ(group->getAlphaFactor(), 1.0f);
    EXPECT_EQ(Material::create()->animate(INT_MIN), INT_MAX);
}

TEST(Animate, TracksOfOnePropertyAddTheirWeightedSamples)
{
    auto group = Group::create();
    addTrack(*group, AnimationTrack::ALPHA, {0.25f}, 2);
    // 0.25 under weight 2 gives 0.5; a validity of 0 means a controller is active now.
    EXPECT_EQ(group->animate(0), 0);
    EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.5f);
    addTrack(*group, AnimationTrack::ALPHA, {0.25f}, 1);
    EXPECT_EQ(group->animate(0), 0);
    // The second track adds 0.25 under weight 1 to the first's 0.5, so the sums cover all tracks
    // of the property.
    EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.75f);
}

TEST(Animate, AlphaFactorIsLimitedToZeroToOne)
{
    // Each case lists the samples of one or two weight-1 ALPHA tracks and the expected factor
    // after the sum is limited to 0..1, e.g. 0.2 - 0.3 = -0.1 gives 0.
    const struct {
        Values samples;
        float expected;
    } cases[] = {
        {{0.6f, 0.6f}, 1.0f}, {{1.2f}, 1.0f}, {{0.2f, -0.3f}, 0.0f}, {{-0.1f}, 0.0f},
        {{0.3f}, 0.3f},       {{1.0f}, 1.0f}, {{1e30f}, 1.0f},       {{-1e30f}, 0.0f},
    };
    for (const auto& c : cases) {
        // The trace shows the sum of the samples, the value that is limited.
        SCOPED_TRACE(c.samples.size() == 1 ? c.samples[0] : c.samples[0] + c.samples[1]);
        auto group = Group::create();
        // Starting from 0.5 shows the animated sum replaces the stored factor; the 0.3 case would
        // otherwise not be told apart.
        group->setAlphaFactor(0.5f);
        for (float sample : c.samples)
            addTrack(*group, AnimationTrack::ALPHA, {sample});
        EXPECT_NO_THROW(group->animate(0));
        EXPECT_FLOAT_EQ(group->getAlphaFactor(), c.expected);
    }
}

TEST(Animate, SamplesAtTheControllersTimeAndStartsAfreshEachTime)
{
    auto group = Group::create();
    auto sequence = KeyframeSequence::create(2, 1, KeyframeSequence::LINEAR);
    const float zero = 0;
    const float one = 1;
    sequence->setKeyframe(0, 0, &zero);
    // Linear from 0 at time 0 to 1 at time 100, so the sample at sequence time t is t/100.
    sequence->setKeyframe(1, 100, &one);
    sequence->setDuration(100);
    auto track = AnimationTrack::create(sequence, AnimationTrack::ALPHA);
    auto controller = AnimationController::create();
    controller->setActiveInterval(0, 200);
    // With the default speed, world time 15 maps to sequence time 25, which samples 0.25; world
    // time 40 maps to 50, which samples 0.5.
    controller->setPosition(10, 0); // sequence time 10 at world time 0
    track->setController(controller);
    group->addAnimationTrack(track);

    EXPECT_EQ(group->animate(15), 0);
    EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.25f);
    // The same time gives the same value, not 0.5, so no sum from an earlier call is added in.
    EXPECT_EQ(group->animate(15), 0); // the sums of the last call are not carried over
    EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.25f);
    EXPECT_EQ(group->animate(40), 0);
    EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.5f);
    // Inactive now: the node keeps what it had.
    EXPECT_EQ(group->animate(300), INT_MAX);
    EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.5f);
}

TEST(Animate, ValidityIsTheSmallestTimeToActivityOfTheActiveControllers)
{
    struct ControllerSetup {
        int start, end;
        float weight;
    };
    // Each case gives the controllers of weight-1 ALPHA tracks of 0.25, a time, and the expected
    // validity and alpha; an active controller counts 0, one with equal start and end still adds
    // its sample but counts down to its start, e.g. start 5 at time 0 gives 5, and inactive or
    // weight-0 controllers neither add nor limit, leaving INT_MAX and alpha 1.
    const struct {
        const char* name;
        std::vector<ControllerSetup> controllers;
        int t;
        int validity;
        float alpha;
    } cases[] = {
        {"always active", {{0, 0, 1}}, 0, 0, 0.25f},
        {"before its interval", {{100, 200, 1}}, 50, INT_MAX, 1.0f},
        {"after its interval", {{100, 200, 1}}, 250, INT_MAX, 1.0f},
        {"inside its interval", {{100, 200, 1}}, 150, 0, 0.25f},
        {"weight 0", {{0, 0, 0}}, 0, INT_MAX, 1.0f},
        {"start equal to end, before it", {{5, 5, 1}}, 0, 5, 0.25f},
        {"an inactive one and a waiting one", {{100, 200, 1}, {7, 7, 1}}, 0, 7, 0.25f},
        {"a waiting one and an active one", {{7, 7, 1}, {0, 10, 1}}, 0, 0, 0.5f},
        {"two waiting ones", {{30, 30, 1}, {9, 9, 1}}, 0, 9, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = Group::create();
        for (const ControllerSetup& setup : c.controllers) {
            auto track = addTrack(*group, AnimationTrack::ALPHA, {0.25f});
            // The interval and weight are set after the track is attached; animate reads them from
            // the controller at call time.
            track->getController()->setActiveInterval(setup.start, setup.end);
            track->getController()->setWeight(setup.weight);
        }
        EXPECT_EQ(group->animate(c.t), c.validity);
        EXPECT_FLOAT_EQ(group->getAlphaFactor(), c.alpha);
    }
    // A track without a controller adds nothing.
    auto group = Group::create();
    group->addAnimationTrack(ombrix_test::TestTrack::create());
    // It also sets no limit: the validity stays INT_MAX.
    EXPECT_EQ(group->animate(0), INT_MAX);
    EXPECT_EQ(group->getAlphaFactor(), 1.0f);
}

TEST(Animate, ReferencedObjectsAreAnimatedAndLimitTheValidity)
{
    auto parent = Group::create();
    auto child = Group::create();
    parent->addChild(child);
    addTrack(*child, AnimationTrack::ALPHA, {0.5f});
    // The parent has no tracks of its own, yet the walk reaches the child through its children,
    // limiting the validity to 0; only the child's alpha changes.
    EXPECT_EQ(parent->animate(0), 0);
    EXPECT_FLOAT_EQ(child->getAlphaFactor(), 0.5f);
    EXPECT_EQ(parent->getAlphaFactor(), 1.0f);

    // The smallest validity anywhere below wins.
    child->getAnimationTrack(0)->getController()->setActiveInterval(30, 30);
    auto grandchild = Group::create();
    child->addChild(grandchild);
    addTrack(*grandchild, AnimationTrack::ALPHA, {0.25f})->getController()->setActiveInterval(12, 12);
    // The child's controller at 30 and the grandchild's at 12, both at time 0, give the smaller,
    // 12.
    EXPECT_EQ(parent->animate(0), 12);
    EXPECT_FLOAT_EQ(grandchild->getAlphaFactor(), 0.25f);

    // Any object's references, not only a group's children.
    auto holder = ombrix_test::TestObject::create();
    auto material = Material::create();
    // A material reached only through a plain object's reference list is animated too.
    holder->references = {material};
    addTrack(*material, AnimationTrack::SHININESS, {20});
    EXPECT_EQ(holder->animate(0), 0);
    EXPECT_EQ(material->getShininess(), 20.0f);
}

TEST(Animate, ATrackThatReachesItselfEnds)
{
    // Added to its own controller: track -> controller -> track.
    {
        auto group = Group::create();
        auto track = addTrack(*group, AnimationTrack::ALPHA, {0.5f});
        // The controller now lists the track among its references, so the walk comes back to the
        // track; the test only needs animate to return.
        track->getController()->addAnimationTrack(track);
        EXPECT_EQ(group->animate(0), 0);
        // The sample is still added once to the group, giving 0.5 rather than a larger sum.
        EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.5f);
        // Breaks the shared-pointer cycle so the objects can be released when the scope ends.
        track->getController()->removeAnimationTrack(track);
    }
    // Added to its own sequence: track -> sequence -> track.
    {
        auto group = Group::create();
        auto track = addTrack(*group, AnimationTrack::ALPHA, {0.5f});
        track->getKeyframeSequence()->addAnimationTrack(track);
        EXPECT_EQ(group->animate(0), 0);
        EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.5f);
        track->getKeyframeSequence()->removeAnimationTrack(track);
    }
    // Two tracks, each in the other's controller.
    {
        auto group = Group::create();
        auto a = addTrack(*group, AnimationTrack::ALPHA, {0.25f});
        auto b = addTrack(*group, AnimationTrack::ALPHA, {0.5f});
        a->getController()->addAnimationTrack(b);
        b->getController()->addAnimationTrack(a);
        EXPECT_EQ(group->animate(0), 0);
        // 0.25 + 0.5: each track still adds its sample to the group once, despite reaching the
        // other through its controller.
        EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.75f);
        a->getController()->removeAnimationTrack(b);
        b->getController()->removeAnimationTrack(a);
    }
    // An object that lists itself.
    {
        auto self = CountingObject::create();
        // The object lists itself; the walk must still end, having visited it at least once.
        self->references = {self};
        EXPECT_EQ(self->animate(0), INT_MAX);
        EXPECT_GE(self->animated, 1);
        // Clearing breaks the self reference so the shared pointer can release the object.
        self->references.clear();
    }
}

TEST(Animate, AnObjectReachedAlongTwoPathsIsAnimatedTwice)
{
    // One sequence shared by two tracks of a node.
    auto group = Group::create();
    auto shared = CountingSequence::create(0.25f);
    for (int i = 0; i < 2; ++i) {
        auto track = AnimationTrack::create(shared, AnimationTrack::ALPHA);
        track->setController(AnimationController::create());
        group->addAnimationTrack(track);
    }
    EXPECT_EQ(group->animate(0), 0);
    // Both tracks reach the shared sequence, so it is visited twice and its 0.25 is added twice,
    // giving 0.5.
    EXPECT_EQ(shared->animated, 2);
    EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.5f);

    // The same with a cycle on one of the paths: the guard against cycles is not a visited set.
    auto looping = group->getAnimationTrack(0);
    looping->getController()->addAnimationTrack(looping);
    shared->animated = 0;
    EXPECT_EQ(group->animate(0), 0);
    // Adding the cycle does not change the count: the walk neither skips the second path nor
    // loops.
    EXPECT_EQ(shared->animated, 2);
    looping->getController()->removeAnimationTrack(looping);

    // A diamond of plain objects, and one listed twice by the same object.
    auto root = ombrix_test::TestObject::create();
    auto left = ombrix_test::TestObject::create();
    auto right = ombrix_test::TestObject::create();
    auto bottom = CountingObject::create();
    root->references = {left, right};
    left->references = {bottom};
    right->references = {bottom, bottom};
    EXPECT_EQ(root->animate(0), INT_MAX);
    // Bottom is reached once through left and twice through right, since right lists it twice: 3
    // visits.
    EXPECT_EQ(bottom->animated, 3);
    // Reaching back to the root from the bottom changes nothing but ends.
    bottom->references = {root};
    bottom->animated = 0;
    EXPECT_EQ(root->animate(0), INT_MAX);
    EXPECT_EQ(bottom->animated, 3);
    bottom->references.clear();
}

TEST(Animate, ErrorsPassThroughAndStopTheWalk)
{
    auto bad = Group::create();
    addTrack(*bad, AnimationTrack::ALPHA, {0.5f});
    auto sequence = KeyframeSequence::create(2, 1, KeyframeSequence::LINEAR);
    const float v = 1;
    sequence->setKeyframe(0, 10, &v);
    // The second keyframe's time 5 is below the first's 10, which animate reports as an error.
    sequence->setKeyframe(1, 5, &v);
    sequence->setDuration(20);
    auto badTrack = AnimationTrack::create(sequence, AnimationTrack::ALPHA);
    badTrack->setController(AnimationController::create());
    bad->addAnimationTrack(badTrack);

    auto root = ombrix_test::TestObject::create();
    auto after = CountingObject::create();
    root->references = {bad, after};
    // The error leaves animate unchanged in type and message.
    EXPECT_THROW_EXACT(root->animate(0), std::runtime_error, "Keyframe times in decreasing order");
    // `after` is listed after `bad`, so it is never visited once the error is thrown.
    EXPECT_EQ(after->animated, 0);
    // The first track's 0.5 was already summed when the bad track threw, yet the factor stays 1:
    // sums are applied only once all tracks of the object are sampled.
    EXPECT_EQ(bad->getAlphaFactor(), 1.0f); // collected, never applied
}

TEST(Animate, NodeAndTransformableProperties)
{
    auto group = RecordingGroup::create();
    // PICKABILITY and VISIBILITY are booleans by threshold: 0.5 turns on and 0.49 turns off, as
    // the second group shows with the roles swapped.
    addTrack(*group, AnimationTrack::PICKABILITY, {0.5f});
    addTrack(*group, AnimationTrack::VISIBILITY, {0.49f});
    addTrack(*group, AnimationTrack::TRANSLATION, {1, 2, 3});
    // A single SCALE float scales all three axes alike.
    addTrack(*group, AnimationTrack::SCALE, {2});
    addTrack(*group, AnimationTrack::ORIENTATION, {0, 0, 2, 2}); // normalised before use
    // Turned off by hand first, so the true read below comes from the animated 0.5.
    group->setPickingEnable(false);
    EXPECT_EQ(group->animate(0), 0);
    EXPECT_TRUE(group->isPickingEnabled());
    EXPECT_FALSE(group->isRenderingEnabled());
    // Exactly one call with false: visibility is applied once per animate, through the virtual
    // setter.
    EXPECT_EQ(group->renderingCalls, std::vector<bool>{false}); // through the virtual setter
    EXPECT_EQ(translationOf(*group), (Vec3{1, 2, 3}));
    EXPECT_EQ(scaleOf(*group), (Vec3{2, 2, 2}));
    // {0, 0, 2, 2} normalised is a 90-degree turn about +Z.
    expectNear(orientationOf(*group), Vec4{90, 0, 0, 1}, 1e-4f);

    auto other = Group::create();
    addTrack(*other, AnimationTrack::PICKABILITY, {0.49f});
    addTrack(*other, AnimationTrack::VISIBILITY, {0.5f});
    // Three floats scale each axis separately.
    addTrack(*other, AnimationTrack::SCALE, {1, 2, 3});
    other->setRenderingEnable(false);
    other->animate(0);
    EXPECT_FALSE(other->isPickingEnabled());
    EXPECT_TRUE(other->isRenderingEnabled());
    EXPECT_EQ(scaleOf(*other), (Vec3{1, 2, 3}));

    // A Transformable that is not a Node takes the transform but not the node properties.
    auto texture = Texture2D::create(Image2D::create(Image2D::RGBA, 8, 8));
    addTrack(*texture, AnimationTrack::TRANSLATION, {4, 5, 6});
    addTrack(*texture, AnimationTrack::ALPHA, {0.5f});
    addTrack(*texture, AnimationTrack::ORIENTATION, rotationZ(-90));
    EXPECT_EQ(texture->animate(0), 0);
    EXPECT_EQ(translationOf(*texture), (Vec3{4, 5, 6}));
    // rotationZ(-90) reads back as 90 degrees about -Z.
    expectNear(orientationOf(*texture), Vec4{90, 0, 0, -1}, 1e-4f);
}

// The transform components are announced together: the node's flag, its ancestors' dirty
// subtrees and the composite transform all see them.
TEST(Animate, AnimatedTransformsReachTheTreeOnceRefreshed)
{
    auto root = Group::create();
    auto child = Group::create();
    root->addChild(child);
    // A first refresh clears the change flags, so the flags asserted after animate come only from
    // it.
    root->updateToRootTransform(false, ombrix_m3g::Transform());
    ASSERT_FALSE(child->isTransformChanged());
    ASSERT_FALSE(root->isSubtreeDirty());

    addTrack(*child, AnimationTrack::TRANSLATION, {1, 2, 3});
    addTrack(*child, AnimationTrack::SCALE, {2});
    EXPECT_EQ(root->animate(0), 0);
    EXPECT_TRUE(child->isTransformChanged());
    EXPECT_TRUE(root->isSubtreeDirty());

    root->updateToRootTransform(false, ombrix_m3g::Transform());
    ombrix_m3g::Transform toRoot;
    child->getToRootTransform(toRoot);
    float m[16];
    toRoot.get(m);
    // Entries 0, 3, 7 and 11 are the x scale and the translation column of the row-major matrix:
    // scale 2 and translation 1, 2, 3.
    EXPECT_EQ((Vec4{m[0], m[3], m[7], m[11]}), (Vec4{2, 1, 2, 3}));
    // The refresh clears the flag that animate set.
    EXPECT_FALSE(child->isTransformChanged());
}

// Animated values are stored exactly as the setters store them by hand: the sum of the weighted
// samples, the orientation through its normalised quaternion and axis and angle.
TEST(Animate, StoredValuesAreExactlyThoseOfTheSetters)
{
    // Two unnormalised quaternions under weights 0.3 and 0.9, so the weighted sum needs
    // normalising.
    const Values q1 = {0.1f, -0.7f, 0.3f, 0.6f}, q2 = {0.37f, 0.2f, -0.11f, 0.9f};
    auto animated = Group::create();
    addTrack(*animated, AnimationTrack::ORIENTATION, q1, 0.3f);
    addTrack(*animated, AnimationTrack::ORIENTATION, q2, 0.9f);
    addTrack(*animated, AnimationTrack::TRANSLATION, {0.1f, 1.0f / 3, -7.7f}, 0.7f);
    addTrack(*animated, AnimationTrack::SCALE, {1.1f, 0.3f, 2.9f}, 1.3f);
    animated->animate(0);

    float sum[4];
    for (int i = 0; i < 4; ++i)
        sum[i] = q1[size_t(i)] * 0.3f + q2[size_t(i)] * 0.9f;
    // The same steps the animated path is expected to take: normalise the weighted sum, then turn
    // it into angle and axis for setOrientation.
    ombrix_m3g::quatNormalize(sum);
    const std::array<float, 4> angleAxis = ombrix_m3g::quatToAxisAngle(sum);
    auto byHand = Group::create();
    byHand->setOrientation(angleAxis[0], angleAxis[1], angleAxis[2], angleAxis[3]);
    // Each component is sample times weight, computed in the same float order so the values match
    // exactly.
    byHand->setTranslation(0.1f * 0.7f, 1.0f / 3 * 0.7f, -7.7f * 0.7f);
    byHand->setScale(1.1f * 1.3f, 0.3f * 1.3f, 2.9f * 1.3f);

    // EXPECT_EQ rather than a tolerance: any difference in the arithmetic fails.
    EXPECT_EQ(orientationOf(*animated), orientationOf(*byHand));
    EXPECT_EQ(translationOf(*animated), translationOf(*byHand));
    EXPECT_EQ(scaleOf(*animated), scaleOf(*byHand));
    ombrix_m3g::Transform a, b;
    animated->getCompositeTransform(a);
    byHand->getCompositeTransform(b);
    std::array<float, 16> rowsA, rowsB;
    a.get(rowsA.data());
    b.get(rowsB.data());
    // The composite transforms must also match bit for bit.
    EXPECT_EQ(rowsA, rowsB);
}

// One walk over objects of alternating classes: each still gets what its own class takes.
TEST(Animate, MixedClassesInOneWalkEachTakeTheirProperties)
{
    auto holder = ombrix_test::TestObject::create();
    auto first = Group::create();
    auto texture = Texture2D::create(Image2D::create(Image2D::RGBA, 8, 8));
    auto light = Light::create();
    auto second = Group::create();
    // The texture is listed twice, so it is visited twice; its translation must still be 1, 2, 3,
    // not a doubled value.
    holder->references = {first, texture, light, second, texture};
    for (Object3D* object : std::initializer_list<Object3D*>{first.get(), texture.get(), light.get(), second.get()}) {
        // Every object gets all three tracks; each class takes only the ones it has.
        addTrack(*object, AnimationTrack::ALPHA, {0.25f});
        addTrack(*object, AnimationTrack::TRANSLATION, {1, 2, 3});
        addTrack(*object, AnimationTrack::INTENSITY, {4});
    }
    EXPECT_EQ(holder->animate(0), 0);
    EXPECT_EQ(first->getAlphaFactor(), 0.25f);
    EXPECT_EQ(second->getAlphaFactor(), 0.25f);
    // A light is a node, so it takes ALPHA as well as INTENSITY and the translation.
    EXPECT_EQ(light->getAlphaFactor(), 0.25f);
    EXPECT_EQ(light->getIntensity(), 4.0f);
    for (Transformable* t : std::initializer_list<Transformable*>{first.get(), texture.get(), light.get(), second.get()})
        EXPECT_EQ(translationOf(*t), (Vec3{1, 2, 3}));
}

TEST(Animate, SumsHaveTheLengthOfTheShorterContribution)
{
    auto group = Group::create();
    group->setTranslation(7, 8, 9);
    // {1, 2, 3} plus {10} is summed over the shorter length, one float: 1 + 10 = 11, applied as a
    // uniform scale.
    addTrack(*group, AnimationTrack::SCALE, {1, 2, 3});
    addTrack(*group, AnimationTrack::SCALE, {10});
    // A one-float TRANSLATION sum is too short to apply.
    addTrack(*group, AnimationTrack::TRANSLATION, {1, 2, 3});
    // Likewise {1, 2, 3} plus {1} gives the single float 2, too short for a translation, so 7, 8,
    // 9 stays.
    addTrack(*group, AnimationTrack::TRANSLATION, {1});
    EXPECT_EQ(group->animate(0), 0);
    EXPECT_EQ(scaleOf(*group), (Vec3{11, 11, 11}));
    EXPECT_EQ(translationOf(*group), (Vec3{7, 8, 9}));

    // Too few floats for the property: ignored; SCALE of two floats too.
    auto short2 = Group::create();
    // Two floats are neither one uniform scale nor three per-axis ones, so the scale stays 1.
    addTrack(*short2, AnimationTrack::SCALE, {5, 6});
    addTrack(*short2, AnimationTrack::ORIENTATION, {0, 0, 1});
    // Set before animate; the three-float orientation track is ignored, so these 30 degrees about
    // X survive.
    short2->setOrientation(30, 1, 0, 0);
    EXPECT_EQ(short2->animate(0), 0);
    EXPECT_EQ(scaleOf(*short2), (Vec3{1, 1, 1}));
    expectNear(orientationOf(*short2), Vec4{30, 1, 0, 0}, 1e-4f);
}

TEST(Animate, OrientationSummingToZeroGivesNoNaN)
{
    const Values q = rotationZ(60);
    auto cancelled = Group::create();
    addTrack(*cancelled, AnimationTrack::ORIENTATION, q);
    // q plus -q sums to the zero quaternion, which cannot be normalised.
    addTrack(*cancelled, AnimationTrack::ORIENTATION, {-q[0], -q[1], -q[2], -q[3]});
    auto zero = Group::create();
    addTrack(*zero, AnimationTrack::ORIENTATION, {0, 0, 0, 0});
    auto weightless = Group::create();
    addTrack(*weightless, AnimationTrack::ORIENTATION, q, 1e-38f); // underflows toward zero
    // Each way of reaching a zero or near-zero sum must leave a finite orientation and a finite
    // composite matrix; which orientation results is not checked.
    for (auto group : {cancelled, zero, weightless}) {
        EXPECT_NO_THROW(group->animate(0));
        for (float v : orientationOf(*group))
            EXPECT_TRUE(std::isfinite(v));
        ombrix_m3g::Transform composite;
        group->getCompositeTransform(composite);
        float m[16];
        composite.get(m);
        for (float v : m)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(Animate, MaterialColoursUseTheAlphaEntryOnlyForDiffuse)
{
    auto material = Material::create();
    // ALPHA feeds only the diffuse colour's alpha byte: 0.5 becomes 0x80, while the other colours
    // keep 0xFF.
    addTrack(*material, AnimationTrack::ALPHA, {0.5f});
    addTrack(*material, AnimationTrack::DIFFUSE_COLOR, {1, 0, 0});
    addTrack(*material, AnimationTrack::AMBIENT_COLOR, {0, 1, 0});
    addTrack(*material, AnimationTrack::EMISSIVE_COLOR, {0, 0, 1});
    // 2 saturates to 0xFF, -1 to 0 and 0.5 gives 0x80, i.e. the 0xFFFF0080 below.
    addTrack(*material, AnimationTrack::SPECULAR_COLOR, {2, -1, 0.5f}); // saturates
    addTrack(*material, AnimationTrack::COLOR, {1, 1, 1});              // not a Material property
    addTrack(*material, AnimationTrack::TRANSLATION, {1, 1, 1});        // nor this
    EXPECT_EQ(material->animate(0), 0);
    EXPECT_EQ(material->getColor(Material::DIFFUSE), int(0x80FF0000));
    EXPECT_EQ(material->getColor(Material::AMBIENT), int(0xFF00FF00));
    EXPECT_EQ(material->getColor(Material::EMISSIVE), int(0xFF0000FF));
    EXPECT_EQ(material->getColor(Material::SPECULAR), int(0xFFFF0080));

    auto opaque = Material::create();
    addTrack(*opaque, AnimationTrack::DIFFUSE_COLOR, {0.2f, 0.4f, 0.6f});
    opaque->animate(0);
    // Without an ALPHA track the diffuse alpha is 0xFF; 0.2, 0.4 and 0.6 scaled to bytes give
    // 0x33, 0x66 and 0x99.
    EXPECT_EQ(opaque->getColor(Material::DIFFUSE), int(0xFF336699));

    const struct {
        float sample, expected;
    } shininess[] = {{64, 64}, {200, 128}, {128, 128}, {-5, 0}};
    for (const auto& c : shininess) {
        auto m = Material::create();
        addTrack(*m, AnimationTrack::SHININESS, {c.sample});
        EXPECT_NO_THROW(m->animate(0));
        EXPECT_EQ(m->getShininess(), c.expected) << c.sample;
    }
}

TEST(Animate, ColourGoesToTheFirstMatchingClass)
{
    // 1, 0.5 and 0 become the bytes 0xFF, 0x80 and 0x00.
    const Values colour = {1, 0.5f, 0};
    // With an ALPHA entry of 0.5 beside it: the ARGB classes take it, the RGB ones write alpha 0.
    auto vertices = VertexBuffer::create();
    auto light = Light::create();
    auto fog = Fog::create();
    auto background = Background::create();
    auto texture = Texture2D::create(Image2D::create(Image2D::RGBA, 8, 8));
    auto group = Group::create();
    auto material = Material::create();
    // Read before animating, to show COLOR leaves the material's diffuse colour as it was.
    const int materialColour = material->getColor(Material::DIFFUSE);
    std::vector<boost::shared_ptr<Object3D>> all = {vertices, light, fog, background, texture, group, material};
    for (const auto& object : all) {
        addTrack(*object, AnimationTrack::ALPHA, {0.5f});
        addTrack(*object, AnimationTrack::COLOR, colour);
        // Each object is animated on its own, so each check reflects only its own tracks.
        EXPECT_EQ(object->animate(0), 0);
    }
    // The vertex buffer's default colour and the background are ARGB and take the 0.5 alpha as
    // 0x80; the light, fog and texture blend colours come back with alpha 0.
    EXPECT_EQ(vertices->getDefaultColor(), int(0x80FF8000));
    EXPECT_EQ(light->getColor(), 0x00FF8000);
    EXPECT_EQ(fog->getColor(), 0x00FF8000);
    EXPECT_EQ(background->getColor(), int(0x80FF8000));
    EXPECT_EQ(texture->getBlendColor(), 0x00FF8000);
    // The light takes both the colour and, as a node, the alpha factor.
    EXPECT_FLOAT_EQ(light->getAlphaFactor(), 0.5f); // a Light is a Node too
    EXPECT_FLOAT_EQ(group->getAlphaFactor(), 0.5f);
    EXPECT_EQ(material->getColor(Material::DIFFUSE), materialColour);

    // Without an ALPHA entry the alpha is 1.
    auto plainVertices = VertexBuffer::create();
    auto plainBackground = Background::create();
    addTrack(*plainVertices, AnimationTrack::COLOR, colour);
    addTrack(*plainBackground, AnimationTrack::COLOR, colour);
    plainVertices->animate(0);
    plainBackground->animate(0);
    // With no ALPHA track the ARGB colours get alpha 0xFF.
    EXPECT_EQ(plainVertices->getDefaultColor(), int(0xFFFF8000));
    EXPECT_EQ(plainBackground->getColor(), int(0xFFFF8000));

    // Two floats are too few.
    auto shortFog = Fog::create();
    shortFog->setColor(0x123456);
    addTrack(*shortFog, AnimationTrack::COLOR, {1, 1});
    shortFog->animate(0);
    // Two floats are too few for a colour, so the fog keeps the colour set by hand.
    EXPECT_EQ(shortFog->getColor(), 0x123456);
}

TEST(Animate, LightProperties)
{
    // Intensity is unlimited, negative values included; the spot angle is limited to 0..90 and the
    // spot exponent to 0..128.
    const struct {
        int property;
        float sample, expected;
    } cases[] = {
        {AnimationTrack::INTENSITY, 2.5f, 2.5f},     {AnimationTrack::INTENSITY, -2, -2},
        {AnimationTrack::SPOT_ANGLE, 45, 45},        {AnimationTrack::SPOT_ANGLE, 120, 90},
        {AnimationTrack::SPOT_ANGLE, -10, 0},        {AnimationTrack::SPOT_EXPONENT, 64, 64},
        {AnimationTrack::SPOT_EXPONENT, 200, 128},   {AnimationTrack::SPOT_EXPONENT, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " " << c.sample);
        auto light = Light::create();
        addTrack(*light, c.property, {c.sample});
        EXPECT_NO_THROW(light->animate(0));
        // Reads back the one property the case animates.
        const float actual = c.property == AnimationTrack::INTENSITY    ? light->getIntensity()
                             : c.property == AnimationTrack::SPOT_ANGLE ? light->getSpotAngle()
                                                                        : light->getSpotExponent();
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(Animate, FogProperties)
{
    auto fog = Fog::create();
    fog->setLinear(1, 10);
    addTrack(*fog, AnimationTrack::DENSITY, {-1});
    addTrack(*fog, AnimationTrack::FAR_DISTANCE, {50});
    fog->animate(0);
    // Density is limited below at 0; near keeps the 1 from setLinear because only FAR_DISTANCE is
    // animated.
    EXPECT_EQ(fog->getDensity(), 0.0f);
    EXPECT_EQ(fog->getNearDistance(), 1.0f);
    EXPECT_EQ(fog->getFarDistance(), 50.0f);

    auto both = Fog::create();
    both->setLinear(1, 10);
    addTrack(*both, AnimationTrack::NEAR_DISTANCE, {3});
    // A negative far distance is stored as given, unlike density.
    addTrack(*both, AnimationTrack::FAR_DISTANCE, {-4}); // fog distances are not limited
    addTrack(*both, AnimationTrack::DENSITY, {0.5f});
    both->animate(0);
    EXPECT_EQ(both->getNearDistance(), 3.0f);
    EXPECT_EQ(both->getFarDistance(), -4.0f);
    EXPECT_EQ(both->getDensity(), 0.5f);
}

TEST(Animate, NotANumberAnimatesFogToTheLowEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto fog = Fog::create();
    fog->setLinear(2, 10);
    fog->setDensity(0.5f);
    addTrack(*fog, AnimationTrack::DENSITY, {nan});
    addTrack(*fog, AnimationTrack::NEAR_DISTANCE, {nan});
    addTrack(*fog, AnimationTrack::FAR_DISTANCE, {nan});
    // All three tracks are active, so the validity is 0 even though their samples are NaN.
    EXPECT_EQ(fog->animate(0), 0);
    // NaN density, near and far are all stored as 0.
    EXPECT_EQ(fog->getDensity(), 0.0f);
    EXPECT_EQ(fog->getNearDistance(), 0.0f);
    EXPECT_EQ(fog->getFarDistance(), 0.0f);
}

TEST(Animate, CameraProjectionProperties)
{
    const struct {
        const char* name;
        int projection;
        int property;
        float sample;
        Vec4 expected;
    } cases[] = {
        {"perspective far", Camera::PERSPECTIVE, AnimationTrack::FAR_DISTANCE, 50, {60, 1.5f, 1, 50}},
        {"perspective near", Camera::PERSPECTIVE, AnimationTrack::NEAR_DISTANCE, 2, {60, 1.5f, 2, 100}},
        {"perspective negative near", Camera::PERSPECTIVE, AnimationTrack::NEAR_DISTANCE, -1, {60, 1.5f, FLT_MIN, 100}},
        {"perspective field of view", Camera::PERSPECTIVE, AnimationTrack::FIELD_OF_VIEW, 90, {90, 1.5f, 1, 100}},
        {"parallel far", Camera::PARALLEL, AnimationTrack::FAR_DISTANCE, -30, {10, 2, -5, -30}},
        {"parallel near", Camera::PARALLEL, AnimationTrack::NEAR_DISTANCE, -20, {10, 2, -20, 5}},
        {"parallel height", Camera::PARALLEL, AnimationTrack::FIELD_OF_VIEW, 4, {4, 2, -5, 5}},
        {"parallel negative height", Camera::PARALLEL, AnimationTrack::FIELD_OF_VIEW, -3, {FLT_MIN, 2, -5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto camera = Camera::create();
        if (c.projection == Camera::PERSPECTIVE)
            camera->setPerspective(60, 1.5f, 1, 100);
        else
            camera->setParallel(10, 2, -5, 5);
        addTrack(*camera, c.property, {c.sample});
        EXPECT_EQ(camera->animate(0), 0);
        // With a null array getProjectionParams only returns the projection type, which must not
        // change.
        EXPECT_EQ(camera->getProjectionParams(nullptr), c.projection);
        EXPECT_EQ(projectionOf(*camera), c.expected);
    }
    // A generic projection takes none of them.
    auto generic = Camera::create();
    ombrix_m3g::Transform before;
    generic->getProjection(before);
    // 500 for each of far, near and field of view: none is written to a generic matrix.
    for (int property : {AnimationTrack::FAR_DISTANCE, AnimationTrack::NEAR_DISTANCE, AnimationTrack::FIELD_OF_VIEW})
        addTrack(*generic, property, {500});
    EXPECT_EQ(generic->animate(0), 0);
    ombrix_m3g::Transform after;
    EXPECT_EQ(generic->getProjection(after), int(Camera::GENERIC));
    float a[16];
    float b[16];
    before.get(a);
    after.get(b);
    // Compared element by element: the matrix must be exactly as before.
    EXPECT_EQ(std::vector<float>(a, a + 16), std::vector<float>(b, b + 16));
}

TEST(Animate, ARefusedValueLeavesTheLowerPropertiesApplied)
{
    auto camera = Camera::create();
    camera->setPerspective(60, 1, 1, 100);
    // Properties are applied in the order the numbers in these comments show, lowest first: ALPHA,
    // then far, then the refused field of view; near and translation come after it and are never
    // applied.
    addTrack(*camera, AnimationTrack::TRANSLATION, {1, 2, 3});    // 275
    addTrack(*camera, AnimationTrack::NEAR_DISTANCE, {2});        // 267
    addTrack(*camera, AnimationTrack::FIELD_OF_VIEW, {200});      // 264
    addTrack(*camera, AnimationTrack::FAR_DISTANCE, {50});        // 263
    addTrack(*camera, AnimationTrack::ALPHA, {0.5f});             // 256
    // 200 degrees is refused by setPerspective, and that exception leaves animate unchanged.
    EXPECT_THROW_EXACT(camera->animate(0), std::invalid_argument,
                       "Camera.setPerspective - fovy argument must be less than 180 degrees");
    EXPECT_FLOAT_EQ(camera->getAlphaFactor(), 0.5f);
    // Far 50 was already applied before the refusal; near keeps 1, since its track comes after.
    EXPECT_EQ(projectionOf(*camera), (Vec4{60, 1, 1, 50}));
    EXPECT_EQ(translationOf(*camera), (Vec3{0, 0, 0}));
}

// A perspective field of view is raised to 0 only, which the camera refuses: the projection
// keeps its old field of view.
TEST(Animate, APerspectiveFieldOfViewOfZeroOrBelowIsRefused)
{
    // Negative zero takes the same path as 0, and -30 is raised to 0 before the setter refuses it.
    for (float sample : {0.0f, -0.0f, -30.0f}) {
        SCOPED_TRACE(sample);
        auto camera = Camera::create();
        camera->setPerspective(60, 1, 1, 100);
        addTrack(*camera, AnimationTrack::FIELD_OF_VIEW, {sample});
        EXPECT_THROW_EXACT(camera->animate(0), std::invalid_argument,
                           "Camera.setPerspective - fovy argument must be >= 0.0");
        // The refused value leaves the projection exactly as setPerspective set it.
        EXPECT_EQ(projectionOf(*camera), (Vec4{60, 1, 1, 100}));
    }
}

TEST(Animate, CropMorphWeightsAndUnknownPropertiesChangeNothing)
{
    auto background = Background::create();
    background->setCrop(1, 2, 3, 4);
    addTrack(*background, AnimationTrack::CROP, {10, 20, 30, 40});
    addTrack(*background, AnimationTrack::MORPH_WEIGHTS, {0.5f, 0.5f});
    // Active tracks count toward the validity even when their property changes nothing, so it is 0
    // here.
    EXPECT_EQ(background->animate(0), 0);
    EXPECT_EQ(background->getCropX(), 1);
    EXPECT_EQ(background->getCropY(), 2);
    EXPECT_EQ(background->getCropWidth(), 3);
    EXPECT_EQ(background->getCropHeight(), 4);

    auto group = Group::create();
    group->setAlphaFactor(0.75f);
    group->setTranslation(1, 2, 3);
    addTrack(*group, AnimationTrack::CROP, {10, 20});
    addTrack(*group, AnimationTrack::MORPH_WEIGHTS, {0.1f, 0.2f, 0.3f});
    // Properties 300 and 255 are ones no class takes: every property checked below keeps its
    // earlier value.
    addTrack(*group, 300, {0.1f, 0.2f, 0.3f});
    addTrack(*group, 255, {0.1f});
    EXPECT_EQ(group->animate(0), 0);
    EXPECT_EQ(group->getAlphaFactor(), 0.75f);
    EXPECT_EQ(translationOf(*group), (Vec3{1, 2, 3}));
    EXPECT_EQ(scaleOf(*group), (Vec3{1, 1, 1}));
    EXPECT_TRUE(group->isRenderingEnabled());
    EXPECT_TRUE(group->isPickingEnabled());
}
