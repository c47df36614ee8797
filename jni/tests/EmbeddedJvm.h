#ifndef SCENEBRIDGE_TEST_EMBEDDEDJVM_H
#define SCENEBRIDGE_TEST_EMBEDDEDJVM_H

// A Java VM inside the test process (one per process, made on first use), with the Java
// classes of the library on its class path and the built library as their native library.
#include <jni.h>

#include <functional>
#include <string>

namespace scenebridge_test {

JavaVM* jvm();
// The calling thread's environment; the main thread is attached when the VM is made.
JNIEnv* jvmEnv();

// "class: message" of the pending Java exception, which is cleared; empty when none.
std::string takeJavaException(JNIEnv* env);

// The handle field of a Java object of the library.
jlong handleOf(JNIEnv* env, jobject peer);

// Calls a static method of a class of the package by name and signature; exceptions pending.
jobject callStaticObject(JNIEnv* env, const char* className, const char* method, const char* signature, ...);
void callStaticVoid(JNIEnv* env, const char* className, const char* method, const char* signature, ...);
jint callStaticInt(JNIEnv* env, const char* className, const char* method, const char* signature, ...);

// Every object of a scene file written for the tests, through Loader.loadN.
jobjectArray loadScene(JNIEnv* env, const char* scene);

// Collects garbage until `object` (a weak reference) is cleared; false when it never is.
bool collect(JNIEnv* env, jweak object);

// Tries `attempt` until it succeeds, pausing briefly between tries: for what the VM's own
// threads (the collector, the Cleaner) finish in their time. Gives up, false, after a bound
// long enough for a loaded machine.
bool retryUntil(const std::function<bool()>& attempt);

}

#endif
