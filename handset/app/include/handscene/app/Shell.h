#ifndef HANDSCENE_APP_SHELL_H
#define HANDSCENE_APP_SHELL_H

#include "handscene/SensorCommands.h"
#include "handscene/app/Carousel.h"
#include "handscene/app/KeyTable.h"
#include "handscene/app/RenderThread.h"
#include "handscene/app/StepCounters.h"
#include "handscene/platform/BrowserLauncher.h"
#include "handscene/platform/HttpClient.h"
#include "handscene/platform/Settings.h"
#include "handscene/platform/WindowBackend.h"
#include "handscene/platform/WindowManager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace handscene {

class NamedMutex;

// What one build of the program makes of the shell.
struct ShellConfig {
    std::string className = "ZOV";
    std::string title;
    SoftKeyMenu menu;
    std::vector<KeyBinding> keys;
    std::string statusCreationText;
    std::string loadingText;    // shown while loading; none when empty
    int firstUser = 1;
    KeyRules keyRules;
    bool gesturesNeedEnabling = true; // the gesture key works only after "Enable"
    // Fills the carousel's content on the UI thread before any message is handled, stopping
    // early when `leaving` says the user has asked to leave; a non-zero result shows "Loading
    // failed" (unless the program is leaving) and no world is built.
    std::function<int(CarouselContent&, const AbortCheck& leaving)> loadContent;
    // The browser address of a user's item (the video key); none in builds without one.
    std::function<std::string(int user, int item)> videoUrl;
    // Runs once the window shows (the earlier build holds the backlight here).
    std::function<void()> afterShow;
};

// The program's shell: the single instance, the main window with its soft keys and status line,
// start-up, the window procedure and the Exit sequence.
class Shell : public MainWindowLink {
public:
    Shell(ShellConfig config, Settings settings, WindowBackend& backend, SensorCommands& sensor);
    ~Shell() override;

    // The whole program: returns the exit code.
    int run();

    // The steps of run(), for whoever drives the shell in parts.
    bool initInstance();
    int loadContent();
    int messageLoop();

    std::intptr_t mainWindowProc(WindowId window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    // MainWindowLink: from any thread, handled on the UI thread while the caller waits.
    void sendKeyDown(unsigned long lParam) override;
    void sendCommand(int commandId) override;
    void setStatus(const std::string& text) override;

    WindowManager& windowManager() { return m_windows; }
    StepCounters& counters() { return m_counters; }
    Carousel* carousel() { return m_carousel.get(); }
    RenderThread* renderThread() { return m_renderThread.get(); }
    WindowId mainWindow() const { return m_mainWindow; }
    bool gestureEnabled() const { return m_gestureEnabled; }
    bool capturing() const { return m_capturing; }
    bool recordMode() const { return m_recordMode; }
    std::string statusText() const;
    // Exit (or the window's close) waits in the queue.
    bool exitRequested() const;
    // Any thread: asks the program to leave as Exit does; false while there is no main window
    // to ask.
    bool requestExit();
    // Browser launches of the video key (the address), for whoever watches.
    std::function<void(const std::string&)> onBrowserLaunch;

private:
    void onCreate(WindowId window);
    void onKeyDown(std::uint16_t highWord);
    void onKeyUp(std::uint16_t highWord);
    void onCommand(int command);
    void addSteps(NamedMutex& mutex, std::atomic<std::uint8_t>& counter, int steps);
    void openVideo();
    void exitProgram();

    ShellConfig m_config;
    Settings m_settings;
    WindowBackend& m_backend;
    SensorCommands& m_sensor;
    WindowManager m_windows;
    std::atomic<WindowId> m_mainWindow{0};
    // False when the main window could not show (another instance claimed first).
    bool m_mainWindowShown = false;
    // Set once Exit has cancelled the load: only that Exit is served.
    bool m_loadCancelled = false;
    std::atomic<WindowId> m_statusWindow{0};
    mutable std::mutex m_statusMutex;
    std::string m_statusText;
    StepCounters m_counters;
    std::shared_ptr<NamedMutex> m_turnMutex;
    std::shared_ptr<NamedMutex> m_scrollMutex;
    std::atomic<bool> m_gestureEnabled{false};
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_recordMode{false};
    std::unique_ptr<Carousel> m_carousel;
    std::unique_ptr<RenderThread> m_renderThread;
    BrowserQueue m_browsers;
};

}

#endif
