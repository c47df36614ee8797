#ifndef OMBRIX_M3G_LOADREFERENCE_H
#define OMBRIX_M3G_LOADREFERENCE_H

#include "ombrix_m3g/Object3D.h"

#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <stdexcept>

namespace ombrix_m3g {

enum class NullReference { Refused, Allowed };

// Resolves an ObjectIndex read from a file against the objects read so far, checked the way
// every load routine checks its references: an index not below the list's size throws
// std::runtime_error with indexMessage; the empty entry (unless allowed as 0) or an object
// of another class throws std::runtime_error with targetMessage.
template <class T>
boost::shared_ptr<T> resolveReference(const ObjectList& objects, uint32_t index, const char* indexMessage,
                                      const char* targetMessage, NullReference null = NullReference::Refused)
{
    if (index >= objects.size())
        throw std::runtime_error(indexMessage);
    if (index == 0 && null == NullReference::Allowed)
        return boost::shared_ptr<T>();
    boost::shared_ptr<T> target = boost::dynamic_pointer_cast<T>(objects[index]);
    if (!target)
        throw std::runtime_error(targetMessage);
    return target;
}

}

#endif
