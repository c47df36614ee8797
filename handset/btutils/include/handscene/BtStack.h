#ifndef HANDSCENE_BTSTACK_H
#define HANDSCENE_BTSTACK_H

#include "handscene/BtDevice.h"
#include "handscene/BtGuid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace handscene {

// The radio's state, as much of it as the helper changes and restores.
struct RadioState {
    bool powered = false;
    bool connectable = false;  // answers connections (page scan)
    bool discoverable = false; // answers inquiries (inquiry scan)

    bool operator==(const RadioState& other) const
    {
        return powered == other.powered && connectable == other.connectable && discoverable == other.discoverable;
    }
};

// A published service record; withdrawn when destroyed.
class ServiceRegistration {
public:
    virtual ~ServiceRegistration() = default;
};

// What the link helper needs of the platform's Bluetooth stack. Results are 0 or an errno
// value; socket-making calls return a descriptor or a negated errno value. Sockets are
// closed, listened on, shut down, read and written with the ordinary socket calls.
class BtStack {
public:
    virtual ~BtStack() = default;

    virtual int readRadio(RadioState& state) = 0;
    virtual int setRadio(const RadioState& state) = 0;
    // The devices in range; names as the devices report them.
    virtual int inquire(std::vector<BtDevice>& devices) = 0;

    virtual int registerService(const std::vector<uint8_t>& record, std::unique_ptr<ServiceRegistration>& out) = 0;
    // The RFCOMM channel of a peer's service, found through the peer's service records.
    virtual int findServiceChannel(uint64_t peer, const BtGuid& service, uint8_t& channel) = 0;

    virtual int openRfcommSocket() = 0;
    // Asks for an authenticated and encrypted link on the socket.
    virtual int requestSecurity(int socket) = 0;
    virtual int bindAnyChannel(int socket) = 0;
    // The channel the socket is bound to: assigned when a socket bound to any channel listens.
    virtual int boundChannel(int socket, uint8_t& channel) = 0;
    // A connected socket, or a negated errno value.
    virtual int acceptPeer(int listening, uint64_t& peer) = 0;
    virtual int connectChannel(int socket, uint64_t peer, uint8_t channel) = 0;
};

// The stack of this machine (BlueZ).
std::unique_ptr<BtStack> makeBluezStack();

}

#endif
