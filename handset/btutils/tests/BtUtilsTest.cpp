/*
 * Tests BtUtils against LoopbackStack, whose server and service addresses are reached through
 * connectLocal and listenLocal. The tests cover radio handling, device listing, the server and its
 * receive thread, and the client path. Inbox collects texts from the receive thread under a lock
 * so a test can wait for them. startWhenFree retries startServer while the previous client is
 * still being served. FdCloser closes test descriptors at the end of their scope, so a failed
 * ASSERT leaves none open.
 */
#include "handscene/BtUtils.h"

#include "LoopbackStack.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using handscene::BtUtils;
using handscene::RadioState;
using handscene_test::LoopbackStack;

namespace {

typedef std::vector<uint8_t> Bytes;

// Any well-formed GUID works here; tests parse it with guidFromText to register it on the stack.
const std::string SERVICE = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
const Bytes RECORD = {0x35, 0x0A, 0x09, 0x00, 0x04, 0x35, 0x05, 0x08, 0x00, 0x19};
// Must stay below RECORD.size(), or startServer refuses with -1; the byte here is the one the
// server overwrites with its channel.
constexpr size_t CHANNEL_OFFSET = 8;

// Texts from the receive thread, waited for with a generous limit.
class Inbox {
public:
    handscene::ReceiveCallback callback()
    {
        // The callback captures this, so the Inbox must outlive any receive thread that calls it.
        return [this](const std::string& text) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_texts.push_back(text);
            m_changed.notify_all();
        };
    }
    std::vector<std::string> waitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // After ten seconds it returns whatever has arrived, so a missing text shows as a failed
        // comparison rather than a hung test.
        m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_texts.size() >= count; });
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
};

void sendBytes(int fd, const Bytes& bytes)
{
    // An ASSERT inside a void helper only returns from the helper; the calling test carries on.
    ASSERT_EQ(ssize_t(bytes.size()), send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

// Everything waiting on fd without blocking.
Bytes drain(int fd)
{
    Bytes bytes(1024);
    // Reads at most 1024 bytes; an error or nothing waiting gives an empty result.
    const ssize_t n = recv(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    bytes.resize(n > 0 ? size_t(n) : 0);
    return bytes;
}

// Starting again succeeds once the previous client has gone.
int startWhenFree(BtUtils& bt, Inbox& inbox)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int result = EBUSY;
    // EBUSY lasts until the receive thread has closed the old connection, so this polls every 5 ms
    // for up to ten seconds.
    while ((result = bt.startServer(RECORD, CHANNEL_OFFSET, inbox.callback())) == EBUSY &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return result;
}

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

}

TEST(BtUtilsRadio, UnreachableRadioIsMadeDiscoverableAndPutBack)
{
    const RadioState discoverable{true, true, true};
    struct Case {
        RadioState found;
        bool changed;
    };
    // Only a radio that is not both powered and connectable is switched to all three flags, and it
    // is restored to the state first read.
    for (const Case c : {Case{{false, false, false}, true}, Case{{true, false, false}, true},
                         Case{{true, true, false}, false}, Case{{true, true, true}, false}}) {
        LoopbackStack stack;
        stack.radio = c.found;
        {
            BtUtils bt(stack);
            EXPECT_EQ(c.changed ? std::vector<RadioState>{discoverable} : std::vector<RadioState>{}, stack.radioWrites);
        }
        EXPECT_EQ(c.changed ? (std::vector<RadioState>{discoverable, c.found}) : std::vector<RadioState>{},
                  stack.radioWrites);
    }

    LoopbackStack noAdapter;
    // A failed read means there is no adapter, so the radio is neither changed nor restored.
    noAdapter.readRadioError = ENODEV;
    { BtUtils bt(noAdapter); }
    EXPECT_TRUE(noAdapter.radioWrites.empty());
}

TEST(BtUtilsDevices, ListsTheInquiredDevicesByIndex)
{
    LoopbackStack stack;
    // The third name has 50 characters, so the cut to 39 shows in the listing.
    stack.devicesInRange = {{0x0012ABCDEF01ull, "Phone"}, {0xA1B2C3D4E5F6ull, ""}, {0x1ull, std::string(50, 'n')}};
    BtUtils bt(stack);
    EXPECT_EQ(0, bt.inquireDevices());
    EXPECT_EQ((std::vector<std::string>{"Phone:(0012abcdef01)", ":(a1b2c3d4e5f6)", std::string(39, 'n') + ":(000000000001)"}),
              bt.listDevices());

    std::string entry = "unchanged";
    EXPECT_EQ(0, bt.describeDevice(1, entry));
    EXPECT_EQ(":(a1b2c3d4e5f6)", entry);
    // Every out-of-range index, -1 included, since only peerAddress treats -1 specially, returns
    // -1 and leaves entry untouched.
    for (const int bad : {-1, -2, 3, 100}) {
        entry = "unchanged";
        EXPECT_EQ(-1, bt.describeDevice(bad, entry)) << bad;
        EXPECT_EQ("unchanged", entry);
    }

    // A failed inquiry keeps the last list.
    stack.inquireError = EBUSY;
    EXPECT_EQ(EBUSY, bt.inquireDevices());
    // Three is the count from the earlier successful inquiry.
    EXPECT_EQ(3, bt.getDeviceCount());
}

TEST(BtUtilsServer, PublishesTheChannelAndHandsReceivedTextToTheCallback)
{
    LoopbackStack stack;
    Inbox inbox;
    {
        BtUtils bt(stack);
        ASSERT_EQ(0, bt.startServer(RECORD, CHANNEL_OFFSET, inbox.callback()));
        Bytes published = RECORD;
        // The published record must carry the channel the stack assigned, which is only known
        // after listen.
        published[CHANNEL_OFFSET] = stack.serverChannel;
        EXPECT_EQ(std::vector<Bytes>{published}, stack.registeredRecords);
        // One registration stays alive while the server runs.
        EXPECT_EQ(1, *stack.liveRegistrations);
        // The link's security is asked for before the socket listens.
        ASSERT_EQ(1u, stack.securityRequests.size());
        EXPECT_FALSE(stack.securityRequests[0].listening);

        FdCloser client{handscene_test::connectLocal(stack.serverAddress())};
        ASSERT_GE(client.fd, 0);
        // 0xE9 0 is é as a single UTF-16 unit, and the closing 0 0 ends the text.
        sendBytes(client.fd, {'h', 0, 0xE9, 0, 'l', 0, 'l', 0, 'o', 0, 0, 0});
        EXPECT_EQ((std::vector<std::string>{"h\xC3\xA9llo"}), inbox.waitFor(1));
        // A second start while a client is still connected is refused.
        EXPECT_EQ(EBUSY, bt.startServer(RECORD, CHANNEL_OFFSET, inbox.callback()));

        // Once the client has gone the same socket serves the next one.
        close(client.fd);
        client.fd = -1;
        ASSERT_EQ(0, startWhenFree(bt, inbox));
        // The restart reused the listening socket, so only one socket was ever opened.
        EXPECT_EQ(1u, stack.openedSockets.size());
        FdCloser next{handscene_test::connectLocal(stack.serverAddress())};
        sendBytes(next.fd, {'2', 0, 0, 0});
        EXPECT_EQ((std::vector<std::string>{"h\xC3\xA9llo", "2"}), inbox.waitFor(2));
    }
    // Destruction released the registration and closed the listening socket.
    EXPECT_EQ(0, *stack.liveRegistrations);
    EXPECT_FALSE(handscene_test::isOpen(stack.openedSockets[0]));
}

TEST(BtUtilsServer, BadArgumentsAreRefusedBeforeAnySocketIsMade)
{
    LoopbackStack stack;
    BtUtils bt(stack);
    Inbox inbox;
    // An offset equal to the size is one past the end, so it is refused.
    EXPECT_EQ(-1, bt.startServer(RECORD, RECORD.size(), inbox.callback()));
    EXPECT_EQ(-1, bt.startServer({}, 0, inbox.callback()));
    EXPECT_EQ(-1, bt.startServer(RECORD, CHANNEL_OFFSET, handscene::ReceiveCallback()));
    // publishSdpRecord applies the same bound through recordWithChannel.
    EXPECT_EQ(-1, bt.publishSdpRecord(RECORD, RECORD.size(), 3));
    EXPECT_TRUE(stack.openedSockets.empty());
    EXPECT_TRUE(stack.registeredRecords.empty());
}

TEST(BtUtilsServer, FailedStartClosesItsSocketAndTheNextStartBeginsAfresh)
{
    // failAt makes the stack fail at each step that comes after the socket is open; the socket
    // must be closed every time.
    for (const auto step : {LoopbackStack::Step::SECURITY, LoopbackStack::Step::BIND,
                            LoopbackStack::Step::BOUND_CHANNEL, LoopbackStack::Step::REGISTER}) {
        LoopbackStack stack;
        stack.failAt = step;
        BtUtils bt(stack);
        Inbox inbox;
        EXPECT_EQ(EACCES, bt.startServer(RECORD, CHANNEL_OFFSET, inbox.callback()));
        ASSERT_EQ(1u, stack.openedSockets.size());
        EXPECT_FALSE(handscene_test::isOpen(stack.openedSockets[0]));

        stack.failAt = LoopbackStack::Step::NONE;
        // The failed start left no server socket, so this one opens a second socket.
        EXPECT_EQ(0, bt.startServer(RECORD, CHANNEL_OFFSET, inbox.callback()));
        EXPECT_EQ(2u, stack.openedSockets.size());
    }

    LoopbackStack stack;
    stack.failAt = LoopbackStack::Step::OPEN;
    BtUtils bt(stack);
    // A failure to open the socket itself comes back as a positive error.
    EXPECT_EQ(EACCES, bt.startServer(RECORD, CHANNEL_OFFSET, [](const std::string&) {}));
}

TEST(BtUtilsServer, DestructionStopsTheReceiveThreadWhereverItWaits)
{
    // Waiting for a client.
    {
        LoopbackStack stack;
        BtUtils bt(stack);
        // Destruction must return while the thread is blocked in accept.
        ASSERT_EQ(0, bt.startServer(RECORD, CHANNEL_OFFSET, [](const std::string&) {}));
    }
    // Waiting for a silent client, which then sees the link end.
    LoopbackStack stack;
    Inbox inbox;
    FdCloser client{-1};
    {
        BtUtils bt(stack);
        ASSERT_EQ(0, bt.startServer(RECORD, CHANNEL_OFFSET, inbox.callback()));
        client.fd = handscene_test::connectLocal(stack.serverAddress());
        ASSERT_GE(client.fd, 0);
        sendBytes(client.fd, {'a', 0, 0, 0});
        // Waiting for the text ensures the thread holds the connection in its receive loop before
        // destruction.
        EXPECT_EQ(1u, inbox.waitFor(1).size());
    }
    char byte = 0;
    // recv returning 0 shows that the server side shut the connection down.
    EXPECT_EQ(0, recv(client.fd, &byte, 1, 0));
}

TEST(BtUtilsClient, BadGuidOrDeviceIndexFailsWithoutMakingASocket)
{
    LoopbackStack stack;
    stack.devicesInRange = {{0x0000112233445566ull, "Peer"}};
    BtUtils bt(stack);
    ASSERT_EQ(0, bt.inquireDevices());

    // Malformed GUIDs fail in guidFromText, before any device is looked at.
    EXPECT_EQ(-1, bt.connectToPeer("0f1e2d3c-4b5a-6978-8796", 0)); // a field missing
    EXPECT_EQ(-1, bt.sendText("not a guid", "hi", 0));
    // Indexes past the list and negatives other than -1 are refused.
    for (const int bad : {1, 100, -2})
        EXPECT_EQ(-1, bt.connectToPeer(SERVICE, bad)) << bad;
    // No client has been accepted yet.
    EXPECT_EQ(-1, bt.connectToPeer(SERVICE, -1));
    // Every failure above happened before any socket was made or channel looked up.
    EXPECT_TRUE(stack.openedSockets.empty());
    EXPECT_TRUE(stack.channelLookups.empty());

    // A device without the service: looked up, never connected.
    EXPECT_EQ(EHOSTDOWN, bt.connectToPeer(SERVICE, 0));
    EXPECT_TRUE(stack.openedSockets.empty());
}

TEST(BtUtilsClient, ConnectsSecurelyAndSendsTerminatedUtf16Text)
{
    const uint64_t peer = 0x0000112233445566ull;
    const std::string remoteAddress = handscene_test::uniqueLocalAddress();
    // The remote end is a local listener; addService maps the peer's service and channel to its
    // address.
    FdCloser remote{handscene_test::listenLocal(remoteAddress)};
    ASSERT_GE(remote.fd, 0);
    LoopbackStack stack;
    stack.devicesInRange = {{peer, "Peer"}};
    stack.addService(peer, *handscene::guidFromText(SERVICE), 9, remoteAddress);
    BtUtils bt(stack);
    ASSERT_EQ(0, bt.inquireDevices());

    // The message is sent after the connection it makes; an empty one sends nothing.
    EXPECT_EQ(0, bt.sendText(SERVICE, "", 0));
    FdCloser accepted{accept(remote.fd, nullptr, nullptr)};
    ASSERT_GE(accepted.fd, 0);
    ASSERT_EQ(1u, stack.securityRequests.size());
    // Security was requested before connecting.
    EXPECT_FALSE(stack.securityRequests[0].connected);
    // The empty message made the connection but wrote nothing.
    EXPECT_TRUE(drain(accepted.fd).empty());

    EXPECT_EQ(0, bt.sendText(SERVICE, "hi \xE2\x82\xAC", 0));
    // The euro sign is U+20AC, sent as AC 20, then the terminator.
    EXPECT_EQ((Bytes{'h', 0, 'i', 0, ' ', 0, 0xAC, 0x20, 0, 0}), drain(accepted.fd));
    // Connected: the GUID and index are no longer looked at.
    EXPECT_EQ(0, bt.connectToPeer("not a guid", 42));
    // No new socket was opened for the later sends.
    EXPECT_EQ(1u, stack.openedSockets.size());

    // A peer that has gone is an error, not a signal.
    close(accepted.fd);
    accepted.fd = -1;
    int result = 0;
    // The first sends after the close may still land in the socket buffer, so the loop repeats
    // until an error arrives; EPIPE arrives without SIGPIPE killing the test.
    for (int i = 0; i < 10 && result == 0; ++i)
        result = bt.sendText(SERVICE, "more", 0);
    EXPECT_EQ(EPIPE, result);
}

TEST(BtUtilsClient, FailedConnectClosesTheSocketAndIsTriedAgain)
{
    const uint64_t peer = 0x0000112233445566ull;
    LoopbackStack stack;
    stack.devicesInRange = {{peer, "Peer"}};
    // The service is known but nobody listens at it.
    stack.addService(peer, *handscene::guidFromText(SERVICE), 9, handscene_test::uniqueLocalAddress());
    BtUtils bt(stack);
    ASSERT_EQ(0, bt.inquireDevices());
    EXPECT_EQ(ECONNREFUSED, bt.sendText(SERVICE, "hi", 0));
    ASSERT_EQ(1u, stack.openedSockets.size());
    // The refused connect closed its socket and left no client socket behind.
    EXPECT_FALSE(handscene_test::isOpen(stack.openedSockets[0]));
    // So the next call tries again and opens a second socket.
    EXPECT_EQ(ECONNREFUSED, bt.connectToPeer(SERVICE, 0));
    EXPECT_EQ(2u, stack.openedSockets.size());
}

TEST(BtUtilsClient, IndexMinusOneConnectsToTheLastAcceptedClient)
{
    LoopbackStack stack;
    const std::string remoteAddress = handscene_test::uniqueLocalAddress();
    FdCloser remote{handscene_test::listenLocal(remoteAddress)};
    // acceptedPeer is the address the stack reports for the client it accepts.
    stack.addService(stack.acceptedPeer, *handscene::guidFromText(SERVICE), 4, remoteAddress);
    Inbox inbox;
    BtUtils bt(stack);
    ASSERT_EQ(0, bt.startServer(RECORD, CHANNEL_OFFSET, inbox.callback()));
    FdCloser client{handscene_test::connectLocal(stack.serverAddress())};
    sendBytes(client.fd, {'x', 0, 0, 0});
    // Waiting for the text ensures the peer has been recorded before index -1 is used.
    inbox.waitFor(1);

    EXPECT_EQ(0, bt.connectToPeer(SERVICE, -1));
    // The channel lookup used the accepted client's address.
    EXPECT_EQ(std::vector<uint64_t>{stack.acceptedPeer}, stack.channelLookups);
}
