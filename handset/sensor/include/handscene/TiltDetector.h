#ifndef HANDSCENE_TILTDETECTOR_H
#define HANDSCENE_TILTDETECTOR_H

#include "handscene/AccelFrame.h"

#include <array>

namespace handscene {

// Turns the stream of samples into carousel keys: every 50 stored samples it averages the last
// 10 and, when the device is held tilted, names the key of that direction (x before y).
class TiltDetector {
public:
    static constexpr int kRingSize = 100;
    static constexpr int kEvaluationPeriod = 50;
    static constexpr int kAveragedSamples = 10;

    // Stores a plausible sample in the ring, then evaluates the tilt when enabled and the ring
    // index rests on a multiple of the period (so dropped samples there evaluate again).
    // Returns the key-down lParam to send, or 0.
    unsigned long addSample(const AccelSample& sample, bool tiltEnabled);

    int ringIndex() const { return m_index; }
    int sampleCount() const { return m_count; }

private:
    unsigned long evaluate();

    std::array<AccelSample, kRingSize> m_ring{};
    int m_index = 0;
    int m_count = 0;
    bool m_tilted = false;
    AccelSample m_previous{};
};

}

#endif
