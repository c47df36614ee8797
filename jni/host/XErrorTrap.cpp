#include "XErrorTrap.h"

#include <atomic>
#include <mutex>

namespace scenebridge {

namespace {

std::mutex g_errorMutex;
XErrorEvent g_lastError;
bool g_hasError = false;
std::atomic<bool> g_connectionLost{false};

int recordError(Display*, XErrorEvent* event)
{
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_lastError = *event;
    g_hasError = true;
    return 0;
}

int connectionLost(Display*)
{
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
    static std::once_flag installed;
    std::call_once(installed, [] {
        XSetErrorHandler(&recordError);
        XSetIOErrorHandler(&connectionLost);
    });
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
