#include "handscene/AccelFrame.h"

#include <gtest/gtest.h>

using namespace handscene;

namespace {

TEST(AccelConversion, DecodesBigEndianWords)
{
    const AccelFrame frame = {0x7E, 0x12, 0x34, 0x0F, 0xFF, 0x05, 0x0A, 0x06, 0x40, 0xFF, 0xFE};
    const AccelReadings r = decodeFrame(frame);
    EXPECT_EQ(r.counter, 0x1234);
    EXPECT_EQ(r.reference, 4095);
    EXPECT_EQ(r.x, 1290);
    EXPECT_EQ(r.y, 0x0640);
    EXPECT_EQ(r.z, 0xFFFE);
}

TEST(AccelConversion, ReadingsAreFractionsOfFiveVoltsScaledByTheReference)
{
    // Full-scale reference: 1,290 / 4095 of 5 V is about 1.575 V, a little over 0 g.
    const AccelSample g = toAcceleration({0, 4095, 1290, 1290, 1290});
    EXPECT_NEAR(g.x, -0.1671, 1e-4);
    EXPECT_DOUBLE_EQ(g.y, g.x);
    EXPECT_NEAR(g.z, -0.1755, 1e-4); // z's 1 g point is 1.34 V
    // Half the reference halves every voltage: 0.7875 V.
    const AccelSample half = toAcceleration({0, 2048, 1290, 0, 4095});
    EXPECT_NEAR(half.x, (5.0 * 2048 / 4095.0 * 1290 / 4095.0 - 1.54) / -0.21, 1e-12);
    EXPECT_NEAR(half.y, 1.54 / 0.21, 1e-9);
    // No reference: every reading is 0 V, far beyond 5 g, but finite.
    const AccelSample none = toAcceleration({0, 0, 4095, 4095, 4095});
    EXPECT_NEAR(none.x, 7.3333, 1e-4);
    EXPECT_NEAR(none.z, 7.7, 1e-9);
}

TEST(AccelConversion, FiveGOrMoreOnAnyAxisIsImplausible)
{
    EXPECT_TRUE(isPlausible({4.999, -4.999, 0.0}));
    EXPECT_FALSE(isPlausible({5.0, 0.0, 0.0}));
    EXPECT_FALSE(isPlausible({0.0, -5.0, 0.0}));
    EXPECT_FALSE(isPlausible({0.0, 0.0, 7.7}));
}

}
