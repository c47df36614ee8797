/*
 * Tests for AnimationTrack: how it is created and given a controller, how a property is checked
 * against a sequence, how the weighted contribution is computed, how references are listed and how
 * the track is duplicated, loaded, printed and given a Java peer. The helpers build a one-keyframe
 * sequence with `constant`, read references and contributions in two steps, and cut printed output
 * down to the track's own part. For load tests, `trackScene`, `sequenceFields` and `trackFields`
 * encode a sequence, a controller and a track whose reference indices point at each other. The
 * file ends with a table of property and sequence-shape pairs that every test case is checked
 * against.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/KeyframeSequence.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using ombrix_m3g::AnimationController;
using ombrix_m3g::AnimationTrack;
using ombrix_m3g::KeyframeSequence;
using ombrix_m3g::Object3D;
using ombrix_writer::AnimationControllerFields;
using ombrix_writer::animationControllerRecord;
using ombrix_writer::AnimationTrackFields;
using ombrix_writer::animationTrackRecord;
using ombrix_writer::KeyframeSequenceFields;
using ombrix_writer::keyframeSequenceRecord;
using ombrix_test::loadObjects;
using ombrix_writer::ObjectRecord;
using Values = std::vector<float>;

namespace {

// Text that the track's getReferences throws when the output array is too small.
// EXPECT_THROW_EXACT compares the whole string, so the tests depend on this exact wording.
const char* const OVERFLOW_MESSAGE = "Appearance::getReferences: reference count exceeded.";
// Exact texts that checkPropertyCompatibility and the loader throw as std::invalid_argument: one
// shared text for scalar properties, one for three-component properties, and one each for CROP,
// ORIENTATION and SCALE.
const char* const ONE_MESSAGE = "KeyframeSequence is not compatible with property";
const char* const THREE_MESSAGE = "KeyframeSequence componentCount is not compatible with property";
const char* const CROP_MESSAGE = "KeyframeSequence componentCount is not compatible with CROP property";
const char* const ORIENTATION_MESSAGE = "KeyframeSequence componentCount is not compatible with ORIENTATION property";
const char* const SCALE_MESSAGE = "KeyframeSequence componentCount is not compatible with SCALE property";
// Given for MORPH_WEIGHTS and for any ID outside the named properties. The double space is part of
// the compared text.
const char* const PROPERTY_MESSAGE = "AnimationTrack:  Invalid property";

// A sequence whose every sample is `values`.
boost::shared_ptr<KeyframeSequence> constant(const Values& values, int interpolation = KeyframeSequence::LINEAR)
{
    // Keyframe count 1, component count from values.size(), and the requested interpolation. The
    // single keyframe is placed at time 0 and no duration is set.
    auto s = KeyframeSequence::create(1, int(values.size()), interpolation);
    s->setKeyframe(0, 0, values.data());
    return s;
}

// Calls getReferences twice. A null array with room 0 returns only the count; the second call
// fills an array of exactly that size and must report the same count.
std::vector<boost::shared_ptr<Object3D>> references(Object3D& o)
{
    const int n = o.getReferences(nullptr, 0);
    std::vector<boost::shared_ptr<Object3D>> out(static_cast<size_t>(n));
    EXPECT_EQ(o.getReferences(out.data(), n), n);
    return out;
}

// getContribution returns a pointer and reports the float count through its out parameter. A count
// of 0 means no contribution and must come with a null pointer. Otherwise the floats are copied
// into a vector before any later call can reuse the buffer.
Values contribution(AnimationTrack& track, int t)
{
    int count = -1;
    const float* v = track.getContribution(t, count);
    if (count == 0) {
        EXPECT_EQ(v, nullptr);
        return {};
    }
    return Values(v, v + count);
}

// Captures print output and requires that it start with the Object3D part's OBJECT_3D header. It
// returns the text from the AnimationTrack header onward. If that header is missing, the whole
// output comes back, so the caller's comparison fails and shows it.
std::string ownPart(AnimationTrack& t)
{
    ombrix_test::OutputCapture capture;
    t.print();
    const std::string out = capture.out();
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("AnimationTrack Object\n");
    return own == std::string::npos ? out : out.substr(own);
}

// The sequences of the compatibility table, by a short name.
struct SequenceKind {
    // Key into the accepted sets of compatibilityTable, so these strings must match those sets
    // character for character.
    const char* name;
    int components;
    int interpolation;
};

// Twelve sequence shapes covering component counts 1 to 5, each with the interpolation it is built
// with. Every table row is tried against each one.
const SequenceKind KINDS[] = {
    {"1 LINEAR", 1, KeyframeSequence::LINEAR}, {"1 STEP", 1, KeyframeSequence::STEP},
    {"1 SPLINE", 1, KeyframeSequence::SPLINE}, {"2 LINEAR", 2, KeyframeSequence::LINEAR},
    {"3 LINEAR", 3, KeyframeSequence::LINEAR}, {"3 SPLINE", 3, KeyframeSequence::SPLINE},
    {"4 LINEAR", 4, KeyframeSequence::LINEAR}, {"4 STEP", 4, KeyframeSequence::STEP},
    {"4 SLERP", 4, KeyframeSequence::SLERP},   {"4 SQUAD", 4, KeyframeSequence::SQUAD},
    {"5 LINEAR", 5, KeyframeSequence::LINEAR}, {"5 SLERP", 5, KeyframeSequence::SLERP},
};

// One target property, the KINDS names it accepts, and the message that every other kind must
// throw.
struct Compatibility {
    int property;
    // Empty for rows that accept no sequence at all, so every kind throws the row's message.
    std::set<std::string> accepted;
    const char* message;
};

// Shared accepted sets: every one-component kind in KINDS, and both three-component kinds.
const std::set<std::string> ONE_COMPONENT = {"1 LINEAR", "1 STEP", "1 SPLINE"};
const std::set<std::string> THREE_COMPONENTS = {"3 LINEAR", "3 SPLINE"};

const std::vector<Compatibility>& compatibilityTable()
{
    // A function-local static, so it is built once on first use. MORPH_WEIGHTS and the IDs 255,
    // 277, 0 and -1 accept nothing and report PROPERTY_MESSAGE; 255 and 277 sit just outside the
    // 256 to 276 range that the print test names. CROP, ORIENTATION and SCALE have their own sets
    // and messages.
    static const std::vector<Compatibility> table = {
        {AnimationTrack::ALPHA, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::AMBIENT_COLOR, THREE_COMPONENTS, THREE_MESSAGE},
        {AnimationTrack::COLOR, THREE_COMPONENTS, THREE_MESSAGE},
        {AnimationTrack::CROP, {"2 LINEAR", "4 LINEAR", "4 STEP"}, CROP_MESSAGE},
        {AnimationTrack::DENSITY, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::DIFFUSE_COLOR, THREE_COMPONENTS, THREE_MESSAGE},
        {AnimationTrack::EMISSIVE_COLOR, THREE_COMPONENTS, THREE_MESSAGE},
        {AnimationTrack::FAR_DISTANCE, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::FIELD_OF_VIEW, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::INTENSITY, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::MORPH_WEIGHTS, {}, PROPERTY_MESSAGE},
        {AnimationTrack::NEAR_DISTANCE, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::ORIENTATION, {"4 LINEAR", "4 STEP", "4 SLERP", "4 SQUAD"}, ORIENTATION_MESSAGE},
        {AnimationTrack::PICKABILITY, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::SCALE, {"1 LINEAR", "1 STEP", "1 SPLINE", "3 LINEAR", "3 SPLINE"}, SCALE_MESSAGE},
        {AnimationTrack::SHININESS, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::SPECULAR_COLOR, THREE_COMPONENTS, THREE_MESSAGE},
        {AnimationTrack::SPOT_ANGLE, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::SPOT_EXPONENT, ONE_COMPONENT, ONE_MESSAGE},
        {AnimationTrack::TRANSLATION, THREE_COMPONENTS, THREE_MESSAGE},
        {AnimationTrack::VISIBILITY, ONE_COMPONENT, ONE_MESSAGE},
        {255, {}, PROPERTY_MESSAGE},
        {277, {}, PROPERTY_MESSAGE},
        {0, {}, PROPERTY_MESSAGE},
        {-1, {}, PROPERTY_MESSAGE},
    };
    return table;
}

// Records of a sequence (ObjectIndex 2), a controller (3) and a track (4) that refers to them.
std::vector<ObjectRecord> trackScene(const KeyframeSequenceFields& sequence, const AnimationTrackFields& track)
{
    // Record order fixes the ObjectIndex values. The header counts as 1, so these three records
    // become 2, 3 and 4, which is what trackFields points at.
    return {keyframeSequenceRecord(sequence), animationControllerRecord(AnimationControllerFields()),
            animationTrackRecord(track)};
}

KeyframeSequenceFields sequenceFields(int components, int interpolation = KeyframeSequence::LINEAR)
{
    KeyframeSequenceFields f;
    f.interpolation = uint8_t(interpolation);
    f.times = {0};
    // One copy of 0.5 per component, then the last is set to 1. With 3 components the sample is
    // {0.5, 0.5, 1}, which the load test expects back as the contribution.
    f.values = {Values(size_t(components), 0.5f)};
    f.values[0].back() = 1; // a unit quaternion where one is needed
    return f;
}

// References the sequence (2) and controller (3) laid out by trackScene. propertyID is written as
// given, so invalid IDs reach the loader unchanged.
AnimationTrackFields trackFields(uint32_t property)
{
    AnimationTrackFields f;
    f.keyframeSequence = 2;
    f.animationController = 3;
    f.propertyID = property;
    return f;
}

} // namespace

TEST(AnimationTrack, CreateStoresSequenceAndPropertyWithoutCheckingThem)
{
    auto s = constant({1, 2, 3});
    // Three components for ALPHA, and properties a file would refuse: create takes them.
    for (int property : {int(AnimationTrack::ALPHA), int(AnimationTrack::MORPH_WEIGHTS), 9999, -4}) {
        auto track = AnimationTrack::create(s, property);
        EXPECT_EQ(track->getKeyframeSequence(), s);
        EXPECT_EQ(track->getTargetProperty(), property);
        // A new track has no controller until setController is called.
        EXPECT_FALSE(track->getController());
    }
    // The one check create makes: a null sequence throws invalid_argument with this exact text.
    EXPECT_THROW_EXACT(AnimationTrack::create(boost::shared_ptr<KeyframeSequence>(), AnimationTrack::ALPHA),
                       std::invalid_argument, "AnimationTrack: Keyframe sequence is null");
}

TEST(AnimationTrack, ControllerCanBeSetAndCleared)
{
    auto track = AnimationTrack::create(constant({1}), AnimationTrack::ALPHA);
    auto c = AnimationController::create();
    track->setController(c);
    EXPECT_EQ(track->getController(), c);
    track->setController(boost::shared_ptr<AnimationController>());
    EXPECT_FALSE(track->getController());
}

// Each of the 25 rows is run against each of the 12 kinds, 300 cases in all. Every sequence has
// one keyframe, none of them set, so cases differ only in component count and interpolation.
TEST(AnimationTrack, PropertyCompatibilityTable)
{
    for (const Compatibility& row : compatibilityTable()) {
        for (const SequenceKind& kind : KINDS) {
            // Names the failing pair in gtest output, since all 300 cases share one loop body.
            SCOPED_TRACE(testing::Message() << "property " << row.property << ", sequence " << kind.name);
            auto track = AnimationTrack::create(KeyframeSequence::create(1, kind.components, kind.interpolation),
                                                row.property);
            if (row.accepted.count(kind.name))
                EXPECT_NO_THROW(track->checkPropertyCompatibility());
            else
                EXPECT_THROW_EXACT(track->checkPropertyCompatibility(), std::invalid_argument, row.message);
        }
    }
}

TEST(AnimationTrack, ContributionIsTheSampleTimesTheWeightWhileActive)
{
    auto s = constant({2, 4, 6});
    auto track = AnimationTrack::create(s, AnimationTrack::TRANSLATION);
    EXPECT_TRUE(contribution(*track, 0).empty()); // no controller

    auto c = AnimationController::create();
    c->setWeight(0.5f);
    track->setController(c);
    // Weight 0.5 times the sample {2, 4, 6} gives {1, 2, 3}.
    EXPECT_EQ(contribution(*track, 0), (Values{1, 2, 3}));
    // The sample itself is not scaled: a second call gives the same.
    EXPECT_EQ(contribution(*track, 0), (Values{1, 2, 3}));
    int count = 0;
    float scratch[3];
    // The track returns a pointer to a different buffer from the one the sequence samples into, so
    // the weighting does not alter the sequence's output.
    EXPECT_NE(track->getContribution(0, count), s->getKeyframe(0.0f, scratch, count));

    // The interval is half-open: world time 9 is before it, 10 is inside, and 20, its end, is
    // already outside.
    c->setActiveInterval(10, 20);
    EXPECT_TRUE(contribution(*track, 9).empty());
    EXPECT_EQ(contribution(*track, 10), (Values{1, 2, 3}));
    EXPECT_TRUE(contribution(*track, 20).empty());
    // Zero weight also gives no contribution, even inside the active interval.
    c->setWeight(0);
    EXPECT_TRUE(contribution(*track, 15).empty());
}

TEST(AnimationTrack, ContributionSamplesAtTheControllersSequenceTime)
{
    auto s = KeyframeSequence::create(2, 1, KeyframeSequence::LINEAR);
    const float v0 = 0;
    const float v1 = 10;
    s->setKeyframe(0, 0, &v0);
    s->setKeyframe(1, 10, &v1);
    s->setDuration(10);
    auto track = AnimationTrack::create(s, AnimationTrack::ALPHA);
    auto c = AnimationController::create();
    c->setSpeed(0.5f, 0);
    c->setPosition(2, 100); // sequence time 2 at world time 100
    c->setWeight(3);
    track->setController(c);
    // Sequence time is 2 + 0.5 × (world − 100). At 100 it is 2, the sample is 2, and weight 3
    // gives 6. At 110 it is 7, giving 21. At 1000 it is past the last keyframe, the sample stays
    // at 10, and the result is 30.
    EXPECT_EQ(contribution(*track, 100), (Values{6}));
    EXPECT_EQ(contribution(*track, 110), (Values{21}));
    EXPECT_EQ(contribution(*track, 1000), (Values{30}));

    // A SLERP sample has four floats, whatever the component count.
    auto q = KeyframeSequence::create(2, 5, KeyframeSequence::SLERP);
    // The fifth component, 7, is not part of the quaternion. Both keyframes are equal, so any
    // sample between them must equal the first four values.
    const float a[5] = {0, 0, 0, 1, 7};
    q->setKeyframe(0, 0, a);
    q->setKeyframe(1, 10, a);
    q->setDuration(10);
    auto quaternionTrack = AnimationTrack::create(q, AnimationTrack::ORIENTATION);
    quaternionTrack->setController(AnimationController::create());
    const Values q5 = contribution(*quaternionTrack, 5);
    // Checked with ASSERT so that a shorter result stops the test before the loop indexes past its
    // end.
    ASSERT_EQ(q5.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(q5[i], a[i], 1e-6f);

    // Sampling errors pass through.
    s->setDuration(5);
    // Duration 5 is below the last keyframe time of 10. setDuration accepted it, and the error
    // surfaces only when getContribution samples.
    EXPECT_THROW_EXACT(contribution(*track, 100), std::runtime_error, "Duration less than time of last keyframe");
}

TEST(AnimationTrack, ReferencesAreOwnTracksThenControllerThenSequence)
{
    auto s = constant({1});
    auto c = AnimationController::create();
    auto track = AnimationTrack::create(s, AnimationTrack::ALPHA);
    // Without a controller, only the sequence is listed.
    EXPECT_EQ(references(*track), (std::vector<boost::shared_ptr<Object3D>>{s}));
    track->setController(c);
    EXPECT_EQ(references(*track), (std::vector<boost::shared_ptr<Object3D>>{c, s}));
    auto own = ombrix_test::TestTrack::create();
    track->addAnimationTrack(own);
    EXPECT_EQ(references(*track), (std::vector<boost::shared_ptr<Object3D>>{own, c, s}));

    // Each of the two fails with the message it has always had once out is full.
    boost::shared_ptr<Object3D> out[3];
    // Room for 1 or 2 of the three references throws, whichever of them is the one that overflows.
    EXPECT_THROW_EXACT(track->getReferences(out, 1), std::invalid_argument, OVERFLOW_MESSAGE);
    EXPECT_THROW_EXACT(track->getReferences(out, 2), std::invalid_argument, OVERFLOW_MESSAGE);
    auto bare = AnimationTrack::create(s, AnimationTrack::ALPHA);
    // A non-null array with room 0 throws even for a track with one reference, unlike the null
    // counting call used in references().
    EXPECT_THROW_EXACT(bare->getReferences(out, 0), std::invalid_argument, OVERFLOW_MESSAGE);
    // Exactly enough room succeeds and returns the count.
    EXPECT_EQ(bare->getReferences(out, 1), 1);
}

TEST(AnimationTrack, DuplicateSharesSequenceAndController)
{
    auto s = constant({0.25f});
    auto c = AnimationController::create();
    auto track = AnimationTrack::create(s, AnimationTrack::SHININESS);
    track->setController(c);
    track->setUserID(17);
    // duplicate returns an Object3D pointer; the cast checks that the copy's dynamic type is
    // AnimationTrack.
    auto copy = boost::dynamic_pointer_cast<AnimationTrack>(track->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, track);
    EXPECT_EQ(copy->getUserID(), 17);
    EXPECT_EQ(copy->getKeyframeSequence(), s);
    EXPECT_EQ(copy->getController(), c);
    EXPECT_EQ(copy->getTargetProperty(), int(AnimationTrack::SHININESS));
    EXPECT_EQ(contribution(*copy, 0), (Values{0.25f}));
    track->setController(boost::shared_ptr<AnimationController>());
    // Clearing the original's controller afterward leaves the copy's controller in place, so each
    // track holds its own controller pointer.
    EXPECT_EQ(copy->getController(), c);

    auto bare = AnimationTrack::create(s, AnimationTrack::ALPHA);
    auto bareCopy = boost::dynamic_pointer_cast<AnimationTrack>(bare->duplicate());
    ASSERT_TRUE(bareCopy);
    // A copy of a track without a controller has none either.
    EXPECT_FALSE(bareCopy->getController());
}

TEST(AnimationTrack, LoadResolvesSequenceAndController)
{
    KeyframeSequenceFields sequence = sequenceFields(3);
    sequence.userID = 5;
    AnimationTrackFields track = trackFields(AnimationTrack::TRANSLATION);
    track.userID = 6;
    const auto result = loadObjects(trackScene(sequence, track));
    // The result holds one entry ahead of the three records, so ObjectIndex n is objects[n - 1]
    // and the track (4) is objects[3].
    ASSERT_EQ(result.objects.size(), 4u);
    auto t = boost::dynamic_pointer_cast<AnimationTrack>(result.objects[3]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getUserID(), 6);
    EXPECT_EQ(t->getKeyframeSequence(), result.objects[1]);
    EXPECT_EQ(t->getController(), result.objects[2]);
    EXPECT_EQ(t->getTargetProperty(), int(AnimationTrack::TRANSLATION));
    // sequenceFields(3) gives {0.5, 0.5, 1}, and the loaded default controller returns it unscaled
    // at time 0.
    EXPECT_EQ(contribution(*t, 0), (Values{0.5f, 0.5f, 1}));
}

TEST(AnimationTrack, LoadChecksTheCompatibilityThatCreateDoesNot)
{
    const struct {
        const char* name;
        int components, interpolation;
        uint32_t property;
        const char* message; // null: loads
    } cases[] = {
        {"ALPHA of 3", 3, KeyframeSequence::LINEAR, AnimationTrack::ALPHA, ONE_MESSAGE},
        {"INTENSITY of SLERP", 4, KeyframeSequence::SLERP, AnimationTrack::INTENSITY, ONE_MESSAGE},
        {"COLOR of 1", 1, KeyframeSequence::LINEAR, AnimationTrack::COLOR, THREE_MESSAGE},
        {"TRANSLATION of 4", 4, KeyframeSequence::LINEAR, AnimationTrack::TRANSLATION, THREE_MESSAGE},
        {"CROP of 3", 3, KeyframeSequence::LINEAR, AnimationTrack::CROP, CROP_MESSAGE},
        {"CROP of SQUAD", 4, KeyframeSequence::SQUAD, AnimationTrack::CROP, CROP_MESSAGE},
        {"ORIENTATION of 3", 3, KeyframeSequence::LINEAR, AnimationTrack::ORIENTATION, ORIENTATION_MESSAGE},
        {"SCALE of 2", 2, KeyframeSequence::LINEAR, AnimationTrack::SCALE, SCALE_MESSAGE},
        {"SCALE of SLERP", 4, KeyframeSequence::SLERP, AnimationTrack::SCALE, SCALE_MESSAGE},
        {"MORPH_WEIGHTS", 1, KeyframeSequence::LINEAR, AnimationTrack::MORPH_WEIGHTS, PROPERTY_MESSAGE},
        {"property 300", 1, KeyframeSequence::LINEAR, 300, PROPERTY_MESSAGE},
        {"property 0xFFFFFFFF", 1, KeyframeSequence::LINEAR, 0xFFFFFFFFu, PROPERTY_MESSAGE},
        {"ORIENTATION of SQUAD", 4, KeyframeSequence::SQUAD, AnimationTrack::ORIENTATION, nullptr},
        {"ORIENTATION of LINEAR", 4, KeyframeSequence::LINEAR, AnimationTrack::ORIENTATION, nullptr},
        {"CROP of 2", 2, KeyframeSequence::SPLINE, AnimationTrack::CROP, nullptr},
        {"SCALE of 1", 1, KeyframeSequence::STEP, AnimationTrack::SCALE, nullptr},
        {"VISIBILITY of 1", 1, KeyframeSequence::STEP, AnimationTrack::VISIBILITY, nullptr},
    };
    // Each case builds a new three-record scene. A message means loadObjects must throw exactly
    // that as invalid_argument; null means all four objects load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = trackScene(sequenceFields(c.components, c.interpolation), trackFields(c.property));
        if (c.message)
            EXPECT_THROW_EXACT(loadObjects(records), std::invalid_argument, c.message);
        else
            EXPECT_EQ(loadObjects(records).objects.size(), 4u);
    }
}

TEST(AnimationTrack, LoadReferenceFailures)
{
    const char* const SEQUENCE_INDEX = "AnimationTrack:   file load... invalid KeyframeSequence reference index";
    const char* const SEQUENCE_TARGET = "AnimationTrack:   file load... invalid KeyframeSequence being set as attribute";
    const char* const CONTROLLER_INDEX = "AnimationTrack:   file load... invalid AnimationController reference index";
    const char* const CONTROLLER_TARGET =
        "AnimationTrack:   file load... invalid AnimationController being set as attribute";
    // The track is ObjectIndex 4, after the sequence (2) and the controller (3).
    const struct {
        uint32_t sequence, controller;
        const char* message;
    } cases[] = {
        {4, 3, SEQUENCE_INDEX},        // the track itself, not read yet
        {0xFFFFFFFF, 3, SEQUENCE_INDEX},
        {0, 3, SEQUENCE_TARGET},       // none
        {1, 3, SEQUENCE_TARGET},       // the header
        {3, 3, SEQUENCE_TARGET},       // the controller
        {2, 4, CONTROLLER_INDEX},
        {2, 0x80000000, CONTROLLER_INDEX},
        {2, 0, CONTROLLER_TARGET},     // a file track must have a controller
        {2, 1, CONTROLLER_TARGET},
        {2, 2, CONTROLLER_TARGET},     // the sequence
        {4, 0, SEQUENCE_INDEX},        // the sequence is checked first
        {0, 4, SEQUENCE_TARGET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequence << ", " << c.controller);
        AnimationTrackFields track = trackFields(AnimationTrack::ALPHA);
        track.keyframeSequence = c.sequence;
        track.animationController = c.controller;
        // These reference failures are std::runtime_error, unlike the invalid_argument of the
        // compatibility failures.
        EXPECT_THROW_EXACT(loadObjects(trackScene(sequenceFields(1), track)), std::runtime_error, c.message);
    }
    // The references are resolved before the property is checked.
    AnimationTrackFields both = trackFields(AnimationTrack::MORPH_WEIGHTS);
    both.animationController = 0;
    // MORPH_WEIGHTS with a 3-component sequence would fail the property check on its own, but the
    // missing controller is what gets reported.
    EXPECT_THROW_EXACT(loadObjects(trackScene(sequenceFields(3), both)), std::runtime_error, CONTROLLER_TARGET);

    auto truncated = animationTrackRecord(trackFields(AnimationTrack::ALPHA));
    // Dropping the last body byte leaves the last field read short, so the stream runs out of data
    // mid-record.
    truncated.body.resize(truncated.body.size() - 1);
    EXPECT_THROW_EXACT(loadObjects({keyframeSequenceRecord(sequenceFields(1)),
                                    animationControllerRecord(AnimationControllerFields()), truncated}),
                       std::runtime_error, "M3gObjectInputStream: unexpected end of data");
}

TEST(AnimationTrack, PrintShowsTheReferencedIDsAndThePropertyName)
{
    auto s = constant({1, 2, 3});
    s->setUserID(12);
    auto c = AnimationController::create();
    c->setUserID(34);
    auto track = AnimationTrack::create(s, AnimationTrack::TRANSLATION);
    track->setController(c);
    // The underline has one '=' per header character, 21 of them.
    const std::string header = "AnimationTrack Object\n=====================\n";
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(ownPart(*track),
              header + "KeyframeSequence ID: 12\nAnimationController ID: 34\nPropertyID: TRANSLATION\n");
    const char* const names[] = {
        "ALPHA",        "AMBIENT_COLOR", "COLOR",         "CROP",        "DENSITY",       "DIFFUSE_COLOR",
        "EMISSIVE_COLOR", "FAR_DISTANCE", "FIELD_OF_VIEW", "INTENSITY",  "MORPH_WEIGHTS", "NEAR_DISTANCE",
        "ORIENTATION",  "PICKABILITY",   "SCALE",         "SHININESS",   "SPECULAR_COLOR", "SPOT_ANGLE",
        "SPOT_EXPONENT", "TRANSLATION",  "VISIBILITY",
    };
    // Property IDs 256 to 276 map in order to names[property - 256].
    for (int property = 256; property <= 276; ++property) {
        auto t = AnimationTrack::create(s, property);
        t->setController(c);
        EXPECT_EQ(ownPart(*t), header + "KeyframeSequence ID: 12\nAnimationController ID: 34\nPropertyID: " +
                                   names[property - 256] + "\n");
    }
    // IDs outside that range print as UNKNOWN(n), with n converted to unsigned, so -1 shows as
    // 4294967295 with a 32-bit unsigned int.
    for (int property : {255, 277, -1}) {
        auto t = AnimationTrack::create(s, property);
        t->setController(c);
        EXPECT_EQ(ownPart(*t), header + "KeyframeSequence ID: 12\nAnimationController ID: 34\nPropertyID: UNKNOWN(" +
                                   std::to_string(unsigned(property)) + ")\n");
    }
    // Without a controller it still prints, the controller line included.
    auto bare = AnimationTrack::create(s, AnimationTrack::ALPHA);
    const std::string own = ownPart(*bare);
    // Only the prefix and the property line are fixed here; the text printed for the missing
    // controller's ID is left unchecked.
    EXPECT_EQ(own.find(header + "KeyframeSequence ID: 12\nAnimationController ID: "), 0u) << own;
    EXPECT_NE(own.find("\nPropertyID: ALPHA\n"), std::string::npos) << own;
#else
    // Non-desktop builds print the header and then three empty lines, whether or not a controller
    // is set.
    EXPECT_EQ(ownPart(*track), header + std::string(3, '\n'));
    auto bare = AnimationTrack::create(s, AnimationTrack::ALPHA);
    EXPECT_EQ(ownPart(*bare), header + std::string(3, '\n'));
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(AnimationTrack, PeerIsOfTheAnimationTrackClass)
{
    ombrix_test::FakeJni jni;
    // Only this class name resolves in the fake JNI environment.
    jni.knownClasses = {"javax/microedition/m3g/AnimationTrack"};
    auto track = AnimationTrack::create(constant({1}), AnimationTrack::ALPHA);
    EXPECT_NE(track->getJavaPeer(jni.env()), nullptr);
    // Creating the peer constructs exactly one Java object, whose handle points at an ObjectHandle
    // cell holding the track.
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, track);
    delete cell;
    // The first JNI call made is the class lookup.
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/AnimationTrack");
}
#endif
