// The X11 back-end on a private Xvfb: X input becomes the device's messages.
#include "handscene/platform/WindowBackend.h"
#include "handscene/platform/WindowManager.h"

// Before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <memory>
#include <vector>

using namespace handscene;

namespace {

// The back-end's main window with a window procedure that records its input, and a second
// connection that plays the user.
class X11Fixture : public testing::Test {
protected:
    // The user connection opens first, so a missing display fails the test before the back-end
    // exists. The window procedure builds the main window and soft keys on WM_CREATE. It records
    // every other message with window id 0, so the tests compare only message, wParam and lParam.
    void SetUp() override
    {
        user = XOpenDisplay(nullptr);
        ASSERT_NE(user, nullptr) << "no X display";
        backend = makeX11Backend();
        spec.className = "ZOV";
        spec.title = "X11BackendTest";
        // These commands are what the soft-key tests expect in wParam: 199 comes from F2 alone,
        // and 102 comes from F1, then Down, then Return in the popup.
        spec.menu = {"Options", {{"", "First", 101}, {"Group", "Second", 102}}, "Exit", 199};
        // Keysym names map to device key codes; the key test reads 0xEF and 0xB4 back as the low
        // byte of lParam's high word.
        spec.keys = {{"Right", 0xEF}, {"space", 0xB4}};
        window = windows.createWindow([this](WindowId id, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
            if (message == WM_CREATE) {
                backend->createMainWindow(spec, windows, id);
                backend->createSoftKeys();
            } else {
                got.push_back({0, message, wParam, lParam});
            }
            return std::intptr_t(0);
        });
    }
    void TearDown() override
    {
        backend.reset();
        if (user)
            XCloseDisplay(user);
    }
    // Searches only the root's direct children for a window named with spec.title, and returns 0
    // when none matches. Once the window is reparented into a frame, it is no longer found here.
    Window topLevel()
    {
        Window root = 0, parent = 0, found = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(user, DefaultRootWindow(user), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(user, children[i], &name) && name) {
                if (spec.title == name)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }
    void key(KeySym sym, bool press)
    {
        // A synthetic key event sent by the user connection to the main window. It is flushed at
        // once so that it is on its way before the test starts waiting.
        XEvent event{};
        event.xkey.type = press ? KeyPress : KeyRelease;
        event.xkey.window = topLevel();
        event.xkey.root = DefaultRootWindow(user);
        event.xkey.keycode = XKeysymToKeycode(user, sym);
        event.xkey.same_screen = True;
        XSendEvent(user, event.xkey.window, True, press ? KeyPressMask : KeyReleaseMask, &event);
        XFlush(user);
    }
    // Handles posted messages until `count` have arrived (bounded).
    void receive(std::size_t count)
    {
        // The deadline bounds the wait to ten seconds, so a lost event fails on the count
        // assertion instead of hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            windows.post({window, 0x7FFF, 0, 0}); // keeps getMessage from blocking for good
            Message message;
            windows.getMessage(message);
            // When the marker comes back, no X input was waiting, so the loop sleeps 10 ms before
            // posting another. Any other message goes to the window procedure, which appends it to
            // got.
            if (message.message != 0x7FFF)
                windows.dispatch(message);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Display* user = nullptr;
    std::unique_ptr<WindowBackend> backend;
    WindowManager windows;
    MainWindowSpec spec;
    WindowId window = 0;
    std::vector<Message> got;
};

}

TEST_F(X11Fixture, KeysArriveAsDeviceKeyMessagesAndRepeatsCarryTheirFlag)
{
    // Six events give five messages because 'a' is not mapped. In the high word, 0x40 marks a
    // press while the key was already down, and 0xC0 marks a release.
    ASSERT_NE(topLevel(), 0u);
    key(XK_Right, true);
    key(XK_Right, true); // held: the X server repeats the press
    key(XK_Right, false);
    key(XK_space, true);
    key(XK_a, true); // not one of the device's keys
    key(XK_space, false);
    receive(5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[0].lParam >> 16, 0x00EF);
    EXPECT_EQ(got[1].lParam >> 16, 0x40EF);
    EXPECT_EQ(got[2].message, WM_KEYUP);
    EXPECT_EQ(got[2].lParam >> 16, 0xC0EF);
    EXPECT_EQ(got[3].lParam >> 16, 0x00B4);
    EXPECT_EQ(got[4].lParam >> 16, 0xC0B4);
}

TEST_F(X11Fixture, SoftKeysAndThePopupGiveMenuCommands)
{
    // F2 gives Exit's command directly. F1 opens the popup, Down moves to the second item and
    // Return picks it. The popup keys themselves produce no recorded messages, so exactly two
    // arrive.
    key(XK_F2, true);
    key(XK_F1, true);
    key(XK_Down, true);
    key(XK_Return, true);
    receive(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_COMMAND);
    EXPECT_EQ(got[0].wParam, 199u);
    EXPECT_EQ(got[1].wParam, 102u);
}

TEST_F(X11Fixture, ARunningWindowIsFoundByClassAndTitle)
{
    // A separate back-end, as a second program would make, finds the window only when both class
    // and title match.
    std::unique_ptr<WindowBackend> second = makeX11Backend();
    EXPECT_TRUE(second->activateExisting("ZOV", "X11BackendTest"));
    EXPECT_FALSE(second->activateExisting("ZOV", "3DGestix"));
    EXPECT_FALSE(second->activateExisting("Other", "X11BackendTest"));
}

// Single instance, soft keys with the popup open, and descriptors a started program must not get.

TEST_F(X11Fixture, ARunningWindowIsFoundInsideAWindowManagersFrame)
{
    const Window window = topLevel();
    ASSERT_NE(window, 0u);
    // Reparents the main window into a plain frame the way a window manager would. The save set
    // keeps the window if this connection closes, and XSync makes the server finish the reparent
    // before the lookup.
    const Window frame = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 400, 400, 0, 0, 0);
    XAddToSaveSet(user, window);
    XReparentWindow(user, window, frame, 4, 20);
    XSync(user, False);
    std::unique_ptr<WindowBackend> second = makeX11Backend();
    EXPECT_TRUE(second->activateExisting("ZOV", "X11BackendTest"));
    EXPECT_FALSE(second->activateExisting("ZOV", "3DGestix"));
}

TEST_F(X11Fixture, TheExitSoftKeyWorksWithThePopupOpen)
{
    // F1 opens the popup and F2 gives 199 even while it is open. The Right that follows must then
    // arrive as an ordinary WM_KEYDOWN.
    key(XK_F1, true);
    key(XK_F2, true);
    // The popup has closed: keys reach the program again.
    key(XK_Right, true);
    receive(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_COMMAND);
    EXPECT_EQ(got[0].wParam, 199u);
    EXPECT_EQ(got[1].message, WM_KEYDOWN);
}

TEST(X11BackendDescriptors, EveryDescriptorTheBackEndOpensIsClosedOnExec)
{
    // Lists the open descriptors by reading /proc/self/fd; each listing opens a descriptor of its
    // own while it runs.
    const auto open = [] {
        std::set<int> fds;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            fds.insert(std::stoi(entry.path().filename().string()));
        return fds;
    };
    const std::set<int> before = open();
    std::unique_ptr<WindowBackend> backend = makeX11Backend();
    int checked = 0;
    // Any descriptor that appeared after the back-end was made must carry FD_CLOEXEC. The check on
    // checked proves that at least one new descriptor was examined, so an empty difference cannot
    // pass.
    for (int fd : open()) {
        if (before.count(fd) != 0 || fcntl(fd, F_GETFD) < 0)
            continue; // the listing's own descriptor is gone by now
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd << " -> "
                                                     << std::filesystem::read_symlink("/proc/self/fd/" +
                                                                                      std::to_string(fd));
        ++checked;
    }
    EXPECT_GT(checked, 0);
}
