/*
 * Exercises KeyframeSequence through its public calls: creation and setter checks, lookups by
 * index, sampling by time under each interpolation and repeat mode, duplication, loading from
 * encoded records, printing and the Java peer. Most tests build a sequence with the sequence
 * helper, which creates it, sets every keyframe and then sets duration and repeat mode. They read
 * it back through sample, sample1 and keyframe, which prefill their buffers so that unwritten
 * values show up. Keyframe order and duration are only checked when a sample is taken, so tests
 * expecting those errors call getKeyframe by time rather than a setter. Load tests encode fields
 * with keyframeSequenceRecord and decode them with loadObjects, whose result holds one more object
 * than the records given, with the sequences from index 1.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/KeyframeSequence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using ombrix_m3g::KeyframeSequence;
using ombrix_writer::KeyframeSequenceFields;
using ombrix_writer::keyframeSequenceRecord;
using ombrix_test::loadObjects;
using Values = std::vector<float>;

namespace {

// Short aliases for the class constants; the tests also pass values outside these, such as 0, 7,
// 181 and 999, to see how unknown modes and types are treated.
const int LINEAR = KeyframeSequence::LINEAR;
const int SLERP = KeyframeSequence::SLERP;
const int SPLINE = KeyframeSequence::SPLINE;
const int SQUAD = KeyframeSequence::SQUAD;
const int STEP = KeyframeSequence::STEP;
const int CONSTANT = KeyframeSequence::CONSTANT;
const int LOOP = KeyframeSequence::LOOP;

// Fills scratch buffers so any component the sampler leaves unwritten fails an equality check; it
// is also used as a sample time.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Room for a sample of any sequence these tests make, for the calls that only look at the
// count or the exception.
float sampleBuffer[16];
// Positive and negative infinity serve as sample times in the non-finite and duration-zero tests.
const float INF = std::numeric_limits<float>::infinity();
// Used by rotationZ to turn degrees into the half-angle of a quaternion.
const double PI = 3.14159265358979323846;

// Exact exception texts shared by several tests, passed to EXPECT_THROW_EXACT together with the
// exception type.
const char* const ORDER_MESSAGE = "Keyframe times in decreasing order";
const char* const DURATION_MESSAGE = "Duration less than time of last keyframe";
const char* const ARRAY_MESSAGE = "M3gObjectInputStream: array length exceeds the data left";

// Each entry is a keyframe time with its component values, listed in keyframe index order.
typedef std::vector<std::pair<int, Values>> Keys;

// Builds a sequence with one keyframe per entry, taking the component count from the first entry;
// an empty list throws from at() before create is reached. Keyframes are set before the duration,
// which works because the duration is only compared with the last keyframe when sampling.
boost::shared_ptr<KeyframeSequence> sequence(int interpolation, const Keys& keys, int duration, int repeat = CONSTANT)
{
    auto s = KeyframeSequence::create(int(keys.size()), int(keys.at(0).second.size()), interpolation);
    for (size_t k = 0; k < keys.size(); ++k)
        s->setKeyframe(int(k), keys[k].first, keys[k].second.data());
    s->setDuration(duration);
    s->setRepeatMode(repeat);
    return s;
}

// Samples at time t into a NaN-filled scratch of componentCount floats and copies count floats
// from the returned pointer rather than from scratch, so the test sees what a caller would. Count
// starts at -1 so a call that never sets it shows as a size mismatch; a null result is reported
// and gives an empty vector.
Values sample(KeyframeSequence& s, float t)
{
    int count = -1;
    std::vector<float> scratch(size_t(s.getComponentCount()), NaN);
    const float* v = s.getKeyframe(t, scratch.data(), count);
    EXPECT_NE(v, nullptr);
    return v ? Values(v, v + count) : Values();
}

// For one-component sequences: reports a sample of any other size, and returns NaN only when the
// sample is empty.
float sample1(KeyframeSequence& s, float t)
{
    const Values v = sample(s, t);
    EXPECT_EQ(v.size(), 1u);
    return v.empty() ? NaN : v[0];
}

// Reads keyframe index into a buffer prefilled with -99, a value no test stores, so a component
// the call does not write stays visible.
Values keyframe(const KeyframeSequence& s, int index)
{
    Values v(size_t(s.getComponentCount()), -99.0f);
    s.getKeyframe(index, v.data());
    return v;
}

// A rotation about z as a quaternion (x, y, z, w).
Values rotationZ(double degrees)
{
    // Half the angle in radians: 90 degrees gives h = pi/4, so z and w are both about 0.7071.
    const double h = degrees * PI / 360.0;
    return {0, 0, float(std::sin(h)), float(std::cos(h))};
}

// Sizes must match before the components are compared; each mismatch names its component.
void expectNear(const Values& actual, const Values& expected, float tolerance = 1e-5f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Captures what print writes to standard output, checks that it starts with the OBJECT_3D block
// and returns the text from the KeyframeSequence header on. When the header is missing the whole
// output is returned, so the comparison fails with it in view.
std::string ownPart(KeyframeSequence& s)
{
    ombrix_test::OutputCapture capture;
    s.print();
    const std::string out = capture.out();
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("KeyframeSequence Object\n");
    return own == std::string::npos ? out : out.substr(own);
}

} // namespace

// The refused rows pin the check order: (-1, 0, SLERP) fails on keyframes though its components
// are also bad, and (2, 1, SQUAD) passes the component count only to fail on the quaternion size.
TEST(KeyframeSequence, CreateChecksKeyframesThenComponentsThenQuaternionSize)
{
    const struct {
        int keyframes, components, interpolation;
        const char* message;
    } refused[] = {
        {0, 1, LINEAR, "Number of keyframes < 1"},
        {-1, 0, SLERP, "Number of keyframes < 1"},
        {1, 0, LINEAR, "Number of components < 1"},
        {1, -3, SQUAD, "Number of components < 1"},
        {1, 3, SLERP, "SLERP & SQUAD require 4 components"},
        {2, 1, SQUAD, "SLERP & SQUAD require 4 components"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        EXPECT_THROW_EXACT(KeyframeSequence::create(c.keyframes, c.components, c.interpolation), std::invalid_argument,
                           c.message);
    }
    // Any other interpolation value is taken here; sampling decides later.
    for (int interpolation : {LINEAR, SPLINE, STEP, 0, 999}) {
        auto s = KeyframeSequence::create(2, 3, interpolation);
        EXPECT_EQ(s->getInterpolationType(), interpolation);
    }
    // SLERP and SQUAD take four or more components, not exactly four.
    EXPECT_EQ(KeyframeSequence::create(1, 4, SLERP)->getComponentCount(), 4);
    EXPECT_EQ(KeyframeSequence::create(1, 5, SQUAD)->getComponentCount(), 5);
}

TEST(KeyframeSequence, NewSequenceHasZeroKeyframesAndCoversThemAll)
{
    auto s = KeyframeSequence::create(3, 2, SPLINE);
    EXPECT_EQ(s->getKeyframeCount(), 3);
    EXPECT_EQ(s->getComponentCount(), 2);
    EXPECT_EQ(s->getInterpolationType(), SPLINE);
    EXPECT_EQ(s->getRepeatMode(), CONSTANT);
    // A new sequence has duration 0 and a valid range over every keyframe, from 0 to keyframeCount
    // - 1.
    EXPECT_EQ(s->getDuration(), 0);
    EXPECT_EQ(s->getValidRangeFirst(), 0);
    EXPECT_EQ(s->getValidRangeLast(), 2);
    for (int k = 0; k < 3; ++k) {
        // A null buffer gets back only the time.
        EXPECT_EQ(s->getKeyframe(k, nullptr), 0);
        EXPECT_EQ(keyframe(*s, k), (Values{0, 0}));
    }
    // Never set, it still samples: every keyframe is at time 0 with zeros.
    EXPECT_EQ(sample(*s, 0), (Values{0, 0}));
    // Time 5 lies past every keyframe at time 0 under CONSTANT, so the zeros of the last keyframe
    // come back.
    EXPECT_EQ(sample(*s, 5), (Values{0, 0}));
}

TEST(KeyframeSequence, SetKeyframeChecksValueThenIndexThenTimeAndKeepsTheOldKeyframe)
{
    auto s = KeyframeSequence::create(2, 3, LINEAR);
    const Values v = {1, 2, 3};
    s->setKeyframe(1, 7, v.data());
    const Values other = {9, 9, 9};
    // Rows break more than one rule where they can, to pin the order: index 5 with a null value
    // reports the null, and index -1 with time -1 reports the index.
    const struct {
        int index, time;
        const float* value;
        const char* message;
    } refused[] = {
        {5, -1, nullptr, "Keyframe value is null"},
        {-1, -1, other.data(), "Invalid keyframe index"},
        {2, 3, other.data(), "Invalid keyframe index"},
        {1, -1, other.data(), "Keyframe time < 0"},
        {1, std::numeric_limits<int>::min(), other.data(), "Keyframe time < 0"},
    };
    // After each refusal keyframe 1 must still hold time 7 and the values 1, 2, 3.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        EXPECT_THROW_EXACT(s->setKeyframe(c.index, c.time, c.value), std::invalid_argument, c.message);
        EXPECT_EQ(s->getKeyframe(1, nullptr), 7);
        EXPECT_EQ(keyframe(*s, 1), v);
    }
    s->setKeyframe(0, 0, other.data());
    // Time 0 and INT_MAX are both accepted; only negative times are refused.
    s->setKeyframe(1, std::numeric_limits<int>::max(), v.data());
    EXPECT_EQ(s->getKeyframe(0, nullptr), 0);
    EXPECT_EQ(s->getKeyframe(1, nullptr), std::numeric_limits<int>::max());
    EXPECT_EQ(keyframe(*s, 0), other);
}

TEST(KeyframeSequence, GetKeyframeByIndexChecksTheIndexAndMayOnlyReturnTheTime)
{
    auto s = sequence(LINEAR, {{4, {1, 2}}, {8, {3, 4}}}, 10);
    // Index 2 is one past the last of two keyframes, and INT_MAX must be refused as well.
    for (int bad : {-1, 2, std::numeric_limits<int>::max()})
        EXPECT_THROW_EXACT(s->getKeyframe(bad, nullptr), std::invalid_argument, "Invalid keyframe index");
    EXPECT_EQ(s->getKeyframe(1, nullptr), 8);
    // A three-float buffer with a sentinel in its last slot shows how many floats are written.
    float out[3] = {-1, -1, -1};
    EXPECT_EQ(s->getKeyframe(0, out), 4);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], -1.0f); // only componentCount floats are written
}

TEST(KeyframeSequence, QuaternionKeyframesAreNormalisedOnTheirFirstFourComponents)
{
    // The first four components have length sqrt(9 + 16) = 5, so they become 0.6, 0, 0, 0.8, while
    // the fifth, 7, stays as given.
    const Values raw = {3, 0, 0, 4, 7};
    for (int interpolation : {SLERP, SQUAD}) {
        SCOPED_TRACE(interpolation);
        auto s = KeyframeSequence::create(2, 5, interpolation);
        s->setKeyframe(0, 0, raw.data());
        expectNear(keyframe(*s, 0), {0.6f, 0, 0, 0.8f, 7});
        // A zero quaternion has no direction: it stays zero rather than turning into NaN.
        const Values zero = {0, 0, 0, 0, 1};
        s->setKeyframe(1, 0, zero.data());
        EXPECT_EQ(keyframe(*s, 1), zero);
    }
    // A LINEAR sequence stores the same values unchanged.
    auto linear = KeyframeSequence::create(1, 5, LINEAR);
    linear->setKeyframe(0, 0, raw.data());
    EXPECT_EQ(keyframe(*linear, 0), raw);
}

TEST(KeyframeSequence, RangeDurationAndRepeatModeSetters)
{
    auto s = KeyframeSequence::create(3, 1, LINEAR);
    // first greater than last is accepted as given.
    s->setValidRange(2, 0); // wrapped
    EXPECT_EQ(s->getValidRangeFirst(), 2);
    EXPECT_EQ(s->getValidRangeLast(), 0);
    // Each pair puts one end below 0 or at 3, one past the last of three keyframes; a refused call
    // leaves the earlier range in place.
    for (auto bad : {std::make_pair(-1, 0), std::make_pair(0, -1), std::make_pair(3, 0), std::make_pair(0, 3)}) {
        // The trace label is first * 10 + second, only a number to tell the pairs apart.
        SCOPED_TRACE(bad.first * 10 + bad.second);
        EXPECT_THROW_EXACT(s->setValidRange(bad.first, bad.second), std::invalid_argument, "Invalid keyframe range");
        EXPECT_EQ(s->getValidRangeFirst(), 2);
        EXPECT_EQ(s->getValidRangeLast(), 0);
    }
    s->setValidRange(1, 1);
    EXPECT_EQ(s->getValidRangeFirst(), 1);
    EXPECT_EQ(s->getValidRangeLast(), 1);

    s->setDuration(40);
    // A refused duration leaves 40; zero is allowed.
    EXPECT_THROW_EXACT(s->setDuration(-1), std::invalid_argument, "Negative duration");
    EXPECT_EQ(s->getDuration(), 40);
    s->setDuration(0);
    EXPECT_EQ(s->getDuration(), 0);

    // Any int is stored as the repeat mode, negatives included.
    for (int mode : {LOOP, 0, 7, -1, CONSTANT}) {
        s->setRepeatMode(mode);
        EXPECT_EQ(s->getRepeatMode(), mode);
    }
}

TEST(KeyframeSequence, LinearSamplingUnderConstantAndLoop)
{
    const struct {
        int repeat;
        float t, expected;
    } cases[] = {
        {CONSTANT, -5, 0},  {CONSTANT, 0, 0},  {CONSTANT, 5, 5},   {CONSTANT, 9.5f, 9.5f},
        {CONSTANT, 10, 10}, {CONSTANT, 20, 10}, {LOOP, 5, 5},       {LOOP, 15, 5},
        {LOOP, 10, 0},      {LOOP, 20, 0},      {LOOP, 1000005, 5}, {LOOP, -1, 9},
        {7, 15, 5}, // any mode but CONSTANT loops
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.repeat << " t " << c.t);
        // Component 0 runs from 0 to 10 and component 1 from 100 to 0 over times 0 to 10, so
        // component 1 is always 100 - 10 * component 0; at t = 5 they are 5 and 50. Under LOOP t =
        // 1000005 wraps to 5 and t = -1 to 9.
        auto s = sequence(LINEAR, {{0, {0, 100}}, {10, {10, 0}}}, 10, c.repeat);
        const Values v = sample(*s, c.t);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_FLOAT_EQ(v[0], c.expected);
        EXPECT_FLOAT_EQ(v[1], 100 - 10 * c.expected);
    }
}

TEST(KeyframeSequence, LoopWrapsNegativeTimesIntoTheSequence)
{
    // Keyframes at 2 and 8 of 10: the seam runs from 8 over 10 (= 0) to 2.
    auto s = sequence(LINEAR, {{2, {10}}, {8, {50}}}, 10, LOOP);
    // Across the seam the segment runs from time 8 to 12, a length of 4: t = 9 gives s = 0.25 and
    // 50 + 0.25 * (10 - 50) = 40, t = 1 is time 11 with s = 0.75 and 20, and t = 0 is time 10 with
    // s = 0.5 and 30.
    const struct {
        float t, expected;
    } cases[] = {
        {9, 40},   {-1, 40},  {-11, 40}, {19, 40}, // s = 0.25 across the seam
        {1, 20},   {-9, 20},  {11, 20},            // s = 0.75
        {0, 30},   {-10, 30}, {-100, 30},          // s = 0.5
        {5, 30},   {-5, 30},                       // inside the keyframes
        {8, 50},   {-2, 50},  {2, 10},   {-8, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(sample1(*s, c.t), c.expected);
    }
}

TEST(KeyframeSequence, NonFiniteTimesSampleFiniteValues)
{
    // Under CONSTANT, NaN acts as time 0, before the first keyframe at 2, so the 10 of keyframe 0
    // comes back; +INF gives the last value and -INF the first. Under LOOP all three land on time
    // 0, the middle of the 8-to-12 seam, so both interpolations give 30.
    const struct {
        int repeat;
        float t, expected;
    } cases[] = {
        {CONSTANT, NaN, 10}, // as time 0, before the first keyframe
        {CONSTANT, INF, 50},
        {CONSTANT, -INF, 10},
        {LOOP, NaN, 30}, // time 0: halfway across the seam
        {LOOP, INF, 30},
        {LOOP, -INF, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.repeat << " t " << c.t);
        for (int interpolation : {LINEAR, SPLINE}) {
            auto s = sequence(interpolation, {{2, {10}}, {8, {50}}}, 10, c.repeat);
            EXPECT_FLOAT_EQ(sample1(*s, c.t), c.expected) << "interpolation " << interpolation;
        }
    }
    // NaN is time 0 inside a sequence whose first keyframe is at 0.
    auto s = sequence(STEP, {{0, {1}}, {10, {2}}}, 10, CONSTANT);
    // Time 0 is keyframe 0 itself here, so STEP returns its 1.
    EXPECT_EQ(sample1(*s, NaN), 1.0f);
}

TEST(KeyframeSequence, HugeLoopTimesEndWithAValueOfTheSequence)
{
    for (int interpolation : {LINEAR, SPLINE, STEP}) {
        SCOPED_TRACE(interpolation);
        // Keyframes at 0, 3 and 7 with values 0, 10 and 4. At these magnitudes a float holds no
        // precision below the duration of 10, so only finiteness and a band around the keyframe
        // values are required; 16777217.0f itself rounds to 16777216.
        auto s = sequence(interpolation, {{0, {0}}, {3, {10}}, {7, {4}}}, 10, LOOP);
        for (float t : {1e30f, -1e30f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                        16777217.0f, 3e9f}) {
            SCOPED_TRACE(t);
            const float v = sample1(*s, t);
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, -10.0f);
            EXPECT_LE(v, 20.0f);
        }
    }
    // Where repeated subtraction is exact, the wrap agrees with it.
    auto s = sequence(LINEAR, {{0, {0}}, {10, {10}}}, 10, LOOP);
    // 1e6 + 5 and 4096.5 are exact floats and wrap to 5 and 6.5; -4096.5 wraps to 3.5, since
    // -4096.5 + 4100 = 3.5.
    EXPECT_FLOAT_EQ(sample1(*s, 1e6f + 5), 5);
    EXPECT_FLOAT_EQ(sample1(*s, 4096.5f), 6.5f);
    EXPECT_FLOAT_EQ(sample1(*s, -4096.5f), 3.5f);
}

TEST(KeyframeSequence, LoopOfDurationZeroSamplesAtZero)
{
    for (int interpolation : {LINEAR, SPLINE, STEP, SLERP, SQUAD}) {
        SCOPED_TRACE(interpolation);
        // Three keyframes at time 0 with duration 0 leave no span to wrap over, so every time must
        // give the same finite sample as time 0. Four components let SLERP and SQUAD be created.
        auto s = sequence(interpolation, {{0, {0, 0, 0, 1}}, {0, {0, 0, 1, 0}}, {0, {1, 0, 0, 0}}}, 0, LOOP);
        const Values atZero = sample(*s, 0);
        ASSERT_EQ(atZero.size(), 4u);
        for (float v : atZero)
            EXPECT_TRUE(std::isfinite(v));
        for (float t : {5.0f, -3.0f, 1e30f, NaN, INF}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(sample(*s, t), atZero);
        }
    }
}

TEST(KeyframeSequence, ValidRangeSelectsKeyframesAndTimes)
{
    // Range (1, 2) over keyframes at 0, 10, 20.
    auto s = sequence(LINEAR, {{0, {7}}, {10, {100}}, {20, {300}}}, 30);
    // Under CONSTANT keyframe 0 lies outside the range, so times before keyframe 1 clamp to its
    // 100 and times after keyframe 2 to its 300; t = 15 is halfway, 200.
    s->setValidRange(1, 2);
    EXPECT_FLOAT_EQ(sample1(*s, 15), 200);
    EXPECT_FLOAT_EQ(sample1(*s, 5), 100); // before keyframe 1: its value, keyframe 0 is not used
    EXPECT_FLOAT_EQ(sample1(*s, 25), 300);
    s->setRepeatMode(LOOP);
    // Across the seam from keyframe 2 (20) to keyframe 1 (10 + 30): s = (5 + 30 - 20) / 20.
    EXPECT_FLOAT_EQ(sample1(*s, 5), 150);
    // t = 25 is s = 0.25 on the same seam, 300 + 0.25 * (100 - 300) = 250, while t = 5 has s =
    // 0.75 and gives 150.
    EXPECT_FLOAT_EQ(sample1(*s, 25), 250);

    // A wrapped range (2, 1) runs 2, 3, 0, 1 and passes when the times do not decrease along it.
    auto w = sequence(LINEAR, {{10, {1000}}, {20, {2000}}, {5, {50}}, {8, {80}}}, 30);
    // Along the wrapped list the times are 5, 8, 10, 20: t = 9 is halfway from 8 to 10, so 80 +
    // 0.5 * (1000 - 80) = 540.
    w->setValidRange(2, 1);
    EXPECT_FLOAT_EQ(sample1(*w, 3), 50);     // before keyframe 2
    EXPECT_FLOAT_EQ(sample1(*w, 6.5f), 65);  // keyframes 2 and 3
    EXPECT_FLOAT_EQ(sample1(*w, 9), 540);    // keyframes 3 and 0
    EXPECT_FLOAT_EQ(sample1(*w, 15), 1500);  // keyframes 0 and 1
    EXPECT_FLOAT_EQ(sample1(*w, 25), 2000);  // after keyframe 1
}

TEST(KeyframeSequence, FirstEqualToLastCoversEveryKeyframeWrapped)
{
    // Not a range of one keyframe: the list wraps over all of them, so distinct times fail.
    int count = 0;
    for (int k : {0, 1, 2}) {
        SCOPED_TRACE(k);
        auto s = sequence(LINEAR, {{0, {1}}, {10, {2}}, {20, {3}}}, 30);
        // Range (k, k) lists k, k + 1, and so on back round to k; with times 0, 10, 20 some step
        // always goes from a later time to an earlier one, so sampling throws.
        s->setValidRange(k, k);
        EXPECT_THROW_EXACT(s->getKeyframe(5.0f, sampleBuffer, count), std::runtime_error, ORDER_MESSAGE);
    }
    // With equal times it passes; the range starts and ends at keyframe k, so clamping and the
    // seam (from keyframe k to keyframe k) give keyframe k.
    for (int k : {0, 1, 2}) {
        SCOPED_TRACE(k);
        for (int repeat : {CONSTANT, LOOP}) {
            for (int interpolation : {LINEAR, STEP}) {
                // All keyframes sit at time 5 with values 1, 2, 3, so k + 1 is the value of
                // keyframe k; times 0, 5 and 7 fall before, on and after them.
                auto s = sequence(interpolation, {{5, {1}}, {5, {2}}, {5, {3}}}, 10, repeat);
                s->setValidRange(k, k);
                for (float t : {0.0f, 5.0f, 7.0f}) {
                    const float v = sample1(*s, t);
                    EXPECT_FLOAT_EQ(v, float(k + 1)) << "t " << t << " mode " << repeat << " type " << interpolation;
                }
            }
        }
        // A spline takes its neighbours from the whole wrapped list: between the two ends of the
        // seam it leaves keyframe k, but it starts there and stays finite.
        auto spline = sequence(SPLINE, {{5, {1}}, {5, {2}}, {5, {3}}}, 10, LOOP);
        spline->setValidRange(k, k);
        // At time 5 the spline starts on keyframe k; at time 0 only a finite value is required.
        EXPECT_FLOAT_EQ(sample1(*spline, 5), float(k + 1));
        EXPECT_TRUE(std::isfinite(sample1(*spline, 0)));
    }
}

TEST(KeyframeSequence, KeyframeOrderAndDurationAreCheckedAtEverySample)
{
    int count = 0;
    // A wrapped range over keyframes at 0, 10, 20: setting it succeeds, the first sample fails.
    auto s = sequence(LINEAR, {{0, {0}}, {10, {1}}, {20, {2}}}, 20);
    // Range (2, 0) lists keyframe 2 at 20 and then keyframe 0 at 0; setValidRange accepts it
    // because its indices are in bounds.
    s->setValidRange(2, 0);
    EXPECT_THROW_EXACT(s->getKeyframe(5.0f, sampleBuffer, count), std::runtime_error, ORDER_MESSAGE);
    // The same wrapped range over equal times does not decrease, so it samples.
    auto equal = sequence(LINEAR, {{4, {0}}, {4, {1}}, {4, {2}}}, 20);
    equal->setValidRange(2, 0);
    EXPECT_NO_THROW(equal->getKeyframe(5.0f, sampleBuffer, count));

    // Decreasing times inside a plain range, under every interpolation and at any time.
    for (int interpolation : {LINEAR, STEP, SPLINE, 999}) {
        // Keyframe 0 at 10 and then keyframe 1 at 5; even type 999, which fails on its own when it
        // interpolates, reports the order first, and so do times before, between and after the
        // keyframes.
        auto d = sequence(interpolation, {{10, {0}}, {5, {1}}}, 20);
        for (float t : {-1.0f, 7.0f, 30.0f})
            EXPECT_THROW_EXACT(d->getKeyframe(t, sampleBuffer, count), std::runtime_error, ORDER_MESSAGE);
        // Mended, it samples.
        const Values v = {1};
        // Keyframe 1 at 15 puts the times back in order, and with duration 20 a sample at 30
        // succeeds.
        d->setKeyframe(1, 15, v.data());
        EXPECT_NO_THROW(d->getKeyframe(30.0f, sampleBuffer, count));
    }

    // The duration is compared with keyframe `last` when sampling, not when it is set.
    auto shortOne = sequence(LINEAR, {{0, {0}}, {10, {1}}, {20, {2}}}, 5);
    EXPECT_EQ(shortOne->getDuration(), 5);
    // Duration 5 is below keyframe 2 at 20, the last of the default range.
    EXPECT_THROW_EXACT(shortOne->getKeyframe(1.0f, sampleBuffer, count), std::runtime_error, DURATION_MESSAGE);
    shortOne->setValidRange(0, 1);
    // Duration 10 equals the time of keyframe 1, now the last, and is accepted; t = 5 lies halfway
    // between keyframes 0 and 1.
    shortOne->setDuration(10); // keyframe 2 at 20 is outside the range
    EXPECT_FLOAT_EQ(sample1(*shortOne, 5), 0.5f);
    // The order is checked before the duration.
    auto both = sequence(LINEAR, {{10, {0}}, {5, {1}}}, 0);
    // The times decrease and duration 0 is below 10, yet the order message is the one thrown.
    EXPECT_THROW_EXACT(both->getKeyframe(0.0f, sampleBuffer, count), std::runtime_error, ORDER_MESSAGE);
}

TEST(KeyframeSequence, StepKeepsTheEarlierKeyframeUnchanged)
{
    // Two components under STEP: each sample must be an exact copy of the keyframe at or before
    // it, so exact equality is used.
    auto s = sequence(STEP, {{0, {1.5f, -2}}, {10, {3, 4}}, {20, {5, 6}}}, 30);
    EXPECT_EQ(sample(*s, 0), (Values{1.5f, -2}));
    EXPECT_EQ(sample(*s, 9.99f), (Values{1.5f, -2}));
    EXPECT_EQ(sample(*s, 10), (Values{3, 4}));
    EXPECT_EQ(sample(*s, 19), (Values{3, 4}));
    EXPECT_EQ(sample(*s, 25), (Values{5, 6}));
    s->setRepeatMode(LOOP);
    EXPECT_EQ(sample(*s, 25), (Values{5, 6})); // across the seam: the last keyframe holds
    // t = 35 wraps to 5, between keyframes 0 and 1, so keyframe 0 holds.
    EXPECT_EQ(sample(*s, 35), (Values{1.5f, -2}));
}

TEST(KeyframeSequence, SplineIsCubicHermiteWithNeighbourTangents)
{
    // Keyframes 0 at 0, 10 at 10, 40 at 20; duration 30.
    const Keys keys = {{0, {0}}, {10, {10}}, {20, {40}}};
    // At the middle of a segment a cubic Hermite gives the mean of its ends plus one eighth of
    // outgoing minus incoming tangent. Both t = 5 cases share the mean 5 and keyframe 1, so 3.75
    // and 0.625 differ only through the tangent at keyframe 0, by (3.75 - 0.625) * 8 = 25. t = -5
    // wraps to 25, the middle of the 20-to-30 seam, whose ends average 20.
    const struct {
        int repeat;
        float t, expected;
    } cases[] = {
        // First segment: under CONSTANT the missing previous keyframe is keyframe 0 itself, under
        // LOOP it is keyframe 2 one duration earlier (time -10).
        {CONSTANT, 5, 3.75f},
        {LOOP, 5, 0.625f},
        // Second segment: under LOOP the next keyframe is keyframe 0 at 30.
        {CONSTANT, 15, 27.5f},
        {LOOP, 15, 28.125f},
        // Keyframes themselves.
        {CONSTANT, 0, 0},
        {CONSTANT, 10, 10},
        {LOOP, 10, 10},
        {LOOP, 20, 40},
        // Across the seam from keyframe 2 (20) to keyframe 0 (30), neighbours keyframe 1 at 10
        // and keyframe 1 at 40.
        {LOOP, 25, 21.25f},
        {LOOP, -5, 21.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.repeat << " t " << c.t);
        auto s = sequence(SPLINE, keys, 30, c.repeat);
        EXPECT_NEAR(sample1(*s, c.t), c.expected, 1e-4f);
    }
    // Each component alone; count is the component count.
    auto two = sequence(SPLINE, {{0, {0, 0}}, {10, {10, -20}}, {20, {40, -80}}}, 30);
    const Values v = sample(*two, 5);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], 3.75f, 1e-4f);
    EXPECT_NEAR(v[1], -7.5f, 1e-4f);
}

TEST(KeyframeSequence, LoopSplineIsContinuousAcrossTheSeam)
{
    // With keyframes at 2 and 5 and duration 10 the seam runs from 5 to 12 and the tangents
    // vanish, so the curve is 40 + (10 - 40) * (3s^2 - 2s^3): t = 6.75 has s = 0.25 and gives
    // 35.3125, and t = 0.25 is time 10.25 with s = 0.75 and gives 14.6875.
    const struct {
        const char* name;
        Keys keys;
        int duration;
        std::vector<std::pair<float, float>> values; // (t, expected)
    } cases[] = {
        // Two keyframes: each is the other's neighbour, so the tangents vanish.
        {"two", {{2, {10}}, {5, {40}}}, 10, {{8.5f, 25}, {6.75f, 35.3125f}, {0.25f, 14.6875f}}},
        {"three", {{0, {0}}, {10, {10}}, {20, {40}}}, 30, {{25, 21.25f}}},
        {"three, first after 0", {{2, {0}}, {10, {10}}, {20, {40}}}, 30, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sequence(SPLINE, c.keys, c.duration, LOOP);
        for (const auto& tv : c.values)
            EXPECT_NEAR(sample1(*s, tv.first), tv.second, 1e-4f) << "t " << tv.first;
        const float first = float(c.keys.front().first);
        const float last = float(c.keys.back().first);
        // Samples 0.001 either side of the first and last keyframe times, the duration and 0 must
        // be finite and within 0.05 of each other, so the wrapped spline has no jump at the seam.
        const float seams[] = {first, last, float(c.duration), 0.0f};
        for (float b : seams) {
            const float before = sample1(*s, b - 1e-3f);
            const float after = sample1(*s, b + 1e-3f);
            EXPECT_TRUE(std::isfinite(before) && std::isfinite(after)) << "at " << b;
            EXPECT_NEAR(before, after, 0.05f) << "at " << b;
        }
        // Steps of 0.25 from one duration before 0 to two durations after it; every sample must be
        // finite.
        for (float t = -float(c.duration); t <= 2.0f * float(c.duration); t += 0.25f)
            EXPECT_TRUE(std::isfinite(sample1(*s, t))) << "t " << t;
    }
}

TEST(KeyframeSequence, SlerpTakesTheShorterArcAndBlendsLinearlyFromTheta095)
{
    const Values identity = {0, 0, 0, 1};
    // Samples halfway along a SLERP from the identity at time 0 to `to` at time 10.
    auto halfway = [&](const Values& to) {
        auto s = sequence(SLERP, {{0, identity}, {10, to}}, 10);
        return sample(*s, 5);
    };
    // 90 and 100 degrees apart: theta 0.785 and 0.873, the sine formula (halfway rotation).
    expectNear(halfway(rotationZ(90)), rotationZ(45));
    expectNear(halfway(rotationZ(100)), rotationZ(50));
    // The negated quaternion is the same rotation: the shorter arc is taken.
    const Values q = rotationZ(90);
    expectNear(halfway({-q[0], -q[1], -q[2], -q[3]}), rotationZ(45));
    // 110 and 120 degrees apart: theta 0.960 and 1.047, the plain linear blend, not normalised.
    for (double degrees : {110.0, 120.0}) {
        SCOPED_TRACE(degrees);
        const Values r = rotationZ(degrees);
        // For 120 degrees r is (0, 0, 0.866, 0.5), so the expected blend is (0, 0, 0.433, 0.75),
        // whose length is below 1.
        expectNear(halfway(r), {0, 0, r[2] / 2, (1 + r[3]) / 2});
    }
    // Ends of the segment, and a fifth component that SLERP does not sample.
    auto s = sequence(SLERP, {{0, {0, 0, 0, 1, 5}}, {10, {0, 0, 1, 0, 6}}}, 10);
    int count = 0;
    s->getKeyframe(5.0f, sampleBuffer, count);
    EXPECT_EQ(count, 4);
    expectNear(sample(*s, 0), identity);
    EXPECT_EQ(sample(*s, 10), (Values{0, 0, 1, 0, 6})); // CONSTANT end: the keyframe, whole
}

TEST(KeyframeSequence, SquadPassesThroughItsKeyframesAndFollowsAnEvenRotation)
{
    // Even steps about one axis: the inner control points equal the keyframes, so SQUAD is SLERP.
    auto even = sequence(SQUAD, {{0, rotationZ(0)}, {10, rotationZ(30)}, {20, rotationZ(60)}, {30, rotationZ(90)}}, 30);
    int count = 0;
    // Count is four under SQUAD too.
    even->getKeyframe(15.0f, sampleBuffer, count);
    EXPECT_EQ(count, 4);
    expectNear(sample(*even, 15), rotationZ(45), 1e-4f);
    // t = 12.5 is a quarter into the segment from 30 to 60 degrees, so 37.5 degrees.
    expectNear(sample(*even, 12.5f), rotationZ(37.5), 1e-4f);

    // Uneven rotations about different axes: exact at the keyframes, finite between them.
    const double h = PI / 8;
    const Keys keys = {{0, {0, 0, 0, 1}},
                       {10, {float(std::sin(h)), 0, 0, float(std::cos(h))}},
                       {30, {0, float(std::sin(2 * h)), 0, float(std::cos(2 * h))}},
                       {35, {0, 0, float(std::sin(3 * h)), float(std::cos(3 * h))}}};
    for (int repeat : {CONSTANT, LOOP}) {
        SCOPED_TRACE(repeat);
        auto s = sequence(SQUAD, keys, 40, repeat);
        expectNear(sample(*s, 10), keys[1].second, 1e-5f);
        expectNear(sample(*s, 30), keys[2].second, 1e-5f);
        for (float t : {3.0f, 12.0f, 20.0f, 33.0f}) {
            const Values v = sample(*s, t);
            ASSERT_EQ(v.size(), 4u);
            // The squared length may shrink down to 0.25 but may not pass 1.001.
            const float length2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
            EXPECT_TRUE(std::isfinite(length2)) << "t " << t;
            EXPECT_GT(length2, 0.25f) << "t " << t;
            EXPECT_LT(length2, 1.001f) << "t " << t;
        }
    }
}

TEST(KeyframeSequence, OneKeyframeIsReturnedWholeWhateverTheType)
{
    // Type 999 is included: with one keyframe nothing is interpolated, so even an unknown type,
    // and times past the duration under LOOP, return all five components unchanged.
    for (int interpolation : {LINEAR, SLERP, SPLINE, SQUAD, STEP, 999}) {
        for (int repeat : {CONSTANT, LOOP}) {
            SCOPED_TRACE(testing::Message() << "type " << interpolation << " mode " << repeat);
            auto s = KeyframeSequence::create(1, 5, interpolation);
            const Values v = {0, 0, 0, 1, 9};
            s->setKeyframe(0, 4, v.data());
            s->setDuration(10);
            s->setRepeatMode(repeat);
            for (float t : {0.0f, 4.0f, 7.0f, 23.0f})
                EXPECT_EQ(sample(*s, t), v) << "t " << t;
        }
    }
}

TEST(KeyframeSequence, UnknownInterpolationFailsOnlyWhereItInterpolates)
{
    const Keys keys = {{0, {0}}, {10, {10}}};
    // Type 999 is refused only where two keyframes are blended, with one message inside the
    // keyframe span under CONSTANT and another across the LOOP seam at t = 15.
    auto constant = sequence(999, keys, 20, CONSTANT);
    int count = 0;
    EXPECT_THROW_EXACT(constant->getKeyframe(5.0f, sampleBuffer, count), std::runtime_error,
                       "Error in KeyframeSequence.getKeyframe(undefined interpolation type)");
    EXPECT_FLOAT_EQ(sample1(*constant, 15), 10); // past the last keyframe: no interpolation
    auto loop = sequence(999, keys, 20, LOOP);
    EXPECT_THROW_EXACT(loop->getKeyframe(15.0f, sampleBuffer, count), std::runtime_error,
                       "Error in KeyframeSequence.interpolate(...)");
}

TEST(KeyframeSequence, DuplicateIsADeepCopy)
{
    auto s = sequence(SPLINE, {{0, {1, 2}}, {10, {3, 4}}, {20, {5, 6}}}, 25, LOOP);
    s->setValidRange(1, 2);
    s->setUserID(31);
    // duplicate returns the base type, so the cast checks that the copy is a KeyframeSequence and
    // the assertion stops the test if not.
    auto copy = boost::dynamic_pointer_cast<KeyframeSequence>(s->duplicate());
    ASSERT_TRUE(copy);
    // A distinct object, not the same pointer.
    EXPECT_NE(copy, s);
    EXPECT_EQ(copy->getUserID(), 31);
    EXPECT_EQ(copy->getKeyframeCount(), 3);
    EXPECT_EQ(copy->getComponentCount(), 2);
    EXPECT_EQ(copy->getInterpolationType(), SPLINE);
    EXPECT_EQ(copy->getRepeatMode(), LOOP);
    EXPECT_EQ(copy->getDuration(), 25);
    EXPECT_EQ(copy->getValidRangeFirst(), 1);
    EXPECT_EQ(copy->getValidRangeLast(), 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(copy->getKeyframe(k, nullptr), s->getKeyframe(k, nullptr));
        EXPECT_EQ(keyframe(*copy, k), keyframe(*s, k));
    }
    // Range (1, 2) under LOOP shapes the sample at 12, and the copy must give the same values.
    const Values before = sample(*s, 12);
    EXPECT_EQ(sample(*copy, 12), before);

    const Values changed = {-7, -8};
    // Changing keyframe 1 and the duration of the original after duplicating must leave the copy's
    // keyframe, duration and samples as they were.
    s->setKeyframe(1, 5, changed.data());
    s->setDuration(40);
    EXPECT_EQ(copy->getKeyframe(1, nullptr), 10);
    EXPECT_EQ(keyframe(*copy, 1), (Values{3, 4}));
    EXPECT_EQ(copy->getDuration(), 25);
    EXPECT_EQ(sample(*copy, 12), before);
}

TEST(KeyframeSequence, LoadDecodesEachEncoding)
{
    // Every setting differs from its default; encoding is not set here, and these fields decode as
    // plain floats.
    KeyframeSequenceFields floats;
    floats.userID = 19;
    floats.interpolation = uint8_t(SPLINE);
    floats.repeatMode = uint8_t(LOOP);
    floats.duration = 40;
    floats.validRangeFirst = 1;
    floats.validRangeLast = 2;
    floats.times = {0, 10, 20};
    floats.values = {{1, 2}, {3, 4}, {5.5f, -6}};

    // Byte encoding: each value decodes as q / 255 * scale + bias per component, so keyframe 0,
    // {0, 255}, gives 0 * 2 + 1 = 1 and 1 * 4 - 2 = 2.
    KeyframeSequenceFields bytes;
    bytes.interpolation = uint8_t(STEP);
    bytes.encoding = 1;
    bytes.duration = 9;
    bytes.validRangeLast = 1;
    bytes.vectorBias = {1, -2};
    bytes.vectorScale = {2, 4};
    bytes.times = {3, 9};
    bytes.quantized = {{0, 255}, {51, 102}};

    // Short encoding reuses the byte fields with q / 65535: {65535, 0} gives 3 and -2.
    KeyframeSequenceFields shorts = bytes;
    shorts.encoding = 2;
    shorts.quantized = {{65535, 0}, {13107, 32768}};

    // One keyframe of length 2 under SLERP, to show that loaded keyframes are normalised.
    KeyframeSequenceFields quaternion;
    quaternion.interpolation = uint8_t(SLERP);
    quaternion.times = {0};
    quaternion.values = {{0, 0, 0, 2}};

    const auto result = loadObjects({keyframeSequenceRecord(floats), keyframeSequenceRecord(bytes),
                                     keyframeSequenceRecord(shorts), keyframeSequenceRecord(quaternion)});
    // One more object than records; the four sequences are at indices 1 to 4.
    ASSERT_EQ(result.objects.size(), 5u);

    auto f = boost::dynamic_pointer_cast<KeyframeSequence>(result.objects[1]);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getUserID(), 19);
    EXPECT_EQ(f->getInterpolationType(), SPLINE);
    EXPECT_EQ(f->getRepeatMode(), LOOP);
    EXPECT_EQ(f->getDuration(), 40);
    EXPECT_EQ(f->getValidRangeFirst(), 1);
    EXPECT_EQ(f->getValidRangeLast(), 2);
    EXPECT_EQ(f->getComponentCount(), 2);
    EXPECT_EQ(f->getKeyframeCount(), 3);
    EXPECT_EQ(f->getKeyframe(2, nullptr), 20);
    EXPECT_EQ(keyframe(*f, 0), (Values{1, 2}));
    EXPECT_EQ(keyframe(*f, 2), (Values{5.5f, -6}));

    const auto byteValue = [](int b) { return float(b / 255.0); };
    auto b = boost::dynamic_pointer_cast<KeyframeSequence>(result.objects[2]);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getInterpolationType(), STEP);
    EXPECT_EQ(b->getKeyframe(0, nullptr), 3);
    EXPECT_EQ(b->getKeyframe(1, nullptr), 9);
    expectNear(keyframe(*b, 0), {1, 2});
    expectNear(keyframe(*b, 1), {byteValue(51) * 2 + 1, byteValue(102) * 4 - 2});

    const auto shortValue = [](int v) { return float(v / 65535.0); };
    auto s = boost::dynamic_pointer_cast<KeyframeSequence>(result.objects[3]);
    ASSERT_TRUE(s);
    expectNear(keyframe(*s, 0), {3, -2});
    expectNear(keyframe(*s, 1), {shortValue(13107) * 2 + 1, shortValue(32768) * 4 - 2});

    // The file's keyframes go through setKeyframe: a SLERP keyframe is normalised.
    auto q = boost::dynamic_pointer_cast<KeyframeSequence>(result.objects[4]);
    ASSERT_TRUE(q);
    EXPECT_EQ(keyframe(*q, 0), (Values{0, 0, 0, 1}));
}

TEST(KeyframeSequence, LoadAppliesTheSetterChecks)
{
    // A two-keyframe record that loads; each case changes one field so that exactly one check
    // fails.
    auto valid = [] {
        KeyframeSequenceFields f;
        f.duration = 10;
        f.validRangeLast = 1;
        f.times = {0, 10};
        f.values = {{1}, {2}};
        return f;
    };
    // The messages are those of create and the setters, thrown as std::invalid_argument from the
    // load; 0x80000000 does not fit a non-negative int and is refused as a negative time.
    const struct {
        const char* name;
        void (*change)(KeyframeSequenceFields&);
        const char* message;
    } cases[] = {
        {"no keyframes", [](KeyframeSequenceFields& f) { f.keyframeCount = 0; }, "Number of keyframes < 1"},
        {"negative keyframe count", [](KeyframeSequenceFields& f) { f.keyframeCount = -1; }, "Number of keyframes < 1"},
        {"no components", [](KeyframeSequenceFields& f) { f.componentCount = 0; }, "Number of components < 1"},
        {"negative component count", [](KeyframeSequenceFields& f) { f.componentCount = -5; },
         "Number of components < 1"},
        {"SLERP of one component", [](KeyframeSequenceFields& f) { f.interpolation = uint8_t(SLERP); },
         "SLERP & SQUAD require 4 components"},
        {"negative duration", [](KeyframeSequenceFields& f) { f.duration = -1; }, "Negative duration"},
        {"range past the keyframes", [](KeyframeSequenceFields& f) { f.validRangeLast = 2; },
         "Invalid keyframe range"},
        {"negative range", [](KeyframeSequenceFields& f) { f.validRangeFirst = -1; }, "Invalid keyframe range"},
        {"time above the int range", [](KeyframeSequenceFields& f) { f.times[1] = 0x80000000u; },
         "Keyframe time < 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyframeSequenceFields f = valid();
        c.change(f);
        EXPECT_THROW_EXACT(loadObjects({keyframeSequenceRecord(f)}), std::invalid_argument, c.message);
    }
    // Encodings 0, 1 and 2 decode; 3 and above are refused with runtime_error rather than
    // invalid_argument.
    for (uint8_t encoding : {3, 128, 255}) {
        KeyframeSequenceFields f = valid();
        f.encoding = encoding;
        EXPECT_THROW_EXACT(loadObjects({keyframeSequenceRecord(f)}), std::runtime_error,
                           "m3g.KeyframeSequence.load() --  invalid encoding");
    }
    // Cut inside the keyframes, the counts promise more than is left; cut inside the counts, the
    // read itself runs out.
    auto shortKeyframes = keyframeSequenceRecord(valid());
    // Dropping the last byte leaves the final keyframe value short.
    shortKeyframes.body.resize(shortKeyframes.body.size() - 1);
    EXPECT_THROW_EXACT(loadObjects({shortKeyframes}), std::runtime_error, ARRAY_MESSAGE);
    auto shortCounts = keyframeSequenceRecord(valid());
    shortCounts.body.resize(12 + 3 + 4 * 4 + 2); // Object3D part, three bytes, four ints, half the last
    EXPECT_THROW_EXACT(loadObjects({shortCounts}), std::runtime_error, "M3gObjectInputStream: unexpected end of data");
    EXPECT_NO_THROW(loadObjects({keyframeSequenceRecord(valid())}));
}

TEST(KeyframeSequence, LoadRefusesCountsBeyondTheDataBeforeAllocating)
{
    // Each count times the bytes per value exceeds what the record holds: 0x40000000 shorts would
    // be 2^31 bytes, and 0x10000 by 0x10000 is 2^32 values, which is 0 in 32-bit arithmetic. "one
    // keyframe too many" declares three keyframes with data for two.
    const struct {
        const char* name;
        uint8_t encoding;
        int32_t keyframes, components;
    } cases[] = {
        {"keyframes, floats", 0, 0x7FFFFFFF, 1},
        {"keyframes, bytes", 1, 0x7FFFFFFF, 1},
        {"keyframes, shorts", 2, 0x40000000, 1},
        {"components, floats", 0, 1, 0x7FFFFFFF},
        {"components, bytes", 1, 1, 0x7FFFFFFF},
        {"components, shorts", 2, 1, 0x40000000},
        {"both", 0, 0x10000, 0x10000},
        {"one keyframe too many", 0, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyframeSequenceFields f;
        f.encoding = c.encoding;
        f.keyframeCount = c.keyframes;
        f.componentCount = c.components;
        // The fields of every encoding are filled for two keyframes of one component, so only the
        // counts are wrong.
        f.vectorBias = {0};
        f.vectorScale = {1};
        f.times = {0, 1};
        f.values = {{1}, {2}};
        f.quantized = {{1}, {2}};
        EXPECT_THROW_EXACT(loadObjects({keyframeSequenceRecord(f)}), std::runtime_error, ARRAY_MESSAGE);
    }
}

TEST(KeyframeSequence, LoadLeavesOrderAndDurationToTheFirstSample)
{
    // Both records pass every load check; decreasing times, and duration 5 below keyframe 1 at 10,
    // fail only once sampled.
    KeyframeSequenceFields decreasing;
    decreasing.duration = 20;
    decreasing.validRangeLast = 1;
    decreasing.times = {10, 5};
    decreasing.values = {{1}, {2}};
    KeyframeSequenceFields tooShort;
    tooShort.duration = 5;
    tooShort.validRangeLast = 1;
    tooShort.times = {0, 10};
    tooShort.values = {{1}, {2}};
    const auto result = loadObjects({keyframeSequenceRecord(decreasing), keyframeSequenceRecord(tooShort)});
    ASSERT_EQ(result.objects.size(), 3u);
    auto d = boost::dynamic_pointer_cast<KeyframeSequence>(result.objects[1]);
    auto s = boost::dynamic_pointer_cast<KeyframeSequence>(result.objects[2]);
    ASSERT_TRUE(d && s);
    int count = 0;
    EXPECT_THROW_EXACT(d->getKeyframe(0.0f, sampleBuffer, count), std::runtime_error, ORDER_MESSAGE);
    EXPECT_THROW_EXACT(s->getKeyframe(0.0f, sampleBuffer, count), std::runtime_error, DURATION_MESSAGE);
}

TEST(KeyframeSequence, PrintShowsTheSettingsButNoKeyframes)
{
    // Three identity keyframes meet the SQUAD component count; print lists the settings only,
    // never keyframe values.
    auto s = sequence(SQUAD, {{0, {0, 0, 0, 1}}, {5, {0, 0, 0, 1}}, {9, {0, 0, 0, 1}}}, 12, LOOP);
    s->setValidRange(2, 1);
    const std::string header = "KeyframeSequence Object\n=======================\n";
#ifdef OMBRIX_M3G_DESKTOP
    // Desktop builds print each setting on its own line in this fixed order.
    EXPECT_EQ(ownPart(*s), header +
                               "Interpolation: SQUAD\nRepeatMode: LOOP\nDuration: 12\nValidRangeFirst: 2\n"
                               "ValidRangetLast: 1\nComponentCount: 4\nKeyFrameCount: 3\n");
    const struct {
        int interpolation;
        const char* name;
    } names[] = {{LINEAR, "LINEAR"}, {SLERP, "SLERP"}, {SPLINE, "SPLINE"}, {STEP, "STEP"}, {181, "UNKNOWN"}};
    for (const auto& n : names) {
        auto t = KeyframeSequence::create(2, 4, n.interpolation);
        t->setRepeatMode(7);
        EXPECT_EQ(ownPart(*t), header + "Interpolation: " + n.name +
                                   "\nRepeatMode: UNKNOWN\nDuration: 0\nValidRangeFirst: 0\nValidRangetLast: 1\n"
                                   "ComponentCount: 4\nKeyFrameCount: 2\n");
    }
    auto c = KeyframeSequence::create(1, 1, LINEAR);
    EXPECT_NE(ownPart(*c).find("RepeatMode: CONSTANT\n"), std::string::npos);
#else
    // Otherwise the header is followed by seven empty lines, one per setting.
    EXPECT_EQ(ownPart(*s), header + std::string(7, '\n'));
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(KeyframeSequence, PeerIsOfTheKeyframeSequenceClass)
{
    // The fake JNI knows only the KeyframeSequence class; getJavaPeer must look it up first and
    // construct one handle whose object is this sequence.
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/KeyframeSequence"};
    auto s = KeyframeSequence::create(1, 1, LINEAR);
    EXPECT_NE(s->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, s);
    // The test frees the handle cell that the fake recorded.
    delete cell;
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/KeyframeSequence");
}
#endif

// Sampling writes nothing into the sequence: threads that share it, each sampling into storage
// of its own, get the right values, including across the seam of a loop.
TEST(KeyframeSequence, ThreadsSamplingOneSequenceEachGetTheirOwnValues)
{
    // Values run 0, 50, 100 over times 0, 500, 1000, so component 0 at any time is time / 10 and
    // the other components stay 0.
    auto s = sequence(LINEAR, {{0, {0, 0, 0}}, {500, {50, 0, 0}}, {1000, {100, 0, 0}}}, 1000, LOOP);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads share s through a captured reference and count failures in one atomic, checked
    // after all are joined.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s, &wrong, t] {
            float scratch[3];
            for (int i = 0; i < 100000; ++i) {
                // Times from 0 to 999 in a pattern offset per thread: thread 1 starts at 331, so
                // its first expected value is 33.1.
                const int time = (i * 7 + t * 331) % 1000;
                int count = 0;
                const float* v = s->getKeyframe(float(time), scratch, count);
                // Component 1 must be exactly 0, since every keyframe holds 0 there.
                if (count != 3 || std::fabs(v[0] - float(time) / 10.0f) > 1e-3f || v[1] != 0.0f)
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
