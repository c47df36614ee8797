#include "NativeCall.h"
#include "NativeMemory.h"

namespace scenebridge {
namespace detail {

// Unlocked: a collection asked for must not keep other threads out.
void enterLibrary(JNIEnv* env)
{
    collectWhenOverBudget(env);
}

void enterLibraryLocked(JNIEnv* env) noexcept
{
    drainReleaseQueue(env);
}

void raiseUnlisted(JNIEnv* env, const std::exception& e)
{
    const char* javaClass = java_exception::Runtime;
    if (dynamic_cast<const std::underflow_error*>(&e))
        javaClass = java_exception::Arithmetic;
    else if (dynamic_cast<const std::invalid_argument*>(&e))
        javaClass = java_exception::IllegalArgument;
    else if (dynamic_cast<const std::out_of_range*>(&e))
        javaClass = java_exception::IndexOutOfBounds;
    else if (dynamic_cast<const std::logic_error*>(&e) || dynamic_cast<const std::runtime_error*>(&e))
        javaClass = java_exception::IllegalState;
    throwJavaException(env, javaClass, e.what());
}

}
}
