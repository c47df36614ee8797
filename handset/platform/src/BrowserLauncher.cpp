#include "handscene/platform/BrowserLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

extern char** environ;

namespace handscene {
namespace {

bool safeUrl(const std::string& url)
{
    // The scheme check also keeps the address from being taken as an option of the command.
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0)
        return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The browser starts clean: descriptors that libraries open without close-on-exec stay out of
// it, and it holds back no signal that the program holds back (SIGTERM waits for its watch).
class CleanStart {
public:
    CleanStart()
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK);
    }
    ~CleanStart()
    {
        posix_spawnattr_destroy(&m_attributes);
        posix_spawn_file_actions_destroy(&m_actions);
    }
    CleanStart(const CleanStart&) = delete;
    CleanStart& operator=(const CleanStart&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

}

int launchBrowser(const std::string& command, const std::string& url, long waitMs,
                  const std::function<bool()>& giveUp)
{
    if (!safeUrl(url))
        return BROWSER_REFUSED_URL;
    std::string program = command;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const CleanStart start;
    const int error = posix_spawnp(&pid, program.c_str(), start.actions(), start.attributes(), argv, environ);
    if (error != 0) {
        std::printf("Failed to start IE:%d\n", error);
        std::fflush(stdout);
        return error;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return BROWSER_ENDED;
        if (std::chrono::steady_clock::now() >= deadline || (giveUp && giveUp()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: leave it be, but reap it when it ends so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return BROWSER_WAIT_TIMEOUT;
}

BrowserQueue::BrowserQueue(std::string command, long waitMs) : m_command(std::move(command)), m_waitMs(waitMs) {}

BrowserQueue::~BrowserQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool BrowserQueue::open(const std::string& url)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waiting.size() >= MAX_WAITING)
            return false;
        m_waiting.push_back(url);
        // Started with the first address: a program that never opens one has no thread for it.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
    return true;
}

void BrowserQueue::run()
{
    const auto stopping = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopping;
    };
    for (;;) {
        std::string url;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping)
                return;
            url = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        launchBrowser(m_command, url, m_waitMs, stopping);
    }
}

}
