/*
 * Tests `TerminationWatch`, which passes a held SIGTERM to a callback whose return says whether
 * the program can leave on its own. Because a signal acts on the whole process, each case runs in
 * a child via `waitStatusOfChild` and is judged by the wait status. A clean exit means the program
 * handled the request. Death by SIGTERM means the request ended it: a second request, a callback
 * that returns false, or a request arriving with no watch running. `holdTerminationRequests` must
 * come before the signal is raised.
 */
#include "handscene/platform/TerminationRequests.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

using namespace handscene;

namespace {

// Signals act on a whole process: each case runs in a child of its own, which reports by its
// exit code, or ends by the signal.
using ombrix_test::waitStatusOfChild;

// Distinct exit codes tell "callback never ran" apart from "process outlived a request that should
// have ended it".
constexpr int kNotCalled = 3;
constexpr int kStillRunning = 4;

// Waits (bounded) until `calls` reaches `count`.
bool waitForCalls(const std::atomic<int>& calls, int count)
{
    // Polls every millisecond, up to 20 seconds, so a callback that never runs fails the case
    // instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (calls < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return calls >= count;
}

int requestThenLinger(bool programCanLeave, bool askTwice)
{
    holdTerminationRequests();
    std::atomic<int> calls{0};
    const TerminationWatch watch([&] {
        ++calls;
        return programCanLeave;
    });
    kill(getpid(), SIGTERM);
    if (!waitForCalls(calls, 1))
        return kNotCalled;
    if (askTwice)
        kill(getpid(), SIGTERM);
    // Where the signal should end the process, the child sleeps 20 seconds, so returning
    // `kStillRunning` shows that the signal did not end it.
    std::this_thread::sleep_for(std::chrono::seconds(programCanLeave && !askTwice ? 0 : 20));
    return programCanLeave && !askTwice ? 0 : kStillRunning;
}

bool endedBySigterm(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM; }

}

TEST(TerminationWatchTest, TheFirstRequestAsksTheProgramAndTheSecondEndsIt)
{
    const int asked = waitStatusOfChild([] { return requestThenLinger(true, false); });
    EXPECT_TRUE(WIFEXITED(asked) && WEXITSTATUS(asked) == 0) << "status " << asked;
    EXPECT_TRUE(endedBySigterm(waitStatusOfChild([] { return requestThenLinger(true, true); })));
}

TEST(TerminationWatchTest, AProgramThatCannotLeaveYetEndsAtOnce)
{
    EXPECT_TRUE(endedBySigterm(waitStatusOfChild([] { return requestThenLinger(false, false); })));
}

TEST(TerminationWatchTest, ARequestBeforeTheWatchIsTakenWhenItStarts)
{
    const int status = waitStatusOfChild([] {
        holdTerminationRequests();
        kill(getpid(), SIGTERM);
        std::atomic<int> calls{0};
        // The signal was raised before the watch existed; it stays held and must reach the
        // callback once the watch starts.
        const TerminationWatch watch([&] { return ++calls > 0; });
        return waitForCalls(calls, 1) ? 0 : kNotCalled;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(TerminationWatchTest, ARequestAfterTheWatchFindsTheProgramLeaving)
{
    const int status = waitStatusOfChild([] {
        holdTerminationRequests();
        std::atomic<int> calls{0};
        { const TerminationWatch watch([&] { return ++calls > 0; }); }
        kill(getpid(), SIGTERM);
        sigset_t pending;
        sigpending(&pending);
        // SIGTERM still pending and no callback call show the signal stayed held without a watch
        // to take it.
        return calls == 0 && sigismember(&pending, SIGTERM) ? 0 : kStillRunning;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
