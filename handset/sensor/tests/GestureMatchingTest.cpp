/*
 * Tests the matching steps on integer samples. trimIdleSamples cuts idle lead-in and tail by an
 * energy threshold, smoothSamples averages overlapping windows, and resampleSamples stretches or
 * shrinks a run to 200 samples. dtwDistance aligns two runs with 64-bit sums, and classifyGesture
 * picks the nearest non-empty template. The expected values pin down truncation toward zero,
 * tie-breaking and overflow behaviour.
 */
#include "handscene/GestureMatching.h"

#include <gtest/gtest.h>

#include <limits>

using namespace handscene;

namespace {

// Energy is x² + y² + z², e.g. 1 + 4 + 100 = 105; a sample is active only when its energy is above
// 140.
constexpr GestureSample kIdle = {1, 2, 10};    // energy 105
constexpr GestureSample kActive = {5, 5, 10};  // energy 150
constexpr GestureSample kEdge = {2, 6, 10};    // energy 140: not above

TEST(TrimIdleSamples, KeepsFirstToLastActiveSample)
{
    GestureSamples s = {kIdle, kEdge, kActive, kIdle, {-12, 0, 0}, kIdle, kIdle};
    trimIdleSamples(s);
    // The first active sample is kActive at index 2 and the last is {-12, 0, 0} with energy 144;
    // the idle sample between them is kept.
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
    // Window 0-7 has x sum 28, mean 3.5 truncated to 3; z sum 188, mean 23.5 truncated to 23,
    // minus 10 gives 13.
    smoothSamples(s);
    // Windows 0-7, 4-9 and 8-9; means truncate toward zero; z loses one g.
    EXPECT_EQ(s, (GestureSamples{{3, -3, 13}, {6, -6, 16}, {8, -8, 18}}));
}

TEST(SmoothSamples, ShortRuns)
{
    GestureSamples one = {{7, -7, 3}};
    smoothSamples(one);
    // A single sample is its own window: z 3 minus 10 gives -7.
    EXPECT_EQ(one, (GestureSamples{{7, -7, -7}}));

    GestureSamples eight(8, GestureSample{1, 2, 3});
    smoothSamples(eight);
    // Eight samples give windows starting at 0 and 4, hence two outputs.
    EXPECT_EQ(eight, (GestureSamples{{1, 2, -7}, {1, 2, -7}}));

    GestureSamples none;
    smoothSamples(none);
    EXPECT_TRUE(none.empty());
}

// Builds n samples with x = step * i, y = -step * i and z 7, so keeping every second sample of
// ramp(400, 1) yields ramp(200, 2).
GestureSamples ramp(int n, int step)
{
    GestureSamples s;
    for (int i = 0; i < n; ++i)
        s.push_back({step * i, -step * i, 7});
    return s;
}

TEST(ResampleSamples, LongRunsKeepEveryRthSample)
{
    GestureSamples twice = ramp(400, 1);
    resampleSamples(twice);
    EXPECT_EQ(twice, ramp(200, 2));

    // Just above 200: sample i becomes sample trunc(i * 1.005), so 199 stays 199.
    GestureSamples above = ramp(201, 1);
    resampleSamples(above);
    ASSERT_EQ(above.size(), 200u);
    EXPECT_EQ(above[100].x, 100);
    EXPECT_EQ(above[199].x, 199);

    GestureSamples exact = ramp(200, 3);
    resampleSamples(exact);
    EXPECT_EQ(exact, ramp(200, 3)) << "200 samples stay as they are";
}

TEST(ResampleSamples, ShortRunsAreSpreadAndInterpolated)
{
    // Sample x lands on trunc(x / r); the places between are interpolated, truncating toward
    // zero; the places after the last sample hold it.
    GestureSamples halves = ramp(100, 10);
    resampleSamples(halves);
    ASSERT_EQ(halves.size(), 200u);
    EXPECT_EQ(halves[0], (GestureSample{0, 0, 7}));
    EXPECT_EQ(halves[1], (GestureSample{5, -5, 7}));
    EXPECT_EQ(halves[198], (GestureSample{990, -990, 7}));
    EXPECT_EQ(halves[199], (GestureSample{990, -990, 7}));

    // Three samples land on 0, 66 (66.7) and 133 (133.3).
    GestureSamples three = {{0, 0, 0}, {-10, 30, 7}, {5, 5, 5}};
    resampleSamples(three);
    ASSERT_EQ(three.size(), 200u);
    EXPECT_EQ(three[1], (GestureSample{0, 0, 0}));   // -10/66 and 30/66 truncate to 0
    // Place 33 is halfway from 0 to 66: -5, 15 and 3.5 truncated to 3.
    EXPECT_EQ(three[33], (GestureSample{-5, 15, 3}));
    EXPECT_EQ(three[65], (GestureSample{-9, 29, 6}));
    EXPECT_EQ(three[66], (GestureSample{-10, 30, 7}));
    EXPECT_EQ(three[100], (GestureSample{-3, 18, 6})); // -10 + 15*34/67, 30 - 25*34/67, 7 - 2*34/67
    EXPECT_EQ(three[133], (GestureSample{5, 5, 5}));
    EXPECT_EQ(three[199], (GestureSample{5, 5, 5}));

    GestureSamples one = {{1, 2, 3}};
    resampleSamples(one);
    EXPECT_EQ(one, GestureSamples(200, GestureSample{1, 2, 3}));

    GestureSamples none;
    resampleSamples(none);
    EXPECT_TRUE(none.empty()) << "nothing to spread";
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
    // An empty run has no alignment and yields the int64 maximum.
    EXPECT_EQ(dtwDistance({}, a), std::numeric_limits<int64_t>::max());
}

TEST(DtwDistance, LongRunsOfLargeValuesDoNotOverflow)
{
    // Each pair costs 3 * 60000² (beyond 32 bits already); the cheapest path is the diagonal.
    const GestureSamples a(300, GestureSample{30000, 30000, 30000});
    const GestureSamples b(300, GestureSample{-30000, -30000, -30000});
    // 300 diagonal pairs at 3 * 3,600,000,000 each give 3,240,000,000,000.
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
    // Templates 0 and 1 both cost 4 and templates 2 and 3 both cost 1, so the lower index wins
    // each tie.
    EXPECT_EQ(classifyGesture(capture, templates), 2);
    EXPECT_EQ(classifyGesture(capture, {templates[0], templates[1]}), 0);
}

TEST(ClassifyGesture, EmptyTemplatesTakeNoPart)
{
    const GestureSamples capture = {{0, 0, 0}, {4, 0, 0}};
    // Empty templates are skipped, yet the result is the index in the full list.
    EXPECT_EQ(classifyGesture(capture, {{}, {{9, 9, 9}}, {}, {{0, 0, 0}}}), 3);
    EXPECT_EQ(classifyGesture(capture, {{}, {}, {}, {}}), -1);
    // An empty capture matches nothing.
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
    // One pair of the farther template already costs 3 * 32000² = 3,072,000,000, above 2^31.
    EXPECT_EQ(classifyGesture(capture, templates), 1);
}

}
