#include "NativeCall.h"

namespace scenebridge {
namespace detail {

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
