#ifndef HANDSCENE_PLATFORM_WINDOWMANAGER_H
#define HANDSCENE_PLATFORM_WINDOWMANAGER_H

#include "handscene/platform/Messages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace handscene {

// The window registry and the message queue of the one UI thread (the thread that made it).
// Posted messages wait in the queue; sent messages are handled on the UI thread while the
// sender waits, and are served whenever the UI thread waits for anything here.
class WindowManager {
public:
    WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Registers a window; its WM_CREATE is handled before this returns (UI thread only).
    // A WM_CREATE result of -1 destroys the window again and returns 0.
    WindowId createWindow(WindowProc proc);
    // Messages still being sent to the window are answered with 0.
    void destroyWindow(WindowId window);
    bool isWindow(WindowId window) const;

    // Any thread. Messages to a window that no longer exists are dropped.
    void post(const Message& message);
    // Any thread: handled on the UI thread, the caller waiting; 0 when the window is gone.
    std::intptr_t send(const Message& message);
    // The text of a window as WM_SETTEXT delivers it (lParam points to a std::string).
    void setWindowText(WindowId window, const std::string& text);

    // UI thread: the next posted message, serving sent ones meanwhile; false on WM_QUIT, whose
    // wParam is then in `message`.
    bool getMessage(Message& message);
    std::intptr_t dispatch(const Message& message);
    void postQuit(int exitCode);
    // Any thread: whether a posted message that `match` accepts waits in the queue.
    bool hasPosted(const std::function<bool(const Message&)>& match) const;

    // UI thread: waits until done() holds, serving sent messages; done() is polled at least
    // every `poll` and whenever a message arrives.
    void waitServingSent(const std::function<bool()>& done,
                         std::chrono::milliseconds poll = std::chrono::milliseconds(5));

    bool onUiThread() const { return std::this_thread::get_id() == m_uiThread; }

private:
    struct SentMessage {
        Message message;
        std::intptr_t result = 0;
        bool done = false;
    };
    std::intptr_t callProc(const Message& message);
    // Handles every queued sent message; expects the lock held, releases it around each call.
    void serveSent(std::unique_lock<std::mutex>& lock);

    const std::thread::id m_uiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<WindowId, std::shared_ptr<WindowProc>> m_windows;
    WindowId m_nextId = 1;
    std::deque<Message> m_posted;
    std::deque<SentMessage*> m_sent;
};

}

#endif
