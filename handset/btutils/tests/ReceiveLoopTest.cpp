#include "handscene/ReceiveLoop.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Both ends of a local socket pair, closed at the end of the test.
struct SocketPair {
    int ours = -1;
    int theirs = -1;

    explicit SocketPair(int type)
    {
        int fds[2];
        if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fds) == 0) {
            ours = fds[0];
            theirs = fds[1];
        }
    }
    ~SocketPair()
    {
        closeTheirs();
        if (ours >= 0)
            close(ours);
    }
    void closeTheirs()
    {
        if (theirs >= 0)
            close(theirs);
        theirs = -1;
    }
    void send(const Bytes& bytes) const { ASSERT_EQ(ssize_t(bytes.size()), ::send(theirs, bytes.data(), bytes.size(), 0)); }
};

}

TEST(ReceiveLoop, HandsOverTheTextOfEachChunkUntilThePeerCloses)
{
    // Packets keep the chunk boundaries the test chooses.
    SocketPair link(SOCK_SEQPACKET);
    ASSERT_GE(link.ours, 0);
    link.send({'h', 0, 'i', 0, 0, 0, 'y', 0, 'o', 0, 0, 0});
    link.send({'s', 0, 'p'});              // an odd byte at the end of a chunk
    link.send({0, 'l', 0, 'i', 0, 't', 0, 0, 0});
    Bytes full;
    for (size_t i = 0; i < handscene::RECEIVE_CHUNK_BYTES / 2; ++i)
        full.insert(full.end(), {'w', 0});
    link.send(full); // no terminator anywhere in the chunk
    link.closeTheirs();

    std::vector<std::string> texts;
    EXPECT_EQ(0, handscene::receiveTextLoop(link.ours, [&](const std::string& text) { texts.push_back(text); }));
    EXPECT_EQ((std::vector<std::string>{"hi", "yo", "s", "plit", std::string(128, 'w')}), texts);
}

TEST(ReceiveLoop, ReadFailureEndsWithItsError)
{
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    EXPECT_EQ(ENOTSOCK, handscene::receiveTextLoop(pipeEnds[0], [](const std::string&) {}));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(ReceiveLoop, ShutdownFromAnotherThreadEndsAWaitingLoop)
{
    SocketPair link(SOCK_STREAM);
    ASSERT_GE(link.ours, 0);
    int result = -1;
    std::vector<std::string> texts;
    std::thread receiver([&] { result = handscene::receiveTextLoop(link.ours, [&](const std::string& t) { texts.push_back(t); }); });
    link.send({'o', 0, 'k', 0, 0, 0});
    // Whether or not the text has been read yet, the shutdown ends the loop after it.
    shutdown(link.ours, SHUT_RD);
    receiver.join();
    EXPECT_EQ(0, result);
    EXPECT_LE(texts.size(), 1u);
}
