#ifndef SCENEBRIDGE_LOCALREF_H
#define SCENEBRIDGE_LOCALREF_H

#include "ExceptionBridge.h"

#include <jni.h>

#include <string>

namespace scenebridge {

// A JNI local reference, deleted at the end of its scope: loops that make many of them in one
// native must not fill the local reference table.
class LocalRef {
public:
    LocalRef(JNIEnv* env, jobject ref) : m_env(env), m_ref(ref) {}
    ~LocalRef()
    {
        if (m_ref != nullptr)
            m_env->DeleteLocalRef(m_ref);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    jobject get() const { return m_ref; }
    // Deletes the reference held and holds `ref` instead.
    void reset(jobject ref)
    {
        if (m_ref != nullptr)
            m_env->DeleteLocalRef(m_ref);
        m_ref = ref;
    }

private:
    JNIEnv* m_env;
    jobject m_ref;
};

// The class as a global reference, for a look-up done once; throws when it cannot be had.
inline jclass globalClass(JNIEnv* env, const char* name)
{
    LocalRef local(env, env->FindClass(name));
    stopIfPending(env);
    jclass global = static_cast<jclass>(env->NewGlobalRef(local.get()));
    if (global == nullptr)
        raiseJava(java_exception::OutOfMemory, "no global reference for " + std::string(name));
    return global;
}

}

#endif
