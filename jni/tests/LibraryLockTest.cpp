// The library's lock: one holder at a time, whatever mix of short and long holds, and a waiter
// that has slept gets the lock before the thread that gave it back can take it again.
#include "LibraryLock.h"

#include <gtest/gtest.h>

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

}

// A render loop gives the lock back and asks for it again at once: the waiter that slept
// behind the frame goes first.
TEST(LibraryLock, AWaiterThatSleptGetsTheLockBeforeTheThreadThatGaveItBack)
{
    LibraryLock lock;
    const int ROUNDS = 20;
    int waiterFirst = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        std::atomic<bool> started{false};
        std::atomic<bool> waiterHadIt{false};
        lock.lock();
        std::thread waiter([&] {
            started = true;
            lock.lock();
            waiterHadIt = true;
            lock.unlock();
        });
        waitUntil(started);
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a frame: the waiter sleeps
        lock.unlock();
        lock.lock();
        if (waiterHadIt.load())
            ++waiterFirst;
        lock.unlock();
        waiter.join();
    }
    EXPECT_EQ(waiterFirst, ROUNDS) << "rounds in which the waiter went first";
}

// Short and long holds on eight threads: no two holders at once, no lost turn, no hang.
TEST(LibraryLock, OneHolderAtATimeUnderShortAndLongHolds)
{
    LibraryLock lock;
    const int THREADS = 8;
    const int CALLS = 20000;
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
                if (t == 0 && i % 2000 == 0)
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
