#include "LibraryLock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <immintrin.h>

namespace scenebridge {

namespace {

constexpr int SPINS_BEFORE_SLEEP = 200;

long futex(std::atomic<int>* word, int op, int value)
{
    return syscall(SYS_futex, reinterpret_cast<int*>(word), op, value, nullptr, nullptr, 0);
}

}

void LibraryLock::lockContended()
{
    for (int spin = 0; spin < SPINS_BEFORE_SLEEP; ++spin) {
        _mm_pause();
        int expected = FREE;
        if (m_state.load(std::memory_order_relaxed) == FREE &&
            m_state.compare_exchange_weak(expected, TAKEN, std::memory_order_acquire))
            return;
    }
    // From here on the lock is only taken marked as having sleepers: the unlock that follows
    // then wakes the next one, even when this thread took it without sleeping.
    while (m_state.exchange(TAKEN_WITH_SLEEPERS, std::memory_order_acquire) != FREE)
        futex(&m_state, FUTEX_WAIT_PRIVATE, TAKEN_WITH_SLEEPERS);
}

void LibraryLock::wakeOne()
{
    futex(&m_state, FUTEX_WAKE_PRIVATE, 1);
}

LibraryLock& libraryLock()
{
    static LibraryLock* lock = new LibraryLock;
    return *lock;
}

}
