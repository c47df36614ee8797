/*
 * Builds a JavaVM and a JNIEnv whose function tables point at static callbacks in this class. Each
 * callback finds the fake through a file-level pointer, appends a line to calls, and updates the
 * public lists that tests inspect. Handles for objects, classes, method IDs and references are all
 * addresses inside one byte buffer. A test creates one FakeJni, hands vm() or env() to the engine,
 * and afterwards reads calls and the reference lists.
 */
#include "FakeJni.h"

#ifdef OMBRIX_M3G_DESKTOP

#include <algorithm>
#include <cstring>

namespace ombrix_test {

namespace {
// Set by the constructor and cleared by the destructor. The callbacks do not use their vm or env
// argument to find the fake, so only the newest instance is ever reached.
FakeJni* g_current = nullptr;
}

FakeJni::FakeJni() : m_handles(4096)
{
    // Zeroing leaves every JNI entry the fake does not fill in as a null pointer.
    std::memset(&m_invoke, 0, sizeof m_invoke);
    std::memset(&m_native, 0, sizeof m_native);
    m_invoke.GetEnv = &FakeJni::getEnv;
    m_invoke.AttachCurrentThread = &FakeJni::attachCurrentThread;
    m_invoke.DetachCurrentThread = &FakeJni::detachCurrentThread;
    m_native.GetJavaVM = &FakeJni::getJavaVM;
    m_native.NewGlobalRef = &FakeJni::newGlobalRef;
    m_native.DeleteGlobalRef = &FakeJni::deleteGlobalRef;
    m_native.NewWeakGlobalRef = &FakeJni::newWeakGlobalRef;
    m_native.DeleteWeakGlobalRef = &FakeJni::deleteWeakGlobalRef;
    m_native.NewLocalRef = &FakeJni::newLocalRef;
    m_native.DeleteLocalRef = &FakeJni::deleteLocalRef;
    m_native.FindClass = &FakeJni::findClass;
    m_native.GetMethodID = &FakeJni::getMethodID;
    m_native.NewObjectV = &FakeJni::newObjectV;
    m_vm.functions = &m_invoke;
    m_env.functions = &m_native;
    g_current = this;
}

FakeJni::~FakeJni()
{
    g_current = nullptr;
}

FakeJni* FakeJni::self(JavaVM*) { return g_current; }
FakeJni* FakeJni::self(JNIEnv*) { return g_current; }

jobject FakeJni::newObject()
{
    // Hands out consecutive byte addresses in m_handles, distinct for the first 4096 calls; the
    // 4097th call wraps back to the first address.
    return reinterpret_cast<jobject>(&m_handles[m_nextHandle++ % m_handles.size()]);
}

jint JNICALL FakeJni::getEnv(JavaVM* vm, void** env, jint version)
{
    FakeJni* f = self(vm);
    f->calls.push_back("GetEnv " + std::to_string(version));
    // Fails while the countdown lasts: with getEnvFailures at 2, the first two calls return
    // JNI_EDETACHED and the third succeeds.
    if (f->getEnvFailures > 0) {
        --f->getEnvFailures;
        *env = nullptr;
        return JNI_EDETACHED;
    }
    *env = f->env();
    return JNI_OK;
}

jint JNICALL FakeJni::attachCurrentThread(JavaVM* vm, void** env, void*)
{
    FakeJni* f = self(vm);
    f->calls.push_back("AttachCurrentThread");
    // On refusal the out parameter is still cleared, the same as a failing GetEnv.
    if (!f->attachSucceeds) {
        *env = nullptr;
        return JNI_ERR;
    }
    *env = f->env();
    return JNI_OK;
}

jint JNICALL FakeJni::detachCurrentThread(JavaVM* vm)
{
    self(vm)->calls.push_back("DetachCurrentThread");
    return JNI_OK;
}

jint JNICALL FakeJni::getJavaVM(JNIEnv* env, JavaVM** vm)
{
    FakeJni* f = self(env);
    f->calls.push_back("GetJavaVM");
    *vm = f->vm();
    return JNI_OK;
}

jobject JNICALL FakeJni::newGlobalRef(JNIEnv* env, jobject)
{
    FakeJni* f = self(env);
    f->calls.push_back("NewGlobalRef");
    // The global reference is a new handle, not the argument, so tests can tell it apart from the
    // local reference it was made from.
    jobject ref = f->newObject();
    f->liveGlobalRefs.push_back(ref);
    return ref;
}

void JNICALL FakeJni::deleteGlobalRef(JNIEnv* env, jobject obj)
{
    FakeJni* f = self(env);
    f->calls.push_back("DeleteGlobalRef");
    // Only the first matching entry is removed; an unknown reference is recorded in calls but
    // otherwise ignored.
    auto it = std::find(f->liveGlobalRefs.begin(), f->liveGlobalRefs.end(), obj);
    if (it != f->liveGlobalRefs.end())
        f->liveGlobalRefs.erase(it);
}

jweak JNICALL FakeJni::newWeakGlobalRef(JNIEnv* env, jobject obj)
{
    FakeJni* f = self(env);
    f->calls.push_back("NewWeakGlobalRef");
    jobject ref = f->newObject();
    f->liveWeakRefs.push_back(ref);
    // Remembers which object the weak handle stands for, so newLocalRef can resolve it.
    f->m_weakReferents.emplace_back(ref, obj);
    return ref;
}

void JNICALL FakeJni::deleteWeakGlobalRef(JNIEnv* env, jweak obj)
{
    FakeJni* f = self(env);
    f->calls.push_back("DeleteWeakGlobalRef");
    auto it = std::find(f->liveWeakRefs.begin(), f->liveWeakRefs.end(), obj);
    if (it != f->liveWeakRefs.end())
        f->liveWeakRefs.erase(it);
}

// A weak reference stands for its referent, which may have been collected; any other
// reference stands for itself.
jobject JNICALL FakeJni::newLocalRef(JNIEnv* env, jobject obj)
{
    FakeJni* f = self(env);
    f->calls.push_back("NewLocalRef");
    // Pairs stay in m_weakReferents after DeleteWeakGlobalRef, so a deleted weak handle still
    // resolves to its referent here.
    for (const auto& weak : f->m_weakReferents) {
        if (weak.first != obj)
            continue;
        if (std::find(f->collected.begin(), f->collected.end(), weak.second) != f->collected.end())
            return nullptr;
        return weak.second;
    }
    return obj;
}

void JNICALL FakeJni::deleteLocalRef(JNIEnv* env, jobject)
{
    self(env)->calls.push_back("DeleteLocalRef");
}

// Each successful lookup returns a new handle, so two lookups of the same name give different
// jclass values.
jclass JNICALL FakeJni::findClass(JNIEnv* env, const char* name)
{
    FakeJni* f = self(env);
    f->calls.push_back(std::string("FindClass ") + name);
    for (const std::string& known : f->knownClasses)
        if (known == name)
            return static_cast<jclass>(f->newObject());
    return nullptr;
}

// Any name and signature succeed and yield a fresh handle; the strings are kept in calls for tests
// to check.
jmethodID JNICALL FakeJni::getMethodID(JNIEnv* env, jclass, const char* name, const char* signature)
{
    FakeJni* f = self(env);
    f->calls.push_back(std::string("GetMethodID ") + name + " " + signature);
    return reinterpret_cast<jmethodID>(f->newObject());
}

jobject JNICALL FakeJni::newObjectV(JNIEnv* env, jclass, jmethodID, va_list args)
{
    FakeJni* f = self(env);
    f->calls.push_back("NewObject");
    // Reads exactly one jlong from the variable arguments, matching a constructor with signature
    // (J)V; no other argument is read.
    f->constructedHandles.push_back(va_arg(args, jlong));
    return f->newObject();
}

}

#endif
