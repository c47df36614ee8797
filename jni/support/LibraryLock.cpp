#include "LibraryLock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <immintrin.h>

namespace scenebridge {

namespace {

// Far longer than a short native, far shorter than a frame.
constexpr auto STILL_LIMIT = std::chrono::microseconds(50);
constexpr int MAX_BACKOFF = 256;

long futex(std::atomic<unsigned>* word, int op, unsigned value)
{
    return syscall(SYS_futex, reinterpret_cast<unsigned*>(word), op, value, nullptr, nullptr, 0);
}

}

void LibraryLock::lockContended()
{
    unsigned seen = m_turn.load(std::memory_order_relaxed);
    auto stillSince = std::chrono::steady_clock::now();
    for (int backoff = 1;; backoff = std::min(backoff * 2, MAX_BACKOFF)) {
        for (int i = 0; i < backoff; ++i)
            _mm_pause();
        unsigned turn = m_turn.load(std::memory_order_relaxed);
        if (!isTaken(turn) && m_turn.compare_exchange_weak(turn, turn + 1, std::memory_order_acquire))
            return;
        if (backoff < MAX_BACKOFF)
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (turn != seen) {
            // Short natives pass the lock around: keep spinning.
            seen = turn;
            stillSince = now;
        } else if (now - stillSince > STILL_LIMIT) {
            break;
        }
    }
    ++m_sleepers;
    for (;;) {
        unsigned turn = m_turn.load();
        if (!isTaken(turn) && m_turn.compare_exchange_strong(turn, turn + 1))
            break;
        if (isTaken(turn))
            futex(&m_turn, FUTEX_WAIT_PRIVATE, turn);
    }
    --m_sleepers;
}

void LibraryLock::wakeOne()
{
    futex(&m_turn, FUTEX_WAKE_PRIVATE, 1);
}

}
