#ifndef HANDSCENE_SERIALPORT_H
#define HANDSCENE_SERIALPORT_H

#include <cstdint>
#include <string>

namespace handscene {

// One serial device, opened exclusively at 8N1 in raw mode. Reads and writes are bounded by
// fixed time-outs; any failing read or write closes the port, so a dead link shows as a closed
// port. Results are byte counts (>= 0) or a negated errno (< 0).
class SerialPort {
public:
    // Reads of n bytes give up 2,000 + 50 * n ms after they start, or 50 ms after the last
    // byte received; writes likewise with the write constants.
    static constexpr int kReadIntervalMs = 50;
    static constexpr int kReadTotalMultiplierMs = 50;
    static constexpr int kReadTotalConstantMs = 2000;
    static constexpr int kWriteTotalMultiplierMs = 50;
    static constexpr int kWriteTotalConstantMs = 2000;

    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // 0, or the errno of the step that failed (the port is then closed). A port still open is
    // closed first.
    int open(const std::string& devicePath, int baudRate);
    // True when the device was closed without error.
    bool close();

    int readByte(uint8_t* byte);
    int read(uint8_t* buffer, int n);
    int writeByte(char byte);
    int writeString(const char* text);
    // Discards what waits to be sent, then what was received and not yet read.
    void purge();

    // Waits, with no time-out, until a received byte can be read, and leaves it for the read:
    // 0 then. -EBADF on a closed port, -EINTR once interrupt() was called; a hang-up fails
    // with -EIO and closes the port, as a failing read does.
    int waitForRxChar();

    // Makes the read in progress, and every later one, return 0 at once (a wait, -EINTR). For shutting down a
    // reader blocked on a silent device; there is no way back.
    void interrupt();

private:
    int write(const uint8_t* bytes, int n);
    int fail(int error);

    int m_fd = -1;
    int m_interruptFd = -1;
};

}

#endif
