/*
 * Routes messages to window procedures in the manner of a Win32 message loop, with one UI thread
 * owning the windows. Posted messages queue for `getMessage` and `dispatch`. A message sent from
 * another thread waits in `m_sent` until the UI thread runs it inside `getMessage` or
 * `waitServingSent`, and its sender blocks until the result is filled in. One mutex guards the
 * window map and both queues, and `m_changed` wakes either side.
 */
#include "handscene/platform/WindowManager.h"

#include <stdexcept>

namespace handscene {

WindowManager::WindowManager() : m_uiThread(std::this_thread::get_id()) {}

WindowId WindowManager::createWindow(WindowProc proc)
{
    if (!onUiThread())
        throw std::logic_error("windows are created on the UI thread");
    WindowId id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_windows[id] = std::make_shared<WindowProc>(std::move(proc));
    }
    // A procedure that answers WM_CREATE with -1 refuses the window, which is then removed and
    // reported as id 0.
    if (callProc({id, WM_CREATE, 0, 0}) == -1) {
        destroyWindow(id);
        return 0;
    }
    return id;
}

void WindowManager::destroyWindow(WindowId window)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_windows.erase(window);
        // Senders still waiting on the window get 0 now rather than never.
        for (auto it = m_sent.begin(); it != m_sent.end();) {
            if ((*it)->message.window == window) {
                (*it)->done = true;
                it = m_sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    m_changed.notify_all();
}

bool WindowManager::isWindow(WindowId window) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_windows.count(window) != 0;
}

void WindowManager::post(const Message& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(message);
    }
    m_changed.notify_all();
}

std::intptr_t WindowManager::send(const Message& message)
{
    if (onUiThread())
        return callProc(message);
    SentMessage sent{message};
    std::unique_lock<std::mutex> lock(m_mutex);
    // Checked under the same lock as the enqueue, so destroyWindow either runs first and this
    // returns 0, or runs later and releases the waiting sender.
    if (m_windows.count(message.window) == 0)
        return 0;
    m_sent.push_back(&sent);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return sent.done; });
    return sent.result;
}

void WindowManager::setWindowText(WindowId window, const std::string& text)
{
    // The string is passed by address; send returns only after the procedure has run, so the
    // string outlives its use.
    send({window, WM_SETTEXT, 0, reinterpret_cast<std::intptr_t>(&text)});
}

std::intptr_t WindowManager::callProc(const Message& message)
{
    // The procedure is copied out under the lock and called without it. It may therefore post,
    // send or destroy windows without deadlocking on the non-recursive mutex, and it stays alive
    // even if erased meanwhile.
    std::shared_ptr<WindowProc> proc;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_windows.find(message.window);
        if (it == m_windows.end())
            return 0;
        proc = it->second;
    }
    return (*proc)(message.window, message.message, message.wParam, message.lParam);
}

void WindowManager::serveSent(std::unique_lock<std::mutex>& lock)
{
    while (!m_sent.empty()) {
        SentMessage* sent = m_sent.front();
        m_sent.pop_front();
        // Unlocked because callProc takes the mutex itself and the procedure may call back into
        // the manager.
        lock.unlock();
        const std::intptr_t result = callProc(sent->message);
        lock.lock();
        sent->result = result;
        sent->done = true;
        m_changed.notify_all();
    }
}

bool WindowManager::getMessage(Message& message)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        serveSent(lock);
        if (!m_posted.empty()) {
            message = m_posted.front();
            m_posted.pop_front();
            // WM_QUIT still fills `message`, so the caller can read the exit code from wParam when
            // this returns false.
            return message.message != WM_QUIT;
        }
        m_changed.wait(lock, [&] { return !m_sent.empty() || !m_posted.empty(); });
    }
}

std::intptr_t WindowManager::dispatch(const Message& message)
{
    return callProc(message);
}

void WindowManager::postQuit(int exitCode)
{
    post({0, WM_QUIT, static_cast<std::uintptr_t>(exitCode), 0});
}

bool WindowManager::hasPosted(const std::function<bool(const Message&)>& match) const
{
    // `match` runs with the mutex held, so it must not call into this manager.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Message& message : m_posted)
        if (match(message))
            return true;
    return false;
}

void WindowManager::waitServingSent(const std::function<bool()>& done, std::chrono::milliseconds poll)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        serveSent(lock);
        lock.unlock();
        if (done())
            return;
        lock.lock();
        // `done` can change without any notification on `m_changed`, so the wait times out after
        // `poll` to test it again.
        m_changed.wait_for(lock, poll, [&] { return !m_sent.empty(); });
    }
}

}
