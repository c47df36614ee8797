/*
 * A process-wide registry hands out one shared mutex per name, which lives as long as someone
 * holds it. wait and release count nested locking by the owning thread.
 */
#include "handscene/platform/NamedMutex.h"

#include <map>

namespace handscene {

std::shared_ptr<NamedMutex> NamedMutex::open(const std::string& name)
{
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<NamedMutex>> registry;
    std::lock_guard<std::mutex> lock(registryMutex);
    // An unknown name or an expired entry yields null, so a fresh mutex takes its place.
    std::shared_ptr<NamedMutex> mutex = registry[name].lock();
    if (!mutex) {
        mutex = std::make_shared<NamedMutex>();
        registry[name] = mutex;
    }
    return mutex;
}

bool NamedMutex::wait(std::chrono::milliseconds timeout)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The owner gets back in at once; any other thread waits until the depth is 0, and gets false
    // on timeout.
    if (!m_released.wait_for(lock, timeout, [&] { return m_depth == 0 || m_owner == self; }))
        return false;
    m_owner = self;
    ++m_depth;
    return true;
}

bool NamedMutex::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Releasing without holding the lock changes nothing.
        if (m_depth == 0 || m_owner != std::this_thread::get_id())
            return false;
        if (--m_depth != 0)
            return true;
        m_owner = std::thread::id();
    }
    // Waiters are woken only on the outermost release.
    m_released.notify_all();
    return true;
}

}
