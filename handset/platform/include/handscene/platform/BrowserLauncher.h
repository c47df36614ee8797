#ifndef HANDSCENE_PLATFORM_BROWSERLAUNCHER_H
#define HANDSCENE_PLATFORM_BROWSERLAUNCHER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace handscene {

constexpr int BROWSER_ENDED = 0;       // the browser process ended within the wait
constexpr int BROWSER_WAIT_TIMEOUT = 258; // the wait passed (or was given up); the process is reaped later
constexpr int BROWSER_REFUSED_URL = -1;   // not an http or https address: nothing started

// Starts `command` (looked up on PATH, no shell, none of this process's descriptors but the
// standard three) with `url` as its one argument and waits up to `waitMs` for it to end, or
// until `giveUp` says so. Returns one of the codes above, or the error number when the command
// cannot be started (after "Failed to start IE:" and the number on standard output).
int launchBrowser(const std::string& command, const std::string& url, long waitMs,
                  const std::function<bool()>& giveUp = {});

// Opens addresses in the browser one after another on a thread of its own, each launch waiting
// for its browser as launchBrowser does, so that whoever asks never waits.
class BrowserQueue {
public:
    static constexpr std::size_t MAX_WAITING = 4;

    BrowserQueue(std::string command, long waitMs);
    // Gives up the running wait at once and drops the addresses not yet opened; a browser
    // still running goes on (and is reaped when it ends).
    ~BrowserQueue();
    BrowserQueue(const BrowserQueue&) = delete;
    BrowserQueue& operator=(const BrowserQueue&) = delete;

    // False, and nothing is queued, when MAX_WAITING addresses already wait.
    bool open(const std::string& url);

private:
    void run();

    const std::string m_command;
    const long m_waitMs;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_waiting;
    bool m_stopping = false;
    std::thread m_thread;
};

}

#endif
