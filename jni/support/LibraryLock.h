#ifndef SCENEBRIDGE_LIBRARYLOCK_H
#define SCENEBRIDGE_LIBRARYLOCK_H

// The one lock of the library. Every native holds it from entry to return (NativeCall.h), so
// the engine runs on one thread at a time: its objects keep caches in shared state (the
// transforms cached on shared ancestors, an appearance's user list, animation scratch, GL
// names to delete), and Java cannot tell where one thread's objects end and another's begin.
//
// Uncontended it costs one compare-and-swap to take and one fetch-and-add to give back. A thread
// that finds it taken spins first, backing off more each time, since most natives are short:
// the thread that just gave the lock back mostly takes it again for its next call, which
// keeps the lock on one core while threads call in turn. Only a thread that spun long enough
// sleeps on a futex: one that saw no other thread take or give back the lock for a while,
// which a long native (a frame, a load handed over) holds. Only when one sleeps does giving
// the lock back make a system call.
#include <atomic>

namespace scenebridge {

class LibraryLock {
public:
    void lock()
    {
        unsigned turn = m_turn.load(std::memory_order_relaxed);
        if (isTaken(turn) || !m_turn.compare_exchange_weak(turn, turn + 1, std::memory_order_acquire))
            lockContended();
    }
    void unlock()
    {
        // Sequentially consistent, so that a thread going to sleep either sees the lock free
        // or is seen here.
        m_turn.fetch_add(1);
        if (m_sleepers.load() != 0)
            wakeOne();
    }

private:
    // Odd while taken; every take and give-back counts one, so a waiter sees the lock move.
    static bool isTaken(unsigned turn) { return (turn & 1) != 0; }
    void lockContended();
    void wakeOne();

    std::atomic<unsigned> m_turn{0};
    std::atomic<int> m_sleepers{0};
};

// The library's lock. Constant-initialised and trivially destroyed: there from before the first
// native until after the last.
inline LibraryLock g_libraryLock;

inline LibraryLock& libraryLock()
{
    return g_libraryLock;
}

}

#endif
