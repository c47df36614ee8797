/*
 * Tests GestureCapture. Samples stored between begin and end come back as tenths of g truncated
 * toward zero, while implausible samples and stores outside a capture are dropped. A capacity caps
 * what is kept and sets full. Stores from another thread may race begin and end.
 */
#include "handscene/GestureCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace handscene;

namespace {

TEST(GestureCapture, StoresTenthsOfGTruncatedTowardZero)
{
    GestureCapture capture;
    capture.store({1.0, 1.0, 1.0}); // before any capture: ignored
    capture.begin();
    // 0.37 g is 3.7 tenths, kept as 3; -0.37 gives -3 and 4.99 gives 49.
    capture.store({0.37, -0.37, 4.99});
    capture.store({5.0, 0.0, 0.0}); // implausible: dropped
    capture.store({-1.26, 0.09, -4.99});
    EXPECT_EQ(capture.end().samples, (GestureSamples{{3, -3, 49}, {-12, 0, -49}}));
    EXPECT_TRUE(capture.end().samples.empty()) << "ended captures hand over nothing";
    capture.store({1.0, 1.0, 1.0});
    EXPECT_TRUE(capture.end().samples.empty());
}

TEST(GestureCapture, StopsAtItsCapacityKeepingTheFirstSamplesInOrder)
{
    const struct {
        int stored;
        size_t kept;
        bool full;
    } cases[] = {{299, 299, false}, {300, 300, false}, {301, 300, true}, {310, 300, true}, {1000, 300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        GestureCapture capture;
        capture.begin();
        // x steps through 0 to 4.875 g by 0.125, so sample i holds trunc(i % 40 * 1.25) tenths;
        // e.g. i = 3 is 0.375 g, stored as 3.
        for (int i = 0; i < c.stored; ++i)
            capture.store({i % 40 * 0.125, 0.0, 1.0}); // exact in binary, so tenths are exact too
        const CapturedGesture taken = capture.end();
        ASSERT_EQ(taken.samples.size(), c.kept);
        EXPECT_EQ(taken.full, c.full) << "full only when a sample was turned away";
        for (size_t i = 0; i < taken.samples.size(); ++i)
            ASSERT_EQ(taken.samples[i].x, static_cast<int>(i % 40 * 1.25)) << i;
    }
}

TEST(GestureCapture, BeginAgainStartsFresh)
{
    GestureCapture capture;
    capture.begin();
    capture.store({1.0, 1.0, 1.0});
    // The second begin discards the first capture's sample.
    capture.begin();
    capture.store({2.0, 2.0, 2.0});
    EXPECT_EQ(capture.end().samples, (GestureSamples{{20, 20, 20}}));
}

TEST(GestureCapture, StoresRacingTheStartAndEndOfCaptures)
{
    // The sensor thread stores without pause while the UI thread starts and ends captures;
    // under the address sanitizer a store into a released buffer would fail the run.
    GestureCapture capture;
    std::atomic<bool> done{false};
    std::thread sensor([&] {
        while (!done)
            capture.store({0.5, -0.5, 1.0});
    });
    // Every sample handed over must be the sensor thread's {0.5, -0.5, 1.0} converted, never a
    // torn or stale value.
    for (int i = 0; i < 2000; ++i) {
        capture.begin();
        for (const GestureSample& s : capture.end().samples)
            ASSERT_EQ(s, (GestureSample{5, -5, 10}));
    }
    done = true;
    sensor.join();
}

}
