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
// keeps the lock on one core while threads call in turn.
//
// Eventually fair: a waiter that has waited longer than a short native takes (the lock stood
// still for a while: a frame, a load's linking) or that kept losing it for a long time joins a
// queue, and the thread that gives the lock back hands it to the queue's oldest waiter instead
// of letting it go: a thread that calls again at once cannot take it back first. Only then does
// giving the lock back cost more than the fetch-and-add, and a system call only for a waiter
// that went to sleep.
#include <atomic>
#include <chrono>
#include <mutex>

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
        // Sequentially consistent, as is a waiter's queueing: a thread that gives the lock back
        // either sees the waiter queued or the waiter sees the lock free.
        if (m_queued.load() != 0) {
            handOver();
            return;
        }
        m_turn.fetch_add(1);
        if (m_queued.load() != 0)
            serveAfterRelease();
    }

private:
    struct Waiter;

    // Odd while taken; every take and give-back counts one (a handover two), so a waiter sees
    // the lock move.
    static bool isTaken(unsigned turn) { return (turn & 1) != 0; }
    // Takes the lock unless it is taken; never fails spuriously.
    bool takeIfFree();
    void lockContended();
    // Joins the queue, or takes the lock when it went free meanwhile; true once it is taken.
    bool enqueueOrTake(Waiter& waiter);
    void waitForHandover(Waiter& waiter);
    void handOver();
    void serveAfterRelease();
    // Under m_queueLock: the oldest waiter leaves the queue, owning the lock.
    void giveToOldest();

    std::atomic<unsigned> m_turn{0};
    std::atomic<int> m_queued{0};
    std::mutex m_queueLock;
    Waiter* m_oldest = nullptr;
    Waiter* m_newest = nullptr;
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
