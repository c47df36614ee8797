#include "handscene/AccelerometerLink.h"

#include "handscene/CarouselKeys.h"
#include "handscene/FrameReader.h"

#include <chrono>
#include <system_error>

namespace handscene {

namespace {

// The sensor's own commands, sent exactly so.
const char* const kSetupLines[] = {"+++\r", "atsi,2\r", "atsi,8\r", "atsi,14\r"};
const char* const kFastModeLine = "atmf\r";
constexpr int kSettleAfterOpenMs = 600;
constexpr int kSettleAfterSetupLineMs = 200;
constexpr int kSettleAfterFastModeMs = 500;

}

AccelerometerLink::AccelerometerLink(std::string devicePath, GestureCapture& capture)
    : m_devicePath(std::move(devicePath))
    , m_capture(capture)
{
}

AccelerometerLink::~AccelerometerLink()
{
    stop();
}

bool AccelerometerLink::start(MainWindowLink& window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping || m_running)
        return false;
    try {
        // The new thread takes m_predecessor only once this lock is released.
        std::thread next(&AccelerometerLink::run, this, std::ref(window));
        m_predecessor = std::move(m_thread);
        m_thread = std::move(next);
    } catch (const std::system_error&) {
        return false;
    }
    m_running = true;
    return true;
}

void AccelerometerLink::stop()
{
    std::thread last;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        last = std::move(m_thread);
    }
    m_wake.notify_all();
    m_port.interrupt();
    // The last thread joined its predecessor before doing anything else.
    if (last.joinable())
        last.join();
}

void AccelerometerLink::run(MainWindowLink& window)
{
    std::thread predecessor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        predecessor = std::move(m_predecessor);
    }
    // A link that asked for this one may still be writing its last status; it must be gone
    // before the device is opened again.
    if (predecessor.joinable())
        predecessor.join();
    std::string ending = connect(window);
    bool lost = false;
    if (ending.empty() && m_port.isOpen() && !m_stopping)
        ending = readStream(window, &lost);
    // A silent sensor leaves the device open: free it before a new connection is asked for.
    if (m_port.isOpen())
        m_port.close();
    // Ended before the last window calls, so that they can start a new link at once.
    markEnded();
    if (m_stopping)
        return;
    if (lost)
        window.sendCommand(kConnectSensorCommand);
    if (!ending.empty())
        report(window, ending);
}

std::string AccelerometerLink::connect(MainWindowLink& window)
{
    report(window, "Connecting to Accelermeter...");
    if (m_port.open(m_devicePath, kBaudRate) != 0)
        return "Failed to connect";
    report(window, "Connected to Accelermeter.");
    if (!pause(kSettleAfterOpenMs))
        return "";
    for (const char* line : kSetupLines) {
        m_port.writeString(line);
        if (!pause(kSettleAfterSetupLineMs))
            return "";
    }
    m_port.purge();
    const int written = m_port.writeString(kFastModeLine);
    if (!pause(kSettleAfterFastModeMs))
        return "";
    const char* const mode = written < 1 ? "Failed to put ACC in fast mode" : "Accelermeter in fast mode now.";
    // A failed write closed the port, which ends the link; a write that timed out did not.
    if (!m_port.isOpen())
        return mode;
    report(window, mode);
    return "";
}

std::string AccelerometerLink::readStream(MainWindowLink& window, bool* lost)
{
    report(window, "Reading accelermeter...");
    m_port.purge();
    if (m_port.writeByte(kStreamStartCommand) <= 0)
        return "Failed to start reading ACC";
    AccelFrame frame{};
    while (!m_stopping) {
        const int result = readFrame(m_port, frame);
        if (result < 0) {
            *lost = true;
            return std::to_string(result) + ": Failed to read Accelermeter. Please reset it!";
        }
        if (result == 0) {
            *lost = true;
            return "Stop reading accelermeter.";
        }
        const AccelSample sample = toAcceleration(decodeFrame(frame));
        const unsigned long key = m_tilt.addSample(sample, m_tiltEnabled);
        if (key != 0 && !m_stopping)
            window.sendKeyDown(key);
        m_capture.store(sample);
    }
    return "";
}

bool AccelerometerLink::pause(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping.load(); });
}

void AccelerometerLink::report(MainWindowLink& window, const std::string& text)
{
    if (!m_stopping)
        window.setStatus(text);
}

void AccelerometerLink::markEnded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
}

}
