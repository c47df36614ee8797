// The link from an engine object to its Java peer.
//
// A peer holds its engine object through its handle cell; the object holds its peer back
// weakly, so a getter hands out the object's one Java object while Java can reach it, and the
// collector alone decides when it goes. What keeps peers reachable is the Java side: each peer
// refers to the peers of what its object refers to, the way the engine objects do (the
// binding keeps those references), so a scene that Java drops is garbage as a whole.
//
// The binding calls these for an object on one thread at a time: under its library lock, or
// while no other thread can reach the object yet (a load making its peers); an object's last
// owner may be any thread, hence the release rule of releaseJavaGlobalRef.
#include "ombrix_m3g/Object3D.h"

#ifdef OMBRIX_M3G_DESKTOP

#include "ombrix_m3g/JavaGlobalRef.h"

#include <utility>

namespace ombrix_m3g {

jobject Object3D::existingJavaPeer(JNIEnv* env)
{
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
    if (m_javaVM == nullptr)
        env->GetJavaVM(&m_javaVM);
    dropJavaPeer(env);
    m_javaPeer = peer != nullptr ? env->NewWeakGlobalRef(peer) : nullptr;
    m_javaPeerCell = m_javaPeer != nullptr ? cell : nullptr;
    return m_javaPeer;
}

void Object3D::forgetJavaPeer(JNIEnv* env, const void* cell)
{
    if (m_javaPeer == nullptr || cell == nullptr || cell != m_javaPeerCell)
        return;
    jobject peer = env->NewLocalRef(m_javaPeer);
    if (peer == nullptr)
        return; // collected: released with the object, or replaced by the next peer
    env->DeleteLocalRef(peer);
    dropJavaPeer(env);
}

void Object3D::dropJavaPeer(JNIEnv* env)
{
    if (m_javaPeer != nullptr)
        env->DeleteWeakGlobalRef(m_javaPeer);
    m_javaPeer = nullptr;
    m_javaPeerCell = nullptr;
}

void Object3D::releaseJavaPeerOnDestruction()
{
    jobject peer = nullptr;
    std::swap(peer, m_javaPeer);
    releaseJavaGlobalRef(m_javaVM, peer, JavaRefKind::Weak);
}

}

#endif
