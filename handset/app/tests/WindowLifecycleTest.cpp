// The programs' lifetime as a user meets it: leaving while the content loads or while a video
// plays in the browser, a second start, and what the browser inherits.
#include "AppTestSupport.h"
#include "handscene/app/WebClient.h"
#include "handscene/platform/DataFile.h"
#include "WindowTestSupport.h"

#include "BoundedFifoCall.h"
#include "InheritedDescriptors.h"

// Before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>
#include <vector>
#include <cstdint>
#include <algorithm>
#include <unistd.h>
#include <sys/wait.h>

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

// Waits until the service has had more than `before` requests: the content is loading.
void waitForARequest(const SampleService& service, std::size_t before)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (service.paths().size() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

// A way of leaving a program, as a user (or the system) does it.
struct Leave {
    const char* name;
    void (*act)(XClient&, Program&);
};

const Leave kGestixLeaves[] = {
    {"Exit", [](XClient& x, Program&) { x.key("3DGestix", XK_F2); }},
    {"its close button", [](XClient& x, Program&) { x.close("3DGestix"); }},
    {"SIGTERM", [](XClient&, Program& app) { app.terminate(); }},
};

const Leave kTesserineLeaves[] = {
    {"Exit", [](XClient& x, Program&) { x.chooseLastOptionsItem("Tesserine"); }},
    {"its close button", [](XClient& x, Program&) { x.close("Tesserine"); }},
    {"SIGTERM", [](XClient&, Program& app) { app.terminate(); }},
};

const Leave& closeTesserine = kTesserineLeaves[1];

// How a start of Tesserine went: whether its first frames showed the middle bitmap, and its
// exit status once left (-1 when it did not show, or did not end within the limit).
struct TesserineRun {
    bool shown;
    int status;
};

// Starts Tesserine on `data` and leaves it by `leave` once its first frames show.
TesserineRun showTesserineThenLeave(XClient& x, const TempDir& data, const Leave& leave, std::chrono::milliseconds limit)
{
    Program app({program("handscene-tesserine"), "--data-dir=" + data.path()});
    RgbImage image;
    if (!waitForColour("Tesserine", sampleBitmapColour(2), 3000, image))
        return {false, -1};
    leave.act(x, app);
    return {true, app.wait(limit)};
}

// The moments after a load at which the tests below leave a program: dense where the first
// frames are made, then on to a second.
const int kLeaveMoments[] = {0, 5, 10, 20, 30, 50, 75, 100, 150, 200, 300, 500, 1000};

// Whatever moment a person leaves at after the content loaded (before the first frame, while
// the first frames are drawn, later), each program ends at once with status 0: in the sanitizer
// pass, with nothing of the driver's or its own left unreleased.
TEST(WindowLifecycleTest, LeavingAtAnyMomentAfterTheLoadEndsCleanly)
{
    SampleService service;
    XClient x;
    ASSERT_TRUE(x.ok());
    const std::string user = sampleUsers()[1].name;
    // The ways of leaving take turns, so that each meets early and late moments.
    std::size_t turn = 0;
    for (const int moment : kLeaveMoments) {
        const Leave& leave = kGestixLeaves[turn++ % std::size(kGestixLeaves)];
        SCOPED_TRACE("3DGestix left by " + std::string(leave.name) + " " + std::to_string(moment) +
                     " ms after its load");
        TempDir data;
        Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
        ASSERT_TRUE(waitForStatus("3DGestix", user)) << "the load finished";
        std::this_thread::sleep_for(std::chrono::milliseconds(moment));
        leave.act(x, app);
        EXPECT_EQ(app.wait(kPromptly), 0);
    }
    // Tesserine reads its five bitmaps as soon as its window shows.
    TempDir data;
    for (int i = 0; i < 5; ++i)
        data.write("img" + std::to_string(i + 1) + ".bmp", sampleBitmap(i));
    for (const int moment : kLeaveMoments) {
        const Leave& leave = kTesserineLeaves[turn++ % std::size(kTesserineLeaves)];
        SCOPED_TRACE("Tesserine left by " + std::string(leave.name) + " " + std::to_string(moment) +
                     " ms after its window showed");
        Program app({program("handscene-tesserine"), "--data-dir=" + data.path()});
        ASSERT_TRUE(waitForWindow("Tesserine"));
        std::this_thread::sleep_for(std::chrono::milliseconds(moment));
        leave.act(x, app);
        EXPECT_EQ(app.wait(kPromptly), 0);
    }
}

TEST(WindowLifecycleTest, LeavingTakesEffectWhileTheContentLoads)
{
    // Each request takes 3 s: the whole content would take over a minute and a half.
    const SampleService service = slowService(std::chrono::seconds(3));
    XClient x;
    ASSERT_TRUE(x.ok());
    for (const Leave& leave : kGestixLeaves) {
        TempDir data;
        const std::size_t before = service.paths().size();
        Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
        ASSERT_TRUE(waitForWindow("3DGestix")) << leave.name;
        // Left in the middle of a transfer.
        waitForARequest(service, before);
        leave.act(x, app);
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
    // Reparented while it draws.
    Program first({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
    ASSERT_TRUE(waitForStatus("3DGestix", sampleUsers()[1].name));
    ASSERT_TRUE(x.reparentIntoFrame("3DGestix"));
    Program second({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + secondData.path()});
    EXPECT_EQ(second.wait(std::chrono::seconds(20)), 0);
    EXPECT_TRUE(std::filesystem::is_empty(secondData.path())) << "the second start wrote a cache of its own";
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(first.wait(std::chrono::seconds(20)), 0);
}

// A FIFO in the data folder fails the load or is a missing bitmap; it never freezes a program,
// which stays there to be left.
TEST(WindowLifecycleTest, AFifoInTheDataFolderFreezesNeitherProgram)
{
    SampleService service;
    XClient x;
    ASSERT_TRUE(x.ok());
    {
        TempDir data;
        ASSERT_TRUE(ombrix_test::makeFifo(data.file(thumbnailFileName(1, 0))));
        Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
        EXPECT_TRUE(waitForStatus("3DGestix", "Loading failed"));
        x.key("3DGestix", XK_F2);
        EXPECT_EQ(app.wait(kPromptly), 0);
    }
    {
        TempDir data;
        for (int i = 1; i < 5; ++i)
            data.write("img" + std::to_string(i + 1) + ".bmp", sampleBitmap(i));
        ASSERT_TRUE(ombrix_test::makeFifo(data.file("img1.bmp")));
        Program app({program("handscene-tesserine"), "--data-dir=" + data.path()});
        RgbImage image;
        EXPECT_TRUE(waitForColour("Tesserine", sampleBitmapColour(2), 3000, image));
        x.chooseLastOptionsItem("Tesserine");
        EXPECT_EQ(app.wait(kPromptly), 0);
    }
}

// A 24-bit bitmap of the largest size Tesserine accepts, or `fileBytes` long when that is
// larger: written sparse, zeros but for the rows of the centred square that the carousel
// shows, which are `colour`.
void writeLargeBitmap(const std::string& path, Rgb colour, std::uint64_t fileBytes = 0)
{
    const std::uint32_t side = 4096;
    const std::uint64_t stride = std::uint64_t(side) * 3;
    const std::uint64_t size = 54 + stride * side;
    std::vector<std::uint8_t> header(54, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, std::uint32_t(size));
    put(10, 54);
    put(14, 40);
    put(18, side);
    put(22, side);
    header[26] = 1;
    header[28] = 24;
    std::vector<std::uint8_t> rows(stride * 64);
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        rows[i] = colour.b;
        rows[i + 1] = colour.g;
        rows[i + 2] = colour.r;
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(header.data()), 54);
    file.seekp(std::streamoff(54 + stride * ((side - 64) / 2)));
    file.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size()));
    file.close();
    ASSERT_EQ(truncate(path.c_str(), off_t(std::max(size, fileBytes))), 0);
}

// Tesserine with five bitmaps of the largest size it accepts shows them and ends at once on
// Exit or the close button; with a 100 MB bitmap it shows the others and leaves that panel
// untextured.
TEST(WindowLifecycleTest, TesserineWithLargeBitmapsShowsAndLeavesAtOnce)
{
    XClient x;
    ASSERT_TRUE(x.ok());
    for (const Leave& leave : kTesserineLeaves) {
        TempDir data;
        for (int i = 0; i < 5; ++i)
            writeLargeBitmap(data.file("img" + std::to_string(i + 1) + ".bmp"), sampleBitmapColour(i));
        const TesserineRun run = showTesserineThenLeave(x, data, leave, kPromptly);
        ASSERT_TRUE(run.shown) << leave.name;
        EXPECT_EQ(run.status, 0) << leave.name;
    }
    TempDir data;
    writeLargeBitmap(data.file("img1.bmp"), sampleBitmapColour(0), 100u << 20);
    for (int i = 1; i < 5; ++i)
        data.write("img" + std::to_string(i + 1) + ".bmp", sampleBitmap(i));
    const TesserineRun run = showTesserineThenLeave(x, data, closeTesserine, kPromptly);
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(run.status, 0);
}

// Keys and commands given while a load runs that Exit then cancels are not acted on: the
// program leaves without starting the browser.
TEST(WindowLifecycleTest, KeysBeforeAnExitThatCancelsTheLoadDoNothing)
{
    const SampleService service = slowService(std::chrono::seconds(3));
    XClient x;
    ASSERT_TRUE(x.ok());
    struct Keys {
        const char* name;
        void (*press)(XClient&);
    };
    const Keys cases[] = {
        {"Enter, Exit", [](XClient& x) { x.key("3DGestix", XK_Return); }},
        {"Enter, Options > Enable Tilt, Exit",
         [](XClient& x) {
             x.key("3DGestix", XK_Return);
             x.chooseLastOptionsItem("3DGestix");
         }},
    };
    for (const Keys& keys : cases) {
        TempDir data;
        TempDir browserDir;
        const std::string browser = browserScript(browserDir, "echo \"$@\" > " + browserDir.file("opened") + "\n");
        const std::size_t before = service.paths().size();
        Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path(),
                     "--browser=" + browser});
        ASSERT_TRUE(waitForWindow("3DGestix")) << keys.name;
        waitForARequest(service, before);
        keys.press(x);
        x.key("3DGestix", XK_F2);
        EXPECT_EQ(app.wait(kPromptly), 0) << keys.name;
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a browser would have written by now
        EXPECT_FALSE(std::filesystem::exists(browserDir.file("opened")))
            << keys.name << ": the browser was given " << readFile(browserDir.file("opened"));
    }
}

// Two starts at the same moment: one runs, the other brings it forward and leaves with 0.
TEST(WindowLifecycleTest, TwoStartsAtTheSameMomentMakeOneRunningCopy)
{
    XClient x;
    ASSERT_TRUE(x.ok());
    // The race is lost now and then only: enough attempts that a regression shows.
    for (int attempt = 0; attempt < 24; ++attempt) {
        TempDir firstData;
        TempDir secondData;
        // Both wait for one file, then start: unreachable services make each fail its load at
        // once and wait for Exit.
        const std::string go = firstData.file("go");
        const auto start = [&go](const TempDir& data) {
            return std::vector<std::string>{"/bin/sh", "-c",
                                            "while [ ! -e " + go + " ]; do :; done; exec " +
                                                program("handscene") + " --service-host=127.0.0.1:9 --data-dir=" +
                                                data.path()};
        };
        Program first(start(firstData));
        Program second(start(secondData));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ofstream(go) << "\n";
        int firstExit = -1;
        int secondExit = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (firstExit == -1 && secondExit == -1 && std::chrono::steady_clock::now() < deadline) {
            firstExit = first.wait(std::chrono::milliseconds(50));
            if (firstExit == -1)
                secondExit = second.wait(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(firstExit == 0 || secondExit == 0) << "attempt " << attempt << ": neither start gave way";
        Program& running = firstExit == 0 ? second : first;
        EXPECT_TRUE(waitForStatus("3DGestix", "Loading failed")) << "attempt " << attempt;
        EXPECT_EQ(x.count("3DGestix"), 1) << "attempt " << attempt;
        while (x.count("3DGestix") > 0 && std::chrono::steady_clock::now() < deadline + kPatience) {
            x.key("3DGestix", XK_F2);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(running.wait(kPromptly), 0) << "attempt " << attempt;
    }
}

namespace {

// A save of one of 3DGestix's cache files held half-written in another process, as a slow disk
// holds one; finish() completes it and tells whether it succeeded.
class HeldSave {
public:
    explicit HeldSave(const std::string& path)
    {
        if (pipe(m_go) != 0 || pipe(m_held) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            const std::vector<std::uint8_t> bytes(128 * 64 * 3, 0x40);
            DataFile file(path, DataFile::Mode::Write);
            bool ok = file.writeAll(bytes.data(), bytes.size() / 2);
            char go = 0;
            ok = write(m_held[1], "h", 1) == 1 && ok;
            ok = read(m_go[0], &go, 1) == 1 && ok;
            ok = file.writeAll(bytes.data() + bytes.size() / 2, bytes.size() / 2) && ok;
            _exit(file.close() && ok ? 0 : 1);
        }
        char held = 0;
        m_holding = read(m_held[0], &held, 1) == 1;
    }
    ~HeldSave() { finish(); }

    bool holding() const { return m_holding; }
    bool finish()
    {
        if (m_child <= 0)
            return false;
        const bool told = write(m_go[1], "g", 1) == 1;
        int status = 0;
        waitpid(m_child, &status, 0);
        m_child = 0;
        for (int fd : {m_go[0], m_go[1], m_held[0], m_held[1]})
            close(fd);
        return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int m_go[2] = {-1, -1};
    int m_held[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_holding = false;
};

}

// While 3DGestix loads into a folder where a save of one of its cache files is under way, a
// second start of it and a start of Tesserine on the same folder come and go: the save under
// way, 3DGestix's own save of that name and its whole load all succeed, and a person's own
// copies beside the cache files stay.
TEST(WindowLifecycleTest, StartsBesideSavesUnderWayLeaveThemWhole)
{
    const SampleService service = slowService(std::chrono::milliseconds(100));
    XClient x;
    ASSERT_TRUE(x.ok());
    TempDir data;
    const std::vector<std::string> copies = {".gsx-1.txt.backup", ".gsx-1.txt.orig01", ".img0-0.img.before",
                                             ".img0-0.img.copy22"};
    for (const std::string& copy : copies)
        data.write(copy, "a person's copy");
    HeldSave held(data.file("img1-0.img"));
    ASSERT_TRUE(held.holding());
    Program first({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
    ASSERT_TRUE(waitForWindow("3DGestix"));
    waitForARequest(service, 0);
    Program second({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
    EXPECT_EQ(second.wait(std::chrono::seconds(20)), 0);
    {
        for (int i = 0; i < 5; ++i)
            data.write("img" + std::to_string(i + 1) + ".bmp", sampleBitmap(i));
        const TesserineRun run = showTesserineThenLeave(x, data, closeTesserine, std::chrono::seconds(20));
        ASSERT_TRUE(run.shown);
        EXPECT_EQ(run.status, 0);
    }
    EXPECT_TRUE(held.finish()) << "the save under way";
    const std::vector<SampleUser> users = sampleUsers();
    EXPECT_TRUE(waitForStatus("3DGestix", users[1].name)) << "the load finished";
    for (std::size_t user = 0; user < users.size(); ++user)
        for (std::size_t item = 0; item < users[user].items.size(); ++item) {
            const std::string name = "img" + std::to_string(user) + "-" + std::to_string(item) + ".img";
            EXPECT_EQ(std::filesystem::exists(data.file(name)) ? std::filesystem::file_size(data.file(name)) : 0u,
                      128u * 64u * 3u)
                << name;
        }
    for (const std::string& copy : copies)
        EXPECT_TRUE(std::filesystem::exists(data.file(copy))) << copy;
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(first.wait(kPromptly), 0);
}
