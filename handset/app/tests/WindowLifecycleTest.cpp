// The programs' lifetime as a user meets it: leaving while the content loads or while a video
// plays in the browser, a second start, and what the browser inherits.
#include "AppTestSupport.h"
#include "WindowTestSupport.h"

#include "InheritedDescriptors.h"

// Before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace handscene;
using namespace handscene_test;

namespace {

// How long a leave may take to show: far below a load of the content or a browser's wait.
constexpr auto kPromptly = std::chrono::seconds(5);

// A service that answers every request after `delay`.
SampleService slowService(std::chrono::milliseconds delay)
{
    return SampleService(sampleUsers(), [delay](const std::string& path, HttpResponse& response) {
        response = serveSample(sampleUsers(), path);
        response.delay = delay;
        return true;
    });
}

// A stand-in browser: a shell script in `dir` running `body`.
std::string browserScript(const TempDir& dir, const std::string& body)
{
    const std::string path = dir.file("browser");
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
    return path;
}

std::string readFile(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

}

TEST(WindowLifecycleTest, ExitAndCloseTakeEffectWhileTheContentLoads)
{
    // Each request takes 3 s: the whole content would take over a minute and a half.
    const SampleService service = slowService(std::chrono::seconds(3));
    XClient x;
    ASSERT_TRUE(x.ok());
    struct Leave {
        const char* name;
        void (*act)(XClient&);
    };
    const Leave leaves[] = {
        {"Exit soft key", [](XClient& x) { x.key("3DGestix", XK_F2); }},
        {"close button", [](XClient& x) { x.close("3DGestix"); }},
    };
    for (const Leave& leave : leaves) {
        TempDir data;
        const std::size_t before = service.paths().size();
        Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
        ASSERT_TRUE(waitForWindow("3DGestix")) << leave.name;
        // Left in the middle of a transfer.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (service.paths().size() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        leave.act(x);
        EXPECT_EQ(app.wait(kPromptly), 0) << leave.name;
        EXPECT_TRUE(std::filesystem::is_empty(data.path())) << leave.name << ": no thumbnail was cached";
    }
}

TEST(WindowLifecycleTest, KeysAndExitWorkWhileTheBrowserShowsAVideo)
{
    SampleService service;
    TempDir data;
    TempDir browserDir;
    // The browser runs until the test lets it end (20 s at most).
    const std::string browser = browserScript(
        browserDir, "touch " + browserDir.file("started") + "\ni=0\nwhile [ ! -e " + browserDir.file("release") +
                        " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\ntouch " + browserDir.file("ended") +
                        "\n");
    XClient x;
    ASSERT_TRUE(x.ok());
    Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path(),
                 "--browser=" + browser});
    const std::vector<SampleUser> users = sampleUsers();
    RgbImage image;
    ASSERT_TRUE(waitForColour("3DGestix", users[1].items[0].colour, 3000, image));
    x.key("3DGestix", XK_Return);
    ASSERT_TRUE(waitForFile(browserDir.file("started")));
    // The carousel turns to "tamsin" while the browser still runs.
    x.key("3DGestix", XK_Right);
    EXPECT_TRUE(waitForColour("3DGestix", users[2].items[0].colour, 3000, image));
    EXPECT_FALSE(std::filesystem::exists(browserDir.file("ended"))) << "the turn waited for the browser";
    // Exit does not wait for the browser either.
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(app.wait(kPromptly), 0);
    EXPECT_FALSE(std::filesystem::exists(browserDir.file("ended"))) << "Exit waited for the browser";
    std::ofstream(browserDir.file("release")) << "\n";
    EXPECT_TRUE(waitForFile(browserDir.file("ended")));
}

TEST(WindowLifecycleTest, TheBrowserHoldsNoneOfTheProgramsDescriptors)
{
    SampleService service;
    TempDir data;
    TempDir browserDir;
    const std::string list = browserDir.file("fds");
    const std::string browser = browserScript(browserDir, ombrix_test::listDescriptorsCommand(list));
    XClient x;
    ASSERT_TRUE(x.ok());
    Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path(),
                 "--browser=" + browser});
    RgbImage image;
    ASSERT_TRUE(waitForColour("3DGestix", sampleUsers()[1].items[0].colour, 3000, image));
    x.key("3DGestix", XK_Return);
    ASSERT_TRUE(waitForFile(list));
    EXPECT_EQ(ombrix_test::inheritedDescriptors(readFile(list)), "");
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}

TEST(WindowLifecycleTest, ASecondStartFindsTheFirstInAWindowManagersFrame)
{
    SampleService service;
    TempDir data;
    TempDir secondData;
    XClient x;
    ASSERT_TRUE(x.ok());
    // The first instance draws nothing (its service is unreachable): the software driver leaks a
    // buffer of a window reparented while it draws, and the instance check needs only the window.
    Program first({program("handscene"), "--service-host=127.0.0.1:9", "--data-dir=" + data.path()});
    ASSERT_TRUE(waitForStatus("3DGestix", "Loading failed"));
    ASSERT_TRUE(x.reparentIntoFrame("3DGestix"));
    Program second({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + secondData.path()});
    EXPECT_EQ(second.wait(std::chrono::seconds(20)), 0);
    EXPECT_TRUE(std::filesystem::is_empty(secondData.path())) << "the second start wrote a cache of its own";
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(first.wait(std::chrono::seconds(20)), 0);
}
