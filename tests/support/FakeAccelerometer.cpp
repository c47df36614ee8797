/*
 * Runs a pseudo-terminal whose far end the program under test opens, with one background thread
 * that owns the near end. The test thread only appends steps or sets flags under m_mutex and then
 * writes to an eventfd. serve wakes from poll, runs queued steps through advance while a stream is
 * on, and passes whatever it reads to receive, which tracks the set-up dialogue and the start
 * byte. m_changed carries state changes back to test threads that are waiting. The destructor
 * stops and joins the thread before any descriptor is closed.
 */
#include "FakeAccelerometer.h"

#include <cerrno>
#include <cmath>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace ombrix_test {

namespace {

void writeAll(int fd, const std::string& text)
{
    // The answers are tiny and the terminal's queue is empty while setting up.
    const ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
}

// Converts a voltage to a count on a 0-5 V, 12-bit scale: 1.54 V gives round(1.54 * 819) = 1261
// and 5 V gives 4095. The result is clamped to 0..65535 before the cast, so a negative or huge
// voltage cannot overflow the uint16_t.
uint16_t readingFor(double volts)
{
    const double reading = std::round(volts * 4095.0 / 5.0);
    return static_cast<uint16_t>(std::fmin(std::fmax(reading, 0.0), 65535.0));
}

}

FakeAccelerometer::FakeAccelerometer()
{
    if (openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("FakeAccelerometer: openpty failed");
    // ptsname gives the path of the slave end, which is what devicePath returns.
    m_devicePath = ptsname(m_master);
    // Raw mode on the slave turns off echo, line editing and CR/LF translation, so frame bytes and
    // the '\r' of set-up lines arrive unchanged.
    termios raw{};
    tcgetattr(m_slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    // Non-blocking writes let advance write only what fits and keep the rest for a later pass,
    // instead of blocking the thread while it holds m_mutex.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Close-on-exec keeps child processes started by tests from inheriting either end.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread starts last, once every descriptor it polls and writes exists.
    m_thread = std::thread(&FakeAccelerometer::serve, this);
}

FakeAccelerometer::~FakeAccelerometer()
{
    {
        // m_stop is set under the lock so serve sees it at its next check; the eventfd write cuts
        // short a poll that could last up to 100 ms.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    const uint64_t one = 1;
    const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    (void)written;
    // Joined before closing anything, because serve still polls and reads m_master and m_wakeFd.
    m_thread.join();
    // m_master is -1 once a hang-up has already closed it.
    if (m_master >= 0)
        ::close(m_master);
    ::close(m_slave);
    ::close(m_wakeFd);
}

// Lays out the five words counter first, each high byte first, after one unescaped 0x7E start
// byte. A data byte equal to 0x7E or 0x7D becomes 0x7D followed by that byte XOR 0x20, so the
// default counter turns into 7D 5E 7D 5D. For example, frameForG(0, 0, 1) has no other byte to
// escape and is 13 bytes long.
std::vector<uint8_t> FakeAccelerometer::frame(uint16_t reference, uint16_t x, uint16_t y, uint16_t z, uint16_t counter)
{
    const uint16_t words[] = {counter, reference, x, y, z};
    std::vector<uint8_t> wire{0x7E};
    for (uint16_t word : words) {
        for (uint8_t byte : {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)}) {
            if (byte == 0x7E || byte == 0x7D) {
                wire.push_back(0x7D);
                wire.push_back(static_cast<uint8_t>(byte ^ 0x20));
            } else {
                wire.push_back(byte);
            }
        }
    }
    return wire;
}

std::vector<uint8_t> FakeAccelerometer::frameForG(double gx, double gy, double gz)
{
    // Maps each g value linearly to volts, lower volts for higher g. For (0, 0, 1) that gives x =
    // y = 1261 and z = round(1.34 * 819) = 1097, with reference 4095, which is what readingFor
    // gives for 5 V.
    return frame(4095, readingFor(1.54 - 0.21 * gx), readingFor(1.54 - 0.21 * gy), readingFor(1.54 - 0.20 * gz));
}

void FakeAccelerometer::send(const std::vector<uint8_t>& bytes)
{
    queue({Step::Bytes, bytes, {}});
}

void FakeAccelerometer::pause(std::chrono::milliseconds duration)
{
    queue({Step::Pause, {}, duration});
}

void FakeAccelerometer::hangUp()
{
    queue({Step::HangUp, {}, {}});
}

// Every public step goes through here: the deque grows under the lock, and the eventfd write wakes
// serve so it can start the step without waiting out its poll. Steps only run while a stream is
// on, so anything queued before that just waits.
void FakeAccelerometer::queue(Step step)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back(std::move(step));
    }
    const uint64_t one = 1;
    const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    (void)written;
}

// Sets a flag that serve checks at the top of each loop, before the queued steps, so it overtakes
// them. Then waits on m_changed until closeTerminal has set m_master to -1; returns false if that
// takes longer than limit.
bool FakeAccelerometer::hangUpNow(std::chrono::milliseconds limit)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hangUpNow = true;
    }
    const uint64_t one = 1;
    const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    (void)written;
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_master < 0; });
}

// Returns a copy so the caller can use it while serve keeps appending.
std::vector<std::string> FakeAccelerometer::setupLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setupLines;
}

int FakeAccelerometer::streamStarts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamStarts;
}

// receive wakes this each time a '4' starts a stream; it returns true as soon as at least count
// starts have been seen, and false on timeout.
bool FakeAccelerometer::waitForStreamStarts(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_streamStarts >= count; });
}

// Each pass first does all the work that needs the lock, then polls without it so test threads can
// queue meanwhile.
void FakeAccelerometer::serve()
{
    for (;;) {
        bool waiting;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            if (m_hangUpNow && m_master >= 0)
                closeTerminal();
            while (advance()) {
            }
            // waiting is true when a step is left over that advance could not finish, such as a
            // partial write or an unexpired pause. Those need a retry on time alone, since no wake
            // will arrive for them.
            waiting = !m_steps.empty() && m_state == State::Streaming;
        }
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // Short waits while a step waits for time or room; otherwise until woken.
        poll(fds, 2, waiting ? 5 : 100);
        // Reading the eventfd resets its counter to zero, however many wakes were written, so the
        // next poll blocks again.
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
            (void)got;
        }
        // After a hang-up m_master is -1 and poll ignores that entry, leaving only the eventfd and
        // the timeout.
        if (fds[0].revents & POLLIN) {
            uint8_t buffer[256];
            // A read that returns 0 or fails (EAGAIN on the non-blocking master) is ignored.
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                receive(buffer, static_cast<size_t>(got));
            }
        }
    }
}

// Works byte by byte, so a set-up line and the start byte may arrive in one read or across many.
// Example: "+++\r" is recorded and answered with OK; "atmf\r" is handled the same way and moves to
// AwaitingStart; then '4' starts the stream.
void FakeAccelerometer::receive(const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(bytes[i]);
        // A '+' at the start of a line begins a new session from any state, even in the middle of
        // a stream.
        if (c == '+' && m_partialLine.empty())
            m_state = State::SettingUp;
        switch (m_state) {
        case State::SettingUp:
            m_partialLine += c;
            if (c == '\r') {
                m_setupLines.push_back(m_partialLine);
                // Only this exact line, with its '\r', ends set-up; every other line is still
                // recorded and answered.
                if (m_partialLine == "atmf\r")
                    m_state = State::AwaitingStart;
                m_partialLine.clear();
                writeAll(m_master, "OK\r\n");
            }
            break;
        case State::AwaitingStart:
            // Any byte but '4' is dropped here.
            if (c == '4') {
                m_state = State::Streaming;
                ++m_streamStarts;
                m_changed.notify_all();
            }
            break;
        // Bytes from the program during a stream are dropped, apart from a '+' that starts a new
        // session.
        case State::Streaming:
            break;
        }
    }
}

// Called in a loop by serve under the lock, finishing one step per true return.
bool FakeAccelerometer::advance()
{
    if (m_steps.empty() || m_state != State::Streaming || m_master < 0)
        return false;
    Step& step = m_steps.front();
    switch (step.kind) {
    case Step::Bytes: {
        // A partial write removes only what was written, so the next pass continues where this one
        // stopped.
        const ssize_t written = ::write(m_master, step.bytes.data(), step.bytes.size());
        if (written > 0)
            step.bytes.erase(step.bytes.begin(), step.bytes.begin() + written);
        if (!step.bytes.empty())
            return false;
        break;
    }
    case Step::Pause: {
        const auto now = std::chrono::steady_clock::now();
        // The end time is fixed on the first pass only and kept in members, so later passes
        // measure from when the pause began rather than from each call.
        if (!m_pausing) {
            m_pausing = true;
            m_pauseEnd = now + step.duration;
        }
        if (now < m_pauseEnd)
            return false;
        m_pausing = false;
        break;
    }
    case Step::HangUp:
        // Closing sets m_master to -1, so advance returns false from then on and later steps stay
        // queued.
        closeTerminal();
        break;
    }
    // Only finished steps are removed; the true result lets serve move straight on to the next
    // one.
    m_steps.pop_front();
    return true;
}

// Also resets the state to SettingUp and wakes threads in hangUpNow or waitForStreamStarts so they
// recheck their conditions.
void FakeAccelerometer::closeTerminal()
{
    ::close(m_master);
    m_master = -1;
    m_state = State::SettingUp;
    m_changed.notify_all();
}

}
