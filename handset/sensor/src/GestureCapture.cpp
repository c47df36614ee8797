/*
 * Collects samples for a gesture between begin and end under one mutex, in tenths of g. The
 * accelerometer thread calls store while the UI thread calls begin and end.
 */
#include "handscene/GestureCapture.h"

namespace handscene {

void GestureCapture::begin()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples.assign(kCapacity, GestureSample{});
    m_count = 0;
    m_full = false;
    m_capturing = true;
}

void GestureCapture::store(const AccelSample& sample)
{
    // This check needs no lock, and a rejected sample never uses capacity.
    if (!isPlausible(sample))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_capturing)
        return;
    // Wrapping would hand over the newest samples alone, the gesture's start lost.
    if (m_count == kCapacity) {
        m_full = true;
        return;
    }
    // The casts truncate toward zero: 1.27 g gives 12 and -1.27 g gives -12.
    m_samples[m_count] = {static_cast<int>(sample.x * 10), static_cast<int>(sample.y * 10), static_cast<int>(sample.z * 10)};
    ++m_count;
}

CapturedGesture GestureCapture::end()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CapturedGesture taken;
    // An end with no begin before it gives no samples and full false.
    if (m_capturing) {
        taken.samples.assign(m_samples.begin(), m_samples.begin() + m_count);
        taken.full = m_full;
    }
    m_capturing = false;
    // Frees the buffer until the next begin reallocates it.
    m_samples = GestureSamples();
    m_count = 0;
    return taken;
}

}
