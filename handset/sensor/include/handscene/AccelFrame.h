#ifndef HANDSCENE_ACCELFRAME_H
#define HANDSCENE_ACCELFRAME_H

#include <array>
#include <cstdint>

namespace handscene {

// One frame of the sensor's stream after unescaping: the marker '~', then the counter, the
// reference reading and the x, y, z readings, each an unsigned 16-bit big-endian word.
constexpr int kAccelFrameSize = 11;
constexpr uint8_t kFrameMarker = 0x7E;  // '~', only ever a frame start on the wire
constexpr uint8_t kFrameEscape = 0x7D;  // '}', the next byte was sent XOR kEscapeFlip
constexpr uint8_t kEscapeFlip = 0x20;
using AccelFrame = std::array<uint8_t, kAccelFrameSize>;

struct AccelReadings {
    uint16_t counter;
    uint16_t reference;
    uint16_t x;
    uint16_t y;
    uint16_t z;
};

// Acceleration in g.
struct AccelSample {
    double x;
    double y;
    double z;
};

// Samples with any axis at this or beyond are glitches: neither stored nor captured.
constexpr double kMaxAcceleration = 5.0;

AccelReadings decodeFrame(const AccelFrame& frame);
// The 12-bit readings are fractions of 5 V scaled by the reference; 1.54 V is 0 g, and
// 1.33 V (x, y) or 1.34 V (z) is 1 g.
AccelSample toAcceleration(const AccelReadings& readings);
bool isPlausible(const AccelSample& sample);

}

#endif
