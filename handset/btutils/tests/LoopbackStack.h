#ifndef HANDSCENE_TEST_LOOPBACKSTACK_H
#define HANDSCENE_TEST_LOOPBACKSTACK_H

#include "handscene/BtStack.h"

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace handscene_test {

// A Bluetooth stack whose RFCOMM sockets are local stream sockets, for the kernel here has
// no Bluetooth sockets: a bound "channel" is an abstract local address, and a peer's service
// is a local listener the test registers. Records every call the helper makes.
class LoopbackStack : public handscene::BtStack {
public:
    enum class Step { NONE, OPEN, SECURITY, BIND, BOUND_CHANNEL, REGISTER };

    // Configuration.
    handscene::RadioState radio;
    int readRadioError = 0;
    std::vector<handscene::BtDevice> devicesInRange;
    int inquireError = 0;
    Step failAt = Step::NONE;
    int failError = EACCES;
    uint8_t serverChannel = 5; // what a server socket reports once it listens
    uint64_t acceptedPeer = 0x0000A1B2C3D4E5F6ull;

    // What happened.
    std::vector<handscene::RadioState> radioWrites;
    std::vector<std::vector<uint8_t>> registeredRecords;
    std::shared_ptr<int> liveRegistrations = std::make_shared<int>(0);
    std::vector<int> openedSockets;
    struct SecurityRequest {
        int socket;
        bool listening; // already listening when asked
        bool connected; // already connected when asked
    };
    std::vector<SecurityRequest> securityRequests;
    std::vector<uint64_t> channelLookups;

    // A peer's service, reached at the local listener `address`.
    void addService(uint64_t peer, const handscene::BtGuid& service, uint8_t channel, const std::string& address);
    // The local address of the last bound server socket.
    const std::string& serverAddress() const { return m_serverAddress; }

    int readRadio(handscene::RadioState& state) override;
    int setRadio(const handscene::RadioState& state) override;
    int inquire(std::vector<handscene::BtDevice>& devices) override;
    int registerService(const std::vector<uint8_t>& record,
                        std::unique_ptr<handscene::ServiceRegistration>& out) override;
    int findServiceChannel(uint64_t peer, const handscene::BtGuid& service, uint8_t& channel) override;
    int openRfcommSocket() override;
    int requestSecurity(int socket) override;
    int bindAnyChannel(int socket) override;
    int boundChannel(int socket, uint8_t& channel) override;
    int acceptPeer(int listening, uint64_t& peer) override;
    int connectChannel(int socket, uint64_t peer, uint8_t channel) override;

private:
    std::map<std::pair<uint64_t, std::array<uint8_t, 16>>, uint8_t> m_services;
    std::map<std::pair<uint64_t, uint8_t>, std::string> m_listeners;
    std::string m_serverAddress;
};

// A fresh abstract local address.
std::string uniqueLocalAddress();
// A local stream socket listening at address; -1 on failure.
int listenLocal(const std::string& address);
// A local stream socket connected to address; -1 on failure.
int connectLocal(const std::string& address);
// Whether fd is an open descriptor.
bool isOpen(int fd);

}

#endif
