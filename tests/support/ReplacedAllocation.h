#ifndef OMBRIX_TEST_REPLACEDALLOCATION_H
#define OMBRIX_TEST_REPLACEDALLOCATION_H

// A binary that links ombrix_replaced_allocation has its global operator new replaced by one
// that tells an observer of every allocation first; the observer may count it or throw
// std::bad_alloc to make it fail.
namespace ombrix_test {

using AllocationObserver = void (*)();

// Null (the start) observes nothing.
void setAllocationObserver(AllocationObserver observer);

}

#endif
