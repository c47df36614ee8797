#ifndef SCENEBRIDGE_HANDLES_H
#define SCENEBRIDGE_HANDLES_H

// Java long handles. An Object3D-derived Java object holds the address of an ObjectHandle cell
// (one strong reference to its engine object); Transform and RayIntersection hold the address
// of the object itself, owned by the Java object alone; Graphics3D holds the single instance.
// Every handle carries the whole pointer; 0 means none.
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Object3D.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace scenebridge {

using ombrix_m3g::ObjectHandle;

template <class T>
T* handleToPointer(jlong handle)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(handle));
}

template <class T>
jlong pointerToHandle(T* pointer)
{
    return static_cast<jlong>(reinterpret_cast<intptr_t>(pointer));
}

// The engine object of a cell handle, empty for 0 or for an object that is not a T.
template <class T>
boost::shared_ptr<T> handleTo(jlong handle)
{
    if (handle == 0)
        return boost::shared_ptr<T>();
    return boost::dynamic_pointer_cast<T>(handleToPointer<ObjectHandle>(handle)->object);
}

// The engine object of the cell a native is called on (never 0), as the T that its Java class
// guarantees: no class test and no count taken, since the per-frame natives come through here.
template <class T = ombrix_m3g::Object3D>
T& objectOf(jlong handle)
{
    return static_cast<T&>(*handleToPointer<ObjectHandle>(handle)->object);
}

// A new cell sharing ownership of `object`: the handle a constructor native returns.
jlong newObjectHandle(const boost::shared_ptr<ombrix_m3g::Object3D>& object);

// A Transform or RayIntersection argument: the object itself, null for 0.
template <class T>
T* ownedObjectOf(jlong handle)
{
    return handleToPointer<T>(handle);
}

}

#endif
