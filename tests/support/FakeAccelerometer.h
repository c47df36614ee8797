#ifndef OMBRIX_TEST_FAKEACCELEROMETER_H
#define OMBRIX_TEST_FAKEACCELEROMETER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ombrix_test {

// A serial accelerometer on a pseudo-terminal. The program under test opens devicePath() as
// its serial port. The fake answers every set-up line ("+++\r" ... "atmf\r") with "OK\r\n",
// waits for the start byte '4' and then plays what the test queued, in order: bytes, pauses
// and a hang-up (the terminal goes away). A new "+++" starts a new session; queued steps wait
// while no stream runs. The terminal is only ever closed on the fake's own thread, which is
// the one that reads it.
class FakeAccelerometer {
public:
    FakeAccelerometer();
    ~FakeAccelerometer();
    FakeAccelerometer(const FakeAccelerometer&) = delete;
    FakeAccelerometer& operator=(const FakeAccelerometer&) = delete;

    const std::string& devicePath() const { return m_devicePath; }

    // Wire bytes of one frame, byte-stuffed. The counter 0x7E7D makes every frame carry two
    // escapes.
    static std::vector<uint8_t> frame(uint16_t reference, uint16_t x, uint16_t y, uint16_t z,
                                      uint16_t counter = 0x7E7D);
    // A frame whose readings (reference 4095) decode to about this acceleration in g.
    static std::vector<uint8_t> frameForG(double gx, double gy, double gz);

    void send(const std::vector<uint8_t>& bytes);
    // Nothing more is sent for this long once the bytes queued before are written.
    void pause(std::chrono::milliseconds duration);
    // Closes the terminal once everything queued before is written. The terminal drops what
    // the reader has not read yet.
    void hangUp();
    // Closes the terminal now, whatever the state, and waits up to `limit` for it to be gone.
    // Called while the program under test is held (in a window call, say), this puts the
    // hang-up exactly between two of its steps.
    bool hangUpNow(std::chrono::milliseconds limit);

    // Every line received while setting up, in order, with its "\r".
    std::vector<std::string> setupLines() const;
    int streamStarts() const;
    // Waits up to `limit` for the stream to have been started `count` times.
    bool waitForStreamStarts(int count, std::chrono::milliseconds limit) const;

private:
    struct Step {
        enum Kind { Bytes, Pause, HangUp } kind;
        std::vector<uint8_t> bytes;
        std::chrono::milliseconds duration{0};
    };

    void queue(Step step);
    void serve();
    void receive(const uint8_t* bytes, size_t n);
    // Runs the front step as far as it can; false when it must wait.
    bool advance();
    void closeTerminal();

    int m_master = -1;
    int m_slave = -1; // kept open so the terminal outlives the port's closes
    int m_wakeFd = -1;
    std::string m_devicePath;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Step> m_steps;
    std::vector<std::string> m_setupLines;
    std::string m_partialLine;
    bool m_hangUpNow = false;
    enum class State { SettingUp, AwaitingStart, Streaming } m_state = State::SettingUp;
    int m_streamStarts = 0;
    bool m_pausing = false;
    std::chrono::steady_clock::time_point m_pauseEnd;
    bool m_stop = false;
    std::thread m_thread;
};

}

#endif
