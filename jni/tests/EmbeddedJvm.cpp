/*
 * Makes one Java VM for the test process on first need and gives tests small JNI helpers. They
 * call static methods of the package's classes by name, read a peer's handle field, load a test
 * scene, turn a pending exception into a "class: message" string, and repeat System.gc() until a
 * weak reference clears. Helpers that call Java leave any exception pending for the caller to
 * take.
 */
#include "EmbeddedJvm.h"

#include <chrono>
#include <cstdarg>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace scenebridge_test {

namespace {

JavaVM* g_vm = nullptr;
// The creating thread's environment. jvmEnv asks the VM each time instead, so any attached thread
// gets its own.
JNIEnv* g_env = nullptr;

void createVm()
{
    std::vector<std::string> options = {
        std::string("-Djava.class.path=") + SCENEBRIDGE_TEST_CLASSPATH,
        std::string("-Dombrix.scenebridge.library=") + SCENEBRIDGE_TEST_LIBRARY,
        "-Xcheck:jni",
        "-Xmx128m",
        "-Xss2m",
    };
    std::vector<JavaVMOption> vmOptions;
    // The loop is by reference: each optionString points into a string of options, which must
    // still exist when JNI_CreateJavaVM reads it, and a loop copy would leave it dangling.
    for (std::string& o : options)
        vmOptions.push_back(JavaVMOption{&o[0], nullptr});
    JavaVMInitArgs args;
    args.version = JNI_VERSION_10;
    args.nOptions = jint(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM does not know fails creation rather than being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    void* env = nullptr;
    if (JNI_CreateJavaVM(&g_vm, &env, &args) != JNI_OK)
        throw std::runtime_error("JNI_CreateJavaVM failed");
    g_env = static_cast<JNIEnv*>(env);
}

jclass packageClass(JNIEnv* env, const char* className)
{
    // For example, "Loader" becomes "javax/microedition/m3g/Loader".
    const std::string name = std::string("javax/microedition/m3g/") + className;
    return env->FindClass(name.c_str());
}

}

JavaVM* jvm()
{
    if (g_vm == nullptr)
        createVm();
    return g_vm;
}

JNIEnv* jvmEnv()
{
    JavaVM* vm = jvm();
    void* env = nullptr;
    // GetEnv fails for a thread that was never attached, and this throws instead of attaching it.
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK)
        throw std::runtime_error("this thread is not attached to the test VM");
    return static_cast<JNIEnv*>(env);
}

std::string takeJavaException(JNIEnv* env)
{
    jthrowable thrown = env->ExceptionOccurred();
    if (thrown == nullptr)
        return std::string();
    // Cleared first, because the class name and message below are read through JNI calls that a
    // pending exception forbids.
    env->ExceptionClear();
    jclass throwableClass = env->FindClass("java/lang/Throwable");
    jclass classClass = env->FindClass("java/lang/Class");
    jmethodID getMessage = env->GetMethodID(throwableClass, "getMessage", "()Ljava/lang/String;");
    jmethodID getName = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    jclass thrownClass = env->GetObjectClass(thrown);
    auto text = [&](jobject s) {
        // A null string, such as a Throwable without a message, reads as "null", so the result is
        // then "name: null".
        if (s == nullptr)
            return std::string("null");
        const char* chars = env->GetStringUTFChars(static_cast<jstring>(s), nullptr);
        std::string result(chars);
        env->ReleaseStringUTFChars(static_cast<jstring>(s), chars);
        env->DeleteLocalRef(s);
        return result;
    };
    jobject nameString = env->CallObjectMethod(thrownClass, getName);
    env->ExceptionCheck();
    const std::string name = text(nameString);
    jobject messageString = env->CallObjectMethod(thrown, getMessage);
    env->ExceptionCheck();
    const std::string message = text(messageString);
    env->DeleteLocalRef(thrownClass);
    env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(throwableClass);
    env->DeleteLocalRef(thrown);
    return name + ": " + message;
}

jlong handleOf(JNIEnv* env, jobject peer)
{
    // The runtime class is used, and GetFieldID also finds a field inherited from a superclass, so
    // any peer class declaring or inheriting handle works.
    jclass cls = env->GetObjectClass(peer);
    jfieldID field = env->GetFieldID(cls, "handle", "J");
    env->DeleteLocalRef(cls);
    return env->GetLongField(peer, field);
}

jobject callStaticObject(JNIEnv* env, const char* className, const char* method, const char* signature, ...)
{
    jclass cls = packageClass(env, className);
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    va_list args;
    va_start(args, signature);
    jobject result = env->CallStaticObjectMethodV(cls, id, args);
    env->ExceptionCheck(); // the caller takes the exception
    va_end(args);
    env->DeleteLocalRef(cls);
    return result;
}

void callStaticVoid(JNIEnv* env, const char* className, const char* method, const char* signature, ...)
{
    jclass cls = packageClass(env, className);
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    va_list args;
    va_start(args, signature);
    env->CallStaticVoidMethodV(cls, id, args);
    env->ExceptionCheck(); // the caller takes the exception
    va_end(args);
    env->DeleteLocalRef(cls);
}

jint callStaticInt(JNIEnv* env, const char* className, const char* method, const char* signature, ...)
{
    jclass cls = packageClass(env, className);
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    va_list args;
    va_start(args, signature);
    const jint result = env->CallStaticIntMethodV(cls, id, args);
    env->ExceptionCheck(); // the caller takes the exception
    va_end(args);
    env->DeleteLocalRef(cls);
    return result;
}

jobjectArray loadScene(JNIEnv* env, const char* scene)
{
    // For scene "cube" this is SCENEBRIDGE_TEST_SCENES followed by "/cube.m3g".
    const std::string path = std::string(SCENEBRIDGE_TEST_SCENES) + "/" + scene + ".m3g";
    jstring name = env->NewStringUTF(path.c_str());
    jobject all = callStaticObject(env, "Loader", "loadN", "(Ljava/lang/String;)[Ljavax/microedition/m3g/Object3D;", name);
    env->DeleteLocalRef(name);
    return static_cast<jobjectArray>(all);
}

bool collect(JNIEnv* env, jweak object)
{
    jclass system = env->FindClass("java/lang/System");
    jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    // Each try asks for a collection, then checks the weak reference: IsSameObject against null is
    // true once the referent was collected.
    const bool cleared = retryUntil([&] {
        env->CallStaticVoidMethod(system, gc);
        env->ExceptionCheck();
        return env->IsSameObject(object, nullptr) == JNI_TRUE;
    });
    env->DeleteLocalRef(system);
    return cleared;
}

bool retryUntil(const std::function<bool()>& attempt)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline is checked only after a failed try, so the first try always runs and a success
    // on the last try still counts. With 10 ms pauses that allows at most about 3000 tries.
    while (!attempt()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}
