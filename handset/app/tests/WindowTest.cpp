// The programs as a user sees them: real windows on an X server (a private Xvfb), content from
// a loopback service, screenshots checked for the highlighted panel's thumbnail.
#include "handscene/sample/SampleContent.h"
#include "handscene/sample/XScreenshot.h"

#include "AppTestSupport.h"

// Before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

extern char** environ;

using namespace handscene;
using namespace handscene_test;

namespace {

constexpr auto kPatience = std::chrono::seconds(30);

// A program started with arguments, ended (killed if need be) when the object goes.
class Program {
public:
    explicit Program(std::vector<std::string> args) : m_args(std::move(args))
    {
        std::vector<char*> argv;
        for (std::string& arg : m_args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
    }
    ~Program()
    {
        if (m_pid != 0 && !exited()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
    }
    bool started() const { return m_pid != 0; }
    // The exit code, or -1 when the program did not end in time or ended by a signal.
    int wait(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!exited()) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

private:
    bool exited()
    {
        if (m_done)
            return true;
        m_done = waitpid(m_pid, &m_status, WNOHANG) == m_pid;
        return m_done;
    }
    std::vector<std::string> m_args;
    pid_t m_pid = 0;
    int m_status = 0;
    bool m_done = false;
};

bool pixelsNearAt(const RgbImage& image, int x, int y, Rgb colour)
{
    const std::uint8_t* p = image.at(x, y);
    return std::abs(p[0] - colour.r) <= 24 && std::abs(p[1] - colour.g) <= 24 && std::abs(p[2] - colour.b) <= 24;
}

// Pixels of the screenshot near `colour` (each channel within 24).
int pixelsNear(const RgbImage& image, Rgb colour, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom && y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            count += pixelsNearAt(image, x, y, colour) ? 1 : 0;
    return count;
}

// White pixels in each quarter (top-left, top-right, bottom-left, bottom-right) of the box
// around the pixels near `colour` in the 3D view.
std::array<int, 4> whiteByQuarter(const RgbImage& image, Rgb colour)
{
    int left = image.width, right = 0, top = 160, bottom = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < image.width; ++x)
            if (pixelsNearAt(image, x, y, colour)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    std::array<int, 4> counts{};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const std::uint8_t* p = image.at(x, y);
            if (p[0] > 235 && p[1] > 235 && p[2] > 235)
                ++counts[(y > (top + bottom) / 2 ? 2 : 0) + (x > (left + right) / 2 ? 1 : 0)];
        }
    return counts;
}

// Waits until the window titled `title` shows at least `wanted` pixels of `colour` in the 3D
// view above the status line; the last screenshot stays in `image`.
bool waitForColour(const std::string& title, Rgb colour, int wanted, RgbImage& image)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string error;
    while (std::chrono::steady_clock::now() < deadline) {
        if (captureWindow(title, image, error) && pixelsNear(image, colour, 0, 160) >= wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Sends an event to the program's top-level window as the X server would deliver it.
class XClient {
public:
    XClient() : m_display(XOpenDisplay(nullptr)) {}
    ~XClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Window find(const std::string& title)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(m_display, children[i], &name) && name) {
                if (title == name)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }
    void key(const std::string& title, KeySym sym)
    {
        const Window window = find(title);
        for (int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = m_display;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(m_display);
            event.xkey.keycode = XKeysymToKeycode(m_display, sym);
            event.xkey.same_screen = True;
            XSendEvent(m_display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XFlush(m_display);
    }
    bool ok() const { return m_display != nullptr; }

private:
    Display* m_display;
};

std::string program(const char* name)
{
    return std::string(HANDSCENE_PROGRAM_DIR) + "/" + name;
}

}

TEST(WindowTest, TheCarouselShowsTheHighlightedUsersThumbnailAndTurnsByKey)
{
    SampleService service;
    TempDir data;
    XClient x;
    ASSERT_TRUE(x.ok());
    Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path(),
                 "--browser=true"});
    ASSERT_TRUE(app.started());
    const std::vector<SampleUser> users = sampleUsers();
    RgbImage image;
    // User 1 ("brisk") is highlighted: its first thumbnail shows unblended.
    ASSERT_TRUE(waitForColour("3DGestix", users[1].items[0].colour, 3000, image));
    std::string error;
    writePng(testing::TempDir() + "handscene-window.png", image, error);
    EXPECT_EQ(image.width, 320);
    // The thumbnail stands upright and unmirrored: its white mark is in the top-left corner.
    const std::array<int, 4> white = whiteByQuarter(image, users[1].items[0].colour);
    EXPECT_GT(white[0], 20);
    EXPECT_EQ(white[1] + white[2] + white[3], 0);
    // A second start brings the first forward and ends at once.
    Program second({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
    EXPECT_EQ(second.wait(std::chrono::seconds(20)), 0);
    // Right turns to "tamsin", whose first thumbnail is cyan.
    x.key("3DGestix", XK_Right);
    ASSERT_TRUE(waitForColour("3DGestix", users[2].items[0].colour, 3000, image));
    // The Exit soft key ends the program.
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}

TEST(WindowTest, AHostileServiceEndsInLoadingFailedWithoutACrash)
{
    SampleService service(sampleUsers(), [](const std::string& path, HttpResponse& response) {
        if (path.find("thumb") == std::string::npos)
            return false;
        response.body = std::string(70000, '\xFF');
        return true;
    });
    TempDir data;
    XClient x;
    Program app({program("handscene"), "--service-host=" + service.host(), "--data-dir=" + data.path()});
    RgbImage image;
    std::string error;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!captureWindow("3DGestix", image, error) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Give loading time to fail, then leave by the soft key.
    while (service.paths().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.key("3DGestix", XK_F2);
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}

TEST(WindowTest, TheEarlierBuildShowsBitmapThreeOnPanelTwo)
{
    TempDir data;
    for (int i = 0; i < 5; ++i)
        data.write("img" + std::to_string(i + 1) + ".bmp", sampleBitmap(i));
    XClient x;
    Program app({program("handscene-tesserine"), "--data-dir=" + data.path()});
    RgbImage image;
    ASSERT_TRUE(waitForColour("Tesserine", sampleBitmapColour(2), 3000, image));
    std::string error;
    writePng(testing::TempDir() + "tesserine-window.png", image, error);
    // Exit is the last item of the Options menu.
    x.key("Tesserine", XK_F1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    x.key("Tesserine", XK_Up);
    x.key("Tesserine", XK_Return);
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0);
}
