#include "handscene/CarouselKeys.h"
#include "handscene/TiltDetector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace handscene;

namespace {

constexpr AccelSample kLevel = {0.0, -0.2, 1.0}; // y's offset brings this to 0
constexpr AccelSample kGlitch = {0.0, 0.0, 6.0};

// Feeds `count` samples and returns the keys sent, in order.
std::vector<unsigned long> feed(TiltDetector& tilt, const AccelSample& s, int count, bool enabled = true)
{
    std::vector<unsigned long> keys;
    for (int i = 0; i < count; ++i) {
        if (const unsigned long key = tilt.addSample(s, enabled))
            keys.push_back(key);
    }
    return keys;
}

using Keys = std::vector<unsigned long>;

TEST(TiltDetector, FirstEvaluationAtTheFiftiethStoredSampleThenEveryFifty)
{
    TiltDetector tilt;
    EXPECT_EQ(feed(tilt, {0.6, 0.0, 1.0}, 49), Keys{});
    EXPECT_EQ(feed(tilt, {0.6, 0.0, 1.0}, 1), Keys{kKeyPrevUser});
    EXPECT_EQ(tilt.ringIndex(), 50);
    EXPECT_EQ(feed(tilt, {0.6, 0.0, 1.0}, 49), Keys{});
    // The 100th sample wraps the ring to index 0, which is a multiple of 50 as well.
    EXPECT_EQ(feed(tilt, {0.6, 0.0, 1.0}, 1), Keys{kKeyPrevUser});
    EXPECT_EQ(tilt.ringIndex(), 0);
    EXPECT_EQ(tilt.sampleCount(), 100);
}

TEST(TiltDetector, AveragesTheTenNewestSamples)
{
    TiltDetector tilt;
    feed(tilt, {-3.0, 0.0, 1.0}, 40);
    // The 40 strong samples are older than the last 10, so the mean is level.
    EXPECT_EQ(feed(tilt, kLevel, 10), Keys{});
    // One sample of -3 g among ten gives a mean of -0.3 g: enough.
    feed(tilt, kLevel, 49);
    EXPECT_EQ(feed(tilt, {-3.0, -0.2, 1.0}, 1), Keys{kKeyNextUser});
}

struct DirectionCase {
    std::string name;
    AccelSample sample;
    unsigned long key;
};

class TiltDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(TiltDirection, NamesTheKeyOfTheHeldTilt)
{
    TiltDetector tilt;
    const DirectionCase& c = GetParam();
    const Keys keys = feed(tilt, c.sample, 50);
    EXPECT_EQ(keys, c.key ? Keys{c.key} : Keys{});
}

INSTANTIATE_TEST_SUITE_P(Cases, TiltDirection, ::testing::Values(
    DirectionCase{"Level", kLevel, 0},
    DirectionCase{"SlightlyOffLevel", {0.15, 0.05, 1.0}, 0},
    DirectionCase{"Right", {0.3, -0.2, 1.0}, kKeyPrevUser},
    DirectionCase{"Left", {-0.3, -0.2, 1.0}, kKeyNextUser},
    DirectionCase{"Forward", {0.0, 0.2, 1.0}, kKeyPrevItem},
    DirectionCase{"Back", {0.0, -0.6, 1.0}, kKeyNextItem},
    DirectionCase{"XWinsOverY", {-0.5, 0.9, 1.0}, kKeyNextUser}),
    [](const ::testing::TestParamInfo<DirectionCase>& info) { return info.param.name; });

TEST(TiltDetector, HeldTiltRepeatsAndGrowingTiltWaitsOnce)
{
    TiltDetector tilt;
    EXPECT_EQ(feed(tilt, {0.5, 0.3, 1.0}, 50), Keys{kKeyPrevUser});
    EXPECT_EQ(feed(tilt, {0.5, 0.3, 1.0}, 50), Keys{kKeyPrevUser});
    // Further on both axes while a key is pending: nothing this time...
    EXPECT_EQ(feed(tilt, {0.9, 0.6, 1.0}, 50), Keys{});
    // ...and the key again once it holds.
    EXPECT_EQ(feed(tilt, {0.9, 0.6, 1.0}, 50), Keys{kKeyPrevUser});
    // Growing on one axis only does not wait.
    EXPECT_EQ(feed(tilt, {1.2, 0.6, 1.0}, 50), Keys{kKeyPrevUser});
    // Back to level clears the pending tilt, so a growing tilt right after sends at once.
    EXPECT_EQ(feed(tilt, kLevel, 50), Keys{});
    EXPECT_EQ(feed(tilt, {0.5, 0.3, 1.0}, 50), Keys{kKeyPrevUser});
}

TEST(TiltDetector, DroppedSamplesOnAMultipleOfFiftyEvaluateAgain)
{
    TiltDetector tilt;
    feed(tilt, kLevel, 49);
    EXPECT_EQ(feed(tilt, kGlitch, 3), Keys{}); // index 49: no evaluation
    EXPECT_EQ(tilt.ringIndex(), 49);
    EXPECT_EQ(feed(tilt, {0.0, -0.8, 1.0}, 1).size(), 0u); // mean of 9 level and 1 back: level
    feed(tilt, {0.0, -0.8, 1.0}, 50);
    EXPECT_EQ(tilt.ringIndex(), 0);
    EXPECT_EQ(feed(tilt, kGlitch, 2), (Keys{kKeyNextItem, kKeyNextItem}));
    EXPECT_EQ(tilt.sampleCount(), 100);
}

TEST(TiltDetector, DisabledTiltStillFillsTheRing)
{
    TiltDetector tilt;
    EXPECT_EQ(feed(tilt, {0.6, 0.0, 1.0}, 100, false), Keys{});
    EXPECT_EQ(tilt.sampleCount(), 100);
    // Enabled again, the next evaluation uses what was stored meanwhile.
    EXPECT_EQ(feed(tilt, kGlitch, 1), Keys{kKeyPrevUser});
}

TEST(TiltDetector, AnEmptyRingIsNeverEvaluated)
{
    TiltDetector tilt;
    EXPECT_EQ(feed(tilt, kGlitch, 5), Keys{});
    EXPECT_EQ(tilt.sampleCount(), 0);
}

}
