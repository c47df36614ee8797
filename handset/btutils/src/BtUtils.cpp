/*
 * Drives a BtStack, either a BlueZ one it owns or one passed in, for device inquiry, an RFCOMM
 * server and an RFCOMM client. The constructor may switch the radio on, and the destructor stops
 * the receive thread, closes the sockets, releases the service registration and restores the
 * radio. startServer opens and publishes the listening socket once. It then runs serverReceiveLoop
 * on a thread that accepts one client and passes its texts to the callback. m_lock guards the
 * socket and peer fields that this thread shares. sendText connects through connectToPeer when it
 * needs to and keeps that client socket for later sends.
 */
#include "handscene/BtUtils.h"

#include "handscene/BtGuid.h"
#include "handscene/BtText.h"
#include "handscene/SdpRecord.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace handscene {

namespace {

constexpr int BAD_ARGUMENT = -1;
// A device index with this value means the last client the server accepted.
constexpr int LAST_ACCEPTED_PEER = -1;

// The whole buffer, however the socket splits it; a closed peer is an EPIPE, not a signal.
int sendAll(int socket, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Returns errno, or 0 when all is sent, matching the stack calls so sendText can pass it
        // straight on.
        if (n < 0)
            return errno;
        sent += size_t(n);
    }
    return 0;
}

void closeSocket(int& socket)
{
    if (socket >= 0)
        close(socket);
    // Setting -1 makes a second call harmless, so a descriptor is never closed twice.
    socket = -1;
}

}

// The reference binds to *m_ownStack, so m_ownStack has to be initialised first, which means it
// has to be declared first.
BtUtils::BtUtils() : m_ownStack(makeBluezStack()), m_stack(*m_ownStack)
{
    init();
}

BtUtils::BtUtils(BtStack& stack) : m_stack(stack)
{
    init();
}

void BtUtils::init()
{
    // Switched on and made discoverable only when nobody could reach it; without an
    // adapter there is nothing to switch.
    if (m_stack.readRadio(m_savedRadio) != 0)
        return;
    // A radio that is both powered and connectable is left as it is, discoverable or not.
    if (m_savedRadio.powered && m_savedRadio.connectable)
        return;
    // The change is recorded only when it succeeded, so the destructor restores m_savedRadio only
    // when this object altered the radio.
    m_radioChanged = m_stack.setRadio(RadioState{true, true, true}) == 0;
}

BtUtils::~BtUtils()
{
    // The thread uses the sockets and the callback, so it is joined before they are closed.
    stopReceiveThread();
    closeSocket(m_clientSocket);
    closeSocket(m_serverSocket);
    // The published service record is released before the radio goes back to its saved state.
    m_registration.reset();
    if (m_radioChanged)
        m_stack.setRadio(m_savedRadio);
}

void BtUtils::stopReceiveThread()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Setting this under the lock means a client accepted at the same moment is seen as
        // stopping and closed by serverReceiveLoop.
        m_stopping = true;
        // Wakes accept and recv; the thread then ends by itself.
        if (m_serverSocket >= 0)
            shutdown(m_serverSocket, SHUT_RDWR);
        if (m_connectionSocket >= 0)
            shutdown(m_connectionSocket, SHUT_RDWR);
    }
    if (m_receiveThread.joinable())
        m_receiveThread.join();
}

int BtUtils::inquireDevices()
{
    std::vector<BtDevice> found;
    if (const int error = m_stack.inquire(found))
        return error;
    // The list is replaced only after a successful inquiry; a failure keeps the old entries.
    m_devices.clear();
    for (const BtDevice& device : found)
        m_devices.push_back(makeDevice(device.address, device.name));
    return 0;
}

std::vector<std::string> BtUtils::listDevices() const
{
    std::vector<std::string> entries;
    for (const BtDevice& device : m_devices)
        entries.push_back(formatDeviceEntry(device));
    return entries;
}

int BtUtils::describeDevice(int index, std::string& entry) const
{
    if (index < 0 || index >= getDeviceCount())
        return BAD_ARGUMENT;
    entry = formatDeviceEntry(m_devices[size_t(index)]);
    return 0;
}

int BtUtils::startServer(const std::vector<uint8_t>& record, size_t channelOffset, ReceiveCallback callback)
{
    // Checked before anything is opened, so bad arguments never leave a socket or a registration
    // behind.
    if (!callback || channelOffset >= record.size())
        return BAD_ARGUMENT;
    // m_receiving stays true until the thread has closed its connection, so only one client is
    // served at a time.
    if (m_receiving)
        return EBUSY;
    // A finished thread must be joined before a new one is assigned, because assigning to a
    // joinable std::thread terminates the program.
    if (m_receiveThread.joinable())
        m_receiveThread.join();
    // The listening socket and its record outlive each client, so a restart reuses them; a failed
    // open left -1, and the next start begins again.
    if (m_serverSocket < 0) {
        if (const int error = openServerSocket(record, channelOffset))
            return error;
    }
    m_callback = std::move(callback);
    m_receiving = true;
    // The thread captures this, so the object must outlive it; the destructor's join ensures that.
    m_receiveThread = std::thread([this] { serverReceiveLoop(); });
    return 0;
}

int BtUtils::openServerSocket(const std::vector<uint8_t>& record, size_t channelOffset)
{
    int socket = m_stack.openRfcommSocket();
    if (socket < 0)
        return -socket;
    uint8_t channel = 0;
    // Security is requested before the socket listens, which the tests check.
    int error = m_stack.requestSecurity(socket);
    if (error == 0)
        error = m_stack.bindAnyChannel(socket);
    // The kernel assigns the channel of a socket bound to any channel when it starts to listen:
    // read before, it would be 0, and clients that look the service up could not connect.
    if (error == 0 && listen(socket, SOMAXCONN) < 0)
        error = errno;
    if (error == 0)
        error = m_stack.boundChannel(socket, channel);
    if (error == 0)
        error = publishSdpRecord(record, channelOffset, channel);
    // Any failed step closes the socket, leaving m_serverSocket at -1.
    if (error != 0) {
        closeSocket(socket);
        return error;
    }
    // Stored under the lock because stopReceiveThread reads m_serverSocket while the thread may be
    // running.
    std::lock_guard<std::mutex> guard(m_lock);
    m_serverSocket = socket;
    return 0;
}

int BtUtils::publishSdpRecord(const std::vector<uint8_t>& record, size_t channelOffset, uint8_t channel)
{
    // Patches a copy, so the caller's record is left untouched.
    const std::optional<std::vector<uint8_t>> patched = recordWithChannel(record, channelOffset, channel);
    if (!patched)
        return BAD_ARGUMENT;
    std::unique_ptr<ServiceRegistration> registration;
    if (const int error = m_stack.registerService(*patched, registration))
        return error;
    // This assignment destroys any earlier registration object.
    m_registration = std::move(registration);
    return 0;
}

int BtUtils::serverReceiveLoop()
{
    uint64_t peer = 0;
    // Blocks until a client arrives, or until stopReceiveThread shuts the listening socket down
    // and accept fails.
    int connection = m_stack.acceptPeer(m_serverSocket, peer);
    if (connection < 0) {
        m_receiving = false;
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // stopReceiveThread may have run between accept and this lock; its shutdown missed this
        // socket, so the socket is closed here.
        if (m_stopping) {
            closeSocket(connection);
            m_receiving = false;
            return 0;
        }
        m_connectionSocket = connection;
        m_peerAddress = peer;
        // Kept after the client leaves, so connectToPeer with index -1 can still reach it.
        m_hasPeer = true;
    }
    // Runs without the lock, so the destructor can take it and shut the connection down to end
    // recv.
    const int result = receiveTextLoop(connection, m_callback);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Cleared under the lock before the close, so stopReceiveThread never shuts down a
        // descriptor number that may already be reused.
        m_connectionSocket = -1;
    }
    closeSocket(connection);
    // Cleared last, so startServer's EBUSY check only clears once the connection is closed.
    m_receiving = false;
    return result;
}

int BtUtils::peerAddress(int deviceIndex, uint64_t& address) const
{
    if (deviceIndex == LAST_ACCEPTED_PEER) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_hasPeer)
            return BAD_ARGUMENT;
        address = m_peerAddress;
        return 0;
    }
    if (deviceIndex < 0 || deviceIndex >= getDeviceCount())
        return BAD_ARGUMENT;
    address = m_devices[size_t(deviceIndex)].address;
    return 0;
}

int BtUtils::connectToPeer(const std::string& serviceGuid, int deviceIndex)
{
    // Once connected, returns at once without looking at the GUID or the index.
    if (m_clientSocket >= 0)
        return 0;
    const std::optional<BtGuid> service = guidFromText(serviceGuid);
    if (!service)
        return BAD_ARGUMENT;
    uint64_t peer = 0;
    if (const int error = peerAddress(deviceIndex, peer))
        return error;
    uint8_t channel = 0;
    // The channel is looked up before any socket is made, so a device without the service costs no
    // descriptor.
    if (const int error = m_stack.findServiceChannel(peer, *service, channel))
        return error;

    int socket = m_stack.openRfcommSocket();
    if (socket < 0)
        return -socket;
    int error = m_stack.requestSecurity(socket);
    if (error == 0)
        error = m_stack.connectChannel(socket, peer, channel);
    if (error != 0) {
        closeSocket(socket);
        return error;
    }
    m_clientSocket = socket;
    return 0;
}

int BtUtils::sendText(const std::string& serviceGuid, const std::string& message, int deviceIndex)
{
    if (m_clientSocket < 0) {
        if (const int error = connectToPeer(serviceGuid, deviceIndex))
            return error;
    }
    const std::vector<uint8_t> bytes = encodeWireText(message);
    // Two bytes are the terminator alone: an empty message, or one that starts with NUL, sends
    // nothing, though the connection is still made first.
    if (bytes.size() <= 2)
        return 0;
    return sendAll(m_clientSocket, bytes);
}

}
