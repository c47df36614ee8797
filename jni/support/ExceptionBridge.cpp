/*
 * Implements raising Java exceptions from natives: directly by class name, by throwing a
 * JavaThrow, or by stopping when JNI already has one pending.
 */
#include "ExceptionBridge.h"

#include <utility>

namespace scenebridge {

void throwJavaException(JNIEnv* env, const char* className, const char* message)
{
    jclass cls = env->FindClass(className);
    if (cls == nullptr)
        return;
    env->ThrowNew(cls, message);
    // Deleting the local class reference keeps repeated throws from accumulating local references.
    env->DeleteLocalRef(cls);
}

void raiseJava(const char* className, std::string message)
{
    JavaThrow stop;
    stop.className = className;
    stop.message = std::move(message);
    throw stop;
}

void stopIfPending(JNIEnv* env)
{
    if (env->ExceptionCheck())
        throw JavaPending();
}

}
