#ifndef HANDSCENE_PLATFORM_NAMEDMUTEX_H
#define HANDSCENE_PLATFORM_NAMEDMUTEX_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace handscene {

// A process-wide mutex found by name: every open of the same name gives the same mutex.
// Recursive for its holder, waits with a time-out, and only the holder can release it.
class NamedMutex {
public:
    static std::shared_ptr<NamedMutex> open(const std::string& name);

    // True when the calling thread now holds the mutex; false when the time-out passed.
    bool wait(std::chrono::milliseconds timeout);
    // False (and nothing changes) when the calling thread does not hold the mutex.
    bool release();

    // Holds the mutex for a scope when the wait succeeded.
    class Lock {
    public:
        Lock(NamedMutex& mutex, std::chrono::milliseconds timeout) : m_mutex(mutex), m_held(mutex.wait(timeout)) {}
        ~Lock()
        {
            if (m_held)
                m_mutex.release();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        bool held() const { return m_held; }

    private:
        NamedMutex& m_mutex;
        bool m_held;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    int m_depth = 0;
};

}

#endif
