#include "handscene/platform/TerminationRequests.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace handscene {
namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
}

// SIGTERM's default action, on this thread: the process ends by the signal.
[[noreturn]] void endAtOnce()
{
    std::signal(SIGTERM, SIG_DFL);
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTERM);
    _exit(128 + SIGTERM); // only were SIGTERM ignored by whoever started the program
}

}

void holdTerminationRequests()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationWatch::TerminationWatch(std::function<bool()> leave)
    : m_leave(std::move(leave))
{
    const sigset_t set = terminationSet();
    m_signals = signalfd(-1, &set, SFD_CLOEXEC);
    m_stop = eventfd(0, EFD_CLOEXEC);
    try {
        if (m_signals >= 0 && m_stop >= 0)
            m_thread = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
    }
    if (!m_thread.joinable()) {
        // No watch: SIGTERM gets its default action back on this thread, which takes it then.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

TerminationWatch::~TerminationWatch()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        // An eventfd write fails only when its counter would overflow, which leaves it readable.
        const ssize_t written = write(m_stop, &one, sizeof one);
        (void)written;
        m_thread.join();
    }
    if (m_signals >= 0)
        close(m_signals);
    if (m_stop >= 0)
        close(m_stop);
}

void TerminationWatch::watch()
{
    bool asked = false;
    for (;;) {
        pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        signalfd_siginfo info;
        if (!(fds[0].revents & POLLIN) || read(m_signals, &info, sizeof info) != sizeof info)
            continue;
        if (asked || !m_leave())
            endAtOnce();
        asked = true;
    }
}

}
