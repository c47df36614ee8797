/*
 * Lets a test run a hook just before the nth tcdrain call. beforeDrain arms a countdown and a
 * function under a mutex. The exported tcdrain takes the hook once the countdown reaches it, runs
 * it, then forwards to the next tcdrain that dlsym finds.
 */
#include "DrainHook.h"

#include <mutex>
#include <utility>

#include <dlfcn.h>
#include <termios.h>

namespace handscene_test {
namespace {

std::mutex g_mutex;
int g_drainsLeft = 0;
std::function<void()> g_hook;

// The hook due at this drain, if any.
std::function<void()> takeDueHook()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_hook || --g_drainsLeft > 0)
        return {};
    // Clearing the slot makes the hook run only once.
    return std::exchange(g_hook, {});
}

}

void beforeDrain(int nth, std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_drainsLeft = nth;
    g_hook = std::move(hook);
}

}

extern "C" int tcdrain(int fd)
{
    using Drain = int (*)(int);
    static const Drain systemDrain = reinterpret_cast<Drain>(dlsym(RTLD_NEXT, "tcdrain"));
    if (const std::function<void()> hook = handscene_test::takeDueHook())
        hook();
    return systemDrain(fd);
}
