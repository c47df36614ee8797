#ifndef SCENEBRIDGE_NATIVEMEMORY_H
#define SCENEBRIDGE_NATIVEMEMORY_H

// The memory that Java's cells keep outside the Java heap (pixels, vertex values, keyframes),
// which the collector cannot see: once it grows by a budget, the library asks for a
// collection itself, as the JDK does for direct buffers, so dropped objects do not pile up
// between collections that the Java heap alone would make rare.
#include "ombrix_m3g/Object3D.h"

#include <jni.h>

#include <cstdint>

namespace scenebridge {

// What an object keeps outside the Java heap, roughly: its largest arrays.
int64_t nativeBytesOf(const ombrix_m3g::Object3D& object);

// A cell holding the object got its peer / is being deleted.
void countHeldBytes(const ombrix_m3g::Object3D& object);
void uncountHeldBytes(const ombrix_m3g::Object3D& object);

// When the bytes held grew by the budget since the least they were after the last request,
// runs System.gc() and waits briefly until the collection is noted, so that the release
// queue receives what it freed.
void collectWhenOverBudget(JNIEnv* env);

}

#endif
