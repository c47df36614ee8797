/*
 * Wraps a tty descriptor opened non-blocking. poll keeps every time-out against steady_clock
 * deadlines, and an eventfd written by interrupt wakes readers. Each error from poll, read or
 * write passes through fail, which closes the descriptor so isOpen shows the link is lost.
 */
#include "handscene/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace handscene {

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

bool toSpeed(int baudRate, speed_t* speed)
{
    // Only these five rates are accepted; any other makes configure return EINVAL.
    static const struct { int baud; speed_t speed; } table[] = {
        {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
    };
    for (const auto& entry : table) {
        if (entry.baud == baudRate) {
            *speed = entry.speed;
            return true;
        }
    }
    return false;
}

// 8 data bits, no parity, one stop bit, no flow control, no line editing; reads never block
// in the driver, since the time-outs are kept with poll.
int configure(int fd, int baudRate)
{
    speed_t speed;
    if (!toSpeed(baudRate, &speed))
        return EINVAL;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return errno;
    cfmakeraw(&settings);
    // Raw mode is adjusted further: 8 data bits, no parity, one stop bit and no hardware flow
    // control. CLOCAL ignores modem lines and CREAD enables the receiver.
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    // With VMIN and VTIME at 0, read returns whatever is buffered at once.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0)
        return errno;
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        return errno;
    return 0;
}

int millisUntil(Clock::time_point deadline)
{
    // Rounding up makes a deadline 0.3 ms away wait 1 ms instead of ending the loop early. A
    // passed deadline gives 0.
    const auto left = std::chrono::ceil<Millis>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

}

SerialPort::SerialPort()
    : m_interruptFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SerialPort::~SerialPort()
{
    if (isOpen())
        close();
    if (m_interruptFd >= 0)
        ::close(m_interruptFd);
}

int SerialPort::open(const std::string& devicePath, int baudRate)
{
    if (isOpen())
        close();
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // No sharing: a second holder of the device fails, as the link relies on one reader.
    int error = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (error == 0) {
        // TIOCEXCL refuses further opens of the tty while this one holds it.
        ioctl(fd, TIOCEXCL);
        error = configure(fd, baudRate);
    }
    // On failure m_fd is still -1 from the close above, so the port stays closed.
    if (error != 0) {
        ::close(fd);
        return error;
    }
    m_fd = fd;
    return 0;
}

bool SerialPort::close()
{
    // Leaves exclusive mode first, then marks the port closed whatever close returned.
    ioctl(m_fd, TIOCNXCL);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed;
}

int SerialPort::fail(int error)
{
    if (isOpen())
        close();
    return -error;
}

int SerialPort::readByte(uint8_t* byte)
{
    return read(byte, 1);
}

int SerialPort::read(uint8_t* buffer, int n)
{
    if (!isOpen())
        return -EBADF;
    if (n <= 0)
        return 0;
    const auto start = Clock::now();
    // For n = 11 the deadline is 2,000 + 550 = 2,550 ms after the start.
    const auto deadline = start + Millis(kReadTotalConstantMs + kReadTotalMultiplierMs * static_cast<long long>(n));
    auto lastByte = start;
    int got = 0;
    while (got < n) {
        auto until = deadline;
        // Once bytes have come, a 50 ms silence also ends the read with a partial count.
        if (got > 0)
            until = std::min(until, lastByte + Millis(kReadIntervalMs));
        const int wait = millisUntil(until);
        // A time-out returns the count so far, possibly 0, and leaves the port open.
        if (wait == 0)
            break;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_interruptFd, POLLIN, 0}};
        const int ready = poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // The eventfd is never read, so after interrupt it stays readable. Every later read stops
        // here and returns the bytes got so far.
        if (fds[1].revents & POLLIN)
            break;
        if (fds[0].revents & POLLIN) {
            const ssize_t r = ::read(m_fd, buffer + got, static_cast<size_t>(n - got));
            if (r > 0) {
                got += static_cast<int>(r);
                lastByte = Clock::now();
            } else if (r == 0) {
                // POLLIN together with a zero-byte read means end of file.
                return fail(EIO); // readable yet empty: the device hung up
            } else if (errno != EAGAIN && errno != EINTR) {
                return fail(errno);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return fail(EIO);
        }
    }
    return got;
}

int SerialPort::writeByte(char byte)
{
    const uint8_t value = static_cast<uint8_t>(byte);
    return write(&value, 1);
}

int SerialPort::writeString(const char* text)
{
    return write(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

int SerialPort::write(const uint8_t* bytes, int n)
{
    if (!isOpen())
        return -EBADF;
    // For the five bytes of "atmf\r" the limit is 2,000 + 250 = 2,250 ms.
    const auto deadline = Clock::now() + Millis(kWriteTotalConstantMs + kWriteTotalMultiplierMs * static_cast<long long>(n));
    int written = 0;
    while (written < n) {
        const int wait = millisUntil(deadline);
        if (wait == 0)
            break;
        pollfd fds = {m_fd, POLLOUT, 0};
        const int ready = poll(&fds, 1, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (fds.revents & POLLOUT) {
            const ssize_t r = ::write(m_fd, bytes + written, static_cast<size_t>(n - written));
            if (r >= 0)
                written += static_cast<int>(r);
            else if (errno != EAGAIN && errno != EINTR)
                return fail(errno);
        } else if (fds.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return fail(EIO);
        }
    }
    // The bytes are out: the wait for the line to send them only paces the caller. A device
    // that hangs up meanwhile is told by the next read, wherever the hang-up fell.
    tcdrain(m_fd);
    // After a time-out this is a short count, not an error.
    return written;
}

void SerialPort::purge()
{
    if (!isOpen())
        return;
    tcflush(m_fd, TCOFLUSH);
    tcflush(m_fd, TCIFLUSH);
}

int SerialPort::waitForRxChar()
{
    if (!isOpen())
        return -EBADF;
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_interruptFd, POLLIN, 0}};
        // A timeout of -1 makes poll wait with no limit.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // The interrupt is checked before hang-up, so a shutdown returns -EINTR without closing
        // the port.
        if (fds[1].revents & POLLIN)
            return -EINTR;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return fail(EIO);
        // Nothing is read, so the byte stays for the next read.
        if (fds[0].revents & POLLIN)
            return 0;
    }
}

void SerialPort::interrupt()
{
    // Adds one to the eventfd counter, making it readable for every poll that includes it.
    const uint64_t one = 1;
    // An eventfd write only fails when its counter would overflow, which leaves it readable.
    const ssize_t written = ::write(m_interruptFd, &one, sizeof one);
    (void)written;
}

}
