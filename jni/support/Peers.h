#ifndef SCENEBRIDGE_PEERS_H
#define SCENEBRIDGE_PEERS_H

// Engine objects handed to Java: each as its Java peer, one per object while Java can reach it.
#include "ExceptionBridge.h"
#include "Handles.h"
#include "JavaLinks.h"

#include "ombrix_m3g/Object3D.h"

#include <boost/shared_ptr.hpp>

#include <jni.h>

namespace scenebridge {

// The object's peer as a new local reference (see peerOf); null for an empty pointer. A
// failed construction stops the native.
template <class T>
jobject javaPeer(JNIEnv* env, const boost::shared_ptr<T>& object)
{
    return peerOf(env, object.get());
}

// Changes what the object of `handle` refers to, adding at most `added` references, and its
// peer's links with it: when Java cannot make room, the engine is left as it was.
template <class Change>
void changeReferences(JNIEnv* env, jlong handle, Change&& change, int added = 1)
{
    LinkRoom room(env, objectOf(handle), added);
    change();
    room.commit();
}

// A new Object3D[] of `length` nulls.
jobjectArray newObject3DArray(JNIEnv* env, jsize length);

// Stores a local reference in an object array and deletes the local reference, so filling a
// long array does not exhaust the local reference table.
void storeAndDelete(JNIEnv* env, jobjectArray array, jsize index, jobject localRef);

}

#endif
