#ifndef HANDSCENE_SAMPLE_LOOPBACKHTTPSERVER_H
#define HANDSCENE_SAMPLE_LOOPBACKHTTPSERVER_H

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace handscene {

// What the server answers to one request.
struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/html";
    // Waits this long before answering (a slow service).
    std::chrono::milliseconds delay{0};
    // Announces the whole body but sends only this many bytes, then closes (a broken transfer).
    long sendOnly = -1;
    std::string location; // a redirect target
};

// A small HTTP/1.0 server on 127.0.0.1: one request per connection, answered by `handler`
// from the request path. Connections are served one at a time on its own thread.
class LoopbackHttpServer {
public:
    using Handler = std::function<HttpResponse(const std::string& path)>;

    // Port 0 takes any free port. Throws std::runtime_error when it cannot listen.
    explicit LoopbackHttpServer(Handler handler, int port = 0);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return m_port; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    int requestCount() const { return m_requests; }
    // The head (request line and headers) of the last request answered.
    std::string lastRequestHead() const;
    void stop();

private:
    void serve();
    void answer(int connection);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_headMutex;
    std::string m_lastHead;
    std::thread m_thread;
};

}

#endif
