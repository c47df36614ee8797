#ifndef HANDSCENE_APP_STEPCOUNTERS_H
#define HANDSCENE_APP_STEPCOUNTERS_H

#include <atomic>
#include <chrono>
#include <cstdint>

namespace handscene {

// Pending turn and scroll frames, shared by the UI thread (which adds) and the render thread
// (which takes one per frame). Each is an unsigned byte, so additions wrap modulo 256. The
// counters are read without a lock but changed only while holding the named mutex of their
// kind ("Mturn" for the user counters, "Mscroll" for the item counters).
struct StepCounters {
    std::atomic<std::uint8_t> prevUserSteps{0};
    std::atomic<std::uint8_t> nextUserSteps{0};
    std::atomic<std::uint8_t> prevItemSteps{0};
    std::atomic<std::uint8_t> nextItemSteps{0};
};

constexpr const char* TURN_MUTEX = "Mturn";
constexpr const char* SCROLL_MUTEX = "Mscroll";
constexpr std::chrono::milliseconds STEP_MUTEX_TIMEOUT{1000000};

}

#endif
