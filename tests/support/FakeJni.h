#ifndef OMBRIX_TEST_FAKEJNI_H
#define OMBRIX_TEST_FAKEJNI_H

#include "ombrix_m3g/Variant.h"

#ifdef OMBRIX_M3G_DESKTOP

#include <cstdarg>
#include <utility>
#include <string>
#include <vector>

namespace ombrix_test {

// A stand-in Java VM and environment for the engine's few JNI calls: it records every call and
// lets a test decide whether GetEnv and AttachCurrentThread succeed. References are plain
// addresses handed out by the fake.
class FakeJni {
public:
    FakeJni();
    ~FakeJni();
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JavaVM* vm() { return &m_vm; }
    JNIEnv* env() { return &m_env; }

    // How many GetEnv calls fail before one succeeds (3 or more: the thread has no environment).
    int getEnvFailures = 0;
    bool attachSucceeds = true;

    // A fresh object reference, as Java would pass one in.
    jobject newObject();

    std::vector<std::string> calls;
    std::vector<jobject> liveGlobalRefs;
    std::vector<jobject> liveWeakRefs;
    // Referents Java has collected: NewLocalRef of a weak reference to one of them gives null.
    std::vector<jobject> collected;
    // Classes FindClass knows; any other name yields null.
    std::vector<std::string> knownClasses;
    // Handles passed to the (J)V constructors, in order.
    std::vector<jlong> constructedHandles;

private:
    static FakeJni* self(JavaVM* vm);
    static FakeJni* self(JNIEnv* env);
    static jint JNICALL getEnv(JavaVM* vm, void** env, jint version);
    static jint JNICALL attachCurrentThread(JavaVM* vm, void** env, void* args);
    static jint JNICALL detachCurrentThread(JavaVM* vm);
    static jint JNICALL getJavaVM(JNIEnv* env, JavaVM** vm);
    static jobject JNICALL newGlobalRef(JNIEnv* env, jobject obj);
    static void JNICALL deleteGlobalRef(JNIEnv* env, jobject obj);
    static jweak JNICALL newWeakGlobalRef(JNIEnv* env, jobject obj);
    static void JNICALL deleteWeakGlobalRef(JNIEnv* env, jweak obj);
    static jobject JNICALL newLocalRef(JNIEnv* env, jobject obj);
    static void JNICALL deleteLocalRef(JNIEnv* env, jobject obj);
    static jclass JNICALL findClass(JNIEnv* env, const char* name);
    static jmethodID JNICALL getMethodID(JNIEnv* env, jclass cls, const char* name, const char* signature);
    static jobject JNICALL newObjectV(JNIEnv* env, jclass cls, jmethodID constructor, va_list args);

    JNIInvokeInterface_ m_invoke;
    JNINativeInterface_ m_native;
    JavaVM m_vm;
    JNIEnv m_env;
    std::vector<char> m_handles; // backing store for the addresses handed out
    size_t m_nextHandle = 0;
    std::vector<std::pair<jobject, jobject>> m_weakReferents; // weak reference, referent
};

}

#endif

#endif
