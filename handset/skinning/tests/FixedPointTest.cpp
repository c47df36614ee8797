/*
 * Checks the fixed-point helpers the skinning draws are built on, one behaviour per test: the
 * shift masks and how a shift is picked from the OR of value magnitudes, float to 32.32
 * conversion, 16.16 weight factors, wrapping row products and shares, the shift down to 16-bit
 * output, and the fitting of a whole normal into 16 bits. The fixture fills a file-level mask
 * table once per test, the way a mesh fills its own, before chooseShift reads it.
 */
#include "FixedPoint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fp = ombrix_m3g::fixedpoint;

namespace {

// Filled by MaskTable::SetUp; chooseShift reads only this table, so tests that call it must use
// the fixture.
int64_t masks[fp::SHIFT_MASK_COUNT];

struct MaskTable : ::testing::Test {
    void SetUp() override
    {
        for (int k = 0; k < fp::SHIFT_MASK_COUNT; ++k)
            masks[k] = fp::shiftMask(k);
    }
};

} // namespace

// The table reads as mask k = 2^(16+k) - 1, from 16 bits at k = 0 to 63 bits at k = 47.
TEST(FixedPoint, ShiftMasksCoverSixteenToSixtyThreeBits)
{
    const uint32_t expected[16] = {
        0x0000FFFF, 0x0001FFFF, 0x0003FFFF, 0x0007FFFF, 0x000FFFFF, 0x001FFFFF, 0x003FFFFF, 0x007FFFFF,
        0x00FFFFFF, 0x01FFFFFF, 0x03FFFFFF, 0x07FFFFFF, 0x0FFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(fp::shiftMask(k), int64_t(expected[k])) << k;
    // Past 32 bits, so that sums beyond the 16-bit range of mesh units keep their shift.
    EXPECT_EQ(fp::shiftMask(16), int64_t(0xFFFFFFFF));
    EXPECT_EQ(fp::SHIFT_MASK_COUNT, 48);
    EXPECT_EQ(fp::shiftMask(47), INT64_MAX);
}

// chooseShift returns one more than the index of the first mask that holds the magnitude. For
// 65536 (0x10000), mask 0 (0xFFFF) fails and mask 1 (0x1FFFF) holds it, so the shift is 2. For
// 2^40, mask 25 (2^41 - 1) is the first to hold it, giving 26. A value that no mask holds takes
// the last shift, 48.
TEST_F(MaskTable, ShiftFollowsTheWiderOfTheTwoEnds)
{
    // The shift is chosen from all values' magnitudes together; here the smallest and the
    // largest of a draw.
    struct Case {
        const char* what;
        int64_t low, high;
        int shift;
    } cases[] = {
        {"nothing", 0, 0, 1},
        {"within -65535 .. 65535", -65535, 65535, 1},
        {"65536", 0, 65536, 2},
        {"-65536 is 65536 wide", -65536, 10, 2},
        {"the negative end decides", -131072, 65536, 3},
        {"2^30", 0, 1 << 30, 16},
        {"the largest int", 0, INT32_MAX, 16},
        {"-2^31 + 1 fits the sixteenth mask", INT32_MIN + 1, 0, 16},
        {"-2^31 takes the next", INT32_MIN, 0, 17},
        {"40000 units, past the 16-bit range", 0, int64_t(40000) << 16, 17},
        {"2^40", 0, int64_t(1) << 40, 26},
        {"the largest 64-bit value", 0, INT64_MAX, 48},
        {"the smallest fits no mask", INT64_MIN, 0, 48},
        {"2^29", -1, 1 << 29, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Magnitudes are ORed before the lookup, so the result depends only on the highest bit set
        // by either end.
        EXPECT_EQ(fp::chooseShift(masks, fp::magnitude(c.low) | fp::magnitude(c.high)), c.shift);
    }
}

// toFixed32 scales by 2^32, maps NaN to 0 and saturates at the 64-bit limits. weightFactor is
// weight times inverse weight sum in 16.16: 3 × 0.25 × 65536 = 49152.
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
    // applyRow is m[0]·x + m[1]·y + m[2]·z + m[3], summed in unsigned 64-bit arithmetic so that
    // overflow wraps.
    EXPECT_EQ(fp::applyRow(big, 1, 1, 1), int64_t(uint64_t(INT64_MAX) * 3 + uint64_t(INT64_MIN)));
    EXPECT_EQ(fp::applyRow(big, 32767, -32768, 32767),
              int64_t(uint64_t(INT64_MAX) * 32767u + uint64_t(INT64_MAX) * uint64_t(-32768)
                      + uint64_t(INT64_MIN) * 32767u + uint64_t(INT64_MAX)));
    // weightedShare drops 16 bits from the 32.32 term before multiplying by the 16.16 factor and
    // 16 more after: 65536 × (40000·2^16) >> 16 = 40000·2^16.
    EXPECT_EQ(fp::weightedShare(INT32_MAX, INT64_MAX), fp::wrappingMultiply(INT32_MAX, INT64_MAX >> 16) >> 16);
    // A share past 32 bits is kept whole: 40000 units at full weight.
    EXPECT_EQ(fp::weightedShare(65536, int64_t(40000) << 32), int64_t(40000) << 16);

    // Output: shifted down arithmetically, kept to 16 bits.
    EXPECT_EQ(fp::shiftedOutput(65535, 1), 32767);
    // The shift is arithmetic and its result is clamped to 16 bits: INT64_MIN >> 48 is already
    // -32768.
    EXPECT_EQ(fp::shiftedOutput(-65536, 1), -32768);
    EXPECT_EQ(fp::shiftedOutput(-1, 1), -1); // rounds toward minus infinity
    EXPECT_EQ(fp::shiftedOutput(1 << 30, 16), 16384);
    EXPECT_EQ(fp::shiftedOutput(-int64_t(40000) * 65536, 17), -20000);
    EXPECT_EQ(fp::shiftedOutput(INT64_MIN, 48), -32768);
}

// A normal whose largest component is out of range is scaled as a whole so that component becomes
// ±32767. In the third case 98301 is the largest, so 1000 × 32767 / 98301 ≈ 333.3 gives 333 and 2
// gives 0.67, which becomes 0. A normal already within range is kept as it is, -32768 included.
TEST(FixedPoint, NormalsFitSixteenBitsAsAWhole)
{
    struct Case {
        const char* what;
        int64_t in[3];
        int16_t out[3];
    } cases[] = {
        {"within range: as it is", {32767, -32768, 5}, {32767, -32768, 5}},
        {"(127, 40, 0) widened, scaled by 2: direction kept", {65278, 20560, 0}, {32767, 10320, 0}},
        {"the negative end decides", {1000, -98301, 2}, {333, -32767, 0}},
        {"the largest values", {INT64_MIN, INT64_MAX, 0}, {-32767, 32767, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t out[3];
        fp::fitNormal(c.in, out);
        EXPECT_EQ(std::vector<int16_t>(out, out + 3), std::vector<int16_t>(c.out, c.out + 3));
    }
}
