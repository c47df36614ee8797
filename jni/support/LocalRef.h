#ifndef SCENEBRIDGE_LOCALREF_H
#define SCENEBRIDGE_LOCALREF_H

#include <jni.h>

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

private:
    JNIEnv* m_env;
    jobject m_ref;
};

}

#endif
