/*
 * Runs the program's single main window. run first defers to an instance that is already open,
 * then creates the window, loads the carousel, starts the render thread and pumps messages until
 * quit. Key messages become step counts in the shared counters, each guarded by a named mutex, and
 * the render thread consumes them. Status texts pass through a status window whose procedure
 * stores them under m_statusMutex and hands them to the backend. exitProgram stops the render
 * thread before it tears down the windows, the sensor and the backend, and only then posts quit.
 */
#include "handscene/app/Shell.h"

#include "handscene/CarouselKeys.h"
#include "handscene/GestureRecogniser.h"
#include "handscene/app/Commands.h"
#include "handscene/platform/BrowserLauncher.h"
#include "handscene/platform/NamedMutex.h"

#include <cstdio>

namespace handscene {

// Gestures start enabled unless the config says they need enabling; in that case only
// IDM_GESTURE_ENABLE turns them on.
Shell::Shell(ShellConfig config, Settings settings, WindowBackend& backend, SensorCommands& sensor)
    : m_config(std::move(config)),
      m_settings(std::move(settings)),
      m_backend(backend),
      m_sensor(sensor),
      m_turnMutex(NamedMutex::open(TURN_MUTEX)),
      m_scrollMutex(NamedMutex::open(SCROLL_MUTEX)),
      m_gestureEnabled(!m_config.gesturesNeedEnabling),
      m_browsers(m_settings.browser, m_settings.browserWaitMs)
{
}

Shell::~Shell()
{
    // A shell left without Exit still stops its thread before the scene goes.
    m_renderThread.reset();
}

int Shell::run()
{
    // When an existing window was brought forward, run returns 0 without starting a loop of its
    // own.
    if (m_backend.activateExisting(m_config.className, m_config.title))
        return 0;
    if (!initInstance()) {
        // A start at the same moment may have claimed the instance first: that one runs.
        if (m_backend.activateExisting(m_config.className, m_config.title))
            return 0;
        std::printf("failed to initialize instance!!!\n");
        return 0;
    }
    // The message loop runs whatever the load result, so Exit still works after a failed or
    // cancelled load.
    if (loadContent() != 0) {
        if (exitRequested())
            m_loadCancelled = true; // Exit ended the load: it is all that is left to serve
        else
            setStatus("Loading failed");
    }
    return messageLoop();
}

bool Shell::initInstance()
{
    const WindowId window = m_windows.createWindow(
        [this](WindowId id, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
            return mainWindowProc(id, message, wParam, lParam);
        });
    // m_mainWindowShown is set only by onCreate, so this check needs WM_CREATE to have been
    // handled by the time createWindow returns.
    if (window == 0 || !m_mainWindowShown)
        return false;
    m_mainWindow = window;
    // afterShow runs only once the window is shown and m_mainWindow is set. runProgram wraps it to
    // clear leftover saves at this point.
    if (m_config.afterShow)
        m_config.afterShow();
    return true;
}

int Shell::loadContent()
{
    CarouselContent content;
    // The abort check looks for a posted Exit, which lets a long load stop early.
    const int result = m_config.loadContent(content, [this] { return exitRequested(); });
    if (result != 0)
        return result;
    // The carousel must exist before the render thread, which holds a reference to it. exitProgram
    // and the destructor stop the thread first.
    m_carousel = std::make_unique<Carousel>(std::move(content), m_config.firstUser);
    m_carousel->buildWorld();
    m_renderThread = std::make_unique<RenderThread>(*m_carousel, m_counters, m_backend,
                                                    [this](const std::string& text) { setStatus(text); });
    m_renderThread->start();
    if (m_carousel->hasStatusTexts())
        setStatus(m_carousel->currentUserName());
    return 0;
}

int Shell::messageLoop()
{
    Message message;
    while (m_windows.getMessage(message))
        m_windows.dispatch(message);
    return static_cast<int>(message.wParam);
}

std::intptr_t Shell::mainWindowProc(WindowId window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Takes bits 16 to 31 of lParam; for example, lParam 0x00480001 gives 0x0048.
    const std::uint16_t highWord = static_cast<std::uint16_t>((static_cast<std::uintptr_t>(lParam) >> 16) & 0xFFFF);
    // Keys and commands given while a load that Exit cancelled was running wait in the queue
    // before that Exit: the program leaves without acting on them (no browser, capture or
    // sensor on the way out).
    if (m_loadCancelled && (message == WM_KEYDOWN || message == WM_KEYUP ||
                            (message == WM_COMMAND && (wParam & 0xFFFF) != IDM_EXIT)))
        return 0;
    switch (message) {
    case WM_CREATE:
        onCreate(window);
        return 0;
    case WM_KEYDOWN:
        onKeyDown(highWord);
        return 0;
    case WM_KEYUP:
        onKeyUp(highWord);
        return 0;
    case WM_COMMAND:
        onCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    default:
        return 0;
    }
}

void Shell::onCreate(WindowId window)
{
    MainWindowSpec spec;
    spec.className = m_config.className;
    spec.title = m_config.title;
    spec.menu = m_config.menu;
    spec.keys = m_config.keys;
    m_mainWindowShown = m_backend.createMainWindow(spec, m_windows, window);
    if (!m_mainWindowShown)
        return;
    if (!m_backend.createSoftKeys())
        m_backend.showMessageBox("Failed to create soft keys.", "Error");
    // lParam carries a pointer to a std::string. The text is stored under m_statusMutex so
    // statusText can read it from other threads, then passed to the backend.
    m_statusWindow = m_windows.createWindow([this](WindowId, unsigned message, std::uintptr_t, std::intptr_t lParam) {
        if (message == WM_SETTEXT) {
            const std::string& text = *reinterpret_cast<const std::string*>(lParam);
            {
                std::lock_guard<std::mutex> lock(m_statusMutex);
                m_statusText = text;
            }
            m_backend.setStatusText(text);
        }
        return std::intptr_t(0);
    });
    // The loading text, when one is set, overwrites the creation text at once.
    m_windows.setWindowText(m_statusWindow, m_config.statusCreationText);
    if (!m_config.loadingText.empty())
        m_windows.setWindowText(m_statusWindow, m_config.loadingText);
}

// The counter is 8 bits, so the sum wraps: 250 + 10 leaves 4. If the lock is not won within the
// timeout, the press is dropped.
void Shell::addSteps(NamedMutex& mutex, std::atomic<std::uint8_t>& counter, int steps)
{
    NamedMutex::Lock lock(mutex, STEP_MUTEX_TIMEOUT);
    if (lock.held())
        counter = static_cast<std::uint8_t>(counter + steps);
}

void Shell::onKeyDown(std::uint16_t highWord)
{
    switch (keyDownAction(highWord, m_config.keyRules)) {
    case KeyAction::GestureStart:
        if (m_gestureEnabled) {
            m_sensor.beginGestureCapture();
            m_capturing = true;
        }
        break;
    case KeyAction::OpenVideo:
        if (m_config.videoUrl)
            openVideo();
        break;
    case KeyAction::PrevItem:
        addSteps(*m_scrollMutex, m_counters.prevItemSteps, Carousel::SCROLL_FRAMES);
        break;
    case KeyAction::NextItem:
        addSteps(*m_scrollMutex, m_counters.nextItemSteps, Carousel::SCROLL_FRAMES);
        break;
    case KeyAction::PrevUser:
        addSteps(*m_turnMutex, m_counters.prevUserSteps, Carousel::TURN_FRAMES);
        break;
    case KeyAction::NextUser:
        addSteps(*m_turnMutex, m_counters.nextUserSteps, Carousel::TURN_FRAMES);
        break;
    default:
        break;
    }
}

void Shell::onKeyUp(std::uint16_t highWord)
{
    // A capture ends only if one was begun while gestures were enabled.
    if (keyUpAction(highWord, m_config.keyRules) != KeyAction::GestureEnd || !m_gestureEnabled || !m_capturing)
        return;
    const SensorCommands::GestureOutcome outcome = m_sensor.endGestureCapture(m_recordMode);
    setStatus(gestureStatusText(m_recordMode, outcome));
    // A recognised gesture moves the carousel as its key would.
    static const unsigned long keys[] = {kKeyPrevUser, kKeyNextUser, kKeyPrevItem, kKeyNextItem};
    // Outcomes 0 to 3 map in order to previous user, next user, previous item and next item.
    // Record mode and any other number move nothing.
    if (!m_recordMode && outcome.number >= 0 && outcome.number < 4)
        sendKeyDown(keys[outcome.number]);
    m_capturing = false;
}

void Shell::onCommand(int command)
{
    switch (command) {
    case IDM_CONNECT_SENSOR:
        m_sensor.connectSensor(*this);
        break;
    case IDM_EXIT:
        exitProgram();
        break;
    case IDM_GESTURE_RECORD:
        m_recordMode = true;
        m_sensor.restartRecording();
        break;
    case IDM_GESTURE_RECOGNIZE:
        m_recordMode = false;
        break;
    case IDM_TILT_DISABLE:
        m_sensor.setTiltEnabled(false);
        break;
    case IDM_TILT_ENABLE:
        m_sensor.setTiltEnabled(true);
        break;
    case IDM_GESTURE_ENABLE:
        // Enable and Disable do nothing in builds where gestures are always on.
        if (m_config.gesturesNeedEnabling)
            m_gestureEnabled = true;
        break;
    case IDM_GESTURE_DISABLE:
        if (m_config.gesturesNeedEnabling)
            m_gestureEnabled = false;
        break;
    default:
        break;
    }
}

void Shell::openVideo()
{
    // Before the carousel exists, the first user and item 0 are used.
    const int user = m_carousel ? m_carousel->currentUser() : m_config.firstUser;
    const int item = m_carousel ? m_carousel->currentItem(user) : 0;
    const std::string url = m_config.videoUrl(user, item);
    if (onBrowserLaunch)
        onBrowserLaunch(url);
    // When the browser queue is full, the press is only logged.
    if (!m_browsers.open(url))
        std::printf("Video key ignored: %zu videos wait for the browser\n", BrowserQueue::MAX_WAITING);
}

void Shell::exitProgram()
{
    if (m_renderThread) {
        m_renderThread->requestStop();
        // The thread may be delivering a status text, which needs this thread to finish its frame.
        m_windows.waitServingSent([this] { return m_renderThread->finished(); });
        m_renderThread->join();
    }
    // Senders still waiting on the windows (the accelerometer thread) are answered now, so
    // stopping the link below cannot wait on a message that this thread would never serve.
    const WindowId main = m_mainWindow.exchange(0);
    m_windows.destroyWindow(m_statusWindow.exchange(0));
    m_windows.destroyWindow(main);
    m_sensor.shutdown();
    m_backend.destroyMainWindow();
    m_windows.postQuit(0);
}

void Shell::sendKeyDown(unsigned long lParam)
{
    m_windows.send({m_mainWindow, WM_KEYDOWN, 0, static_cast<std::intptr_t>(lParam)});
}

void Shell::sendCommand(int commandId)
{
    m_windows.send({m_mainWindow, WM_COMMAND, static_cast<std::uintptr_t>(commandId), 0});
}

void Shell::setStatus(const std::string& text)
{
    m_windows.setWindowText(m_statusWindow, text);
}

bool Shell::exitRequested() const
{
    // Scans the posted queue for an Exit command aimed at the main window. The load passes this as
    // its abort check.
    return m_windows.hasPosted([this](const Message& message) {
        return message.window == m_mainWindow && message.message == WM_COMMAND &&
               (message.wParam & 0xFFFF) == IDM_EXIT;
    });
}

bool Shell::requestExit()
{
    // Returns false before the window exists or after exit, so the caller knows no Exit was
    // posted.
    const WindowId window = m_mainWindow;
    if (window == 0)
        return false;
    m_windows.post({window, WM_COMMAND, IDM_EXIT, 0});
    return true;
}

std::string Shell::statusText() const
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_statusText;
}

}
