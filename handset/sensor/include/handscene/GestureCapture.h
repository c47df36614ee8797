#ifndef HANDSCENE_GESTURECAPTURE_H
#define HANDSCENE_GESTURECAPTURE_H

#include "handscene/AccelFrame.h"
#include "handscene/GestureSample.h"

#include <mutex>

namespace handscene {

// What a capture handed over at its end.
struct CapturedGesture {
    GestureSamples samples;
    // Samples arrived after the buffer had filled and were turned away.
    bool full = false;
};

// The capture buffer, filled by the accelerometer thread while the gesture key is held and
// taken by the UI thread at key-up. A lock orders every store against the start and the end
// of a capture.
class GestureCapture {
public:
    static constexpr int kCapacity = 300;

    // Starts a fresh capture, dropping any capture still running.
    void begin();
    // Appends a plausible sample in tenths of g while a capture runs; once the buffer holds
    // kCapacity samples, later ones are turned away and the capture counts as full.
    void store(const AccelSample& sample);
    // Ends the capture and hands over its samples in the order stored. Empty when no capture
    // ran.
    CapturedGesture end();

private:
    std::mutex m_mutex;
    bool m_capturing = false;
    GestureSamples m_samples;
    int m_count = 0;
    bool m_full = false;
};

}

#endif
