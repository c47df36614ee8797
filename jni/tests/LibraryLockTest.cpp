// The library's lock: one holder at a time, whatever mix of short and long holds and however
// many threads; a waiter that has waited long gets the lock before the thread that gave it back
// can take it again, and one that has waited briefly does not stop that thread.
#include "LibraryLock.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using scenebridge::LibraryLock;

namespace {

void waitUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

enum class Waiter { Ordinary, Idle };

struct Rounds {
    int counted = 0;
    int waiterFirst = 0;
};

// Rounds of a thread that holds the lock while another asks for it, gives it back and asks
// again at once, until `wanted` rounds count: those in which the waiter had asked less than
// `countBelow` before the lock went back (a loaded machine may stretch a hold).
template <class Duration>
Rounds holdAndAskAgain(int wanted, Duration hold, Waiter kind, std::chrono::nanoseconds countBelow)
{
    LibraryLock lock;
    Rounds result;
    for (int round = 0; result.counted < wanted && round < 20 * wanted; ++round) {
        std::atomic<bool> started{false};
        std::atomic<bool> waiterHadIt{false};
        std::chrono::steady_clock::time_point askedAt;
        lock.lock();
        std::thread waiter([&] {
            if (kind == Waiter::Idle) {
                const sched_param idle{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
            }
            askedAt = std::chrono::steady_clock::now();
            started = true;
            lock.lock();
            waiterHadIt = true;
            lock.unlock();
        });
        waitUntil(started);
        std::this_thread::sleep_for(hold);
        const bool counts = std::chrono::steady_clock::now() - askedAt < countBelow;
        lock.unlock();
        lock.lock();
        if (counts) {
            ++result.counted;
            result.waiterFirst += waiterHadIt.load() ? 1 : 0;
        }
        lock.unlock();
        waiter.join();
    }
    return result;
}

}

// A render loop gives the lock back and asks for it again at once: the waiter that slept
// behind the frame goes first.
TEST(LibraryLock, AWaiterThatSleptGetsTheLockBeforeTheThreadThatGaveItBack)
{
    const Rounds rounds = holdAndAskAgain(20, std::chrono::milliseconds(5), Waiter::Ordinary, std::chrono::hours(1));
    EXPECT_EQ(rounds.waiterFirst, rounds.counted) << "rounds in which the waiter went first";
}

// A thread that gives the lock back and asks again at once keeps it from a waiter that queued
// behind a hold far shorter than a frame: handing the lock to a thread that still has to wake
// would leave it idle, and with more threads than cores every call would wait for a wake-up.
// The waiter shares the giver's core at the lowest priority, so it runs only once the giver
// sleeps: whatever it is given, it cannot take before the giver asks again. Only rounds in
// which the waiter had waited well below the long wait that earns a handover count.
TEST(LibraryLock, AWaiterThatWaitedBrieflyDoesNotStopTheThreadThatGaveItBack)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int core = 0;
    while (!CPU_ISSET(core, &allowed))
        ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    // Long enough for the waiter to queue and sleep.
    const Rounds rounds =
        holdAndAskAgain(20, std::chrono::microseconds(300), Waiter::Idle, std::chrono::microseconds(700));
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed); // later tests use every core
    ASSERT_EQ(rounds.counted, 20) << "rounds short enough to count";
    EXPECT_LE(rounds.waiterFirst, 1) << "rounds in which the waiter went first";
}

// Short and long holds on more threads than cores too, so that waiters sleep and are woken or
// handed the lock: no two holders at once, no lost turn, no hang.
class LibraryLockThreads : public ::testing::TestWithParam<int> {};

TEST_P(LibraryLockThreads, OneHolderAtATimeUnderShortAndLongHolds)
{
    LibraryLock lock;
    const int THREADS = GetParam();
    const int CALLS = 160000 / THREADS;
    long counter = 0; // guarded by the lock alone
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < CALLS; ++i) {
                lock.lock();
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                ++counter;
                if (t == 0 && i % (CALLS / 10) == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a long native
                inside.fetch_sub(1);
                lock.unlock();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, long(THREADS) * CALLS);
}

INSTANTIATE_TEST_SUITE_P(Threads, LibraryLockThreads, ::testing::Values(8, 16, 64));
