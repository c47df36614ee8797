/*
 * Tests `NamedMutex`: `open` returns the same handle for the same name, and the lock is owned by
 * one thread at a time and may be taken again by its holder. Only the holder can release it, each
 * nested wait needs its own release, and a `Lock` whose timed wait failed leaves ownership
 * untouched.
 */
#include "handscene/platform/NamedMutex.h"

#include <gtest/gtest.h>

#include <future>

using namespace handscene;
using std::chrono::milliseconds;

TEST(NamedMutexTest, TheSameNameIsTheSameMutex)
{
    auto a = NamedMutex::open("test-same");
    auto b = NamedMutex::open("test-same");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, NamedMutex::open("test-other"));
}

TEST(NamedMutexTest, AWaitTimesOutWhileAnotherThreadHoldsIt)
{
    auto mutex = NamedMutex::open("test-timeout");
    ASSERT_TRUE(mutex->wait(milliseconds(10)));
    // The wait runs on another thread, so it must time out while this thread holds the mutex.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex->wait(milliseconds(30)); }).get());
    ASSERT_TRUE(mutex->release());
    EXPECT_TRUE(std::async(std::launch::async, [&] {
        const bool got = mutex->wait(milliseconds(30));
        return got && mutex->release();
    }).get());
}

TEST(NamedMutexTest, OnlyTheHolderReleasesAndItsWaitsNest)
{
    auto mutex = NamedMutex::open("test-holder");
    // Releasing an unheld mutex reports false.
    EXPECT_FALSE(mutex->release()); // nobody holds it
    ASSERT_TRUE(mutex->wait(milliseconds(10)));
    // A second wait by the holder succeeds at once and adds a level of nesting.
    ASSERT_TRUE(mutex->wait(milliseconds(10)));
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex->release(); }).get());
    EXPECT_TRUE(mutex->release());
    // One of the two nested waits is still unreleased, so another thread still cannot take it.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex->wait(milliseconds(10)); }).get());
    EXPECT_TRUE(mutex->release());
    // Both levels are released, so nothing is left to release.
    EXPECT_FALSE(mutex->release());
}

TEST(NamedMutexTest, ALockThatTimedOutReleasesNothing)
{
    auto mutex = NamedMutex::open("test-lock");
    ASSERT_TRUE(mutex->wait(milliseconds(10)));
    // The `Lock` on the other thread times out; its destructor must not release the hold this
    // thread still has.
    std::async(std::launch::async, [&] {
        NamedMutex::Lock lock(*mutex, milliseconds(10));
        EXPECT_FALSE(lock.held());
    }).get();
    // Still held by this thread: another thread cannot take it.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex->wait(milliseconds(10)); }).get());
    EXPECT_TRUE(mutex->release());
}
