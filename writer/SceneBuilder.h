#ifndef OMBRIX_WRITER_SCENEBUILDER_H
#define OMBRIX_WRITER_SCENEBUILDER_H

#include "M3gWriter.h"
#include "ObjectEncoders.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ombrix_writer {

enum ObjectType : uint8_t {
    ANIMATION_CONTROLLER = 1,
    ANIMATION_TRACK = 2,
    APPEARANCE = 3,
    BACKGROUND = 4,
    CAMERA = 5,
    GROUP = 9,
    IMAGE2D = 10,
    TRIANGLE_STRIP_ARRAY = 11,
    LIGHT = 12,
    MATERIAL = 13,
    MESH = 14,
    TEXTURE2D = 17,
    KEYFRAME_SEQUENCE = 19,
    VERTEX_ARRAY = 20,
    VERTEX_BUFFER = 21,
    WORLD = 22,
    EXTERNAL_REFERENCE = 255,
};

// A whole scene file in one section, its objects added in file order. add() returns the new
// object's index, for later objects to refer to: indices count from 2, index 1 being the
// header's place.
class SceneBuilder {
public:
    template <class Fields>
    uint32_t add(ObjectType type, const Fields& fields)
    {
        m_objects.push_back(record(type, fields));
        return index();
    }

    // Marks the file as having external references in its header.
    uint32_t addExternal(const std::string& uri);

    // A compressed section holds its objects zlib-compressed.
    M3gFile file(bool compressed = false) const;

private:
    uint32_t index() const { return uint32_t(m_objects.size()) + 1; }

    std::vector<ObjectRecord> m_objects;
    bool m_hasExternalReferences = false;
};

}

#endif
