#include "ReleaseQueue.h"
#include "Handles.h"
#include "NativeMemory.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace scenebridge {

namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::pair<jlong, HandleDeleter>> pending;
    std::atomic<bool> nonEmpty{false};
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
    q.nonEmpty.store(true, std::memory_order_release);
}

void drainReleaseQueue(JNIEnv* env)
{
    Queue& q = queue();
    if (!q.nonEmpty.load(std::memory_order_acquire))
        return;
    std::vector<std::pair<jlong, HandleDeleter>> taken;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        taken.swap(q.pending);
        q.nonEmpty.store(false, std::memory_order_relaxed);
    }
    // Deleted outside the lock: destructors may release Java references.
    for (const auto& entry : taken)
        entry.second(env, entry.first);
}

void deleteObjectHandle(JNIEnv* env, jlong handle)
{
    ObjectHandle* cell = handleToPointer<ObjectHandle>(handle);
    cell->object->forgetJavaPeer(env, cell);
    uncountHeldBytes(*cell->object);
    delete cell;
}

}
