#ifndef SCENEBRIDGE_EXCEPTIONBRIDGE_H
#define SCENEBRIDGE_EXCEPTIONBRIDGE_H

// Engine failures reach Java as Java exceptions. Natives never throw into the VM: they run
// their body through runNative (NativeCall.h), which turns what the body throws into one
// pending Java exception and the native's default result.
#include <jni.h>

#include <string>

namespace scenebridge {

// The Java exception classes the natives raise.
namespace java_exception {
constexpr const char* IllegalArgument = "java/lang/IllegalArgumentException";
constexpr const char* IllegalState = "java/lang/IllegalStateException";
constexpr const char* IndexOutOfBounds = "java/lang/IndexOutOfBoundsException";
constexpr const char* NullPointer = "java/lang/NullPointerException";
constexpr const char* Arithmetic = "java/lang/ArithmeticException";
constexpr const char* IO = "java/io/IOException";
constexpr const char* OutOfMemory = "java/lang/OutOfMemoryError";
constexpr const char* Runtime = "java/lang/RuntimeException";
}

// Raises className with message on env's thread. A class that cannot be found leaves the
// NoClassDefFoundError pending instead.
void throwJavaException(JNIEnv* env, const char* className, const char* message);

// Thrown inside a native's body to stop it: runNative turns it into the Java exception.
// Deliberately not a std::exception, so no catch clause of a native takes it for an engine error.
struct NativeStop {};

// A check of the native's own failed: raise className with message.
struct JavaThrow : NativeStop {
    const char* className;
    std::string message;
};

// A JNI call left a Java exception pending: return at once, without further JNI calls.
struct JavaPending : NativeStop {};

[[noreturn]] void raiseJava(const char* className, std::string message);

// Stops the native when a Java exception is pending.
void stopIfPending(JNIEnv* env);

}

#endif
