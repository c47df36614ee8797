/*
 * Turns a raw accelerometer frame into readings and then into an acceleration sample, and judges
 * whether a sample is in range. decodeFrame feeds toAcceleration, and isPlausible screens the
 * result before it is stored.
 */
#include "handscene/AccelFrame.h"

#include <cmath>

namespace handscene {

namespace {

uint16_t wordAt(const AccelFrame& frame, int offset)
{
    // Big-endian: the byte at `offset` is the high one, so bytes 0x01 and 0x02 give 0x0102, which
    // is 258.
    return static_cast<uint16_t>(frame[offset] << 8 | frame[offset + 1]);
}

}

AccelReadings decodeFrame(const AccelFrame& frame)
{
    // Byte 0 is skipped; the words at offsets 1, 3, 5, 7 and 9 fill the readings in their declared
    // order.
    return {wordAt(frame, 1), wordAt(frame, 3), wordAt(frame, 5), wordAt(frame, 7), wordAt(frame, 9)};
}

AccelSample toAcceleration(const AccelReadings& readings)
{
    const double vref = (readings.reference * 5) / 4095.0;
    const double vx = vref * readings.x / 4095.0;
    const double vy = vref * readings.y / 4095.0;
    const double vz = vref * readings.z / 4095.0;
    return {(vx - 1.54) / (1.33 - 1.54), (vy - 1.54) / (1.33 - 1.54), (vz - 1.54) / (1.34 - 1.54)};
}

bool isPlausible(const AccelSample& sample)
{
    // A NaN fails every comparison here, so it is rejected too.
    return std::fabs(sample.x) < kMaxAcceleration && std::fabs(sample.y) < kMaxAcceleration
        && std::fabs(sample.z) < kMaxAcceleration;
}

}
