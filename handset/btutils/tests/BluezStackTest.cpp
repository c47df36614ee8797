/*
 * Checks that the default BlueZ-backed BtUtils returns errors, and does not crash, on a machine
 * without Bluetooth sockets.
 */
#include "handscene/BtUtils.h"

#include <gtest/gtest.h>

#include <bluetooth/bluetooth.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool kernelHasBluetoothSockets()
{
    // Opening an RFCOMM socket is the probe; if it fails, the kernel offers no Bluetooth.
    const int fd = socket(AF_BLUETOOTH, SOCK_STREAM, BTPROTO_RFCOMM);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

}

// Without Bluetooth every operation fails with the system's error, cleanly.
TEST(BluezStack, WithoutBluetoothEveryOperationReportsAnError)
{
    if (kernelHasBluetoothSockets())
        GTEST_SKIP() << "this machine has Bluetooth; the link needs a peer to be tried";
    handscene::BtUtils bt;
    EXPECT_GT(bt.inquireDevices(), 0);
    EXPECT_EQ(0, bt.getDeviceCount());
    EXPECT_GT(bt.startServer({0x35, 0x03, 0x08, 0x00}, 3, [](const std::string&) {}), 0);
    EXPECT_GT(bt.publishSdpRecord({0x35, 0x03, 0x08, 0x00}, 3, 1), 0);
    // The -1 comes from the index check: the inquiry failed, so device 0 does not exist.
    EXPECT_EQ(-1, bt.sendText("00112233-4455-6677-8899-aabbccddeeff", "hi", 0));
    // With no accepted client, index -1 is refused the same way.
    EXPECT_EQ(-1, bt.connectToPeer("00112233-4455-6677-8899-aabbccddeeff", -1));
}
