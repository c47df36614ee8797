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

// After a native changed what the object of `handle` refers to.
inline void relinkReferences(JNIEnv* env, jlong handle)
{
    relinkReferences(env, objectOf(handle));
}

// A new Object3D[] of `length` nulls.
jobjectArray newObject3DArray(JNIEnv* env, jsize length);

// Stores a local reference in an object array and deletes the local reference, so filling a
// long array does not exhaust the local reference table.
void storeAndDelete(JNIEnv* env, jobjectArray array, jsize index, jobject localRef);

}

#endif
