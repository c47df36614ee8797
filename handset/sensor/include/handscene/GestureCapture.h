#ifndef HANDSCENE_GESTURECAPTURE_H
#define HANDSCENE_GESTURECAPTURE_H

#include "handscene/AccelFrame.h"
#include "handscene/GestureSample.h"

#include <mutex>

namespace handscene {

// The capture buffer, filled by the accelerometer thread while the gesture key is held and
// taken by the UI thread at key-up. A lock orders every store against the start and the end
// of a capture.
class GestureCapture {
public:
    static constexpr int kCapacity = 300;

    // Starts a fresh capture, dropping any capture still running.
    void begin();
    // Appends a plausible sample in tenths of g while a capture runs; past the capacity the
    // buffer wraps to its start.
    void store(const AccelSample& sample);
    // Ends the capture and hands over its samples: positions 0 up to the next store position
    // (after a wrap, the newest samples only). Empty when no capture ran.
    GestureSamples end();

private:
    std::mutex m_mutex;
    bool m_capturing = false;
    GestureSamples m_samples;
    int m_count = 0;
};

}

#endif
