/*
 * Collects, per thread, the engine objects whose peers the running natives used, then settles them
 * in one pass, telling each object how many times it was noted. Collections are counted
 * separately, and a later call weakens unowned peers once for all collections noted since the last
 * sweep.
 */
#include "PeerStrength.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace scenebridge {

namespace {

thread_local std::vector<boost::shared_ptr<ombrix_m3g::Object3D>> t_used;

std::atomic<uint64_t> g_collections{0};
std::atomic<uint64_t> g_collectionsSwept{0};

// Restores the pending exception, if any, once the JNI calls that it would forbid are done.
class PendingExceptionKept {
public:
    explicit PendingExceptionKept(JNIEnv* env) : m_env(env), m_pending(env->ExceptionOccurred())
    {
        if (m_pending != nullptr)
            env->ExceptionClear();
    }
    ~PendingExceptionKept()
    {
        if (m_pending == nullptr)
            return;
        m_env->Throw(m_pending);
        m_env->DeleteLocalRef(m_pending);
    }
    PendingExceptionKept(const PendingExceptionKept&) = delete;
    PendingExceptionKept& operator=(const PendingExceptionKept&) = delete;

private:
    JNIEnv* m_env;
    jthrowable m_pending;
};

}

void notePeerUse(const boost::shared_ptr<ombrix_m3g::Object3D>& object)
{
    if (object)
        t_used.push_back(object);
}

void settlePeerUses(JNIEnv* env) noexcept
{
    if (t_used.empty())
        return;
    std::vector<boost::shared_ptr<ombrix_m3g::Object3D>> used;
    used.swap(t_used);
    std::sort(used.begin(), used.end());
    PendingExceptionKept kept(env);
    try {
        for (auto first = used.begin(); first != used.end();) {
            // Sorting puts equal pointers together, and upper_bound ends each run: noted A, B, A
            // becomes A, A, B, so A is passed 2 and B is passed 1.
            const auto last = std::upper_bound(first, used.end(), *first);
            (*first)->holdJavaPeerWhileOwned(env, long(last - first));
            first = last;
        }
    } catch (...) {
        // out of memory: the peers keep their strength until the next use or collection
    }
}

void noteCollection()
{
    ++g_collections;
}

uint64_t collectionsNoted()
{
    return g_collections.load();
}

void weakenUnownedPeersAfterCollection(JNIEnv* env)
{
    uint64_t swept = g_collectionsSwept.load();
    const uint64_t noted = g_collections.load();
    // Returns when nothing new was noted or when another thread's exchange won. Swept jumps
    // straight to noted, so with swept 3 and noted 5 only one sweep runs.
    if (swept == noted || !g_collectionsSwept.compare_exchange_strong(swept, noted))
        return;
    ombrix_m3g::Object3D::releaseUnownedJavaPeers(env);
}

}
