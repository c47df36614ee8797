#include "FixedPoint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace fp = ombrix_m3g::fixedpoint;

namespace {

int32_t masks[fp::SHIFT_MASK_COUNT];

struct MaskTable : ::testing::Test {
    void SetUp() override
    {
        for (int k = 0; k < fp::SHIFT_MASK_COUNT; ++k)
            masks[k] = fp::shiftMask(k);
    }
};

} // namespace

TEST(FixedPoint, ShiftMasksCoverSixteenToThirtyOneBits)
{
    const uint32_t expected[fp::SHIFT_MASK_COUNT] = {
        0x0000FFFF, 0x0001FFFF, 0x0003FFFF, 0x0007FFFF, 0x000FFFFF, 0x001FFFFF, 0x003FFFFF, 0x007FFFFF,
        0x00FFFFFF, 0x01FFFFFF, 0x03FFFFFF, 0x07FFFFFF, 0x0FFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF};
    for (int k = 0; k < fp::SHIFT_MASK_COUNT; ++k)
        EXPECT_EQ(uint32_t(fp::shiftMask(k)), expected[k]) << k;
}

TEST_F(MaskTable, ShiftFollowsTheWiderOfTheTwoEnds)
{
    // The shift is chosen from all values' magnitudes together; here the smallest and the
    // largest of a draw.
    struct Case {
        const char* what;
        int32_t low, high;
        int shift;
    } cases[] = {
        {"nothing", 0, 0, 1},
        {"within -65535 .. 65535", -65535, 65535, 1},
        {"65536", 0, 65536, 2},
        {"-65536 is 65536 wide", -65536, 10, 2},
        {"the negative end decides", -131072, 65536, 3},
        {"2^30", 0, 1 << 30, 16},
        {"the largest int", 0, INT32_MAX, 16},
        {"the smallest int fits no mask", INT32_MIN, 0, 16},
        {"-2^31 + 1 fits the last mask", INT32_MIN + 1, 0, 16},
        {"2^29", -1, 1 << 29, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fp::chooseShift(masks, fp::magnitude(c.low) | fp::magnitude(c.high)), c.shift);
    }
}

TEST(FixedPoint, ConversionsStayDefinedAtTheEdges)
{
    EXPECT_EQ(fp::toFixed32(1.0f), int64_t(1) << 32);
    EXPECT_EQ(fp::toFixed32(-0.5f), -(int64_t(1) << 31));
    EXPECT_EQ(fp::toFixed32(NAN), 0);
    EXPECT_EQ(fp::toFixed32(1.0e30f), INT64_MAX);
    EXPECT_EQ(fp::toFixed32(-1.0e30f), INT64_MIN);
    EXPECT_EQ(fp::toFixed32(INFINITY), INT64_MAX);

    // Weight factors in 16.16: a vertex's shares add up to about 1.0, whatever the weights.
    EXPECT_EQ(fp::weightFactor(1, 1.0f), 65536);
    EXPECT_EQ(fp::weightFactor(1, 0.5f), 32768);
    EXPECT_EQ(fp::weightFactor(3, 0.25f), 49152);
    EXPECT_EQ(fp::weightFactor(40000, 1.0f / 40000.0f), 65536); // past 32767: no overflow
    EXPECT_EQ(fp::weightFactor(INT_MAX, 1.0f), INT32_MAX);

    // Products and sums past 64 bits wrap instead of being undefined.
    const int64_t big[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MAX};
    EXPECT_EQ(fp::applyRow(big, 1, 1, 1), int64_t(uint64_t(INT64_MAX) * 3 + uint64_t(INT64_MIN)));
    EXPECT_EQ(fp::applyRow(big, 32767, -32768, 32767),
              int64_t(uint64_t(INT64_MAX) * 32767u + uint64_t(INT64_MAX) * uint64_t(-32768)
                      + uint64_t(INT64_MIN) * 32767u + uint64_t(INT64_MAX)));
    EXPECT_EQ(fp::weightedShare(INT32_MAX, INT64_MAX), fp::low32(fp::wrappingMultiply(INT32_MAX, INT64_MAX >> 16) >> 16));

    // Output: shifted down arithmetically, kept to 16 bits.
    EXPECT_EQ(fp::shiftedOutput(65535, 1), 32767);
    EXPECT_EQ(fp::shiftedOutput(-65536, 1), -32768);
    EXPECT_EQ(fp::shiftedOutput(-1, 1), -1); // rounds toward minus infinity
    EXPECT_EQ(fp::shiftedOutput(1 << 30, 16), 16384);
    EXPECT_EQ(fp::saturated16(40000), 32767);
    EXPECT_EQ(fp::saturated16(-40000), -32768);
}
