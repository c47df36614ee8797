#ifndef OMBRIX_M3G_JAVAPEER_H
#define OMBRIX_M3G_JAVAPEER_H

#include "ombrix_m3g/Variant.h"

#ifdef OMBRIX_M3G_DESKTOP

#include <boost/shared_ptr.hpp>

namespace ombrix_m3g {

class Object3D;

// The heap cell behind the Java long handle of an engine object: one strong reference that
// shares the object's count with its other owners. The handle is the cell's address.
struct ObjectHandle {
    explicit ObjectHandle(const boost::shared_ptr<Object3D>& o) : object(o) {}
    ObjectHandle(const ObjectHandle&) = delete;
    ObjectHandle& operator=(const ObjectHandle&) = delete;

    boost::shared_ptr<Object3D> object;
};

inline jlong handleOf(ObjectHandle* cell) { return jlong(reinterpret_cast<intptr_t>(cell)); }

// Builds a new Java peer of class "javax/microedition/m3g/<className>" through its (J)V
// constructor, with a new handle cell on `object`. Returns a local reference, or null (with
// the Java exception pending) when the class or constructor is missing or construction fails.
jobject newJavaPeer(JNIEnv* env, const char* className, const boost::shared_ptr<Object3D>& object);

}

#endif

#endif
