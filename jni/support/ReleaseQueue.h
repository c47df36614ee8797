#ifndef SCENEBRIDGE_RELEASEQUEUE_H
#define SCENEBRIDGE_RELEASEQUEUE_H

// Handles released by Java's Cleaner thread wait here and are deleted by the threads that call
// into the library, under its lock, so no engine object is torn down on the Cleaner's thread
// while another thread works inside a native.
#include <jni.h>

#include <atomic>
#include <cstdint>

namespace scenebridge {

typedef void (*HandleDeleter)(JNIEnv* env, jlong handle);

// Thread-safe; does nothing for handle 0.
void queueRelease(jlong handle, HandleDeleter deleter);

// Whether handles wait in the queue. Read as a native enters: one load.
inline std::atomic<bool> g_releasesQueued{false};

// Deletes queued handles on the calling thread for a couple of milliseconds at most, the rest
// being left to the next call.
void drainReleaseQueue(JNIEnv* env) noexcept;

// Deleters of the three kinds of handle.
void deleteObjectHandle(JNIEnv* env, jlong handle);
template <class T>
void deleteOwnedObject(JNIEnv*, jlong handle)
{
    delete reinterpret_cast<T*>(static_cast<intptr_t>(handle));
}

}

#endif
