/*
 * Implements BtStack over BlueZ's libbluetooth. Radio state goes through HCI device info and
 * ioctls on a raw HCI socket, inquiry through hci_inquiry and remote-name reads, service records
 * through SDP sessions, and RFCOMM through plain sockets. Each call looks up the first adapter
 * again, so nothing is cached between calls. Descriptor and session wrappers close on every return
 * path; a registration keeps its SDP session open because the record lives only as long as that
 * session. The interface carries addresses as uint64_t, most significant byte highest, while
 * bdaddr_t stores the least significant byte first.
 */
#include "handscene/BtStack.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace handscene {

namespace {

// 8 units of 1.28 s make an inquiry of about 10.24 s.
constexpr int INQUIRY_LENGTH = 8; // units of 1.28 s
constexpr int MAX_INQUIRY_RESPONSES = 255;
constexpr int REMOTE_NAME_TIMEOUT_MS = 5000;

// Callers clear errno before the library call, so a failure that leaves errno at 0 reports the
// fallback instead of success.
int lastError(int fallback = EIO) { return errno != 0 ? errno : fallback; }

bdaddr_t anyAddress() { return bdaddr_t{{0, 0, 0, 0, 0, 0}}; }
// The same bytes as BlueZ's BDADDR_LOCAL, the address that reaches the local SDP server.
bdaddr_t localAddress() { return bdaddr_t{{0, 0, 0, 0xff, 0xff, 0xff}}; }

// Reverses the byte order. For example, 0x001122334455 gives b[0]=0x55 through b[5]=0x00; bits
// above 48 are dropped.
bdaddr_t toBdaddr(uint64_t address)
{
    bdaddr_t out;
    for (int i = 0; i < 6; ++i)
        out.b[i] = uint8_t(address >> (8 * i));
    return out;
}

uint64_t fromBdaddr(const bdaddr_t& address)
{
    uint64_t out = 0;
    // Starting from b[5] puts it in the top byte, undoing toBdaddr.
    for (int i = 5; i >= 0; --i)
        out = (out << 8) | address.b[i];
    return out;
}

// The adapter the helper works with: the system's first.
int defaultAdapter(int& id)
{
    errno = 0;
    // A negative id means no adapter; ENODEV stands in when hci_get_route set no errno.
    id = hci_get_route(nullptr);
    return id < 0 ? lastError(ENODEV) : 0;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

class SdpSession {
public:
    // SDP_RETRY_IF_BUSY retries while the server is busy. A failed connect leaves a null session,
    // which callers check through get().
    SdpSession(bdaddr_t source, bdaddr_t target) : m_session(sdp_connect(&source, &target, SDP_RETRY_IF_BUSY)) {}
    ~SdpSession()
    {
        if (m_session != nullptr)
            sdp_close(m_session);
    }
    SdpSession(const SdpSession&) = delete;
    SdpSession& operator=(const SdpSession&) = delete;
    sdp_session_t* get() const { return m_session; }

private:
    sdp_session_t* m_session;
};

// The local service daemon drops a record when the session that registered it closes.
class SdpRegistration : public ServiceRegistration {
public:
    explicit SdpRegistration(std::unique_ptr<SdpSession> session) : m_session(std::move(session)) {}

private:
    std::unique_ptr<SdpSession> m_session;
};

// The RFCOMM channel named by one record's protocol descriptor list, or 0.
int rfcommChannelOf(const sdp_record_t* record)
{
    sdp_list_t* protocols = nullptr;
    if (sdp_get_access_protos(record, &protocols) != 0)
        return 0;
    const int channel = sdp_get_proto_port(protocols, RFCOMM_UUID);
    // Each element of the protocol list is itself a list, so the inner lists are freed before the
    // outer one.
    for (sdp_list_t* p = protocols; p != nullptr; p = p->next)
        sdp_list_free(static_cast<sdp_list_t*>(p->data), nullptr);
    sdp_list_free(protocols, nullptr);
    // A missing or non-positive port becomes 0, which callers read as no RFCOMM channel.
    return channel > 0 ? channel : 0;
}

class BluezStack : public BtStack {
public:
    int readRadio(RadioState& state) override
    {
        int id = 0;
        if (const int error = defaultAdapter(id))
            return error;
        hci_dev_info info{};
        errno = 0;
        if (hci_devinfo(id, &info) < 0)
            return lastError();
        state.powered = hci_test_bit(HCI_UP, &info.flags) != 0;
        state.connectable = hci_test_bit(HCI_PSCAN, &info.flags) != 0;
        state.discoverable = hci_test_bit(HCI_ISCAN, &info.flags) != 0;
        return 0;
    }

    int setRadio(const RadioState& state) override
    {
        int id = 0;
        if (const int error = defaultAdapter(id))
            return error;
        const FileDescriptor control(socket(AF_BLUETOOTH, SOCK_RAW | SOCK_CLOEXEC, BTPROTO_HCI));
        if (control.get() < 0)
            return lastError();
        // Powering down ignores the scan flags.
        if (!state.powered)
            return ioctl(control.get(), HCIDEVDOWN, id) < 0 ? lastError() : 0;
        // EALREADY means the adapter is already up, and that counts as success.
        if (ioctl(control.get(), HCIDEVUP, id) < 0 && errno != EALREADY)
            return lastError();
        hci_dev_req request{};
        request.dev_id = uint16_t(id);
        // For example, connectable and discoverable give SCAN_PAGE|SCAN_INQUIRY, while neither
        // leaves the adapter powered with both scans off.
        request.dev_opt = (state.connectable ? SCAN_PAGE : 0) | (state.discoverable ? SCAN_INQUIRY : 0);
        return ioctl(control.get(), HCISETSCAN, reinterpret_cast<unsigned long>(&request)) < 0 ? lastError() : 0;
    }

    int inquire(std::vector<BtDevice>& devices) override
    {
        int id = 0;
        if (const int error = defaultAdapter(id))
            return error;
        const FileDescriptor adapter(hci_open_dev(id));
        if (adapter.get() < 0)
            return lastError();
        inquiry_info* found = nullptr;
        errno = 0;
        // IREQ_CACHE_FLUSH drops cached results, so only devices answering now are listed; a null
        // LAP uses the general inquiry access code.
        const int count = hci_inquiry(id, INQUIRY_LENGTH, MAX_INQUIRY_RESPONSES, nullptr, &found, IREQ_CACHE_FLUSH);
        if (count < 0) {
            bt_free(found);
            return lastError();
        }
        // The list is replaced only after a successful inquiry, so a failure leaves the caller's
        // list as it was.
        devices.clear();
        for (int i = 0; i < count; ++i) {
            char name[HCI_MAX_NAME_LENGTH + 1] = {};
            // Names are read one device at a time, each for up to 5 s; a device that does not
            // answer gets an empty name.
            if (hci_read_remote_name(adapter.get(), &found[i].bdaddr, HCI_MAX_NAME_LENGTH, name,
                                     REMOTE_NAME_TIMEOUT_MS) < 0)
                name[0] = '\0';
            devices.push_back(BtDevice{fromBdaddr(found[i].bdaddr), name});
        }
        bt_free(found);
        return 0;
    }

    int registerService(const std::vector<uint8_t>& record, std::unique_ptr<ServiceRegistration>& out) override
    {
        errno = 0;
        auto session = std::make_unique<SdpSession>(anyAddress(), localAddress());
        if (session->get() == nullptr)
            return lastError(ECONNREFUSED);
        // The record is copied because the register call takes a non-const buffer.
        std::vector<uint8_t> data = record;
        bdaddr_t device = anyAddress();
        uint32_t handle = 0;
        if (sdp_device_record_register_binary(session->get(), &device, data.data(), uint32_t(data.size()), 0,
                                              &handle) < 0)
            return lastError();
        // The session moves into the registration; destroying it closes the session and withdraws
        // the record.
        out = std::make_unique<SdpRegistration>(std::move(session));
        return 0;
    }

    int findServiceChannel(uint64_t peer, const BtGuid& service, uint8_t& channel) override
    {
        errno = 0;
        const SdpSession session(anyAddress(), toBdaddr(peer));
        if (session.get() == nullptr)
            return lastError(EHOSTUNREACH);
        std::array<uint8_t, 16> bytes = service.bytes();
        uuid_t uuid;
        sdp_uuid128_create(&uuid, bytes.data());
        // Paired with SDP_ATTR_REQ_RANGE, this requests attribute ids 0 through 0xFFFF.
        uint32_t allAttributes = 0x0000FFFF;
        sdp_list_t* search = sdp_list_append(nullptr, &uuid);
        sdp_list_t* attributes = sdp_list_append(nullptr, &allAttributes);
        sdp_list_t* records = nullptr;
        const int result =
            sdp_service_search_attr_req(session.get(), search, SDP_ATTR_REQ_RANGE, attributes, &records);
        // The error is captured before the frees, which could change errno.
        const int searchError = result < 0 ? lastError() : 0;
        sdp_list_free(search, nullptr);
        sdp_list_free(attributes, nullptr);
        int found = 0;
        for (sdp_list_t* r = records; r != nullptr; r = r->next) {
            auto* record = static_cast<sdp_record_t*>(r->data);
            // The first record naming a channel wins, but every record is still freed.
            if (found == 0)
                found = rfcommChannelOf(record);
            sdp_record_free(record);
        }
        sdp_list_free(records, nullptr);
        if (searchError != 0)
            return searchError;
        // ENOENT means the peer answered, but no record of the service names an RFCOMM channel.
        if (found == 0)
            return ENOENT;
        channel = uint8_t(found);
        return 0;
    }

    int openRfcommSocket() override
    {
        const int fd = socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
        // Failures come back as negated errno, as BtStack specifies for socket-making calls.
        return fd < 0 ? -errno : fd;
    }

    int requestSecurity(int socket) override
    {
        bt_security security{};
        // BT_SECURITY_MEDIUM asks for an authenticated and encrypted link.
        security.level = BT_SECURITY_MEDIUM;
        return setsockopt(socket, SOL_BLUETOOTH, BT_SECURITY, &security, sizeof security) < 0 ? errno : 0;
    }

    int bindAnyChannel(int socket) override
    {
        sockaddr_rc address{};
        address.rc_family = AF_BLUETOOTH;
        address.rc_bdaddr = anyAddress();
        // Channel 0 leaves the choice to the kernel, which assigns a free channel when the socket
        // listens.
        address.rc_channel = 0;
        return bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ? errno : 0;
    }

    int boundChannel(int socket, uint8_t& channel) override
    {
        sockaddr_rc address{};
        socklen_t length = sizeof address;
        if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) < 0)
            return errno;
        channel = address.rc_channel;
        return 0;
    }

    int acceptPeer(int listening, uint64_t& peer) override
    {
        sockaddr_rc address{};
        socklen_t length = sizeof address;
        int fd = -1;
        do {
            fd = accept4(listening, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return -errno;
        peer = fromBdaddr(address.rc_bdaddr);
        return fd;
    }

    int connectChannel(int socket, uint64_t peer, uint8_t channel) override
    {
        sockaddr_rc address{};
        address.rc_family = AF_BLUETOOTH;
        address.rc_bdaddr = toBdaddr(peer);
        address.rc_channel = channel;
        return connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ? errno : 0;
    }
};

}

std::unique_ptr<BtStack> makeBluezStack()
{
    return std::make_unique<BluezStack>();
}

}
