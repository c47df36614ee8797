/*
 * Closes the library at shutdown, waiting in turn for the lock's holder and for natives running
 * without the lock, and maps engine exceptions that no clause named onto Java exception classes.
 */
#include "NativeCall.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace scenebridge {

void closeLibrary()
{
    // Each wait is bounded, so that the process ends whatever a native does; the message
    // CLOSED_WITH_A_NATIVE_INSIDE names this figure.
    constexpr std::chrono::seconds patience(10);
    const LibraryLock::Closing closing = libraryLock().close(patience);
    if (closing == LibraryLock::Closing::ALREADY_CLOSED)
        return;
    // The natives working without the lock get a second patience period of their own, which starts
    // only once close has returned.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (detail::g_unlockedNatives.load() != 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reported when either wait ran out; the lock is closed in both cases.
    if (closing == LibraryLock::Closing::HOLDER_STILL_INSIDE || detail::g_unlockedNatives.load() != 0)
        std::fputs(CLOSED_WITH_A_NATIVE_INSIDE, stderr);
}

namespace detail {

void raiseLibraryClosed()
{
    raiseJava(java_exception::IllegalState, LIBRARY_CLOSED);
}

void raiseUnlisted(JNIEnv* env, const std::exception& e)
{
    const char* javaClass = java_exception::Runtime;
    // Derived types come first, since underflow_error is a runtime_error and the next two are
    // logic_errors.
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
