/*
 * Turns a stream of acceleration samples into carousel key codes. addSample keeps plausible
 * samples in a ring and, when tilt is enabled and the write index reaches a multiple of
 * kEvaluationPeriod, calls evaluate. evaluate averages the newest samples, shifts y by an offset
 * and maps a tilt past the neutral band to one key. m_tilted and m_previous carry state between
 * evaluations, so a held tilt repeats its key while a tilt that is still growing is held back
 * once.
 */
#include "handscene/TiltDetector.h"

#include "handscene/CarouselKeys.h"

#include <algorithm>
#include <cmath>

namespace handscene {

namespace {

// Mean |x| and |y| at or below these bounds count as level; exceeding either bound selects a key.
constexpr double kNeutralX = 0.2;
constexpr double kNeutralY = 0.3;
// The sensor sits slightly tipped back in the hand; this brings y to 0 when held level.
constexpr double kYOffset = 0.2;

}

unsigned long TiltDetector::addSample(const AccelSample& sample, bool tiltEnabled)
{
    // An implausible sample is not stored, but the evaluation check below still runs with the
    // unchanged index.
    if (isPlausible(sample)) {
        m_ring[m_index] = sample;
        // m_index is the slot for the next sample; m_count stops at kRingSize so evaluate knows
        // how many slots hold real samples.
        m_index = (m_index + 1) % kRingSize;
        m_count = std::min(m_count + 1, kRingSize);
    }
    // m_count > 0 keeps evaluate from dividing by zero.
    if (tiltEnabled && m_index % kEvaluationPeriod == 0 && m_count > 0)
        return evaluate();
    return 0;
}

unsigned long TiltDetector::evaluate()
{
    // Averages at most kAveragedSamples of the newest samples, fewer while the ring is still
    // filling.
    const int k = std::min(m_count, kAveragedSamples);
    AccelSample mean{};
    for (int j = 0; j < k; ++j) {
        // Walks backward from the newest sample; adding kRingSize before the modulo keeps the
        // index non-negative, e.g. m_index 0 and j 0 read slot kRingSize - 1.
        const AccelSample& s = m_ring[(m_index - 1 - j + kRingSize) % kRingSize];
        mean.x += s.x;
        mean.y += s.y;
        mean.z += s.z;
    }
    mean.x /= k;
    mean.y /= k;
    mean.z /= k;
    mean.y += kYOffset;

    unsigned long key = 0;
    if (std::fabs(mean.x) <= kNeutralX && std::fabs(mean.y) <= kNeutralY) {
        m_tilted = false;
    } else if (std::fabs(m_previous.x) < std::fabs(mean.x) && std::fabs(m_previous.y) < std::fabs(mean.y) && m_tilted) {
        // Still moving further: wait for the tilt to settle before repeating the key.
        m_tilted = false;
    } else {
        // x is checked before y, so a diagonal tilt such as mean (0.5, -0.6) yields kKeyPrevUser.
        if (mean.x > kNeutralX)
            key = kKeyPrevUser;
        else if (mean.x < -kNeutralX)
            key = kKeyNextUser;
        else if (mean.y > kNeutralY)
            key = kKeyPrevItem;
        else if (mean.y < -kNeutralY)
            key = kKeyNextItem;
        if (key != 0)
            m_tilted = true;
    }
    // Stored on every branch, so the growth test always compares consecutive evaluations.
    m_previous = mean;
    return key;
}

}
