#include <gtest/gtest.h>

#include "ombrix_m3g/OKMutex.h"
#include "ombrix_m3g/OKThreadWrapper.h"

#include <memory>

TEST(ThreadLockTest, ThreadWrapperRunReturnsZero)
{
    std::unique_ptr<ombrix_ok::OKThreadWrapper> thread(new ombrix_ok::OKThreadWrapper);
    EXPECT_EQ(0, thread->run());
}

// Locking excludes nothing, so taking the lock twice on one thread returns at once.
TEST(ThreadLockTest, MutexNeverBlocks)
{
    ombrix_ok::OKMutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    mutex.unlock();
    mutex.unlock();
    SUCCEED();
}
