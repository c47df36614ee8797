/*
 * Replaces global new and delete with malloc and free, calling an optional observer before each
 * allocation.
 */
#include "ReplacedAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<ombrix_test::AllocationObserver> g_observer{nullptr};

void* allocate(std::size_t size)
{
    // The observer runs before memory is taken, so one that throws fails the allocation without
    // leaking.
    if (ombrix_test::AllocationObserver observer = g_observer.load(std::memory_order_relaxed))
        observer();
    // malloc(0) may return null, so zero-size requests ask for one byte to keep a non-null result.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

}

namespace ombrix_test {

void setAllocationObserver(AllocationObserver observer)
{
    g_observer.store(observer, std::memory_order_relaxed);
}

}

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
