#ifndef SCENEBRIDGE_NATIVEMEMORY_H
#define SCENEBRIDGE_NATIVEMEMORY_H

// The memory that Java's cells keep outside the Java heap: every engine object's own bytes,
// with its pixels, vertex values, indices and keyframes. The collector cannot see it, so once
// it grows by a budget the library asks for a collection itself, as the JDK does for direct
// buffers. The budget grows with what is still held after such a collection (max(64 MiB,
// 1.5 times the least held since)), so a program that keeps much is not made to collect again
// and again for nothing; where the JVM ignores System.gc(), the library never asks.
#include "ombrix_m3g/Object3D.h"

#include <jni.h>

#include <atomic>
#include <cstdint>

namespace scenebridge {

// What an object keeps outside the Java heap, estimated: the size of its class and of the
// arrays it owns. The same for an object's whole life.
int64_t nativeBytesOf(const ombrix_m3g::Object3D& object);

// A cell holding the object got its peer / is being deleted.
void countHeldBytes(const ombrix_m3g::Object3D& object);
void uncountHeldBytes(const ombrix_m3g::Object3D& object);

// Set when the bytes held grew past the budget, until a collection is asked for. Read as a
// native enters: one load.
inline std::atomic<bool> g_collectionDue{false};

// Outside the library's lock, when a collection is due: runs System.gc().
void collectWhenOverBudget(JNIEnv* env);

}

#endif
