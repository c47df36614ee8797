#ifndef SCENEBRIDGE_UTF8STRING_H
#define SCENEBRIDGE_UTF8STRING_H

// The characters of a Java string in (modified) UTF-8 for the length of a scope. A null string
// stops the native with NullPointerException and the given message.
#include "ExceptionBridge.h"

#include <jni.h>

namespace scenebridge {

class Utf8String {
public:
    Utf8String(JNIEnv* env, jstring string, const char* nullMessage) : m_env(env), m_string(string)
    {
        if (string == nullptr)
            raiseJava(java_exception::NullPointer, nullMessage);
        m_chars = env->GetStringUTFChars(string, nullptr);
        if (m_chars == nullptr)
            throw JavaPending();
    }
    ~Utf8String() { m_env->ReleaseStringUTFChars(m_string, m_chars); }
    Utf8String(const Utf8String&) = delete;
    Utf8String& operator=(const Utf8String&) = delete;

    const char* c_str() const { return m_chars; }

private:
    JNIEnv* m_env;
    jstring m_string;
    const char* m_chars = nullptr;
};

}

#endif
