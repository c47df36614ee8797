/*
 * Drives the whole shell on the headless back-end with a recording sensor side and, for the web
 * build, a loopback sample service. Messages are sent to the main window as keys and commands, and
 * the results are read back: status texts, step counters, sensor calls, browser URLs and
 * render-thread frames. The fixture starts a shell up to its message loop. serveUntil waits for a
 * condition while letting the window manager handle messages. Most key and command tests use a
 * build whose loading fails, so no render thread takes steps and counters stay as the keys left
 * them. The last two tests leave during loading.
 */
#include "handscene/app/Builds.h"
#include "handscene/app/Commands.h"
#include "handscene/app/Shell.h"
#include "handscene/platform/HeadlessBackend.h"
#include "handscene/platform/NamedMutex.h"

#include "handscene/app/CarouselMeshes.h"
#include "handscene/app/WebClient.h"

#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Texture2D.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

using namespace handscene;
using namespace handscene_test;
using ombrix_m3g::Texture2D;

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// A shell of one build on the headless back-end, started up to the message loop.
class ShellFixture : public testing::Test {
protected:
    void start(ShellConfig config, bool softKeysWork = true)
    {
        // A fresh back-end per start, so a test can choose whether soft keys can be created.
        backend = std::make_unique<HeadlessBackend>(softKeysWork);
        shell = std::make_unique<Shell>(std::move(config), settings, *backend, sensor);
        shell->onBrowserLaunch = [this](const std::string& url) { browserUrls.push_back(url); };
        testing::internal::CaptureStdout();
        ASSERT_TRUE(shell->initInstance());
        // A non-zero load result only sets the status text; the shell keeps running without a
        // carousel.
        loadResult = shell->loadContent();
        if (loadResult != 0)
            shell->setStatus("Loading failed");
        startOutput = testing::internal::GetCapturedStdout();
    }
    void startWeb(SampleService::Override override = nullptr, std::vector<SampleUser> users = sampleUsers())
    {
        service = std::make_unique<SampleService>(std::move(users), override);
        settings = testSettings(service->host(), data.path());
        start(webCarouselBuild(settings));
    }
    // Handles messages until `done` holds (bounded).
    bool serveUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // Handles messages sent from other threads while waiting, so synchronous senders and the
        // render thread's status texts are not blocked.
        shell->windowManager().waitServingSent(
            [&] { return done() || std::chrono::steady_clock::now() > deadline; });
        return done();
    }
    // True once no turn is pending and the last one has been taken: the render thread counts
    // a step off before taking it, both under the turn mutex, so holding that mutex once after
    // the counters reach zero waits for the last step.
    bool turnsSettle()
    {
        StepCounters& counters = shell->counters();
        if (!serveUntil([&] { return counters.nextUserSteps == 0 && counters.prevUserSteps == 0; }))
            return false;
        // Taking the turn mutex once after the counters reach zero waits for the render thread's
        // last step.
        NamedMutex::Lock turn(*NamedMutex::open(TURN_MUTEX), kPatience);
        return turn.held();
    }
    void key(unsigned message, std::intptr_t lParam)
    {
        shell->windowManager().send({shell->mainWindow(), message, 0, lParam});
    }
    // The command id goes in the message's first parameter, as WM_COMMAND expects.
    void command(int id) { shell->windowManager().send({shell->mainWindow(), WM_COMMAND, std::uintptr_t(id), 0}); }
    void TearDown() override
    {
        // Exit stops the render thread before the fixture's members are destroyed.
        if (shell && shell->mainWindow() != 0)
            command(IDM_EXIT);
    }

    TempDir data;
    Settings settings = testSettings("127.0.0.1:9", data.path());
    std::unique_ptr<SampleService> service;
    RecordingSensorCommands sensor;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Shell> shell;
    std::vector<std::string> browserUrls;
    int loadResult = -1;
    std::string startOutput;
};

// A build whose loading fails: no world, no render thread, so the counters stay as keys left them.
ShellConfig failingBuild(const Settings& settings)
{
    ShellConfig config = webCarouselBuild(settings);
    // Any non-zero result marks the load as failed.
    config.loadContent = [](CarouselContent&, const AbortCheck&) { return 2; };
    return config;
}

}

TEST_F(ShellFixture, StartsUpDownloadsAndShowsTheHighlightedUser)
{
    startWeb();
    EXPECT_EQ(loadResult, 0);
    EXPECT_EQ(backend->title(), "3DGestix");
    // The status after loading names the highlighted user, panel 1.
    EXPECT_EQ(backend->statusHistory(), (std::vector<std::string>{"Not connected", "Loading reelhive...", "brisk"}));
    EXPECT_NE(startOutput.find("finished loading world\n"), std::string::npos);
    ASSERT_NE(shell->carousel(), nullptr);
    // Four panels: the fixed user and the users on the sample watch list.
    EXPECT_EQ(shell->carousel()->carousel()->getChildCount(), 4);
    EXPECT_EQ(shell->carousel()->currentUser(), 1);
    EXPECT_TRUE(serveUntil([&] { return shell->renderThread()->framesDrawn() > 2; }));
}

TEST_F(ShellFixture, AFailedDownloadShowsLoadingFailedAndKeepsRunning)
{
    startWeb([](const std::string& path, HttpResponse& response) {
        if (path.find("thumb") == std::string::npos)
            return false;
        response.body = "not a picture";
        return true;
    });
    // Every thumbnail request gets a body that is not a JPEG, so the first decode fails.
    EXPECT_EQ(loadResult, LOAD_THUMB_DECODE_FAILED);
    EXPECT_EQ(shell->statusText(), "Loading failed");
    EXPECT_EQ(shell->carousel(), nullptr);
    EXPECT_EQ(shell->renderThread(), nullptr);
    // Keys and the video key still work, with an empty link.
    key(WM_KEYDOWN, 0xEF0000);
    key(WM_KEYDOWN, 0xEB0000);
    ASSERT_EQ(browserUrls.size(), 1u);
    // The empty link leaves the video URL's base and suffix back to back.
    EXPECT_EQ(browserUrls[0], "http://videos.test//reelhive//video_get.php////3GP_DOWN");
}

TEST_F(ShellFixture, ADegradedServiceStillGivesACarousel)
{
    startWeb([](const std::string& path, HttpResponse& response) {
        // A watch list without the marker text and a feed without items are valid answers, just
        // empty ones.
        if (path.find("watchlist") != std::string::npos)
            response.body = "<html>maintenance</html>";
        else if (path.find("rss") != std::string::npos)
            response.body = "<rss><channel></channel></rss>";
        else
            return false;
        return true;
    });
    EXPECT_EQ(loadResult, 0);
    ASSERT_NE(shell->carousel(), nullptr);
    // Only the fixed user is left, and the status names it, untextured because it has no items.
    EXPECT_EQ(shell->carousel()->userCount(), 1);
    EXPECT_EQ(shell->statusText(), "ulvara");
    EXPECT_FALSE(panelTexture(shell->carousel()->panel(0)));
    EXPECT_TRUE(serveUntil([&] { return shell->renderThread()->framesDrawn() > 0; }));
}

TEST_F(ShellFixture, KeysAddTurnAndScrollFramesOncePerPress)
{
    start(failingBuild(settings));
    StepCounters& counters = shell->counters();
    // Next-user adds 8 frames. The auto-repeat carrying the previous-state bit is ignored,
    // previous-user adds 8, next-item adds 4, and two previous-item presses add 8.
    key(WM_KEYDOWN, 0xEF0001);
    key(WM_KEYDOWN, 0x40EF0001); // auto-repeat
    key(WM_KEYDOWN, 0xEE0000);
    key(WM_KEYDOWN, 0xED0000);
    key(WM_KEYDOWN, 0xEC0000);
    key(WM_KEYDOWN, 0xEC0000);
    EXPECT_EQ(counters.nextUserSteps, 8);
    EXPECT_EQ(counters.prevUserSteps, 8);
    EXPECT_EQ(counters.nextItemSteps, 4);
    EXPECT_EQ(counters.prevItemSteps, 8);
    // 32 presses add 256, which wraps the byte counter.
    for (int i = 0; i < 31; ++i)
        key(WM_KEYDOWN, 0xEF0000);
    // 8 + 31 × 8 = 256 is stored in a byte counter and wraps to 0.
    EXPECT_EQ(counters.nextUserSteps, 0);
}

TEST_F(ShellFixture, CommandsReachTheSensorSide)
{
    start(failingBuild(settings));
    command(IDM_CONNECT_SENSOR);
    command(IDM_TILT_DISABLE);
    command(IDM_TILT_ENABLE);
    command(IDM_GESTURE_RECORD);
    command(12345);
    // The unknown id does nothing. The record command restarts recording, which is why "restart"
    // follows the tilt calls.
    EXPECT_EQ(sensor.calls(), (std::vector<std::string>{"connect", "tilt off", "tilt on", "restart"}));
    // The sensor side was given the shell itself as its window link.
    EXPECT_EQ(sensor.link, shell.get());
    EXPECT_TRUE(shell->recordMode());
    command(IDM_GESTURE_RECOGNIZE);
    EXPECT_FALSE(shell->recordMode());
}

TEST_F(ShellFixture, GestureKeysCaptureOnlyWhileEnabled)
{
    start(failingBuild(settings));
    key(WM_KEYDOWN, 0xB40000);
    key(WM_KEYUP, 0xC0B40001);
    // Gesture keys do nothing before gestures are enabled.
    EXPECT_TRUE(sensor.calls().empty());
    command(IDM_GESTURE_ENABLE);
    // A key-up with no capture running starts nothing.
    key(WM_KEYUP, 0xC0B40001); // no capture running
    EXPECT_TRUE(sensor.calls().empty());
    key(WM_KEYDOWN, 0xB40000);
    EXPECT_TRUE(shell->capturing());
    command(IDM_GESTURE_DISABLE);
    key(WM_KEYUP, 0xC0B40001);
    // Disabling during a capture means the key-up ends nothing, so only "begin" is recorded.
    EXPECT_EQ(sensor.calls(), std::vector<std::string>{"begin"});
}

TEST_F(ShellFixture, ARecognisedGestureShowsItsNumberAndMovesTheCarousel)
{
    start(failingBuild(settings));
    command(IDM_GESTURE_ENABLE);
    struct Case {
        int number;
        std::atomic<std::uint8_t> StepCounters::*counter;
    };
    // Gesture numbers 0 to 3 map to previous user, next user, previous item and next item.
    const Case cases[] = {{0, &StepCounters::prevUserSteps},
                          {1, &StepCounters::nextUserSteps},
                          {2, &StepCounters::prevItemSteps},
                          {3, &StepCounters::nextItemSteps}};
    for (const Case& c : cases) {
        sensor.nextOutcome.number = c.number;
        key(WM_KEYDOWN, 0xB40000);
        key(WM_KEYUP, 0xC0B40001);
        EXPECT_EQ(shell->statusText(), "Gesture Recognized as #" + std::to_string(c.number));
        // The counters stay raised because this build has no render thread to take steps.
        EXPECT_NE((shell->counters().*c.counter).load(), 0) << c.number;
        EXPECT_FALSE(shell->capturing());
    }
    const int before = shell->counters().nextUserSteps + shell->counters().prevUserSteps;
    // An unknown number is still shown but moves nothing.
    sensor.nextOutcome.number = -1;
    key(WM_KEYDOWN, 0xB40000);
    key(WM_KEYUP, 0xC0B40001);
    EXPECT_EQ(shell->statusText(), "Gesture Recognized as #-1");
    EXPECT_EQ(shell->counters().nextUserSteps + shell->counters().prevUserSteps, before);
}

TEST_F(ShellFixture, RecordingShowsTheTemplateNumberOrTheFailure)
{
    start(failingBuild(settings));
    command(IDM_GESTURE_ENABLE);
    command(IDM_GESTURE_RECORD);
    sensor.nextOutcome = {0, false};
    key(WM_KEYDOWN, 0xB40000);
    key(WM_KEYUP, 0xC0B40001);
    EXPECT_EQ(shell->statusText(), "Gesture Recorded as #0");
    sensor.nextOutcome = {0, true};
    key(WM_KEYDOWN, 0xB40000);
    key(WM_KEYUP, 0xC0B40001);
    EXPECT_EQ(shell->statusText(), "Failed to save Gesture #1");
    // The first call is the restart from the record command; each gesture then begins and ends in
    // record mode.
    EXPECT_EQ(sensor.calls(),
              (std::vector<std::string>{"restart", "begin", "end record", "begin", "end record"}));
}

TEST_F(ShellFixture, TheSensorThreadsKeysAndStatusArriveSynchronously)
{
    start(failingBuild(settings));
    command(IDM_CONNECT_SENSOR);
    std::atomic<bool> done{false};
    std::thread sensorThread([&] {
        // Called on another thread while the main thread serves messages in serveUntil below.
        sensor.link->setStatus("Accelermeter in fast mode now.");
        sensor.link->sendKeyDown(0xEE0000);
        // Sent synchronously: handled before the call returned.
        EXPECT_EQ(shell->counters().prevUserSteps, 8);
        done = true;
    });
    EXPECT_TRUE(serveUntil([&] { return done.load(); }));
    sensorThread.join();
    EXPECT_EQ(shell->statusText(), "Accelermeter in fast mode now.");
}

TEST_F(ShellFixture, TurnsReachTheRenderThreadAndShowTheNextUser)
{
    startWeb();
    key(WM_KEYDOWN, 0xEF0000);
    // One next-user turn moves the highlight from user 1 to user 2, named tamsin.
    EXPECT_TRUE(serveUntil([&] { return shell->statusText() == "tamsin"; }));
    EXPECT_EQ(shell->carousel()->currentUser(), 2);
    key(WM_KEYDOWN, 0xED0000);
    // Waits for either title, then expects the one the scroll ends on.
    EXPECT_TRUE(serveUntil([&] { return shell->statusText() == "Rain on glass" || shell->statusText() == "Bakery morning"; }));
    EXPECT_EQ(shell->statusText(), "Bakery morning");
    EXPECT_EQ(shell->counters().nextItemSteps, 0);
}

// Turns that bring the carousel back to its start: their rotations multiply to the identity
// only within rounding, and the program must go on drawing and naming users after them.
TEST_F(ShellFixture, TurnsBackToTheStartKeepTheCarouselDrawingAndNaming)
{
    const std::intptr_t RIGHT = 0xEF0000, LEFT = 0xEE0000;
    std::vector<SampleUser> five = sampleUsers();
    // A fifth sample user, so five-user cases exist.
    five.push_back({"pim", {{"v5001", "Pier at noon", {90, 60, 200}}}});
    const struct {
        int users;
        // Keys of one group are pressed together, so their turns share frames; each group
        // ends before the next one starts.
        std::vector<std::vector<std::intptr_t>> groups;
    } cases[] = {
        {1, {{RIGHT}}},
        {1, {{LEFT, RIGHT}}},
        {2, {{RIGHT}, {LEFT}}},
        {2, {{LEFT}, {LEFT}}},
        {4, {{RIGHT}, {LEFT}}},
        {4, {{RIGHT, LEFT}}},
        {5, {{LEFT}, {RIGHT}}},
        {5, {{RIGHT, LEFT}, {RIGHT}, {LEFT}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.users << " users, " << c.groups.size() << " key groups");
        if (shell) {
            // Each case starts with a fresh shell; the previous one is told to exit first so its
            // render thread stops.
            command(IDM_EXIT);
            shell.reset();
        }
        const std::vector<SampleUser> users(five.begin(), five.begin() + c.users);
        startWeb(nullptr, users);
        ASSERT_NE(shell->carousel(), nullptr);
        const int start = shell->carousel()->currentUser();
        for (const auto& group : c.groups) {
            for (std::intptr_t pressed : group)
                key(WM_KEYDOWN, pressed);
            // Each group's turns must have been taken before the next group is pressed.
            EXPECT_TRUE(turnsSettle());
        }
        EXPECT_EQ(shell->carousel()->currentUser(), start);
        // Frames go on being drawn, and the next turn still names its user.
        const long frames = shell->renderThread()->framesDrawn();
        EXPECT_TRUE(serveUntil([&] { return shell->renderThread()->framesDrawn() > frames + 2; }));
        const size_t statuses = backend->statusHistory().size();
        key(WM_KEYDOWN, RIGHT);
        // Example: with two users starting at 1, the next user is (1 + 1) % 2 = 0.
        const std::string next = users[size_t(start + 1) % users.size()].name;
        // A new status must arrive; the status text alone could still hold the same name from
        // earlier.
        EXPECT_TRUE(serveUntil([&] { return backend->statusHistory().size() > statuses && shell->statusText() == next; }));
        EXPECT_FALSE(shell->renderThread()->finished());
    }
}

TEST_F(ShellFixture, TheVideoKeyOpensTheHighlightedItem)
{
    startWeb();
    key(WM_KEYDOWN, 0xEB0000);
    ASSERT_EQ(browserUrls.size(), 1u);
    // v2001 is the link of the highlighted user's current item in the sample content.
    EXPECT_EQ(browserUrls[0], "http://videos.test//reelhive//video_get.php//v2001//3GP_DOWN");
}

TEST_F(ShellFixture, ExitStopsTheRenderThreadAndEndsTheLoop)
{
    startWeb();
    // Keep the render thread delivering status texts while Exit waits for it.
    for (int i = 0; i < 5; ++i)
        key(WM_KEYDOWN, 0xEF0000);
    // Posted rather than sent, so messageLoop picks it up and returns.
    shell->windowManager().post({shell->mainWindow(), WM_COMMAND, IDM_EXIT, 0});
    const int code = shell->messageLoop();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shell->renderThread()->finished());
    EXPECT_EQ(shell->mainWindow(), 0u);
    // Exit shuts the sensor side down once and makes no other sensor calls.
    EXPECT_EQ(sensor.calls(), std::vector<std::string>{"shutdown"});
}

TEST_F(ShellFixture, WithoutSoftKeysAMessageBoxShowsAndTheProgramRuns)
{
    // The default back-end is dropped before start makes one without soft keys.
    backend.reset();
    start(failingBuild(settings), false);
    EXPECT_EQ(backend->lastMessageBox(), "Error: Failed to create soft keys.");
    EXPECT_EQ(shell->statusText(), "Loading failed");
}

TEST_F(ShellFixture, TheEarlierBuildShowsNineBitmapPanelsFromPanelTwo)
{
    writeSampleBitmaps(data);
    start(bitmapCarouselBuild(settings));
    EXPECT_EQ(backend->title(), "Tesserine");
    EXPECT_EQ(backend->statusHistory(), std::vector<std::string>{"Not connected yet."});
    Carousel& carousel = *shell->carousel();
    ASSERT_EQ(carousel.userCount(), 9);
    // Nine panels highlight panel 2, and panel i shows item i % 5.
    EXPECT_EQ(carousel.currentUser(), 2);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(carousel.currentItem(i), i % 5);
        const auto texture = panelTexture(carousel.panel(i));
        ASSERT_TRUE(texture) << i;
        EXPECT_EQ(texture->getImage()->getWidth(), 64);
        // The bitmap's colour, from the file with the digit (i mod 5) + 1.
        EXPECT_EQ(texture->getImage()->getPixels()[0], sampleBitmapColour(i % 5).r) << i;
        EXPECT_EQ(texture->getBlending(), i == 2 ? Texture2D::FUNC_REPLACE : Texture2D::FUNC_DECAL);
    }
    // Nine users give 360 / 9 / 8 = 5 degrees per frame.
    EXPECT_EQ(Carousel::turnAngle(9, -1), -5.0f);
    // The gesture key is 0xEB and needs no enabling; there is no video key.
    key(WM_KEYDOWN, 0xEB0000);
    key(WM_KEYUP, 0xC0EB0001);
    EXPECT_EQ(sensor.calls(), (std::vector<std::string>{"begin", "end recognise"}));
    EXPECT_TRUE(browserUrls.empty());
    // No status after a turn.
    key(WM_KEYDOWN, 0xEF0000);
    EXPECT_TRUE(serveUntil([&] { return shell->carousel()->currentUser() == 3; }));
    // The status is still the gesture's text, showing that the turn set none.
    EXPECT_EQ(shell->statusText(), "Gesture Recognized as #-1");
}

TEST_F(ShellFixture, TheEarlierBuildLeavesMissingBitmapsUntextured)
{
    // Only img1.bmp exists, so only panel 0, which shows item 0, gets a texture.
    data.write("img1.bmp", sampleBitmap(0));
    // stderr is captured to keep the messages about missing bitmaps out of the output.
    testing::internal::CaptureStderr();
    start(bitmapCarouselBuild(settings));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(panelTexture(shell->carousel()->panel(0)));
    EXPECT_FALSE(panelTexture(shell->carousel()->panel(1)));
}

// An oversized img1.bmp (a sparse 100 MB file) is refused once, though five panels and every
// scroll show it; the other bitmaps are read once each too.
TEST_F(ShellFixture, TheEarlierBuildReadsEachBitmapOnce)
{
    data.write("img1.bmp", std::string());
    // truncate extends the empty file to 100 << 20 = 104857600 bytes without writing data.
    ASSERT_EQ(truncate(data.file("img1.bmp").c_str(), 100 << 20), 0);
    for (int i = 1; i < 5; ++i)
        data.write("img" + std::to_string(i + 1) + ".bmp", sampleBitmap(i));
    testing::internal::CaptureStderr();
    start(bitmapCarouselBuild(settings));
    key(WM_KEYDOWN, 0xED0000); // a scroll reads its strip's pictures
    // Panel 2 starts on item 2, so a change means the scroll ended.
    EXPECT_TRUE(serveUntil([&] { return shell->carousel()->currentItem(2) != 2; }));
    const std::string printed = testing::internal::GetCapturedStderr();
    std::size_t refusals = 0;
    // Counts every "too large" message; more than one would mean img1.bmp was read again.
    for (std::size_t at = printed.find("too large"); at != std::string::npos; at = printed.find("too large", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << printed;
    EXPECT_FALSE(panelTexture(shell->carousel()->panel(0)));
    EXPECT_TRUE(panelTexture(shell->carousel()->panel(1)));
}

// Leaving while the content loads.

// The earlier build reads its bitmaps before it builds the world, and an Exit given meanwhile
// is taken between two of them.
TEST(ShellLeavingTest, ExitIsTakenBetweenTwoBitmaps)
{
    TempDir data;
    const Settings settings = testSettings("127.0.0.1:1", data.path());
    const ShellConfig config = bitmapCarouselBuild(settings);
    CarouselContent content;
    int checks = 0;
    testing::internal::CaptureStderr();
    // The first check lets img1.bmp be read; the second returns true and cancels the load before
    // img2.bmp.
    const int result = config.loadContent(content, [&] { return ++checks > 1; });
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, LOAD_CANCELLED);
    // With no bitmaps in the folder, reading img1.bmp prints an error naming it; img2.bmp is never
    // named.
    EXPECT_NE(printed.find("img1.bmp"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("img2.bmp"), std::string::npos) << printed;
}

TEST(ShellLeavingTest, ExitDuringLoadingEndsTheLoadWithoutAFailure)
{
    // Every request takes a second: the whole content would take fifteen.
    SampleService service(sampleUsers(), [](const std::string& path, HttpResponse& response) {
        // Serves the normal sample answer, only a second late.
        response = serveSample(sampleUsers(), path);
        response.delay = std::chrono::seconds(1);
        return true;
    });
    TempDir data;
    const Settings settings = testSettings(service.host(), data.path());
    HeadlessBackend backend;
    RecordingSensorCommands sensor;
    Shell shell(webCarouselBuild(settings), settings, backend, sensor);
    std::thread user([&] {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // Waits until the window exists and the first request has reached the service, then posts
        // Exit.
        while ((shell.mainWindow() == 0 || service.paths().empty()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        shell.windowManager().post({shell.mainWindow(), WM_COMMAND, IDM_EXIT, 0});
    });
    EXPECT_EQ(shell.run(), 0);
    user.join();
    // The status history holds no failure message after the cancelled load.
    EXPECT_EQ(backend.statusHistory(), (std::vector<std::string>{"Not connected", "Loading reelhive..."}));
    // Only the watch list was requested, so loading stopped during the first request.
    EXPECT_EQ(service.paths(), std::vector<std::string>{"//reelhive//watchlist.php//ulvara"});
    EXPECT_EQ(shell.carousel(), nullptr);
}
