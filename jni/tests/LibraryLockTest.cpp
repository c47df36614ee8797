// The library's lock: one holder at a time, whatever mix of short and long holds and however
// many threads; a waiter that has waited long gets the lock before the thread that gave it back
// can take it again, and one that has waited briefly does not stop that thread.
#include "LibraryLock.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using scenebridge::LibraryLock;

namespace {

void waitUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

bool sleepsInFutex(pid_t tid);

// Rounds of a thread that holds the lock while another asks for it, gives it back and asks
// again at once, once the waiter sleeps in the queue (a loaded machine may delay its ask); how
// many rounds the waiter went first.
template <class Duration>
int holdAndAskAgain(int rounds, Duration hold)
{
    LibraryLock lock;
    int waiterFirst = 0;
    for (int round = 0; round < rounds; ++round) {
        std::atomic<bool> started{false};
        std::atomic<pid_t> waiterTid{0};
        std::atomic<bool> waiterHadIt{false};
        EXPECT_TRUE(lock.lock());
        std::thread waiter([&] {
            waiterTid.store(pid_t(syscall(SYS_gettid)));
            started = true;
            EXPECT_TRUE(lock.lock());
            waiterHadIt = true;
            lock.unlock();
        });
        waitUntil(started);
        std::this_thread::sleep_for(hold);
        while (!sleepsInFutex(waiterTid.load()))
            std::this_thread::yield();
        lock.unlock();
        EXPECT_TRUE(lock.lock());
        waiterFirst += waiterHadIt.load() ? 1 : 0;
        lock.unlock();
        waiter.join();
    }
    return waiterFirst;
}

}

// A render loop gives the lock back and asks for it again at once: the waiter that slept
// behind the frame goes first.
TEST(LibraryLock, AWaiterThatSleptGetsTheLockBeforeTheThreadThatGaveItBack)
{
    EXPECT_EQ(holdAndAskAgain(20, std::chrono::milliseconds(5)), 20) << "rounds in which the waiter went first";
}

namespace {

// A thread held still by a signal, wherever it is, until let go: it can take nothing meanwhile.
std::atomic<bool> g_frozen{false};
std::atomic<bool> g_letGo{false};

void freezeHandler(int)
{
    g_frozen.store(true);
    while (!g_letGo.load())
        ; // a lock-free atomic is all a handler may wait on
    g_frozen.store(false);
}

// Asks the scheduler to favour the calling thread over busy processes, where the process may
// (as root); without that right the thread runs as it was.
void favourThisThread()
{
    setpriority(PRIO_PROCESS, 0, -20);
}

// Whether the thread is blocked in futex(2): a waiter of the lock sleeps there once it queued.
bool sleepsInFutex(pid_t tid)
{
    std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return syscall >> number && number == SYS_futex;
}

}

// A thread that gives the lock back and asks again at once keeps it from a waiter that queued
// behind a hold far shorter than a frame: handing the lock to a thread that still has to wake
// would leave it idle, and with more threads than cores every call would wait for a wake-up.
// Each round holds the waiter still by a signal once it sleeps in the queue, then gives the lock
// back and asks again: the giver must get it at once. A round counts when the lock went back
// less than the long wait that earns a handover (1 ms) after the waiter asked, measured after
// the give-back, so a loaded machine's stretched sleeps count against nothing; both threads ask
// the scheduler to favour them, so that busy processes leave such rounds. A lock that hands
// itself to the held waiter keeps the giver out until a watchdog lets the waiter go.
TEST(LibraryLock, AWaiterThatWaitedBrieflyDoesNotStopTheThreadThatGaveItBack)
{
    struct sigaction freeze {};
    freeze.sa_handler = freezeHandler;
    sigemptyset(&freeze.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &freeze, &previous), 0);
    const int priority = getpriority(PRIO_PROCESS, 0);
    favourThisThread();
    LibraryLock lock;
    int counted = 0;
    int waiterFirst = 0;
    int rounds = 0;
    for (; counted < 20 && rounds < 1000; ++rounds) {
        std::atomic<pid_t> waiterTid{0};
        std::atomic<bool> waiterHadIt{false};
        std::chrono::steady_clock::time_point askedAt;
        g_letGo.store(false);
        EXPECT_TRUE(lock.lock());
        std::thread waiter([&] {
            favourThisThread();
            askedAt = std::chrono::steady_clock::now();
            waiterTid.store(pid_t(syscall(SYS_gettid)));
            EXPECT_TRUE(lock.lock());
            waiterHadIt = true;
            lock.unlock();
        });
        while (waiterTid.load() == 0 || !sleepsInFutex(waiterTid.load()))
            std::this_thread::yield();
        pthread_kill(waiter.native_handle(), SIGUSR1);
        while (!g_frozen.load())
            std::this_thread::yield();
        lock.unlock();
        const auto gaveBack = std::chrono::steady_clock::now();
        std::thread watchdog([] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (!g_letGo.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            g_letGo.store(true);
        });
        EXPECT_TRUE(lock.lock());
        const bool first = waiterHadIt.load() || g_letGo.load();
        g_letGo.store(true);
        lock.unlock();
        watchdog.join();
        waiter.join();
        if (gaveBack - askedAt < std::chrono::milliseconds(1)) {
            ++counted;
            waiterFirst += first ? 1 : 0;
        }
    }
    sigaction(SIGUSR1, &previous, nullptr);
    setpriority(PRIO_PROCESS, 0, priority);
    std::printf("%d of %d rounds given back within 1 ms of the waiter's ask\n", counted, rounds);
    ASSERT_GE(counted, 3) << "rounds given back within 1 ms of the waiter's ask";
    EXPECT_EQ(waiterFirst, 0) << "rounds in which the giver waited for the waiter, of " << counted;
}

// Closing refuses the waiters at once, waits for the holder and then keeps the lock: every
// later taker is refused; a second close finds it closed.
TEST(LibraryLock, ClosingWaitsForTheHolderAndThenRefusesEveryone)
{
    LibraryLock lock;
    EXPECT_TRUE(lock.lock());
    std::atomic<int> refused{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (!lock.lock())
                ++refused;
            else
                lock.unlock();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // they queue and sleep
    std::atomic<bool> closed{false};
    std::thread closer([&] { closed = lock.close(std::chrono::seconds(10)) == LibraryLock::Closing::CLOSED; });
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(refused.load(), 4) << "waiters refused while the holder still held on";
    EXPECT_FALSE(closed.load()) << "closed while the holder held on";
    lock.unlock();
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_FALSE(lock.lock());
    EXPECT_EQ(lock.close(std::chrono::seconds(10)), LibraryLock::Closing::ALREADY_CLOSED);
}

// A holder that never returns keeps the close no longer than its patience; the lock stays closed
// to everyone else, and the holder can still give it back.
TEST(LibraryLock, ClosingGivesUpOnAHolderThatNeverReturns)
{
    LibraryLock lock;
    EXPECT_TRUE(lock.lock());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.close(std::chrono::milliseconds(20)), LibraryLock::Closing::HOLDER_STILL_INSIDE);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    std::thread([&] { EXPECT_FALSE(lock.lock()); }).join();
    lock.unlock();
    EXPECT_FALSE(lock.lock());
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
                EXPECT_TRUE(lock.lock());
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
