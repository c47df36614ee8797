/*
 * Allocates the heap ObjectHandle cell that constructor natives return as their handle.
 */
#include "Handles.h"

namespace scenebridge {

jlong newObjectHandle(const boost::shared_ptr<ombrix_m3g::Object3D>& object)
{
    return pointerToHandle(new ObjectHandle(object));
}

}
