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
// A waiter that saw the lock stand still for a while (a frame, a load's linking) or kept losing
// it for a long time queues and sleeps. Giving the lock back then lets it go and wakes the
// oldest waiter to compete for it, one waiter at a time: whoever comes first takes it, so the
// lock never stands idle while a woken thread gets going, which with more threads than cores
// would leave it at one call per wake-up. Fairness costs that idle time only where a waiter
// has really waited long: once the oldest waiter has waited STARVING_AFTER, the lock is handed
// to it directly, bypassing a thread that calls again at once; at most once per
// HANDOVER_SPACING, so that even a queue of such waiters leaves the lock free most of the time.
//
// Closing refuses every waiter and every later taker instead of letting it wait, and takes the
// lock for good once its holder gave it back. The virtual machine's shutdown closes it, so that no
// native is inside the library, and so in the graphics driver, while the process tears both
// down, and none waits forever for a lock that will not come back.
#include <atomic>
#include <chrono>
#include <mutex>

namespace scenebridge {

class LibraryLock {
public:
    // False, without the lock, once it is closed.
    [[nodiscard]] bool lock()
    {
        unsigned turn = m_turn.load(std::memory_order_relaxed);
        if (isTaken(turn) || !m_turn.compare_exchange_weak(turn, turn + 1, std::memory_order_acquire))
            return lockContended();
        return true;
    }
    void unlock()
    {
        // Sequentially consistent, as is a waiter's queueing: a thread that gives the lock back
        // either sees the waiter queued or the waiter sees the lock free.
        if (m_queued.load() != 0) {
            unlockQueued();
            return;
        }
        m_turn.fetch_add(1);
        if (m_queued.load() != 0)
            wakeOldest();
    }
    enum class Closing { ALREADY_CLOSED, CLOSED, HOLDER_STILL_INSIDE };
    // Refuses every waiter and later taker, waits for the holder to give the lock back
    // (`patience` at most: a holder that never returns, blocked in Java while the machine ends,
    // must not keep the process from ending) and keeps it for good; a holder that returns after
    // that gives it back to no one.
    Closing close(std::chrono::milliseconds patience);
private:
    struct Waiter;

    // Odd while taken; every take and give-back counts one (a handover two), so a waiter sees
    // the lock move.
    static bool isTaken(unsigned turn) { return (turn & 1) != 0; }
    // Takes the lock unless it is taken; never fails spuriously.
    bool takeIfFree();
    bool lockContended();
    // Spins for the lock while it moves between threads; false once it stood still or kept
    // being lost for too long.
    bool spinForTurn();
    enum Queued { QUEUED, TAKEN, CLOSED };
    // Joins the queue (at its head for a waiter that was woken and lost again), or takes the
    // lock when it went free meanwhile, or finds it closed.
    Queued enqueueOrTake(Waiter& waiter, bool atHead);
    // Until the waiter is woken or handed the lock; true when handed.
    bool waitInQueue(Waiter& waiter);
    void unlockQueued();
    // The oldest waiter, if any, is given the lock without it going free.
    bool handOver(long long now);
    // The lock is free: the oldest waiter, if any and unless one is already on its way, is
    // woken to compete for it.
    void wakeOldest();
    // Under m_queueLock: the oldest waiter leaves the queue.
    Waiter* popOldest();

    std::atomic<unsigned> m_turn{0};
    std::atomic<int> m_queued{0};
    // A waiter woken to compete has neither taken the lock nor queued again: no other is woken
    // meanwhile.
    std::atomic<bool> m_wakeInFlight{false};
    // When the queue's oldest waiter first asked for the lock, in steady-clock nanoseconds.
    std::atomic<long long> m_oldestSince{0};
    // No handover before this, in steady-clock nanoseconds.
    std::atomic<long long> m_nextHandover{0};
    std::mutex m_queueLock;
    // Set under m_queueLock: a waiter either queues before, and is woken, or sees it.
    std::atomic<bool> m_closed{false};
    // Once closed, a give-back keeps the lock taken, for the closer, and says so here.
    std::atomic<bool> m_keptForTheCloser{false};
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
