#ifndef SCENEBRIDGE_NATIVECALL_H
#define SCENEBRIDGE_NATIVECALL_H

// runNative: the one way a native runs its body.
//
//   return runNative(env, [&] { return graphics(g).getLightCount(); });
//   runNative(env, [&] { graphics(g).setViewport(x, y, w, h); },
//             as<std::invalid_argument>(java_exception::IllegalArgument),
//             as<std::runtime_error>(java_exception::IllegalState));
//
// First, unless the thread is already in another native (called back from Java inside it:
// the outer one holds what it needs), the library does its entry work: a collection when the
// native memory held grew past its budget; then it takes the library's lock (LibraryLock.h),
// held until the outermost native returns, and deletes the handles that Java's Cleaner
// released. Then the body runs; the native's catch clauses are tried in the order given (list
// a derived type before its base), each raising its Java exception with what() or a fixed
// message. Whatever no clause takes is caught by the safety net: a check of the native's own
// (raiseJava) and a pending JNI exception stop the native quietly, std::bad_alloc becomes
// OutOfMemoryError, any other engine exception the default class for its type, anything else
// RuntimeException. After an exception the native returns its default value: 0, 0.0, false,
// null or nothing.
//
// runUnlocked is the same net without the entry work and the lock, for natives that reach
// nothing of the library's: those that Java's Cleaner thread calls (it must never wait on
// another thread's native) and those of Transform objects, which belong to their Java object
// alone and are called many times a frame.
//
// WithoutLibraryLock lets another thread in while the outermost native works on objects that
// no other thread can reach yet (a file being loaded).
//
// Once the virtual machine shuts down (closeLibrary), a native waits for none: it raises
// IllegalStateException LIBRARY_CLOSED, and one working without the lock finishes without it.
#include "ExceptionBridge.h"
#include "LibraryLock.h"
#include "NativeMemory.h"
#include "ReleaseQueue.h"

#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>

namespace scenebridge {

// A catch clause: exceptions of type E (by reference, so derived types match too) become
// javaClass, with what() or the fixed message.
template <class E>
struct Catch {
    typedef E Exception;
    const char* javaClass;
    const char* fixedMessage;

    void raise(JNIEnv* env, const E& e) const
    {
        throwJavaException(env, javaClass, fixedMessage != nullptr ? fixedMessage : e.what());
    }
};

template <class E>
Catch<E> as(const char* javaClass, const char* fixedMessage = nullptr)
{
    return Catch<E>{javaClass, fixedMessage};
}

// A clause whose Java class depends on the exception: pick(e) names it, what() is the message.
template <class E, class Pick>
struct CatchPicking {
    typedef E Exception;
    Pick pick;

    void raise(JNIEnv* env, const E& e) const { throwJavaException(env, pick(e), e.what()); }
};

template <class E, class Pick>
CatchPicking<E, Pick> asPicked(Pick pick)
{
    return CatchPicking<E, Pick>{pick};
}

// A clause for any exception at all, with a fixed message.
struct AnyException {};

inline Catch<AnyException> asAny(const char* javaClass, const char* fixedMessage)
{
    return Catch<AnyException>{javaClass, fixedMessage};
}

inline constexpr const char* LIBRARY_CLOSED = "the library is closed: the virtual machine is shutting down";
inline constexpr const char* CLOSED_WITH_A_NATIVE_INSIDE =
    "scenebridge: a native call still runs 10 s after the virtual machine began to shut down; "
    "the library closes without waiting further\n";

// Closes the library's lock for the rest of the process, once the native inside (if any) has
// returned and every native working without the lock has finished (10 s at most each; past
// that it says so on stderr and closes anyway).
void closeLibrary();

namespace detail {

// Natives working without the library's lock, which closing waits for.
inline std::atomic<int> g_unlockedNatives{0};

// Raises IllegalStateException LIBRARY_CLOSED. Out of line and cold: every native would
// otherwise build the message in its own frame, on the path of every call.
[[noreturn, gnu::cold, gnu::noinline]] void raiseLibraryClosed();

class NativeEntry {
public:
    explicit NativeEntry(JNIEnv* env)
    {
        if (s_depth == 0) {
            if (g_collectionDue.load(std::memory_order_relaxed))
                collectWhenOverBudget(env); // unlocked: it must not keep other threads out
            if (!libraryLock().lock())
                raiseLibraryClosed();
            ++s_depth; // from here on the destructor gives the lock back
            if (g_releasesQueued.load(std::memory_order_acquire))
                drainReleaseQueue(env);
        } else {
            ++s_depth;
        }
    }
    ~NativeEntry()
    {
        if (--s_depth == 0)
            libraryLock().unlock();
        else if (s_depth == LOCK_LOST) [[unlikely]]
            s_depth = 0; // the outermost native returns without the lock
    }
    NativeEntry(const NativeEntry&) = delete;
    NativeEntry& operator=(const NativeEntry&) = delete;

    static bool outermost() { return s_depth == 1; }
    // The outermost native could not take the lock back: it was closed meanwhile.
    static void lockLost() { s_depth += LOCK_LOST; }

private:
    // Added to the depth of a thread whose outermost native lost the lock, so that the count
    // never reaches 0 on its way out, nor is the outermost native's own: the call that took
    // the lock normally pays no test of its own for it.
    static constexpr int LOCK_LOST = 1 << 30;
    // Initial-exec: read on every call, it must not cost a call to find.
    [[gnu::tls_model("initial-exec")]] static inline thread_local int s_depth = 0;
};

struct NoEntry {
    explicit NoEntry(JNIEnv*) {}
};

// The default Java class of an engine exception that no clause of the native named.
void raiseUnlisted(JNIEnv* env, const std::exception& e);

template <class Body>
using Result = decltype(std::declval<Body&>()());

template <class Body>
Result<Body> call(Body& body)
{
    return body();
}

// Clause N-1 is the outermost handler, so clause 0 sees an exception first.
template <std::size_t N, class Body, class Clauses>
Result<Body> callWithClauses(JNIEnv* env, Body& body, const Clauses& clauses)
{
    if constexpr (N == 0) {
        return call(body);
    } else {
        typedef std::decay_t<std::tuple_element_t<N - 1, Clauses>> Clause;
        typedef typename Clause::Exception E;
        if constexpr (std::is_same_v<E, AnyException>) {
            try {
                return callWithClauses<N - 1>(env, body, clauses);
            } catch (const NativeStop&) {
                throw;
            } catch (...) {
                throwJavaException(env, std::get<N - 1>(clauses).javaClass, std::get<N - 1>(clauses).fixedMessage);
            }
        } else {
            try {
                return callWithClauses<N - 1>(env, body, clauses);
            } catch (const E& e) {
                std::get<N - 1>(clauses).raise(env, e);
            }
        }
        return Result<Body>();
    }
}

}

namespace detail {

template <class Entry, class Body, class... Clauses>
Result<Body> runGuarded(JNIEnv* env, Body& body, const Clauses&... clauses)
{
    try {
        Entry entry(env);
        return callWithClauses<sizeof...(Clauses)>(env, body, std::tuple<const Clauses&...>(clauses...));
    } catch (const JavaThrow& own) {
        throwJavaException(env, own.className, own.message.c_str());
    } catch (const JavaPending&) {
        // the Java exception is already on its way
    } catch (const std::bad_alloc&) {
        throwJavaException(env, java_exception::OutOfMemory, "out of native memory");
    } catch (const std::exception& e) {
        raiseUnlisted(env, e);
    } catch (...) {
        throwJavaException(env, java_exception::Runtime, "unknown native failure");
    }
    return Result<Body>();
}

}

template <class Body, class... Clauses>
detail::Result<Body> runNative(JNIEnv* env, Body&& body, const Clauses&... clauses)
{
    return detail::runGuarded<detail::NativeEntry>(env, body, clauses...);
}

template <class Body, class... Clauses>
detail::Result<Body> runUnlocked(JNIEnv* env, Body&& body, const Clauses&... clauses)
{
    return detail::runGuarded<detail::NoEntry>(env, body, clauses...);
}

// Inside the outermost native only: lets go of the library's lock for its lifetime.
class WithoutLibraryLock {
public:
    WithoutLibraryLock() : m_released(detail::NativeEntry::outermost())
    {
        if (m_released) {
            detail::g_unlockedNatives.fetch_add(1);
            libraryLock().unlock();
        }
    }
    ~WithoutLibraryLock()
    {
        if (!m_released)
            return;
        if (!libraryLock().lock())
            detail::NativeEntry::lockLost();
        detail::g_unlockedNatives.fetch_sub(1);
    }
    WithoutLibraryLock(const WithoutLibraryLock&) = delete;
    WithoutLibraryLock& operator=(const WithoutLibraryLock&) = delete;

private:
    bool m_released;
};

}

#endif
