/*
 * Tests the render thread's step rules and its end. The fixture builds a four-user carousel
 * highlighting user 1, with two items each. frames() runs applyPendingSteps on the test's own
 * thread, so each call is one frame taken from the shared StepCounters, and status texts are
 * collected in order. The last test runs real threads: one that fails while rendering, then a
 * fresh one that must still draw.
 */
#include "handscene/app/Carousel.h"
#include "handscene/app/RenderThread.h"
#include "handscene/platform/HeadlessBackend.h"

#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace handscene;

namespace {

// The step rules of the render thread, applied frame by frame on the test's thread.
class StepFixture : public testing::Test {
protected:
    void SetUp() override
    {
        CarouselContent content;
        content.userCount = 4;
        content.itemCount = {2, 2, 2, 2};
        content.picture = [](int, int) { return std::vector<std::uint8_t>(128 * 64 * 4, 50); };
        content.userName = [](int user) { return "user" + std::to_string(user); };
        content.itemTitle = [](int user, int item) { return "item" + std::to_string(user) + std::to_string(item); };
        carousel = std::make_unique<Carousel>(content, 1);
        testing::internal::CaptureStdout();
        carousel->buildWorld();
        // The world-built message is captured and dropped so it does not clutter the test output.
        testing::internal::GetCapturedStdout();
        thread = std::make_unique<RenderThread>(*carousel, counters, backend,
                                                [this](const std::string& text) { statuses.push_back(text); });
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            thread->applyPendingSteps();
    }

    HeadlessBackend backend;
    StepCounters counters;
    std::unique_ptr<Carousel> carousel;
    std::unique_ptr<RenderThread> thread;
    std::vector<std::string> statuses;
};

}

TEST_F(StepFixture, ATurnTakesEightFramesAndNamesTheUserAtTheEnd)
{
    counters.nextUserSteps = 8;
    frames(7);
    // After seven of eight frames the highlight has not moved and nothing is named.
    EXPECT_EQ(carousel->currentUser(), 1);
    EXPECT_TRUE(statuses.empty());
    frames(1);
    EXPECT_EQ(carousel->currentUser(), 2);
    EXPECT_EQ(statuses, std::vector<std::string>{"user2"});
    frames(3);
    // Extra frames find nothing to take once the eight steps are used.
    EXPECT_EQ(counters.nextUserSteps, 0);
}

TEST_F(StepFixture, OppositeTurnsInTheSameFramesEndWhereTheyStarted)
{
    counters.nextUserSteps = 8;
    counters.prevUserSteps = 8;
    frames(8);
    EXPECT_EQ(carousel->currentUser(), 1);
    // Both turns end on the eighth frame and each names its user, the backward one first, leaving
    // user 1 highlighted.
    EXPECT_EQ(statuses, (std::vector<std::string>{"user0", "user1"}));
}

TEST_F(StepFixture, AccumulatedScrollsMoveTwoItemsAndNameOnlyTheLast)
{
    counters.nextItemSteps = 8;
    frames(8);
    // Eight steps make two scrolls of four frames each.
    EXPECT_EQ(carousel->currentItem(1), 0); // two items on, with two items: back at the first
    // The intermediate item is never named; only the scroll that ends last reports.
    EXPECT_EQ(statuses, std::vector<std::string>{"item10"});
}

// A scroll that starts at any frame of a turn, either way: once both have ended, the status
// names the highlighted panel: its user, or the item Enter opens.
TEST_F(StepFixture, AtRestTheStatusNamesTheHighlightedPanelWhereverAScrollBeganInATurn)
{
    for (const int turn : {+1, -1}) {
        // Starts 0 to 11 cover frames before, during and after the eight-frame turn.
        for (int start = 0; start < 12; ++start) {
            SCOPED_TRACE("turn " + std::to_string(turn) + ", scroll from frame " + std::to_string(start));
            // SetUp builds a fresh carousel and thread; statuses keeps growing, so only its last
            // entry is checked.
            SetUp();
            (turn > 0 ? counters.nextUserSteps : counters.prevUserSteps) = Carousel::TURN_FRAMES;
            frames(start);
            counters.nextItemSteps = Carousel::SCROLL_FRAMES;
            // Enough frames for both the turn and the scroll to end.
            frames(Carousel::TURN_FRAMES + Carousel::SCROLL_FRAMES);
            const int user = carousel->currentUser();
            const std::string item = "item" + std::to_string(user) + std::to_string(carousel->currentItem(user));
            ASSERT_FALSE(statuses.empty());
            EXPECT_TRUE(statuses.back() == item || statuses.back() == "user" + std::to_string(user))
                << "the status at rest: " << statuses.back() << "; highlighted: " << user;
        }
    }
}

// A frame that throws ends the thread, and the target goes with it: the next render thread of
// the process binds and draws.
TEST_F(StepFixture, ARenderThreadEndedByAnExceptionLeavesTheTargetFree)
{
    const auto camera = carousel->world()->getActiveCamera();
    camera->setScale(0, 0, 0); // no inverse: rendering throws
    testing::internal::CaptureStdout();
    // stdout is captured because the thread prints why it stopped.
    thread->start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The twenty-second deadline is shared by both waits in this test.
    while (!thread->finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    thread->join();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(thread->finished());
    EXPECT_NE(printed.find("render thread stopped: "), std::string::npos) << printed;
    // The failed thread left no render target bound.
    EXPECT_EQ(ombrix_m3g::Graphics3D::getInstance()->getTarget(), nullptr);

    camera->setScale(1, 1, 1);
    // No status callback is given here, so the second thread only draws.
    RenderThread next(*carousel, counters, backend, nullptr);
    testing::internal::CaptureStdout();
    next.start();
    while (next.framesDrawn() < 3 && !next.finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The thread is asked to stop only after it has drawn three frames or ended on its own.
    next.requestStop();
    next.join();
    testing::internal::GetCapturedStdout();
    EXPECT_GE(next.framesDrawn(), 3);
}
