#ifndef SCENEBRIDGE_LIBRARYLOCK_H
#define SCENEBRIDGE_LIBRARYLOCK_H

// The one lock of the library. Every native holds it from entry to return (NativeCall.h), so
// the engine runs on one thread at a time: its objects keep caches in shared state (the
// transforms cached on shared ancestors, an appearance's user list, animation scratch, GL
// names to delete), and Java cannot tell where one thread's objects end and another's begin.
//
// Uncontended it costs one compare-and-swap to take and one exchange to give back. A thread
// that finds it taken spins a little first, since most natives are short, and only then
// sleeps on a futex, so contended threads do not storm the kernel.
#include <atomic>

namespace scenebridge {

class LibraryLock {
public:
    void lock()
    {
        int expected = FREE;
        if (!m_state.compare_exchange_strong(expected, TAKEN, std::memory_order_acquire))
            lockContended();
    }
    void unlock()
    {
        if (m_state.exchange(FREE, std::memory_order_release) == TAKEN_WITH_SLEEPERS)
            wakeOne();
    }

private:
    enum : int { FREE = 0, TAKEN = 1, TAKEN_WITH_SLEEPERS = 2 };
    void lockContended();
    void wakeOne();

    std::atomic<int> m_state{FREE};
};

// The library's lock; never destroyed, as natives may run while the library is unloaded.
LibraryLock& libraryLock();

}

#endif
