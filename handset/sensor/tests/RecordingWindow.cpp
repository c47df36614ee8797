/*
 * Stands in for a window in tests. It records every key, command and status it is sent under one
 * mutex, and each change wakes waiters through a condition variable. Commands and statuses are
 * also handed on to handlers a test installs. waitForKeys and waitForStatus let a test block until
 * enough calls arrive or a time limit passes.
 */
#include "RecordingWindow.h"

#include <algorithm>

namespace handscene_test {

void RecordingWindow::sendKeyDown(unsigned long lParam)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys.push_back(lParam);
    // Key downs have no handler; they only wake waiters.
    m_changed.notify_all();
}

void RecordingWindow::sendCommand(int commandId)
{
    recordThenHandOn(m_commands, m_commandHandler, commandId);
}

void RecordingWindow::setStatus(const std::string& text)
{
    recordThenHandOn(m_statuses, m_statusHandler, text);
}

// The handler runs outside the lock, so that it may call back into the window.
template <class Value, class Handler>
void RecordingWindow::recordThenHandOn(std::vector<Value>& calls, const Handler& handlerSlot, const Value& value)
{
    // Copied under the lock, so a handler replaced by onCommand or onStatus during the call does
    // not change the one being run.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        calls.push_back(value);
        handler = handlerSlot;
        m_changed.notify_all();
    }
    if (handler)
        handler(value);
}

void RecordingWindow::onCommand(std::function<void(int)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commandHandler = std::move(handler);
}

void RecordingWindow::onStatus(std::function<void(const std::string&)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusHandler = std::move(handler);
}

std::vector<unsigned long> RecordingWindow::keys() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keys;
}

std::vector<int> RecordingWindow::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<std::string> RecordingWindow::statuses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statuses;
}

size_t RecordingWindow::callCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts all three kinds together, e.g. 2 keys, 1 command and 0 statuses give 3.
    return m_keys.size() + m_commands.size() + m_statuses.size();
}

bool RecordingWindow::waitForKeys(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With a predicate, wait_for returns the predicate's final value: true at once if enough keys
    // already arrived, false if the limit passed first.
    return m_changed.wait_for(lock, limit, [&] { return m_keys.size() >= count; });
}

bool RecordingWindow::waitForStatus(const std::string& text, int occurrences, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts exact matches only, so the same status sent twice needs occurrences 2.
    return m_changed.wait_for(lock, limit, [&] {
        return std::count(m_statuses.begin(), m_statuses.end(), text) >= occurrences;
    });
}

}
