#include "handscene/GestureMatching.h"

#include <gtest/gtest.h>

#include <limits>

using namespace handscene;

namespace {

constexpr GestureSample kIdle = {1, 2, 10};    // energy 105
constexpr GestureSample kActive = {5, 5, 10};  // energy 150
constexpr GestureSample kEdge = {2, 6, 10};    // energy 140: not above

TEST(TrimIdleSamples, KeepsFirstToLastActiveSample)
{
    GestureSamples s = {kIdle, kEdge, kActive, kIdle, {-12, 0, 0}, kIdle, kIdle};
    trimIdleSamples(s);
    EXPECT_EQ(s, (GestureSamples{kActive, kIdle, {-12, 0, 0}}));
}

TEST(TrimIdleSamples, EdgeCases)
{
    GestureSamples allIdle = {kIdle, kEdge, kIdle};
    trimIdleSamples(allIdle);
    EXPECT_EQ(allIdle, (GestureSamples{kIdle, kEdge, kIdle})) << "a capture that never exceeds 140 is used whole";

    GestureSamples single = {kIdle, kActive, kIdle};
    trimIdleSamples(single);
    EXPECT_EQ(single, GestureSamples{kActive});

    GestureSamples empty;
    trimIdleSamples(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(SmoothSamples, OverlappingWindowsOfEightAdvancingByFour)
{
    GestureSamples s;
    for (int i = 0; i < 10; ++i)
        s.push_back({i, -i, 20 + i});
    smoothSamples(s);
    // Windows 0-7, 4-9 and 8-9; means truncate toward zero; z loses one g.
    EXPECT_EQ(s, (GestureSamples{{3, -3, 13}, {6, -6, 16}, {8, -8, 18}}));
}

TEST(SmoothSamples, ShortRuns)
{
    GestureSamples one = {{7, -7, 3}};
    smoothSamples(one);
    EXPECT_EQ(one, (GestureSamples{{7, -7, -7}}));

    GestureSamples eight(8, GestureSample{1, 2, 3});
    smoothSamples(eight);
    EXPECT_EQ(eight, (GestureSamples{{1, 2, -7}, {1, 2, -7}}));

    GestureSamples none;
    smoothSamples(none);
    EXPECT_TRUE(none.empty());
}

TEST(DtwDistance, CheapestMonotoneAlignment)
{
    const GestureSamples a = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const GestureSamples b = {{0, 0, 0}, {2, 0, 0}};
    // (0,0) 0 -> (1,1) 1 -> (2,1) 0, or (1,0) 1 -> (2,1) 0: both cost 1.
    EXPECT_EQ(dtwDistance(a, b), 1);
    EXPECT_EQ(dtwDistance(b, a), 1);
    EXPECT_EQ(dtwDistance(a, a), 0);
    // A single sample aligns with every sample of the other run.
    EXPECT_EQ(dtwDistance({{0, 0, 0}}, a), 0 + 1 + 4);
    EXPECT_EQ(dtwDistance({}, a), std::numeric_limits<int64_t>::max());
}

TEST(DtwDistance, LongRunsOfLargeValuesDoNotOverflow)
{
    // Each pair costs 3 * 60000² (beyond 32 bits already); the cheapest path is the diagonal.
    const GestureSamples a(300, GestureSample{30000, 30000, 30000});
    const GestureSamples b(300, GestureSample{-30000, -30000, -30000});
    EXPECT_EQ(dtwDistance(a, b), int64_t{300} * 3 * 60000 * 60000);
}

TEST(ClassifyGesture, NearestTemplateLowerIndexOnTies)
{
    const GestureSamples capture = {{0, 0, 0}, {4, 0, 0}};
    const std::vector<GestureSamples> templates = {
        {{0, 0, 0}, {6, 0, 0}},  // 4
        {{0, 0, 0}, {2, 0, 0}},  // 4: tie, loses to 0
        {{0, 0, 0}, {4, 0, 1}},  // 1
        {{0, 0, 0}, {4, 1, 0}},  // 1: tie, loses to 2
    };
    EXPECT_EQ(classifyGesture(capture, templates), 2);
    EXPECT_EQ(classifyGesture(capture, {templates[0], templates[1]}), 0);
}

TEST(ClassifyGesture, EmptyTemplatesTakeNoPart)
{
    const GestureSamples capture = {{0, 0, 0}, {4, 0, 0}};
    EXPECT_EQ(classifyGesture(capture, {{}, {{9, 9, 9}}, {}, {{0, 0, 0}}}), 3);
    EXPECT_EQ(classifyGesture(capture, {{}, {}, {}, {}}), -1);
    EXPECT_EQ(classifyGesture({}, {{{0, 0, 0}}}), -1);
}

TEST(ClassifyGesture, DistancesBeyond32BitsStillOrderCorrectly)
{
    // With 32-bit sums the farther template would wrap around and look nearer.
    const GestureSamples capture(75, GestureSample{0, 0, 0});
    const std::vector<GestureSamples> templates = {
        GestureSamples(75, GestureSample{32000, 32000, 32000}),
        GestureSamples(75, GestureSample{20000, 20000, 20000}),
    };
    EXPECT_EQ(classifyGesture(capture, templates), 1);
}

}
