#ifndef SCENEBRIDGE_REQUIREDOBJECT_H
#define SCENEBRIDGE_REQUIREDOBJECT_H

// A Transform or RayIntersection argument that the engine call cannot do without: handle 0
// stops the native with NullPointerException rather than reaching the engine as a null
// reference. Where the engine gives a null transform a meaning, use ownedObjectOf instead.
#include "ExceptionBridge.h"
#include "Handles.h"

namespace scenebridge {

template <class T>
T& requiredObjectOf(jlong handle, const char* nullMessage)
{
    if (handle == 0)
        raiseJava(java_exception::NullPointer, nullMessage);
    return *ownedObjectOf<T>(handle);
}

}

#endif
