#ifndef HANDSCENE_PLATFORM_TERMINATIONREQUESTS_H
#define HANDSCENE_PLATFORM_TERMINATIONREQUESTS_H

#include <functional>
#include <thread>

namespace handscene {

// Holds SIGTERM back from the calling thread and every thread it starts afterwards, so that
// a request to end waits for a TerminationWatch. Call first thing in main, before any thread.
void holdTerminationRequests();

// Hands the first SIGTERM, held back as above, to `leave` on a thread of its own, so that the
// program ends as its own Exit ends it. `leave` returns false when the program cannot leave that
// way yet (no window to ask): SIGTERM then ends the process at once, as it does by default, and
// so does a second SIGTERM. A request that came before the watch started is taken when it starts.
// Where the watch cannot start (no descriptor or thread to be had), SIGTERM acts as by default.
class TerminationWatch {
public:
    explicit TerminationWatch(std::function<bool()> leave);
    // Stops watching: no call of `leave` runs once this has returned. SIGTERM stays held: a
    // request arriving later finds the program already leaving.
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    void watch();

    std::function<bool()> m_leave;
    int m_signals = -1;
    int m_stop = -1;
    std::thread m_thread;
};

}

#endif
