#ifndef HANDSCENE_TEST_DRAINHOOK_H
#define HANDSCENE_TEST_DRAINHOOK_H

#include <functional>

namespace handscene_test {

// Runs `hook` inside the `nth` wait for a terminal's output to drain from now on (1: the next
// one), before that wait itself: the moment when a write's bytes are out and the write has not
// returned yet. The test binary stands in for tcdrain to get there.
void beforeDrain(int nth, std::function<void()> hook);

}

#endif
