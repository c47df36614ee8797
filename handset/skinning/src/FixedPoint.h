#ifndef OMBRIX_HANDSET_SKINNING_FIXEDPOINT_H
#define OMBRIX_HANDSET_SKINNING_FIXEDPOINT_H

// The integer arithmetic of the handset skinning: bone matrices in 32.32, sums in 16.16 held in
// 64 bits, and 16-bit output under a shift chosen per draw. Every sum and product wraps as the
// hardware does, through unsigned arithmetic, so that no value is undefined.
#include <algorithm>
#include <cstdint>

namespace ombrix_m3g {
namespace fixedpoint {

// Shifts 1 .. 48 bring any 64-bit sum to 16 bits.
const int SHIFT_MASK_COUNT = 48;

// Mask k covers the values that fit in 16 + k bits: 0x0000FFFF, 0x0001FFFF, ... 0x7FFFFFFF,
// 0xFFFFFFFF, ... 0x7FFFFFFFFFFFFFFF.
constexpr int64_t shiftMask(int k)
{
    return int64_t((uint64_t(1) << (16 + k)) - 1u);
}

inline int64_t wrappingAdd(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) + uint64_t(b));
}

inline int64_t wrappingMultiply(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) * uint64_t(b));
}

inline int32_t low32(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}

// trunc(f * 2^32), the product taken in single precision; NaN becomes 0 and values past the
// 64-bit range stop at its ends.
inline int64_t toFixed32(float f)
{
    const float scaled = f * 4294967296.0f;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 9223372036854775808.0f)
        return INT64_MAX;
    if (scaled < -9223372036854775808.0f)
        return INT64_MIN;
    return int64_t(scaled);
}

// One row of a 32.32 matrix applied to a vertex: m0 x + m1 y + m2 z + m3, wrapping.
inline int64_t applyRow(const int64_t* row, int32_t x, int32_t y, int32_t z)
{
    return wrappingAdd(wrappingAdd(wrappingMultiply(row[0], x), wrappingMultiply(row[1], y)),
                       wrappingAdd(wrappingMultiply(row[2], z), row[3]));
}

// The linear part alone, for normals.
inline int64_t applyLinearRow(const int64_t* row, int32_t x, int32_t y, int32_t z)
{
    return wrappingAdd(wrappingAdd(wrappingMultiply(row[0], x), wrappingMultiply(row[1], y)),
                       wrappingMultiply(row[2], z));
}

// A record's 16.16 share of a vertex: trunc((float)(weight * 65536) * inverse weight sum).
// The product is formed in 64 bits, so any weight is safe; the share never exceeds 1.0 much.
inline int32_t weightFactor(int weight, float inverseWeightSum)
{
    const float factor = float(int64_t(weight) * 65536) * inverseWeightSum;
    if (!(factor == factor) || factor <= -2147483648.0f)
        return factor == factor ? INT32_MIN : 0;
    if (factor >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(factor);
}

// A position under one bone: the 16.16 value F = T >> 16 of the row sum T, weighted and
// brought back to 16.16.
inline int64_t weightedShare(int32_t factor, int64_t rowSum)
{
    return wrappingMultiply(factor, rowSum >> 16) >> 16;
}

// The size of a value without its sign, as an unsigned number (2^63 for the smallest one).
inline uint64_t magnitude(int64_t value)
{
    return value < 0 ? 0u - uint64_t(value) : uint64_t(value);
}

// The shift of a draw, 1 .. 48: one more than the first mask that holds the magnitude of every
// value, given as the bitwise OR of their magnitudes (a mask holds them all exactly when it
// holds that), so that every value shifted down fits 16 bits. When no mask holds them (a value
// of -2^63), the largest shift, which still brings it to -32768.
inline int chooseShift(const int64_t* masks, uint64_t magnitudes)
{
    for (int k = 0; k < SHIFT_MASK_COUNT; ++k)
        if ((magnitudes & uint64_t(masks[k])) == magnitudes)
            return k + 1;
    return SHIFT_MASK_COUNT;
}

// An accumulator shifted down and kept to its low 16 bits.
inline int16_t shiftedOutput(int64_t accumulator, int shift)
{
    return int16_t(uint16_t(uint64_t(accumulator >> shift)));
}

// A normal brought within 16 bits as a whole: when a component lies outside, all three are
// scaled down alike, so that the normal keeps its direction.
inline void fitNormal(const int64_t* in, int16_t* out)
{
    const uint64_t largest = std::max({magnitude(in[0]), magnitude(in[1]), magnitude(in[2])});
    const bool fits = std::min({in[0], in[1], in[2]}) >= INT16_MIN && std::max({in[0], in[1], in[2]}) <= INT16_MAX;
    const double factor = fits ? 1.0 : double(INT16_MAX) / double(largest);
    for (int a = 0; a < 3; ++a)
        out[a] = int16_t(double(in[a]) * factor);
}

}
}

#endif
