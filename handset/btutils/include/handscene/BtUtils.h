#ifndef HANDSCENE_BTUTILS_H
#define HANDSCENE_BTUTILS_H

#include "handscene/BtDevice.h"
#include "handscene/BtStack.h"
#include "handscene/ReceiveLoop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace handscene {

// Exchanges text with another device over Bluetooth RFCOMM: keeps the radio on and
// discoverable while it lives, lists the devices in range, serves one client at a time on a
// channel it publishes in a service record, handing received text to a callback on a thread
// of its own, and connects to a device's service to send text. Operations return 0, -1 for
// a bad argument, or the errno value of the call that failed. Every link asks for
// authentication and encryption.
class BtUtils {
public:
    // Works with this machine's Bluetooth stack.
    BtUtils();
    // Works with the given stack, which must outlive the helper.
    explicit BtUtils(BtStack& stack);
    // Stops the receive thread, closes the sockets, withdraws the record and puts the radio
    // back as it was found.
    ~BtUtils();
    BtUtils(const BtUtils&) = delete;
    BtUtils& operator=(const BtUtils&) = delete;

    // Replaces the device list with the devices now in range; on failure the list stays.
    int inquireDevices();
    int getDeviceCount() const { return int(m_devices.size()); }
    // One entry per device, in list order (see formatDeviceEntry).
    std::vector<std::string> listDevices() const;
    // -1 when index is not a device of the list.
    int describeDevice(int index, std::string& entry) const;

    // Starts serving: an RFCOMM socket on any free channel, the record published with that
    // channel written at channelOffset, and a thread that accepts one client and passes its
    // text to callback. Once that client has gone, another call serves the next one; while
    // it is connected a call fails with EBUSY.
    int startServer(const std::vector<uint8_t>& record, size_t channelOffset, ReceiveCallback callback);
    // Publishes the record with channel at channelOffset; it stays published while the
    // helper lives.
    int publishSdpRecord(const std::vector<uint8_t>& record, size_t channelOffset, uint8_t channel);

    // Sends message (UTF-8; up to its first NUL) with a terminating zero, connecting first
    // when there is no connection. An empty message sends nothing.
    int sendText(const std::string& serviceGuid, const std::string& message, int deviceIndex);
    // Connects to the service on device deviceIndex of the list, or with -1 on the client
    // last accepted by the server; does nothing while connected.
    int connectToPeer(const std::string& serviceGuid, int deviceIndex);

private:
    void init();
    // Opens, secures, binds, listens and publishes; closes the socket on any failure.
    int openServerSocket(const std::vector<uint8_t>& record, size_t channelOffset);
    // The receive thread: accepts one client and reads it until it goes.
    int serverReceiveLoop();
    void stopReceiveThread();
    int peerAddress(int deviceIndex, uint64_t& address) const;

    std::unique_ptr<BtStack> m_ownStack;
    BtStack& m_stack;
    RadioState m_savedRadio;
    bool m_radioChanged = false;
    std::vector<BtDevice> m_devices;
    ReceiveCallback m_callback;
    std::thread m_receiveThread;
    std::atomic<bool> m_receiving{false};
    int m_serverSocket = -1;
    int m_clientSocket = -1;
    std::unique_ptr<ServiceRegistration> m_registration;

    // Shared with the receive thread.
    mutable std::mutex m_lock;
    bool m_stopping = false;
    int m_connectionSocket = -1; // the accepted client
    bool m_hasPeer = false;
    uint64_t m_peerAddress = 0;
};

}

#endif
