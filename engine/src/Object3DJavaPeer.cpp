// The link from an engine object to its Java peer.
//
// A peer holds its engine object through its handle cell; the object holds its peer back,
// weakly while only Java's cells own the object, strongly while anything else shares it (a
// parent, a mesh's appearance list, a texture's image, an animation track's sequence). So a
// peer that Java drops is collected and its cell released, unless the scene still holds its
// object: then the peer, with its class, its fields and its user object (a Java field of the
// peer), stays the object's one Java object. The natives re-judge the objects they took as
// arguments or handed out once they return, when the links they made or broke are in place;
// after each collection a sweep weakens the peers whose objects lost their other owners
// meanwhile (a parent destroyed, an appearance replaced), which the next collection takes.
// A strong peer is a root for the collector: Java references from it (its fields, its user
// object) to an object that owns it keep both alive until the reference or the link goes.
//
// Java may call in on any thread and the release queue is drained on whichever thread calls
// in next, so one lock guards the peer fields of every object. It is never held while a peer
// is made (its constructor calls back in) or an engine object is released.
#include "ombrix_m3g/Object3D.h"

#ifdef OMBRIX_M3G_DESKTOP

#include "ombrix_m3g/JavaGlobalRef.h"

#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ombrix_m3g {

namespace {

// Never destroyed: objects may still die while the library is being unloaded.
std::mutex& peerLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// The objects whose peers are held strongly, for the sweep; each is alive, since its peer
// cannot be collected and so keeps its cell.
std::unordered_set<Object3D*>& strongPeers()
{
    static auto* objects = new std::unordered_set<Object3D*>;
    return *objects;
}

}

jobject Object3D::existingJavaPeer(JNIEnv* env)
{
    std::lock_guard<std::mutex> lock(peerLock());
    if (m_javaPeer == nullptr)
        return nullptr;
    jobject peer = env->NewLocalRef(m_javaPeer);
    if (peer == nullptr)
        dropJavaPeer(env); // collected: forget it
    return peer;
}

jobject Object3D::getJavaPeer(JNIEnv* env)
{
    jobject peer = existingJavaPeer(env);
    return peer != nullptr ? peer : createJavaPeer(env);
}

jobject Object3D::setBackReference(JNIEnv* env, jobject peer, const void* cell)
{
    std::lock_guard<std::mutex> lock(peerLock());
    if (m_javaVM == nullptr)
        env->GetJavaVM(&m_javaVM);
    dropJavaPeer(env);
    m_javaPeer = peer != nullptr ? env->NewWeakGlobalRef(peer) : nullptr;
    m_javaPeerCell = m_javaPeer != nullptr ? cell : nullptr;
    return m_javaPeer;
}

void Object3D::forgetJavaPeer(JNIEnv* env, const void* cell)
{
    std::lock_guard<std::mutex> lock(peerLock());
    if (m_javaPeer == nullptr || cell == nullptr || cell != m_javaPeerCell)
        return;
    if (!m_javaPeerStrong) {
        jobject peer = env->NewLocalRef(m_javaPeer);
        if (peer == nullptr)
            return; // collected: released with the object, or replaced by the next peer
        env->DeleteLocalRef(peer);
    }
    dropJavaPeer(env);
}

void Object3D::holdJavaPeerWhileOwned(JNIEnv* env, long ownersOfTheCaller)
{
    std::lock_guard<std::mutex> lock(peerLock());
    holdJavaPeer(env, weak_from_this().use_count() - ownersOfTheCaller > m_javaCells);
}

void Object3D::releaseUnownedJavaPeers(JNIEnv* env)
{
    std::lock_guard<std::mutex> lock(peerLock());
    std::vector<Object3D*> unowned;
    for (Object3D* object : strongPeers())
        if (object->weak_from_this().use_count() <= object->m_javaCells)
            unowned.push_back(object);
    for (Object3D* object : unowned)
        object->holdJavaPeer(env, false);
}

void Object3D::countJavaCell(int change)
{
    std::lock_guard<std::mutex> lock(peerLock());
    m_javaCells += change;
}

// Under the lock.
void Object3D::holdJavaPeer(JNIEnv* env, bool strongly)
{
    if (m_javaPeer == nullptr || strongly == m_javaPeerStrong)
        return;
    if (strongly)
        strongPeers().insert(this); // may throw: before anything changes
    jobject held = strongly ? env->NewGlobalRef(m_javaPeer) : env->NewWeakGlobalRef(m_javaPeer);
    if (held == nullptr) {
        strongPeers().erase(this); // collected before it could be held
        return;
    }
    const void* cell = m_javaPeerCell;
    dropJavaPeer(env);
    m_javaPeer = held;
    m_javaPeerStrong = strongly;
    m_javaPeerCell = cell;
}

// Under the lock.
void Object3D::dropJavaPeer(JNIEnv* env)
{
    if (m_javaPeerStrong) {
        strongPeers().erase(this);
        env->DeleteGlobalRef(m_javaPeer);
    } else if (m_javaPeer != nullptr) {
        env->DeleteWeakGlobalRef(m_javaPeer);
    }
    m_javaPeer = nullptr;
    m_javaPeerStrong = false;
    m_javaPeerCell = nullptr;
}

void Object3D::releaseJavaPeerOnDestruction()
{
    jobject peer = nullptr;
    bool strong = false;
    {
        std::lock_guard<std::mutex> lock(peerLock());
        if (m_javaPeerStrong)
            strongPeers().erase(this);
        std::swap(peer, m_javaPeer);
        std::swap(strong, m_javaPeerStrong);
    }
    releaseJavaGlobalRef(m_javaVM, peer, strong ? JavaRefKind::Global : JavaRefKind::Weak);
}

}

#endif
