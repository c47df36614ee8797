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
    capture.store({0.37, -0.37, 4.99});
    capture.store({5.0, 0.0, 0.0}); // implausible: dropped
    capture.store({-1.26, 0.09, -4.99});
    EXPECT_EQ(capture.end(), (GestureSamples{{3, -3, 49}, {-12, 0, -49}}));
    EXPECT_TRUE(capture.end().empty()) << "ended captures hand over nothing";
    capture.store({1.0, 1.0, 1.0});
    EXPECT_TRUE(capture.end().empty());
}

TEST(GestureCapture, WrapsPastItsCapacityKeepingTheNewestOnly)
{
    GestureCapture capture;
    capture.begin();
    for (int i = 0; i < GestureCapture::kCapacity + 5; ++i)
        capture.store({i % 40 * 0.125, 0.0, 1.0}); // exact in binary, so tenths are exact too
    const GestureSamples samples = capture.end();
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples[0].x, 25) << "the 301st sample, 2.5 g";
    EXPECT_EQ(samples[4].x, 30);
}

TEST(GestureCapture, BeginAgainStartsFresh)
{
    GestureCapture capture;
    capture.begin();
    capture.store({1.0, 1.0, 1.0});
    capture.begin();
    capture.store({2.0, 2.0, 2.0});
    EXPECT_EQ(capture.end(), (GestureSamples{{20, 20, 20}}));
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
    for (int i = 0; i < 2000; ++i) {
        capture.begin();
        for (const GestureSample& s : capture.end())
            ASSERT_EQ(s, (GestureSample{5, -5, 10}));
    }
    done = true;
    sensor.join();
}

}
