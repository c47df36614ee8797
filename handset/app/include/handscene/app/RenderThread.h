#ifndef HANDSCENE_APP_RENDERTHREAD_H
#define HANDSCENE_APP_RENDERTHREAD_H

#include "handscene/app/StepCounters.h"

#include <EGL/egl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace handscene {

class Carousel;
class WindowBackend;

// The thread that owns EGL on the main window and draws the carousel: each frame applies one
// pending turn step and one pending scroll step, then renders the world and swaps.
class RenderThread {
public:
    using StatusSink = std::function<void(const std::string&)>;

    RenderThread(Carousel& carousel, StepCounters& counters, WindowBackend& backend, StatusSink status);
    ~RenderThread();

    void start();
    // Asks the loop to end after its frame; finished() tells when it has.
    void requestStop() { m_stopRequested = true; }
    bool finished() const { return m_finished; }
    void join();

    long framesDrawn() const { return m_frames; }

    // The shortest time between two frames (the loop is paced, not spinning).
    static constexpr std::chrono::milliseconds FRAME_PERIOD{16};

    // Applies the pending steps of one frame (both threads' rules), on the calling thread.
    void applyPendingSteps();

private:
    void run();
    bool initEgl();
    void releaseEgl();

    Carousel& m_carousel;
    StepCounters& m_counters;
    WindowBackend& m_backend;
    StatusSink m_status;
    // Separate from the loop's own state, so a stop asked for during the EGL set-up holds.
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<long> m_frames{0};
    std::thread m_thread;
    EGLDisplay m_eglDisplay = EGL_NO_DISPLAY;
    EGLSurface m_eglSurface = EGL_NO_SURFACE;
    EGLContext m_eglContext = EGL_NO_CONTEXT;
};

}

#endif
