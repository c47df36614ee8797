#include "handscene/app/RenderThread.h"

#include "handscene/app/Carousel.h"
#include "handscene/platform/NamedMutex.h"
#include "handscene/platform/WindowBackend.h"

#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/platform/EglDefaultDisplay.h"

#include <GLES/gl.h>

#include <cstdio>
#include <exception>

namespace handscene {
namespace {

// One step of a counter pair: returns the status text the step produced. The text is handed
// out only after the mutex is released, since delivering it waits for the UI thread, which
// may itself be waiting for this mutex.
template <typename Step>
std::string stepUnder(NamedMutex& mutex, std::atomic<std::uint8_t>& counter, Step step)
{
    if (counter == 0)
        return {};
    NamedMutex::Lock lock(mutex, STEP_MUTEX_TIMEOUT);
    if (!lock.held())
        return {};
    const int before = counter;
    counter = static_cast<std::uint8_t>(before - 1);
    return step(before, static_cast<std::uint8_t>(before - 1));
}

}

RenderThread::RenderThread(Carousel& carousel, StepCounters& counters, WindowBackend& backend, StatusSink status)
    : m_carousel(carousel), m_counters(counters), m_backend(backend), m_status(std::move(status))
{
}

RenderThread::~RenderThread()
{
    requestStop();
    join();
}

void RenderThread::start()
{
    m_thread = std::thread([this] { run(); });
}

void RenderThread::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void RenderThread::applyPendingSteps()
{
    static thread_local std::shared_ptr<NamedMutex> turn = NamedMutex::open(TURN_MUTEX);
    static thread_local std::shared_ptr<NamedMutex> scroll = NamedMutex::open(SCROLL_MUTEX);
    const auto turnStep = [&](int direction) {
        return [&, direction](int, int after) {
            return m_carousel.turnStep(direction, after % Carousel::TURN_FRAMES == 0);
        };
    };
    const auto scrollStep = [&](int direction) {
        return [&, direction](int before, int after) {
            return m_carousel.scrollStep(direction, Carousel::scrollFraction(before), after == 0);
        };
    };
    const std::string texts[] = {
        stepUnder(*turn, m_counters.prevUserSteps, turnStep(-1)),
        stepUnder(*turn, m_counters.nextUserSteps, turnStep(+1)),
        stepUnder(*scroll, m_counters.prevItemSteps, scrollStep(-1)),
        stepUnder(*scroll, m_counters.nextItemSteps, scrollStep(+1)),
    };
    for (const std::string& text : texts)
        if (!text.empty() && m_status)
            m_status(text);
}

void RenderThread::run()
{
    if (!initEgl()) {
        releaseEgl();
        std::printf("failed to init EGL!!!\n");
        std::fflush(stdout);
        m_finished = true;
        return;
    }
    try {
        while (!m_stopRequested) {
            const auto frameStart = std::chrono::steady_clock::now();
            applyPendingSteps();
            ombrix_m3g::Graphics3D* g3d = ombrix_m3g::Graphics3D::getInstance();
            g3d->bindTarget(&m_eglSurface);
            {
                // Released however the frame ends: a target left bound would refuse every
                // later render thread of the process.
                struct Bound {
                    ombrix_m3g::Graphics3D* g3d;
                    ~Bound() { g3d->releaseTarget(); }
                } bound{g3d};
                g3d->render(m_carousel.world());
            }
            eglSwapBuffers(m_eglDisplay, m_eglSurface);
            ++m_frames;
            std::this_thread::sleep_until(frameStart + FRAME_PERIOD);
        }
    } catch (const std::exception& error) {
        std::printf("render thread stopped: %s\n", error.what());
        std::fflush(stdout);
    }
    releaseEgl();
    m_finished = true;
}

bool RenderThread::initEgl()
{
    const bool onWindow = m_backend.hasNativeWindow();
    m_eglDisplay = onWindow ? eglGetDisplay(m_backend.eglNativeDisplay()) : ombrix_m3g::eglDefaultDisplay();
    if (m_eglDisplay == EGL_NO_DISPLAY || !eglInitialize(m_eglDisplay, nullptr, nullptr))
        return false;
    const EGLint surfaceType = onWindow ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    // Multisampling as the device asks for it, where the window's display has it; else without.
    // The off-screen stand-in draws without: the software driver leaks a multisampled pbuffer.
    const EGLint samples = onWindow ? 2 : 0;
    const EGLint wanted[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_DEPTH_SIZE, 16,
                             EGL_SAMPLE_BUFFERS, samples > 0 ? 1 : 0, EGL_SAMPLES, samples, EGL_NONE};
    const EGLint fallback[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                               EGL_DEPTH_SIZE, 16, EGL_RED_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(m_eglDisplay, wanted, &config, 1, &found) || found < 1) {
        if (!eglChooseConfig(m_eglDisplay, fallback, &config, 1, &found) || found < 1)
            return false;
    }
    if (onWindow) {
        m_eglSurface = eglCreateWindowSurface(m_eglDisplay, config, m_backend.eglNativeWindow(), nullptr);
    } else {
        const EGLint size[] = {EGL_WIDTH, 320, EGL_HEIGHT, 294, EGL_NONE};
        m_eglSurface = eglCreatePbufferSurface(m_eglDisplay, config, size);
    }
    if (m_eglSurface == EGL_NO_SURFACE)
        return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    m_eglContext = eglCreateContext(m_eglDisplay, config, EGL_NO_CONTEXT, version);
    if (m_eglContext == EGL_NO_CONTEXT)
        return false;
    if (!eglMakeCurrent(m_eglDisplay, m_eglSurface, m_eglSurface, m_eglContext))
        return false;
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);
    return true;
}

void RenderThread::releaseEgl()
{
    // The context and surface go with the thread, before their window; the display itself lives
    // until the process ends.
    if (m_eglDisplay == EGL_NO_DISPLAY)
        return;
    // A context and surface left before their first swap keep a buffer that the software
    // driver made when they were first made current, and that it releases only at a swap:
    // one swap lets it go, whenever the person leaves.
    if (m_frames == 0 && m_eglSurface != EGL_NO_SURFACE && m_eglContext != EGL_NO_CONTEXT &&
        eglGetCurrentContext() == m_eglContext)
        eglSwapBuffers(m_eglDisplay, m_eglSurface);
    eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_eglContext != EGL_NO_CONTEXT)
        eglDestroyContext(m_eglDisplay, m_eglContext);
    if (m_eglSurface != EGL_NO_SURFACE)
        eglDestroySurface(m_eglDisplay, m_eglSurface);
    eglReleaseThread();
}

}
