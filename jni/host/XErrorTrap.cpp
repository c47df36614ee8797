/*
 * Keeps Xlib errors on the library's display from ending the process. trapXErrors stores the
 * display and, once per process, installs recordError and connectionLost, keeping the handlers
 * they replace. recordError keeps only the latest protocol error under a mutex, and takeXError
 * copies and clears it before turning its code into text. A lost connection only sets a flag that
 * xConnectionLost reads.
 */
#include "XErrorTrap.h"

#include <atomic>
#include <mutex>

namespace scenebridge {

namespace {

std::mutex g_errorMutex;
XErrorEvent g_lastError;
bool g_hasError = false;
std::atomic<bool> g_connectionLost{false};
std::atomic<Display*> g_display{nullptr};
XErrorHandler g_previousErrorHandler = nullptr;
XIOErrorHandler g_previousIOErrorHandler = nullptr;

// Errors on connections of others in the process go to the handler they had.
int recordError(Display* display, XErrorEvent* event)
{
    // If no earlier handler was saved, errors of any display are recorded here as the library's
    // own.
    if (display != g_display && g_previousErrorHandler != nullptr)
        return g_previousErrorHandler(display, event);
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_lastError = *event;
    g_hasError = true;
    return 0;
}

int connectionLost(Display* display)
{
    if (display != g_display && g_previousIOErrorHandler != nullptr)
        return g_previousIOErrorHandler(display);
    g_connectionLost = true;
    return 0;
}

void noExit(Display*, void*)
{
    g_connectionLost = true;
}

}

void trapXErrors(Display* display)
{
    g_display = display;
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_previousErrorHandler = XSetErrorHandler(&recordError);
        g_previousIOErrorHandler = XSetIOErrorHandler(&connectionLost);
    });
    // This is set on every call, unlike the handlers, so the display passed last gets an exit
    // handler that only flags the loss.
    XSetIOErrorExitHandler(display, &noExit, nullptr);
}

std::string takeXError(Display* display)
{
    XErrorEvent error;
    {
        std::lock_guard<std::mutex> lock(g_errorMutex);
        if (!g_hasError)
            return std::string();
        error = g_lastError;
        g_hasError = false;
    }
    char text[80] = {0};
    XGetErrorText(display, error.error_code, text, sizeof text);
    return text;
}

bool xConnectionLost()
{
    return g_connectionLost;
}

}
