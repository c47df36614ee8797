/*
 * Pins a Java object with a global reference and releases it on destruction through the JavaVM
 * recorded when it was made.
 */
#include "JavaUserObject.h"

#include "ombrix_m3g/JavaGlobalRef.h"

namespace scenebridge {

JavaUserObject::JavaUserObject(JNIEnv* env, jobject object)
{
    if (object == nullptr)
        return;
    m_javaObject = env->NewGlobalRef(object);
    if (m_javaObject != nullptr)
        env->GetJavaVM(&m_javaVM);
}

JavaUserObject::~JavaUserObject()
{
    ombrix_m3g::releaseJavaGlobalRef(m_javaVM, m_javaObject);
}

}
