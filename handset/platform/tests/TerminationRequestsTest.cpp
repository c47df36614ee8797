#include "handscene/platform/TerminationRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace handscene;

namespace {

// Signals act on a whole process: each case runs in a child of its own, which reports by its
// exit code, or ends by the signal.
int statusOfChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

constexpr int kNotCalled = 3;
constexpr int kStillRunning = 4;

// Waits (bounded) until `calls` reaches `count`.
bool waitForCalls(const std::atomic<int>& calls, int count)
{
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
    std::this_thread::sleep_for(std::chrono::seconds(programCanLeave && !askTwice ? 0 : 20));
    return programCanLeave && !askTwice ? 0 : kStillRunning;
}

bool endedBySigterm(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM; }

}

TEST(TerminationWatchTest, TheFirstRequestAsksTheProgramAndTheSecondEndsIt)
{
    const int asked = statusOfChild([] { return requestThenLinger(true, false); });
    EXPECT_TRUE(WIFEXITED(asked) && WEXITSTATUS(asked) == 0) << "status " << asked;
    EXPECT_TRUE(endedBySigterm(statusOfChild([] { return requestThenLinger(true, true); })));
}

TEST(TerminationWatchTest, AProgramThatCannotLeaveYetEndsAtOnce)
{
    EXPECT_TRUE(endedBySigterm(statusOfChild([] { return requestThenLinger(false, false); })));
}

TEST(TerminationWatchTest, ARequestBeforeTheWatchIsTakenWhenItStarts)
{
    const int status = statusOfChild([] {
        holdTerminationRequests();
        kill(getpid(), SIGTERM);
        std::atomic<int> calls{0};
        const TerminationWatch watch([&] { return ++calls > 0; });
        return waitForCalls(calls, 1) ? 0 : kNotCalled;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(TerminationWatchTest, ARequestAfterTheWatchFindsTheProgramLeaving)
{
    const int status = statusOfChild([] {
        holdTerminationRequests();
        std::atomic<int> calls{0};
        { const TerminationWatch watch([&] { return ++calls > 0; }); }
        kill(getpid(), SIGTERM);
        sigset_t pending;
        sigpending(&pending);
        return calls == 0 && sigismember(&pending, SIGTERM) ? 0 : kStillRunning;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
