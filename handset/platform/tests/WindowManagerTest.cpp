/*
 * Tests `WindowManager`'s message model. `createWindow` sends WM_CREATE synchronously and returns
 * id 0 if the procedure answers -1. `send` from another thread blocks until the UI thread
 * dispatches the message through `getMessage`/`dispatch` or `waitServingSent`. `post` queues
 * messages in order, and `postQuit` ends the `getMessage` loop, leaving the quit code in wParam.
 * `destroyWindow` answers pending and later sends with 0.
 */
#include "handscene/platform/WindowManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace handscene;

namespace {

// A window that records the messages it handles and on which thread.
struct RecordingWindow {
    std::vector<unsigned> messages;
    std::vector<std::thread::id> threads;
    WindowProc proc()
    {
        // The lambda captures `this`, so the `RecordingWindow` must outlive the window. Returning
        // twice wParam lets a test check that the sender receives this procedure's answer, e.g. 21
        // gives 42.
        return [this](WindowId, unsigned message, std::uintptr_t wParam, std::intptr_t) {
            messages.push_back(message);
            threads.push_back(std::this_thread::get_id());
            return static_cast<std::intptr_t>(wParam * 2);
        };
    }
};

}

TEST(WindowManagerTest, CreateDeliversWmCreateBeforeReturning)
{
    WindowManager windows;
    RecordingWindow window;
    const WindowId id = windows.createWindow(window.proc());
    ASSERT_NE(id, 0u);
    EXPECT_EQ(window.messages, std::vector<unsigned>{WM_CREATE});
    EXPECT_TRUE(windows.isWindow(id));
}

TEST(WindowManagerTest, CreateFailingInWmCreateLeavesNoWindow)
{
    WindowManager windows;
    EXPECT_EQ(windows.createWindow([](WindowId, unsigned, std::uintptr_t, std::intptr_t) { return std::intptr_t(-1); }),
              0u);
}

TEST(WindowManagerTest, SendFromAnotherThreadRunsOnTheUiThreadWhileTheSenderWaits)
{
    WindowManager windows;
    RecordingWindow window;
    const WindowId id = windows.createWindow(window.proc());
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        // Blocks until the test thread's loop below dispatches the message; only then does the
        // sender post quit.
        EXPECT_EQ(windows.send({id, WM_KEYDOWN, 21, 0}), 42);
        returned = true;
        windows.postQuit(7);
    });
    Message message;
    // `getMessage` returns false at the quit message and leaves its wParam in `message`.
    while (windows.getMessage(message))
        windows.dispatch(message);
    sender.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(message.wParam, 7u);
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[1], WM_KEYDOWN);
    // Entry 1 is the WM_KEYDOWN; it ran on the test thread, not on the sender.
    EXPECT_EQ(window.threads[1], std::this_thread::get_id());
}

TEST(WindowManagerTest, PostedMessagesArriveInOrderAndQuitEndsTheLoop)
{
    WindowManager windows;
    RecordingWindow window;
    const WindowId id = windows.createWindow(window.proc());
    windows.post({id, WM_KEYDOWN, 0, 0});
    windows.post({id, WM_KEYUP, 0, 0});
    windows.postQuit(3);
    // Posted after the quit, so the loop ends before seeing it.
    windows.post({id, WM_COMMAND, 0, 0});
    Message message;
    std::vector<unsigned> seen;
    while (windows.getMessage(message))
        seen.push_back(message.message);
    EXPECT_EQ(seen, (std::vector<unsigned>{WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(message.wParam, 3u);
}

TEST(WindowManagerTest, WaitServingSentDeliversTheMessagesOfTheThreadItWaitsFor)
{
    // The Exit sequence waits for the render thread, which cannot finish its frame until its
    // status text has been delivered through the waiting thread.
    WindowManager windows;
    RecordingWindow window;
    const WindowId id = windows.createWindow(window.proc());
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        // The worker blocks here until the waiting thread delivers WM_SETTEXT; `waitServingSent`
        // must serve it, or the wait would never see `finished`.
        windows.setWindowText(id, "status");
        windows.send({id, WM_KEYDOWN, 1, 0});
        finished = true;
    });
    windows.waitServingSent([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(window.messages, (std::vector<unsigned>{WM_CREATE, WM_SETTEXT, WM_KEYDOWN}));
}

TEST(WindowManagerTest, DestroyingAWindowAnswersItsWaitingSendersAndLaterOnes)
{
    WindowManager windows;
    RecordingWindow window;
    const WindowId id = windows.createWindow(window.proc());
    auto pending = std::async(std::launch::async, [&] { return windows.send({id, WM_KEYDOWN, 5, 0}); });
    // Give the sender time to queue; the answer must come whether it queued or not.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    windows.destroyWindow(id);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // 0 instead of the procedure's 10 shows the destroy answered the send rather than dispatching
    // it.
    EXPECT_EQ(pending.get(), 0);
    auto later = std::async(std::launch::async, [&] { return windows.send({id, WM_KEYDOWN, 5, 0}); });
    ASSERT_EQ(later.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(later.get(), 0);
    EXPECT_FALSE(windows.isWindow(id));
}
