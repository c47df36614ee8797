#ifndef HANDSCENE_TEST_RECORDINGWINDOW_H
#define HANDSCENE_TEST_RECORDINGWINDOW_H

#include "handscene/SensorCommands.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace handscene_test {

// A main window that records what the sensor side sends it, answering each call on the
// caller's thread as a window answers a sent message. Commands can be handed on, as the real
// window hands "Connect Sensor" to the sensor side, and a status can hold its caller.
class RecordingWindow : public handscene::MainWindowLink {
public:
    void sendKeyDown(unsigned long lParam) override;
    void sendCommand(int commandId) override;
    void setStatus(const std::string& text) override;

    void onCommand(std::function<void(int)> handler);
    // Called with each status once it is recorded, still inside the caller's call.
    void onStatus(std::function<void(const std::string&)> handler);

    std::vector<unsigned long> keys() const;
    std::vector<int> commands() const;
    std::vector<std::string> statuses() const;
    size_t callCount() const;

    // Waits up to `limit` for the condition on the recorded calls; true when it holds.
    bool waitForKeys(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    bool waitForStatus(const std::string& text, int occurrences = 1,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    template <class Value, class Handler>
    void recordThenHandOn(std::vector<Value>& calls, const Handler& handlerSlot, const Value& value);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<unsigned long> m_keys;
    std::vector<int> m_commands;
    std::vector<std::string> m_statuses;
    std::function<void(int)> m_commandHandler;
    std::function<void(const std::string&)> m_statusHandler;
};

}

#endif
