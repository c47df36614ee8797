#ifndef HANDSCENE_ACCELEROMETERLINK_H
#define HANDSCENE_ACCELEROMETERLINK_H

#include "handscene/GestureCapture.h"
#include "handscene/SensorCommands.h"
#include "handscene/SerialPort.h"
#include "handscene/TiltDetector.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace handscene {

// The accelerometer thread: sets the sensor up on the serial device, reads its frames, sends
// tilt keys to the main window and feeds the gesture capture. A link that loses its sensor
// closes the device and asks the window for a new connection (command 40009).
class AccelerometerLink {
public:
    static constexpr int kBaudRate = 57600;
    static constexpr char kStreamStartCommand = '4';

    AccelerometerLink(std::string devicePath, GestureCapture& capture);
    ~AccelerometerLink();
    AccelerometerLink(const AccelerometerLink&) = delete;
    AccelerometerLink& operator=(const AccelerometerLink&) = delete;

    // Starts a link reporting to `window`, unless one runs or the link was stopped. True when
    // a link was started.
    bool start(MainWindowLink& window);
    void setTiltEnabled(bool enabled) { m_tiltEnabled = enabled; }
    // Stops the link for good: the running thread leaves its wait or read at once, makes no
    // further window call and is joined.
    void stop();

private:
    void run(MainWindowLink& window);
    // Both return the status that ends the link, or "" when it goes on (or is stopping).
    // Leaves the port open and the sensor in fast mode, ready to stream.
    std::string connect(MainWindowLink& window);
    // `lost` is set when the device failed or went silent.
    std::string readStream(MainWindowLink& window, bool* lost);
    // Waits, unless stopping; false when stopping.
    bool pause(int milliseconds);
    void report(MainWindowLink& window, const std::string& text);
    void markEnded();

    const std::string m_devicePath;
    GestureCapture& m_capture;
    // The port and the ring are used by one link thread at a time: each new thread first
    // joins its predecessor.
    SerialPort m_port;
    TiltDetector m_tilt;
    std::atomic<bool> m_tiltEnabled{true};
    std::atomic<bool> m_stopping{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    std::thread m_thread;
    std::thread m_predecessor;
};

}

#endif
