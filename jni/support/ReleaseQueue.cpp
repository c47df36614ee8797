#include "ReleaseQueue.h"
#include "Handles.h"
#include "NativeMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace scenebridge {

namespace {

constexpr auto DRAIN_BUDGET = std::chrono::milliseconds(2);
constexpr size_t DRAIN_BATCH = 64;

struct Queue {
    std::mutex mutex;
    std::vector<std::pair<jlong, HandleDeleter>> pending;
};

// Never destroyed: the Cleaner may queue while the library is being unloaded.
Queue& queue()
{
    static Queue* q = new Queue;
    return *q;
}

}

void queueRelease(jlong handle, HandleDeleter deleter)
{
    if (handle == 0)
        return;
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.pending.emplace_back(handle, deleter);
    g_releasesQueued.store(true, std::memory_order_release);
}

void drainReleaseQueue(JNIEnv* env) noexcept
{
    Queue& q = queue();
    if (!g_releasesQueued.load(std::memory_order_acquire))
        return;
    // A dropped scene is thousands of handles: a thread that comes in deletes them for a
    // couple of milliseconds at most and leaves the rest to the next calls, so a frame is not
    // held up by all of it at once.
    const auto until = std::chrono::steady_clock::now() + DRAIN_BUDGET;
    std::vector<std::pair<jlong, HandleDeleter>> taken;
    try {
        taken.reserve(DRAIN_BATCH); // so that taking a batch never fails
    } catch (const std::bad_alloc&) {
        return; // the next call tries again
    }
    do {
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            const size_t count = std::min(q.pending.size(), DRAIN_BATCH);
            taken.assign(q.pending.end() - std::ptrdiff_t(count), q.pending.end());
            q.pending.resize(q.pending.size() - count);
            g_releasesQueued.store(!q.pending.empty(), std::memory_order_relaxed);
        }
        // Deleted outside the lock: destructors may release Java references.
        for (const auto& entry : taken)
            entry.second(env, entry.first);
    } while (g_releasesQueued.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until);
}

void deleteObjectHandle(JNIEnv* env, jlong handle)
{
    ObjectHandle* cell = handleToPointer<ObjectHandle>(handle);
    cell->object->forgetJavaPeer(env, cell);
    uncountHeldBytes(*cell->object);
    delete cell;
}

}
