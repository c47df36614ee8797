/*
 * Tests SerialPort against a pseudo-terminal whose master end the test plays as the far device.
 * Each PtyPair test gets a fresh pair in SetUp, opens the port on the slave's path, and checks
 * what the port does against what reaches the master or what the test's own slave descriptor
 * reports through tcgetattr and FIONREAD. Closing the master is the hang-up, and beforeDrain
 * places that hang-up inside a write's n-th wait for its bytes to drain. The last test needs no
 * terminal: it only checks that a port never opened refuses every call.
 */
#include "DrainHook.h"

#include "handscene/SerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using handscene::SerialPort;
using handscene_test::beforeDrain;
using namespace std::chrono_literals;

namespace {

// How long a wait for the terminal may last: it returns as soon as what it waits for holds.
constexpr auto kPatience = 20s;

// A pseudo-terminal whose far end the test plays. The near end stays open on the test's side
// too, so that settings can be read back and the terminal outlives the port's closes.
class PtyPair : public ::testing::Test {
protected:
    void SetUp() override { openPair(); }
    void TearDown() override { closePair(); }

    void openPair()
    {
        // openpty fills both descriptors; the port opens the slave by name through `path`,
        // separately from the slave descriptor held here.
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        path = ptsname(master);
    }
    void closePair()
    {
        // After hangUp the master is already closed and set to -1, so only the slave is left to
        // close.
        if (master >= 0)
            close(master);
        close(slave);
    }
    void hangUp()
    {
        // Once the master is closed, the port's reads, writes and waits on the slave fail with
        // -EIO, as the hang-up tests below expect.
        close(master);
        master = -1;
    }

    void farSends(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // What the port sent, waiting for `count` bytes: the terminal hands them on in its own time.
    std::string farReceives(size_t count)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // Polling in 50 ms steps lets the deadline be checked; a failed or empty read just loops.
        // At the deadline the shorter string is returned, so the caller's comparison fails instead
        // of hanging.
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd fds = {master, POLLIN, 0};
            if (poll(&fds, 1, 50) == 1) {
                char buffer[64];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, static_cast<size_t>(n));
            }
        }
        return got;
    }

    int master = -1;
    int slave = -1;
    std::string path;
    SerialPort port;
};

TEST_F(PtyPair, OpensRaw8N1At57600)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    EXPECT_TRUE(port.isOpen());
    termios settings{};
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_EQ(cfgetispeed(&settings), static_cast<speed_t>(B57600));
    EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B57600));
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_TRUE(port.close());
    EXPECT_FALSE(port.isOpen());
}

TEST_F(PtyPair, OpenFailuresLeaveThePortClosed)
{
    SerialPort missing;
    EXPECT_EQ(missing.open(path + "-none", 57600), ENOENT);
    EXPECT_FALSE(missing.isOpen());
    // 12345 is no supported rate, so the port reports EINVAL and stays closed even though the path
    // exists.
    EXPECT_EQ(port.open(path, 12345), EINVAL) << "no such baud rate";
    EXPECT_FALSE(port.isOpen());
    SerialPort notATerminal;
    // /dev/null opens but is not a terminal, so setting it up fails with ENOTTY.
    EXPECT_EQ(notATerminal.open("/dev/null", 57600), ENOTTY);
    EXPECT_FALSE(notATerminal.isOpen());
}

TEST_F(PtyPair, TheDeviceIsNotShared)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    SerialPort second;
    // While `port` holds the device, a second open is refused with EWOULDBLOCK.
    EXPECT_EQ(second.open(path, 57600), EWOULDBLOCK);
    EXPECT_FALSE(second.isOpen());
    // Opening again closes the old handle first, so the device is not held twice.
    EXPECT_EQ(port.open(path, 57600), 0);
    port.close();
    EXPECT_EQ(second.open(path, 57600), 0);
}

TEST_F(PtyPair, WritesReachTheFarEnd)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    // An empty string writes nothing and returns 0, which is not an error.
    EXPECT_EQ(port.writeString(""), 0);
    EXPECT_EQ(port.writeString("atsi,14\r"), 8);
    EXPECT_EQ(port.writeByte('4'), 1);
    EXPECT_EQ(farReceives(9), "atsi,14\r4");
}

TEST_F(PtyPair, ReadReturnsWhatArrivedOnceTheLineFallsQuiet)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    farSends("abc");
    uint8_t buffer[10] = {};
    EXPECT_EQ(port.read(buffer, 10), 3);
    EXPECT_EQ(std::string(buffer, buffer + 3), "abc");
    farSends("d");
    uint8_t byte = 0;
    EXPECT_EQ(port.readByte(&byte), 1);
    EXPECT_EQ(byte, 'd');
    // A zero-length read returns 0 without waiting.
    EXPECT_EQ(port.read(buffer, 0), 0);
}

TEST_F(PtyPair, ReadOfASilentLineTimesOutWithNothing)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    uint8_t buffer[4];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.read(buffer, 4), 0);
    // The lower bound grows with the buffer: for 4 bytes, 2000 + 4 × 50 = 2200 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2000ms + 4 * 50ms);
    EXPECT_TRUE(port.isOpen()) << "a time-out is no failure";
}

TEST_F(PtyPair, PurgeDropsWhatWasReceived)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    farSends("old");
    int pending = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The terminal hands bytes on in its own time.
    while (ioctl(slave, FIONREAD, &pending) == 0 && pending < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // Purging before all three bytes are queued could let one arrive afterwards, and the read
    // below would then see "old" bytes.
    ASSERT_EQ(pending, 3);
    port.purge();
    farSends("new");
    uint8_t buffer[3] = {};
    EXPECT_EQ(port.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, buffer + 3), "new");
}

TEST_F(PtyPair, HangUpFailsTheReadAndClosesThePort)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    hangUp();
    uint8_t buffer[4];
    EXPECT_EQ(port.read(buffer, 4), -EIO);
    EXPECT_FALSE(port.isOpen());
    // The hang-up left the port closed, so every later call fails at once with -EBADF.
    EXPECT_EQ(port.read(buffer, 4), -EBADF) << "a closed port fails at once";
    EXPECT_EQ(port.writeString("x"), -EBADF);
}

// A hang-up before a write fails the write; one after its bytes went out, while the write
// waits for the line to send them, leaves the write counted and fails the next read. Either
// way the port ends up closed with -EIO.
TEST_F(PtyPair, AHangUpAroundAWriteFailsTheWriteOrTheReadAfterIt)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    hangUp();
    EXPECT_EQ(port.writeByte('4'), -EIO);
    EXPECT_FALSE(port.isOpen());

    // The old master is closed, so the second half needs a fresh pair.
    closePair();
    openPair();
    ASSERT_EQ(port.open(path, 57600), 0);
    // The hang-up runs at the first drain wait, once the bytes have gone to the terminal, so the
    // write still counts all 5.
    beforeDrain(1, [this] { hangUp(); });
    EXPECT_EQ(port.writeString("atmf\r"), 5);
    EXPECT_TRUE(port.isOpen());
    uint8_t byte;
    EXPECT_EQ(port.readByte(&byte), -EIO);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(PtyPair, InterruptEndsAWaitingRead)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    std::thread stopper([this] {
        std::this_thread::sleep_for(100ms);
        // The read below is waiting on a silent line when this lands, and it returns 0, not an
        // error.
        port.interrupt();
    });
    uint8_t buffer[4];
    EXPECT_EQ(port.read(buffer, 4), 0);
    stopper.join();
    farSends("x");
    EXPECT_EQ(port.read(buffer, 4), 0) << "for good, even with data waiting";
}

TEST_F(PtyPair, WaitForRxCharReturnsOnceAByteCanBeRead)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    int pendingAtReturn = -1;
    std::thread waiter([&] {
        EXPECT_EQ(port.waitForRxChar(), 0);
        // Counting the queued bytes right after the wait returns shows that waitForRxChar left the
        // byte in place.
        ioctl(slave, FIONREAD, &pendingAtReturn);
    });
    farSends("x");
    waiter.join();
    EXPECT_GE(pendingAtReturn, 1);
    uint8_t byte = 0;
    EXPECT_EQ(port.readByte(&byte), 1) << "the byte is left for the read";
    EXPECT_EQ(byte, 'x');
    farSends("yz");
    EXPECT_EQ(port.waitForRxChar(), 0) << "bytes already waiting";
    EXPECT_TRUE(port.isOpen());
}

TEST_F(PtyPair, WaitForRxCharEndsWithAnError)
{
    ASSERT_EQ(port.open(path, 57600), 0);
    // With no delay, the interrupt may come before or during the wait, and the wait must report
    // -EINTR either way.
    std::thread stopper([this] { port.interrupt(); });
    EXPECT_EQ(port.waitForRxChar(), -EINTR);
    stopper.join();
    EXPECT_TRUE(port.isOpen()) << "an interrupted wait is no failure of the device";

    SerialPort other;
    ASSERT_EQ(port.close(), true);
    ASSERT_EQ(other.open(path, 57600), 0);
    // This closes the master directly, with the same effect as hangUp, while `other` holds the
    // port.
    close(master);
    master = -1;
    EXPECT_EQ(other.waitForRxChar(), -EIO) << "hang-up";
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(other.waitForRxChar(), -EBADF);
}

TEST(SerialPort, ClosedPortRefusesEverything)
{
    SerialPort port;
    uint8_t byte;
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.readByte(&byte), -EBADF);
    EXPECT_EQ(port.writeByte('4'), -EBADF);
    // purge on a closed port returns nothing to check; it only has to return.
    port.purge();
}

}
