/*
 * Acts as a Bluetooth stack for tests by using local stream sockets bound to abstract names in
 * place of RFCOMM sockets. addService maps a peer and service GUID to a channel, and that peer and
 * channel to a test listener's address, so findServiceChannel followed by connectChannel reaches
 * the listener. Setting failAt and failError makes one chosen step return an error. Each call is
 * appended to the public record vectors, and handed-out registrations keep a shared live count.
 */
#include "LoopbackStack.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace handscene_test {

namespace {

// Raises the shared counter when built and lowers it when destroyed, so liveRegistrations holds
// how many registrations are still alive. Each registration holds its own shared_ptr, so the
// counter outlives the stack if needed.
class CountedRegistration : public handscene::ServiceRegistration {
public:
    explicit CountedRegistration(std::shared_ptr<int> live) : m_live(std::move(live)) { ++*m_live; }
    ~CountedRegistration() override { --*m_live; }

private:
    std::shared_ptr<int> m_live;
};

// The returned length covers only the leading zero byte and the name, because an abstract name is
// matched over exactly that length. For example, a 20-byte name gives offsetof(sun_path) + 21.
socklen_t localAddress(const std::string& name, sockaddr_un& address)
{
    // Zeroing the whole address supplies the leading zero byte that marks the name as abstract.
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // Abstract: a leading zero byte, no file.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

int bindLocal(int fd, const std::string& name)
{
    sockaddr_un address;
    const socklen_t length = localAddress(name, address);
    // Returns the positive errno or 0, the convention used by the stack's status methods.
    return bind(fd, reinterpret_cast<sockaddr*>(&address), length) < 0 ? errno : 0;
}

int connectToLocal(int fd, const std::string& name)
{
    sockaddr_un address;
    const socklen_t length = localAddress(name, address);
    return connect(fd, reinterpret_cast<sockaddr*>(&address), length) < 0 ? errno : 0;
}

bool isListening(int fd)
{
    int value = 0;
    socklen_t length = sizeof value;
    // If getsockopt fails, the socket counts as not listening.
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) == 0 && value != 0;
}

bool isConnected(int fd)
{
    sockaddr_un address{};
    socklen_t length = sizeof address;
    // getpeername succeeds only on a connected socket.
    return getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

}

std::string uniqueLocalAddress()
{
    static std::atomic<int> counter{0};
    // The process id plus a per-process atomic counter keeps names distinct across parallel test
    // processes and across threads.
    return "ombrix-bt-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

int listenLocal(const std::string& address)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bindLocal(fd, address) != 0 || listen(fd, 4) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int connectLocal(const std::string& address)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connectToLocal(fd, address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool isOpen(int fd)
{
    // F_GETFD fails on a descriptor that is not open.
    return fcntl(fd, F_GETFD) != -1;
}

void LoopbackStack::addService(uint64_t peer, const handscene::BtGuid& service, uint8_t channel,
                               const std::string& address)
{
    // Adding the same peer and service again overwrites the earlier channel.
    m_services[{peer, service.bytes()}] = channel;
    m_listeners[{peer, channel}] = address;
}

int LoopbackStack::readRadio(handscene::RadioState& state)
{
    // The configured error returns before state is written, so the caller's output stays
    // untouched.
    if (readRadioError != 0)
        return readRadioError;
    state = radio;
    return 0;
}

int LoopbackStack::setRadio(const handscene::RadioState& state)
{
    // Each write is recorded, even one that repeats the current state.
    radioWrites.push_back(state);
    radio = state;
    return 0;
}

int LoopbackStack::inquire(std::vector<handscene::BtDevice>& devices)
{
    if (inquireError != 0)
        return inquireError;
    devices = devicesInRange;
    return 0;
}

int LoopbackStack::registerService(const std::vector<uint8_t>& record,
                                   std::unique_ptr<handscene::ServiceRegistration>& out)
{
    // On an injected failure, nothing is recorded and out is left as it was.
    if (failAt == Step::REGISTER)
        return failError;
    registeredRecords.push_back(record);
    out = std::make_unique<CountedRegistration>(liveRegistrations);
    return 0;
}

int LoopbackStack::findServiceChannel(uint64_t peer, const handscene::BtGuid& service, uint8_t& channel)
{
    // The lookup is recorded even when it finds nothing.
    channelLookups.push_back(peer);
    const auto it = m_services.find({peer, service.bytes()});
    if (it == m_services.end())
        return EHOSTDOWN;
    channel = it->second;
    return 0;
}

int LoopbackStack::openRfcommSocket()
{
    // Errors come back negated, so a negative value is an error and any other value is a
    // descriptor.
    if (failAt == Step::OPEN)
        return -failError;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -errno;
    openedSockets.push_back(fd);
    return fd;
}

int LoopbackStack::requestSecurity(int socket)
{
    // Records whether the socket was already listening or connected when security was asked, so
    // tests can check the order of calls. The request is recorded even when it fails.
    securityRequests.push_back({socket, isListening(socket), isConnected(socket)});
    return failAt == Step::SECURITY ? failError : 0;
}

int LoopbackStack::bindAnyChannel(int socket)
{
    if (failAt == Step::BIND)
        return failError;
    // Each bind gets a fresh name, kept so a test can connect to serverAddress().
    m_serverAddress = uniqueLocalAddress();
    return bindLocal(socket, m_serverAddress);
}

int LoopbackStack::boundChannel(int socket, uint8_t& channel)
{
    if (failAt == Step::BOUND_CHANNEL)
        return failError;
    // The kernel picks the channel of a socket bound to "any channel" when it starts to
    // listen: until then the socket reports channel 0.
    channel = isListening(socket) ? serverChannel : 0;
    return 0;
}

int LoopbackStack::acceptPeer(int listening, uint64_t& peer)
{
    // A local socket has no Bluetooth address, so the peer reported is the configured
    // acceptedPeer.
    const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return -errno;
    peer = acceptedPeer;
    return fd;
}

int LoopbackStack::connectChannel(int socket, uint64_t peer, uint8_t channel)
{
    const auto it = m_listeners.find({peer, channel});
    // An unknown peer or channel gives EHOSTUNREACH; otherwise the result is connect's errno.
    if (it == m_listeners.end())
        return EHOSTUNREACH;
    return connectToLocal(socket, it->second);
}

}
