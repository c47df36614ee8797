/*
 * Drives the built programs from outside, as a user would: it spawns them as child processes,
 * watches their windows through screenshots from captureWindow, and sends key presses, close
 * requests and reparenting over an X connection of its own. Every wait helper polls through
 * waitUntil every 100 ms until kPatience runs out, so a slow start only delays a test. Status-line
 * checks draw the expected text locally with the core "fixed" font into a pixmap. They then
 * compare that dark/light pattern pixel by pixel against the window's screenshot, so they match
 * only text drawn with that font at the same offsets.
 */
#include "WindowTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

// Declared so that the spawned program inherits the test's whole environment, DISPLAY among it,
// and opens the same X server.
extern char** environ;

using namespace handscene;

namespace handscene_test {
namespace {

// Where the status line lies in the window and how its text is drawn.
constexpr int kStatusTop = 160, kStatusWidth = 320, kStatusHeight = 25, kTextX = 4, kTextBaseline = 16;

// The status line as the program draws `text`: true for each dark pixel, row by row.
std::vector<bool> statusLineOf(const std::string& text)
{
    // The deleter closes the connection on every return; unique_ptr skips it when XOpenDisplay
    // gave null.
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    std::vector<bool> dark(std::size_t(kStatusWidth) * kStatusHeight, false);
    XFontStruct* font = display ? XLoadQueryFont(display.get(), "fixed") : nullptr;
    // Without a display or the font, the expected pattern stays all light, which matches only a
    // status line with no dark pixels.
    if (font == nullptr)
        return dark;
    const int screen = DefaultScreen(display.get());
    const Pixmap pixmap = XCreatePixmap(display.get(), RootWindow(display.get(), screen), kStatusWidth,
                                        kStatusHeight, DefaultDepth(display.get(), screen));
    const GC gc = XCreateGC(display.get(), pixmap, 0, nullptr);
    XSetForeground(display.get(), gc, WhitePixel(display.get(), screen));
    // The pixmap is filled white first, so that only the glyph pixels come out black.
    XFillRectangle(display.get(), pixmap, gc, 0, 0, kStatusWidth, kStatusHeight);
    XSetForeground(display.get(), gc, BlackPixel(display.get(), screen));
    XSetFont(display.get(), gc, font->fid);
    XDrawString(display.get(), pixmap, gc, kTextX, kTextBaseline, text.c_str(), static_cast<int>(text.size()));
    XImage* image = XGetImage(display.get(), pixmap, 0, 0, kStatusWidth, kStatusHeight, AllPlanes, ZPixmap);
    if (image != nullptr) {
        // Row-major, at index y * 320 + x, the same layout statusLineShows reads.
        for (int y = 0; y < kStatusHeight; ++y)
            for (int x = 0; x < kStatusWidth; ++x)
                dark[std::size_t(y) * kStatusWidth + x] = XGetPixel(image, x, y) == BlackPixel(display.get(), screen);
        XDestroyImage(image);
    }
    XFreeGC(display.get(), gc);
    XFreePixmap(display.get(), pixmap);
    XFreeFont(display.get(), font);
    return dark;
}

// A screenshot pixel counts as dark when R+G+B is under 384, that is, an average below 128. For
// example, (100,100,100) sums to 300 and is dark, while (200,200,200) sums to 600 and is light.
// All 320x25 pixels must agree with the pattern.
bool statusLineShows(const RgbImage& shot, const std::vector<bool>& expected)
{
    // The status line spans rows 160 to 184, so a shot narrower than 320 or shorter than 185 rows
    // never matches.
    if (shot.width < kStatusWidth || shot.height < kStatusTop + kStatusHeight)
        return false;
    for (int y = 0; y < kStatusHeight; ++y)
        for (int x = 0; x < kStatusWidth; ++x) {
            const std::uint8_t* p = shot.at(x, kStatusTop + y);
            if ((p[0] + p[1] + p[2] < 3 * 128) != expected[std::size_t(y) * kStatusWidth + x])
                return false;
        }
    return true;
}

// Polls until `check` holds or the patience runs out.
template <typename Check>
bool waitUntil(Check check)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (check())
            return true;
        // A check that would first succeed after the deadline is never tried, and the result is
        // false.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}

std::string program(const char* name)
{
    // HANDSCENE_PROGRAM_DIR is fixed at compile time; program("x") yields that directory followed
    // by "/x".
    return std::string(HANDSCENE_PROGRAM_DIR) + "/" + name;
}

Program::Program(std::vector<std::string> args) : m_args(std::move(args))
{
    // The pointers point into m_args, which lives as long as the object, so argv stays valid
    // through posix_spawn.
    std::vector<char*> argv;
    for (std::string& arg : m_args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Whatever the test process holds stays out, so the program's own descriptors are all it has.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // posix_spawn takes argv[0] as the path itself, with no PATH search. On failure m_pid stays 0,
    // started() is false, and exited() reports the program as done.
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
}

Program::~Program()
{
    // SIGKILL is followed by a blocking waitpid, so the child is reaped before the object goes.
    if (m_pid != 0 && !exited()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
    }
}

// Polls every 20 ms. A program that never started counts as exited with status 0, so it yields 0.
int Program::wait(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exited()) {
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

// Only sends the signal; wait() collects the exit status afterwards.
void Program::terminate()
{
    if (m_pid != 0 && !exited())
        kill(m_pid, SIGTERM);
}

bool Program::exited()
{
    if (m_done || m_pid == 0)
        return true;
    // WNOHANG returns 0 while the child runs. Once the child is reaped, m_done remembers it,
    // because its pid cannot be waited on a second time.
    m_done = waitpid(m_pid, &m_status, WNOHANG) == m_pid;
    return m_done;
}

bool pixelsNearAt(const RgbImage& image, int x, int y, Rgb colour)
{
    const std::uint8_t* p = image.at(x, y);
    // Each channel may differ by up to 24 inclusive. For a target of (200,0,0), the pixel
    // (224,20,10) matches but (225,0,0) does not.
    return std::abs(p[0] - colour.r) <= 24 && std::abs(p[1] - colour.g) <= 24 && std::abs(p[2] - colour.b) <= 24;
}

int pixelsNear(const RgbImage& image, Rgb colour, int top, int bottom)
{
    int count = 0;
    // Rows are clipped to the image height and always span the full width.
    for (int y = top; y < bottom && y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            count += pixelsNearAt(image, x, y, colour) ? 1 : 0;
    return count;
}

bool waitForColour(const std::string& title, Rgb colour, int wanted, RgbImage& image)
{
    std::string error;
    // Rows 0 to 159 are the area above the status line, which starts at kStatusTop (160).
    return waitUntil([&] { return captureWindow(title, image, error) && pixelsNear(image, colour, 0, 160) >= wanted; });
}

bool waitForWindow(const std::string& title)
{
    RgbImage image;
    std::string error;
    return waitUntil([&] { return captureWindow(title, image, error); });
}

bool waitForFile(const std::string& path)
{
    return waitUntil([&] { return access(path.c_str(), F_OK) == 0; });
}

bool waitForStatus(const std::string& title, const std::string& text)
{
    // The pattern is drawn once, outside the polling, since each drawing opens its own display
    // connection.
    const std::vector<bool> expected = statusLineOf(text);
    RgbImage image;
    std::string error;
    return waitUntil([&] { return captureWindow(title, image, error) && statusLineShows(image, expected); });
}

int waitForStatusAmong(const std::string& title, const std::vector<std::string>& texts)
{
    std::vector<std::vector<bool>> expected;
    for (const std::string& text : texts)
        expected.push_back(statusLineOf(text));
    RgbImage image;
    std::string error;
    int found = -1;
    waitUntil([&] {
        if (!captureWindow(title, image, error))
            return false;
        // The first text in list order that matches wins; setting found ends the scan.
        for (std::size_t i = 0; i < expected.size() && found < 0; ++i)
            if (statusLineShows(image, expected[i]))
                found = int(i);
        return found >= 0;
    });
    return found;
}

bool waitForRest(const std::string& title, RgbImage& image)
{
    RgbImage before;
    std::string error;
    return waitUntil([&] {
        if (!captureWindow(title, before, error))
            return false;
        // The two shots are taken 300 ms apart and their whole RGB buffers must be equal. Any
        // pixel that changes makes the attempt fail, and the next one starts after 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return captureWindow(title, image, error) && image.rgb == before.rgb;
    });
}

XClient::XClient() : m_display(XOpenDisplay(nullptr)) {}

XClient::~XClient()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long XClient::find(const std::string& title)
{
    return findTitledWindow(m_display, title);
}

int XClient::count(const std::string& title)
{
    return int(titledWindows(m_display, title).size());
}

void XClient::chooseLastOptionsItem(const std::string& title)
{
    key(title, XK_F1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the menu opens
    key(title, XK_Up);
    key(title, XK_Return);
}

void XClient::key(const std::string& title, unsigned long keySym)
{
    const Window window = find(title);
    // Events are sent only once a window bears the title; otherwise nothing is sent.
    if (window == 0)
        return; // a send to window 0 would reach whatever is under the pointer
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = m_display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(m_display);
        // The keycode comes from the server's current keyboard mapping; state stays 0, so no
        // modifier is held.
        event.xkey.keycode = XKeysymToKeycode(m_display, keySym);
        event.xkey.same_screen = True;
        XSendEvent(m_display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(m_display);
}

void XClient::close(const std::string& title)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = find(title);
    if (event.xclient.window == 0)
        return;
    // This is the WM_DELETE_WINDOW request a window manager sends when the close button is
    // pressed; format 32 selects the data.l slots.
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // NoEventMask delivers the event only to the client that created the window.
    XSendEvent(m_display, event.xclient.window, False, NoEventMask, &event);
    XFlush(m_display);
}

bool XClient::reparentIntoFrame(const std::string& title)
{
    const Window window = find(title);
    if (window == 0)
        return false;
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, window, &attributes);
    // The frame is 8 pixels wider and 24 taller than the window, which sits at (4,20). For
    // example, a 320x185 window gets a 328x209 frame with a 20-pixel strip above it and 4-pixel
    // borders elsewhere.
    const Window frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, attributes.width + 8,
                                             attributes.height + 24, 0, 0, 0);
    XMapWindow(m_display, frame);
    // As a window manager does: the window goes back to the root when this client goes.
    XAddToSaveSet(m_display, window);
    XReparentWindow(m_display, window, frame, 4, 20);
    // XSync makes the server finish the reparent before this returns.
    XSync(m_display, False);
    return true;
}

}
