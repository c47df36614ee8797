/*
 * Shows the program on an X display. A fixed-size frame holds the main window that EGL renders
 * into, a status line across it, a soft-key bar below and an Options popup above the bar. After
 * `createMainWindow` (and then `createSoftKeys`), an event thread reads X events and turns bound
 * keys, soft keys, clicks and the desktop's close request into messages posted to one
 * WindowManager window. That thread and callers such as `setStatusText` both draw, so drawing goes
 * under `m_drawMutex`. A selection owned by the frame marks the running instance, so a second
 * start can raise it instead.
 */
#include "handscene/platform/WindowBackend.h"
#include "handscene/platform/WindowManager.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace handscene {
namespace {

// The X connection the render thread's EGL display is made on. Like the handset's EGL objects it
// lives until the process ends: the EGL library finalises its displays at exit and would use a
// connection closed before, and terminating the display early unloads the driver it allocated in.
Display* eglConnection()
{
    // Opened once, on first use, and never closed. It is null when no display is reachable, which
    // hasNativeWindow then reports.
    static Display* const connection = XOpenDisplay(nullptr);
    return connection;
}

// Height in pixels of the soft-key bar added below the main window, and of one popup menu row.
constexpr int kBarHeight = 26;
constexpr int kItemHeight = 20;

// A real window on an X display. An event thread turns X input into posted messages; the
// status line, the soft-key bar and the Options popup are drawn here.
class X11Backend : public WindowBackend {
public:
    X11Backend()
    {
        // Must come before any other Xlib call, because the connection is used from both the event
        // thread and the caller's thread.
        XInitThreads();
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr)
            throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
        // EGL gets a connection of its own rather than `m_display`, which this object closes in
        // its destructor.
        m_eglDisplay = eglConnection();
        // Without the wake pipe the event loop still stops, only up to 100 ms later through its
        // poll time-out.
        if (pipe2(m_wakePipe, O_CLOEXEC) != 0) {
            m_wakePipe[0] = m_wakePipe[1] = -1;
        }
    }

    ~X11Backend() override
    {
        // The event thread is joined before any window, or the connection it reads, goes away.
        stopEvents();
        destroyMainWindow();
        if (m_font != nullptr)
            XFreeFont(m_display, m_font);
        XCloseDisplay(m_display);
        for (int fd : m_wakePipe)
            if (fd >= 0)
                close(fd);
    }

    bool activateExisting(const std::string& className, const std::string& title) override
    {
        // The owner found is the other instance's frame, since claimInstance makes the frame the
        // owner.
        const Window found = XGetSelectionOwner(m_display, instanceAtom(className, title));
        if (found == None)
            return false;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = found;
        // A _NET_ACTIVE_WINDOW request sent to the root asks an EWMH window manager to activate
        // the frame. Source indication 1 marks the request as coming from an application.
        event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        XSendEvent(m_display, DefaultRootWindow(m_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XMapRaised(m_display, found);
        XFlush(m_display);
        return true;
    }

    bool createMainWindow(const MainWindowSpec& spec, WindowManager& manager, WindowId window) override
    {
        m_spec = spec;
        m_manager = &manager;
        m_target = window;
        const int screen = DefaultScreen(m_display);
        const unsigned long white = WhitePixel(m_display, screen);
        const unsigned long black = BlackPixel(m_display, screen);
        // The frame is the main window's size plus the bar below it, so 240×320 gives 240×346. The
        // equal min and max size hints below keep it at that size.
        m_frame = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, spec.width,
                                      spec.height + kBarHeight, 0, black, white);
        m_main = XCreateSimpleWindow(m_display, m_frame, 0, 0, spec.width, spec.height, 0, black, white);
        m_status = XCreateSimpleWindow(m_display, m_main, 0, spec.statusTop, spec.width, spec.statusHeight, 0, black,
                                       white);
        XStoreName(m_display, m_frame, spec.title.c_str());
        // res_name is always "handscene"; res_class is the spec's class name.
        XClassHint hint{const_cast<char*>("handscene"), const_cast<char*>(spec.className.c_str())};
        XSetClassHint(m_display, m_frame, &hint);
        XSizeHints size{};
        size.flags = PMinSize | PMaxSize;
        size.min_width = size.max_width = spec.width;
        size.min_height = size.max_height = spec.height + kBarHeight;
        XSetWMNormalHints(m_display, m_frame, &size);
        // With WM_DELETE_WINDOW registered, closing the frame arrives as a ClientMessage, which
        // handle turns into the Exit command.
        m_deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(m_display, m_frame, &m_deleteWindow, 1);
        // Keys are taken on the frame only. The children get Expose events and, for the bar and
        // popup, clicks.
        XSelectInput(m_display, m_frame, KeyPressMask | KeyReleaseMask | FocusChangeMask);
        XSelectInput(m_display, m_status, ExposureMask);
        m_font = XLoadQueryFont(m_display, "fixed");
        m_gc = XCreateGC(m_display, m_frame, 0, nullptr);
        XSetForeground(m_display, m_gc, black);
        XSetBackground(m_display, m_gc, white);
        if (m_font != nullptr)
            XSetFont(m_display, m_gc, m_font->fid);
        Bool supported = False;
        // With detectable auto-repeat, a held key repeats KeyPress without a KeyRelease in
        // between, which `m_down` relies on to flag repeats.
        XkbSetDetectableAutoRepeat(m_display, True, &supported);
        // Key names that resolve to no keysym or keycode on this keyboard are left unbound.
        for (const KeyBinding& key : spec.keys) {
            const KeySym sym = XStringToKeysym(key.keyName.c_str());
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
            if (code != 0)
                m_keys[code] = key.scanCode;
        }
        // F1 and F2 act as the left and right soft keys.
        m_softKeyLeft = XKeysymToKeycode(m_display, XK_F1);
        m_softKeyRight = XKeysymToKeycode(m_display, XK_F2);
        // Claimed after the frame exists, since the frame becomes the owner, and before anything
        // is mapped. On refusal the windows are destroyed and nothing shows.
        if (!claimInstance(instanceAtom(spec.className, spec.title))) {
            destroyMainWindow();
            return false;
        }
        XMapSubwindows(m_display, m_main);
        XMapSubwindows(m_display, m_frame);
        XMapRaised(m_display, m_frame);
        XSync(m_display, False);
        // Started last, once every field the event thread reads has been set.
        m_events = std::thread([this] { eventLoop(); });
        return true;
    }

    bool createSoftKeys() override
    {
        const int screen = DefaultScreen(m_display);
        const unsigned long white = WhitePixel(m_display, screen);
        const unsigned long black = BlackPixel(m_display, screen);
        std::lock_guard<std::mutex> lock(m_drawMutex);
        // Placed just under the main window, inside the frame's extra kBarHeight rows.
        m_bar = XCreateSimpleWindow(m_display, m_frame, 0, m_spec.height, m_spec.width, kBarHeight - 1, 1, black,
                                    0xDDDDDD);
        // The popup's bottom lines up with the main window's bottom. With 3 items it is 20*3+4 =
        // 64 pixels tall at y = height - 64, two thirds as wide. It stays unmapped until showPopup
        // opens it.
        const int popupHeight = kItemHeight * static_cast<int>(m_spec.menu.leftItems.size()) + 4;
        m_popup = XCreateSimpleWindow(m_display, m_frame, 0, m_spec.height - popupHeight, m_spec.width * 2 / 3,
                                      popupHeight, 1, black, white);
        XSelectInput(m_display, m_bar, ExposureMask | ButtonPressMask);
        XSelectInput(m_display, m_popup, ExposureMask | ButtonPressMask);
        XMapWindow(m_display, m_bar);
        XFlush(m_display);
        return true;
    }

    void setStatusText(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_drawMutex);
        // Kept so that a later Expose can redraw it; callers on any thread share the lock with the
        // event thread.
        m_statusText = text;
        drawStatus();
    }

    void showMessageBox(const std::string& text, const std::string& caption) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }

    void destroyMainWindow() override
    {
        // Events are stopped first, so the event thread handles nothing for windows being
        // destroyed.
        stopEvents();
        std::lock_guard<std::mutex> lock(m_drawMutex);
        if (m_frame != 0) {
            // Destroying the frame takes its child windows with it. The ids are zeroed so that
            // repeated calls do nothing and hasNativeWindow turns false.
            XDestroyWindow(m_display, m_frame);
            XFreeGC(m_display, m_gc);
            XSync(m_display, False);
            m_frame = m_main = m_status = m_bar = m_popup = 0;
        }
    }

    bool hasNativeWindow() const override { return m_eglDisplay != nullptr && m_main != 0; }
    EGLNativeDisplayType eglNativeDisplay() override { return m_eglDisplay; }
    EGLNativeWindowType eglNativeWindow() override { return m_main; }

private:
    // The running instance is known by the selection its window owns: a window manager may put
    // the window anywhere in the tree, but the owner stays whoever claimed it. Looked at and
    // taken under a server grab, before the window shows, so that of two starts at the same
    // moment exactly one owns it; false when another instance does.
    bool claimInstance(Atom instance)
    {
        XGrabServer(m_display);
        const bool free = XGetSelectionOwner(m_display, instance) == None;
        if (free)
            XSetSelectionOwner(m_display, instance, m_frame, CurrentTime);
        XUngrabServer(m_display);
        XSync(m_display, False);
        return free;
    }

    Atom instanceAtom(const std::string& className, const std::string& title)
    {
        // Joins class and title: class "app" and title "Main" give "_HANDSCENE_INSTANCE_app_Main",
        // so only an instance with both equal counts as the same one.
        return XInternAtom(m_display, ("_HANDSCENE_INSTANCE_" + className + "_" + title).c_str(), False);
    }

    void stopEvents()
    {
        if (!m_events.joinable())
            return;
        // Set before the wake-up, so the loop sees it once poll returns.
        m_stopping = true;
        if (m_wakePipe[1] >= 0) {
            const char byte = 0;
            (void)!write(m_wakePipe[1], &byte, 1);
        }
        m_events.join();
    }

    void eventLoop()
    {
        pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        while (!m_stopping) {
            // Xlib may already hold events read off the socket, which polling the socket would not
            // show, so the queue is drained first.
            while (!m_stopping && XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                handle(event);
            }
            // The time-out covers a stop request when no wake pipe could be made.
            poll(fds, m_wakePipe[0] >= 0 ? 2 : 1, 100);
        }
    }

    void post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
    {
        m_manager->post({m_target, message, wParam, lParam});
    }

    void handle(XEvent& event)
    {
        switch (event.type) {
        case Expose: {
            std::lock_guard<std::mutex> lock(m_drawMutex);
            // Only the last Expose of a series redraws, and it redraws everything.
            if (event.xexpose.count == 0)
                drawAll();
            break;
        }
        case KeyPress:
        case KeyRelease:
            key(event.xkey.keycode, event.type == KeyPress);
            break;
        case ButtonPress:
            click(event.xbutton.window, event.xbutton.x, event.xbutton.y);
            break;
        // These are requests for the instance atom, which arrive because the frame owns that
        // selection.
        case SelectionRequest:
            refuse(event.xselectionrequest);
            break;
        case ClientMessage:
            // Closing the window from the desktop ends the program as Exit does.
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow)
                post(WM_COMMAND, static_cast<std::uintptr_t>(exitCommand()), 0);
            break;
        default:
            break;
        }
    }

    // The instance selection holds no data: whoever asks for it gets nothing rather than waiting.
    void refuse(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = None;
        reply.xselection.time = request.time;
        XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
        XFlush(m_display);
    }

    int exitCommand() const
    {
        // Found by its label, first in the Options list and then on the right soft key. The result
        // is 0 when neither is labelled Exit.
        for (const MenuItem& item : m_spec.menu.leftItems)
            if (item.label == "Exit")
                return item.command;
        return m_spec.menu.rightLabel == "Exit" ? m_spec.menu.rightCommand : 0;
    }

    void key(unsigned keycode, bool pressed)
    {
        // The right soft key works even while the popup is open, closing the popup before posting
        // its command. It is honoured only once createSoftKeys has made the bar.
        if (pressed && keycode == m_softKeyRight && m_bar != 0) {
            std::lock_guard<std::mutex> lock(m_drawMutex);
            showPopup(false);
            post(WM_COMMAND, static_cast<std::uintptr_t>(m_spec.menu.rightCommand), 0);
            return;
        }
        // While the popup is open it takes every key: releases are dropped and none reaches the
        // application.
        if (m_popupOpen) {
            if (!pressed)
                return;
            const KeySym sym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(keycode), 0, 0);
            const int count = static_cast<int>(m_spec.menu.leftItems.size());
            std::lock_guard<std::mutex> lock(m_drawMutex);
            // Selection wraps around: with 3 items, Up from 0 gives (0+3-1)%3 = 2.
            if (sym == XK_Up)
                m_selected = (m_selected + count - 1) % count;
            else if (sym == XK_Down)
                m_selected = (m_selected + 1) % count;
            else if (sym == XK_Return || sym == XK_KP_Enter)
                choose(m_selected);
            else if (sym == XK_Escape || keycode == m_softKeyLeft)
                showPopup(false);
            // Draws nothing when the key just closed the popup.
            drawPopup();
            return;
        }
        if (pressed && keycode == m_softKeyLeft && m_popup != 0) {
            std::lock_guard<std::mutex> lock(m_drawMutex);
            showPopup(true);
            return;
        }
        auto it = m_keys.find(keycode);
        if (it == m_keys.end())
            return;
        if (pressed) {
            // A second press with no release in between is a repeat; the release clears it.
            const bool repeat = !m_down.insert(keycode).second;
            post(WM_KEYDOWN, 0, keyDownLParam(it->second, repeat));
        } else {
            m_down.erase(keycode);
            post(WM_KEYUP, 0, keyUpLParam(it->second));
        }
    }

    void click(Window window, int x, int y)
    {
        std::lock_guard<std::mutex> lock(m_drawMutex);
        if (window == m_bar) {
            // The left half of the bar is the Options key, which toggles the popup; the right half
            // acts as the right soft key. With width 240, x = 119 opens Options and x = 120 does
            // not.
            if (x < m_spec.width / 2)
                showPopup(!m_popupOpen);
            else {
                showPopup(false);
                post(WM_COMMAND, static_cast<std::uintptr_t>(m_spec.menu.rightCommand), 0);
            }
        } else if (window == m_popup) {
            // Rows start 2 pixels down and are kItemHeight tall, so y = 45 picks (45-2)/20 = item
            // 2.
            const int index = (y - 2) / kItemHeight;
            if (index >= 0 && index < static_cast<int>(m_spec.menu.leftItems.size()))
                choose(index);
        }
    }

    // Expects m_drawMutex held.
    void choose(int index)
    {
        // Closed before posting, so the popup is gone whatever the command then does.
        showPopup(false);
        post(WM_COMMAND, static_cast<std::uintptr_t>(m_spec.menu.leftItems[index].command), 0);
    }

    void showPopup(bool open)
    {
        // Setting the state it already has does nothing, so no map or unmap is repeated.
        if (m_popup == 0 || open == m_popupOpen)
            return;
        m_popupOpen = open;
        if (open) {
            // Opening always selects the first item; the popup's Expose then draws it.
            m_selected = 0;
            XMapRaised(m_display, m_popup);
        } else {
            XUnmapWindow(m_display, m_popup);
        }
        XFlush(m_display);
    }

    void text(Window window, int x, int y, const std::string& s)
    {
        // Without the "fixed" font nothing is drawn, but the windows and menu still work.
        if (m_font != nullptr)
            XDrawString(m_display, window, m_gc, x, y, s.c_str(), static_cast<int>(s.size()));
    }

    void drawStatus()
    {
        if (m_status == 0)
            return;
        XClearWindow(m_display, m_status);
        text(m_status, 4, 16, m_statusText);
        XFlush(m_display);
    }

    void drawPopup()
    {
        if (m_popup == 0 || !m_popupOpen)
            return;
        XClearWindow(m_display, m_popup);
        for (std::size_t i = 0; i < m_spec.menu.leftItems.size(); ++i) {
            const MenuItem& item = m_spec.menu.leftItems[i];
            const int top = 2 + static_cast<int>(i) * kItemHeight;
            if (static_cast<int>(i) == m_selected)
                XDrawRectangle(m_display, m_popup, m_gc, 1, top, m_spec.width * 2 / 3 - 3, kItemHeight - 1);
            // An item with a group shows as "group > label".
            text(m_popup, 8, top + 14, item.group.empty() ? item.label : item.group + " > " + item.label);
        }
        XFlush(m_display);
    }

    void drawAll()
    {
        drawStatus();
        if (m_bar != 0) {
            XClearWindow(m_display, m_bar);
            text(m_bar, 8, 17, m_spec.menu.leftLabel);
            // The right label is right-aligned by its measured width: width 240 and a 24-pixel
            // label start it at 240-8-24 = 208.
            const int width = m_font != nullptr ? XTextWidth(m_font, m_spec.menu.rightLabel.c_str(),
                                                             static_cast<int>(m_spec.menu.rightLabel.size()))
                                                : 0;
            text(m_bar, m_spec.width - 8 - width, 17, m_spec.menu.rightLabel);
        }
        drawPopup();
        XFlush(m_display);
    }

    Display* m_display = nullptr;
    Display* m_eglDisplay = nullptr;
    int m_wakePipe[2] = {-1, -1};
    MainWindowSpec m_spec;
    WindowManager* m_manager = nullptr;
    WindowId m_target = 0;
    Window m_frame = 0, m_main = 0, m_status = 0, m_bar = 0, m_popup = 0;
    Atom m_deleteWindow = 0;
    GC m_gc = nullptr;
    XFontStruct* m_font = nullptr;
    // Maps an X keycode to the scan code that the spec bound to it.
    std::map<unsigned, std::uint8_t> m_keys;
    // Keycodes pressed and not yet released.
    std::set<unsigned> m_down;
    unsigned m_softKeyLeft = 0, m_softKeyRight = 0;
    // Taken around drawing and popup changes, which both the event thread and callers make.
    std::mutex m_drawMutex;
    std::string m_statusText;
    bool m_popupOpen = false;
    int m_selected = 0;
    // Read by the event thread and set by stopEvents on another thread.
    std::atomic<bool> m_stopping{false};
    std::thread m_events;
};

}

std::unique_ptr<WindowBackend> makeX11Backend()
{
    // Throws std::runtime_error when no X display can be opened.
    return std::make_unique<X11Backend>();
}

}
