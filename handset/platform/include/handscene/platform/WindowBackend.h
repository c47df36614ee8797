#ifndef HANDSCENE_PLATFORM_WINDOWBACKEND_H
#define HANDSCENE_PLATFORM_WINDOWBACKEND_H

#include "handscene/platform/Messages.h"

#include <EGL/egl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace handscene {

class WindowManager;

struct MenuItem {
    std::string group; // the submenu it sits in, empty for the popup itself
    std::string label;
    int command;
};

// A soft-key bar: the left key opens a popup of items, the right key gives one command.
struct SoftKeyMenu {
    std::string leftLabel;
    std::vector<MenuItem> leftItems;
    std::string rightLabel;
    int rightCommand = 0;
};

// A key of the keyboard (an X keysym name such as "Left") and the device scan code it stands for.
struct KeyBinding {
    std::string keyName;
    std::uint8_t scanCode;
};

struct MainWindowSpec {
    std::string className;
    std::string title;
    SoftKeyMenu menu;
    std::vector<KeyBinding> keys;
    int width = 320;
    int height = 294;        // the main window, above the soft-key bar
    int statusTop = 160;     // the status line inside the main window
    int statusHeight = 25;
};

// Where the window system's windows are: a real display, or nothing at all for tests. Input
// arrives as messages posted to the main window: WM_KEYDOWN / WM_KEYUP with the device's
// lParam, WM_COMMAND for menu items.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Brings a running window of this class and title to the front; false when there is none.
    virtual bool activateExisting(const std::string& className, const std::string& title) = 0;
    // Shows the main window; `window` receives its input through `manager`.
    virtual bool createMainWindow(const MainWindowSpec& spec, WindowManager& manager, WindowId window) = 0;
    // The soft-key bar of the main window; false when it cannot be made.
    virtual bool createSoftKeys() = 0;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void showMessageBox(const std::string& text, const std::string& caption) = 0;
    virtual void destroyMainWindow() = 0;
    // What EGL draws on: a native display and window, or none (EGL then draws off-screen).
    virtual bool hasNativeWindow() const = 0;
    virtual EGLNativeDisplayType eglNativeDisplay() = 0;
    virtual EGLNativeWindowType eglNativeWindow() = 0;
};

// The X11 back-end on $DISPLAY; throws std::runtime_error when no display can be opened.
std::unique_ptr<WindowBackend> makeX11Backend();
// No windows: status and message boxes are kept for whoever asks (HeadlessBackend.h).
std::unique_ptr<WindowBackend> makeHeadlessBackend();

// lParam of the device's key messages: the scan code in bits 16-23, the previous-state bit 30
// on repeats and key-ups, the transition bit 31 on key-ups, and a repeat count of 1.
std::intptr_t keyDownLParam(std::uint8_t scanCode, bool repeat);
std::intptr_t keyUpLParam(std::uint8_t scanCode);

}

#endif
