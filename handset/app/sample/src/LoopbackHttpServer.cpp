/*
 * Serves HTTP/1.0 on the loopback address for tests: the constructor binds and listens, then a
 * thread runs serve, which accepts one connection at a time and passes it to answer. answer reads
 * the request head, stores it under m_headMutex, asks the handler for a reply by path and sends it
 * with the reply's delay and truncation. Both threads share m_stopping, which every wait checks in
 * short slices.
 */
#include "handscene/sample/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace handscene {
namespace {

// Waits for `fd` to be readable, giving up at the deadline or when asked to stop.
bool readable(int fd, const std::atomic<bool>& stopping, std::chrono::steady_clock::time_point deadline)
{
    // Polls in 50 ms slices rather than one long wait, so a stop request is seen within about 50
    // ms even before the deadline.
    while (!stopping && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0)
            return true;
    }
    return false;
}

void sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL stops a client that has hung up from raising SIGPIPE; any failed send just
        // leaves the rest unsent.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, int port) : m_handler(std::move(handler))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("cannot make a socket");
    const int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    // getsockname reads back the bound address, which is how port 0 learns the port the system
    // chose.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(m_listener);
        throw std::runtime_error("cannot listen on 127.0.0.1 port " + std::to_string(port));
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

void LoopbackHttpServer::stop()
{
    // The thread is joined before the listener is closed, so serve never polls or accepts on a
    // closed descriptor; a second stop finds nothing joinable and m_listener at -1.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0) {
        close(m_listener);
        m_listener = -1;
    }
}

std::string LoopbackHttpServer::lastRequestHead() const
{
    std::lock_guard<std::mutex> lock(m_headMutex);
    return m_lastHead;
}

void LoopbackHttpServer::serve()
{
    while (!m_stopping) {
        if (!readable(m_listener, m_stopping, std::chrono::steady_clock::now() + std::chrono::seconds(1)))
            continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Connections are answered inline, so a slow or delayed reply holds up every later client.
        answer(connection);
        close(connection);
    }
}

void LoopbackHttpServer::answer(int connection)
{
    // The request head, bounded in size and time.
    std::string request;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The size check runs before each append of up to 1024 bytes, so the head can exceed 16384
    // bytes; the 5-second deadline covers the whole head, not each read.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        if (!readable(connection, m_stopping, deadline))
            return;
        char chunk[1024];
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        request.append(chunk, static_cast<std::size_t>(got));
    }
    // The path is the text between the first two spaces: "GET /a HTTP/1.0" gives "/a". A head
    // without two spaces is dropped unanswered and uncounted.
    const std::string::size_type pathStart = request.find(' ');
    const std::string::size_type pathEnd = request.find(' ', pathStart + 1);
    if (pathStart == std::string::npos || pathEnd == std::string::npos)
        return;
    {
        std::lock_guard<std::mutex> lock(m_headMutex);
        m_lastHead = request.substr(0, request.find("\r\n\r\n"));
    }
    ++m_requests;
    const HttpResponse response = m_handler(request.substr(pathStart + 1, pathEnd - pathStart - 1));
    const auto answerAt = std::chrono::steady_clock::now() + response.delay;
    while (!m_stopping && std::chrono::steady_clock::now() < answerAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string head = "HTTP/1.0 " + std::to_string(response.status) + " Sample\r\nContent-Type: " +
                       response.contentType + "\r\nContent-Length: " + std::to_string(response.body.size()) +
                       "\r\nConnection: close\r\n";
    if (!response.location.empty())
        head += "Location: " + response.location + "\r\n";
    head += "\r\n";
    sendAll(connection, head.data(), head.size());
    // Content-Length always announces the whole body; a sendOnly below the body size sends just
    // that prefix, and a negative or larger value sends everything.
    const std::size_t bodyBytes = response.sendOnly >= 0 && std::size_t(response.sendOnly) < response.body.size()
                                      ? std::size_t(response.sendOnly)
                                      : response.body.size();
    sendAll(connection, response.body.data(), bodyBytes);
}

}
