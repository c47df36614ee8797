#include "LibraryLock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include <immintrin.h>

namespace scenebridge {

namespace {

// Far longer than a short native, far shorter than a frame: a lock that stood still this long
// is held by a long native, and its waiter queues and sleeps.
constexpr auto STILL_LIMIT = std::chrono::microseconds(50);
// A waiter that kept seeing the lock pass between other threads this long queues too. Long
// enough that threads calling short natives side by side mostly pass the lock without a
// handover, which costs them their throughput.
constexpr auto LOSING_LIMIT = std::chrono::milliseconds(1);
constexpr int MAX_BACKOFF = 2048;

enum WaiterState : int { WAITING, SLEEPING, HANDED };

long futex(std::atomic<int>* word, int op, int value)
{
    return syscall(SYS_futex, reinterpret_cast<int*>(word), op, value, nullptr, nullptr, 0);
}

}

// Lives on the waiting thread's stack while it is queued.
struct LibraryLock::Waiter {
    std::atomic<int> state{WAITING};
    Waiter* newer = nullptr;
};

bool LibraryLock::takeIfFree()
{
    unsigned turn = m_turn.load();
    while (!isTaken(turn))
        if (m_turn.compare_exchange_weak(turn, turn + 1))
            return true;
    return false;
}

void LibraryLock::lockContended()
{
    const auto start = std::chrono::steady_clock::now();
    unsigned seen = m_turn.load(std::memory_order_relaxed);
    auto stillSince = start;
    for (int backoff = 1;; backoff = std::min(backoff * 2, MAX_BACKOFF)) {
        for (int i = 0; i < backoff; ++i)
            _mm_pause();
        if (takeIfFree())
            return;
        if (backoff < MAX_BACKOFF)
            continue;
        const auto now = std::chrono::steady_clock::now();
        const unsigned turn = m_turn.load(std::memory_order_relaxed);
        if (turn != seen) {
            // Short natives pass the lock around: keep spinning, for a while.
            seen = turn;
            stillSince = now;
            if (now - start > LOSING_LIMIT)
                break;
        } else if (now - stillSince > STILL_LIMIT) {
            break;
        }
    }
    Waiter waiter;
    if (!enqueueOrTake(waiter))
        waitForHandover(waiter);
}

bool LibraryLock::enqueueOrTake(Waiter& waiter)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queued.fetch_add(1);
    if (takeIfFree()) {
        m_queued.fetch_sub(1);
        return true;
    }
    if (m_newest != nullptr)
        m_newest->newer = &waiter;
    else
        m_oldest = &waiter;
    m_newest = &waiter;
    return false;
}

void LibraryLock::waitForHandover(Waiter& waiter)
{
    // A handover to a waiter that still spins costs no system call.
    const auto start = std::chrono::steady_clock::now();
    for (int spins = 0; waiter.state.load(std::memory_order_acquire) == WAITING; ++spins) {
        _mm_pause();
        if ((spins & 255) == 255 && std::chrono::steady_clock::now() - start > STILL_LIMIT) {
            int expected = WAITING;
            if (waiter.state.compare_exchange_strong(expected, SLEEPING))
                while (waiter.state.load(std::memory_order_acquire) == SLEEPING)
                    futex(&waiter.state, FUTEX_WAIT_PRIVATE, SLEEPING);
        }
    }
}

void LibraryLock::giveToOldest()
{
    Waiter* oldest = m_oldest;
    m_oldest = oldest->newer;
    if (m_oldest == nullptr)
        m_newest = nullptr;
    m_queued.fetch_sub(1);
    // The waiter owns the lock from here; it may return and leave its stack frame at once, so
    // only a sleeper's word is woken (a late wake of a reused address is harmless: every futex
    // waiter checks its condition again).
    if (oldest->state.exchange(HANDED, std::memory_order_acq_rel) == SLEEPING)
        futex(&oldest->state, FUTEX_WAKE_PRIVATE, 1);
}

void LibraryLock::handOver()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_oldest == nullptr) {
        m_turn.fetch_add(1);
        return;
    }
    m_turn.fetch_add(2, std::memory_order_release); // still taken, by the next owner
    giveToOldest();
}

// The lock went free while a waiter queued: take it for the oldest waiter, unless another
// thread took it meanwhile, which will hand it over as it gives it back.
void LibraryLock::serveAfterRelease()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_oldest != nullptr && takeIfFree())
        giveToOldest();
}

}
