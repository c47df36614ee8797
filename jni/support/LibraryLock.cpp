#include "LibraryLock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <immintrin.h>

namespace scenebridge {

namespace {

// Far longer than a short native, far shorter than a frame: a lock that stood still this long
// is held by a long native, and its waiter queues and sleeps.
constexpr long long STILL_LIMIT = 50'000;
// A waiter that kept seeing the lock pass between other threads this long queues too, and so
// leaves the cores to the threads that run; with more threads than cores most of a waiter's
// time is spent preempted anyway.
constexpr long long LOSING_LIMIT = 1'000'000;
// A waiter that has waited this long is handed the lock...
constexpr long long STARVING_AFTER = 1'000'000;
// ...but not sooner than this after the last handover: each may leave the lock idle while a
// sleeping thread wakes.
constexpr long long HANDOVER_SPACING = 1'000'000;
constexpr int MAX_BACKOFF = 2048;

enum WaiterState : int { WAITING, SLEEPING, WOKEN, HANDED };

long long nowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long futex(std::atomic<int>* word, int op, int value)
{
    return syscall(SYS_futex, reinterpret_cast<int*>(word), op, value, nullptr, nullptr, 0);
}

}

// Lives on the waiting thread's stack while it is queued.
struct LibraryLock::Waiter {
    std::atomic<int> state{WAITING};
    long long since = 0;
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

bool LibraryLock::lockContended()
{
    if (m_closed.load(std::memory_order_relaxed))
        return false;
    Waiter waiter;
    waiter.since = nowNanos();
    for (bool woken = false;; woken = true) {
        if (spinForTurn()) {
            if (woken)
                m_wakeInFlight.store(false);
            return true;
        }
        if (m_closed.load(std::memory_order_relaxed))
            return false;
        waiter.state.store(WAITING, std::memory_order_relaxed);
        waiter.newer = nullptr;
        switch (enqueueOrTake(waiter, woken)) {
        case TAKEN:
            return true;
        case CLOSED:
            return false;
        case QUEUED:
            if (waitInQueue(waiter))
                return true;
        }
    }
}

bool LibraryLock::spinForTurn()
{
    const long long start = nowNanos();
    unsigned seen = m_turn.load(std::memory_order_relaxed);
    long long stillSince = start;
    for (int backoff = 1;; backoff = std::min(backoff * 2, MAX_BACKOFF)) {
        for (int i = 0; i < backoff; ++i)
            _mm_pause();
        if (takeIfFree())
            return true;
        if (backoff < MAX_BACKOFF)
            continue;
        const long long now = nowNanos();
        const unsigned turn = m_turn.load(std::memory_order_relaxed);
        if (turn != seen) {
            // Short natives pass the lock around: keep spinning, for a while.
            seen = turn;
            stillSince = now;
            if (now - start > LOSING_LIMIT)
                return false;
        } else if (now - stillSince > STILL_LIMIT) {
            return false;
        }
    }
}

LibraryLock::Queued LibraryLock::enqueueOrTake(Waiter& waiter, bool atHead)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_closed.load(std::memory_order_relaxed))
        return CLOSED;
    m_queued.fetch_add(1);
    // A woken waiter that lost again lets the next giver-back wake one; sequentially consistent
    // with the lock's test below, so that the giver-back either sees it queued and no wake on
    // its way, or this waiter sees the lock free.
    if (atHead)
        m_wakeInFlight.store(false);
    if (takeIfFree()) {
        m_queued.fetch_sub(1);
        return TAKEN;
    }
    if (m_oldest == nullptr) {
        m_oldest = m_newest = &waiter;
    } else if (atHead) {
        waiter.newer = m_oldest;
        m_oldest = &waiter;
    } else {
        m_newest->newer = &waiter;
        m_newest = &waiter;
    }
    m_oldestSince.store(m_oldest->since, std::memory_order_relaxed);
    return QUEUED;
}

bool LibraryLock::waitInQueue(Waiter& waiter)
{
    // A wake or handover that comes while the waiter still spins costs no system call.
    const long long start = nowNanos();
    int state = WAITING;
    for (int spins = 0; (state = waiter.state.load(std::memory_order_acquire)) < WOKEN; ++spins) {
        _mm_pause();
        if ((spins & 255) == 255 && nowNanos() - start > STILL_LIMIT) {
            int expected = WAITING;
            if (waiter.state.compare_exchange_strong(expected, SLEEPING))
                while (waiter.state.load(std::memory_order_acquire) == SLEEPING)
                    futex(&waiter.state, FUTEX_WAIT_PRIVATE, SLEEPING);
        }
    }
    return state == HANDED;
}

LibraryLock::Waiter* LibraryLock::popOldest()
{
    Waiter* oldest = m_oldest;
    m_oldest = oldest->newer;
    if (m_oldest == nullptr)
        m_newest = nullptr;
    else
        m_oldestSince.store(m_oldest->since, std::memory_order_relaxed);
    m_queued.fetch_sub(1);
    return oldest;
}

namespace {

// The waiter may return and leave its stack frame as soon as its state changes, so only a
// sleeper's word is woken (a late wake of a reused address is harmless: every futex waiter
// checks its condition again).
void signal(std::atomic<int>& state, int to)
{
    if (state.exchange(to, std::memory_order_acq_rel) == SLEEPING)
        futex(&state, FUTEX_WAKE_PRIVATE, 1);
}

}

void LibraryLock::unlockQueued()
{
    if (m_closed.load()) {
        m_keptForTheCloser.store(true);
        return;
    }
    const long long now = nowNanos();
    if (now - m_oldestSince.load(std::memory_order_relaxed) >= STARVING_AFTER &&
        now >= m_nextHandover.load(std::memory_order_relaxed) && handOver(now))
        return;
    m_turn.fetch_add(1);
    if (!m_wakeInFlight.load())
        wakeOldest();
}

bool LibraryLock::handOver(long long now)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_oldest == nullptr)
        return false;
    m_nextHandover.store(now + HANDOVER_SPACING, std::memory_order_relaxed);
    m_turn.fetch_add(2, std::memory_order_release); // still taken, by the next owner
    Waiter* oldest = popOldest();
    signal(oldest->state, HANDED);
    return true;
}

LibraryLock::Closing LibraryLock::close(std::chrono::milliseconds patience)
{
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_closed.load(std::memory_order_relaxed))
            return Closing::ALREADY_CLOSED;
        m_closed.store(true);
        // Counted as one more waiter for good, so that every later give-back takes the slow
        // path, which keeps the lock taken now.
        m_queued.fetch_add(1);
        // Each woken waiter finds the lock closed and gives up.
        while (m_oldest != nullptr)
            signal(popOldest()->state, WOKEN);
    }
    // The holder, if any, finishes; from then on the lock stays taken.
    const long long giveUp = nowNanos() + std::chrono::nanoseconds(patience).count();
    while (!m_keptForTheCloser.load() && !takeIfFree()) {
        if (nowNanos() >= giveUp)
            return Closing::HOLDER_STILL_INSIDE;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return Closing::CLOSED;
}

void LibraryLock::wakeOldest()
{
    // A give-back that missed the closer's count of one more waiter: take the lock back for it.
    if (m_closed.load()) {
        if (takeIfFree())
            m_keptForTheCloser.store(true);
        return;
    }
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_oldest == nullptr || m_wakeInFlight.load())
        return;
    m_wakeInFlight.store(true);
    Waiter* oldest = popOldest();
    signal(oldest->state, WOKEN);
}

}
