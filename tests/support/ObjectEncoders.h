#ifndef OMBRIX_TEST_OBJECTENCODERS_H
#define OMBRIX_TEST_OBJECTENCODERS_H

// Encoders of each class's file form, for building M3G fixtures field by field. Each fields
// record extends its base class's, and each encoder writes the base part first.
#include "M3gWriter.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace ombrix_test {

struct Object3DFields {
    uint32_t userID = 0;
    std::vector<uint32_t> animationTracks;
    std::vector<std::pair<uint32_t, Bytes>> userParameters;
};

struct ComponentTransform {
    std::array<float, 3> translation = {0, 0, 0};
    std::array<float, 3> scale = {1, 1, 1};
    float orientationAngle = 0;
    std::array<float, 3> orientationAxis = {0, 0, 1};
};

struct TransformableFields : Object3DFields {
    std::optional<ComponentTransform> componentTransform;
    std::optional<std::array<float, 16>> generalTransform; // row-major
};

// File codes of the alignment targets.
enum FileAlignmentTarget : uint8_t { FILE_NONE = 144, FILE_ORIGIN, FILE_X_AXIS, FILE_Y_AXIS, FILE_Z_AXIS };

struct Alignment {
    uint8_t zTarget = FILE_NONE;
    uint8_t yTarget = FILE_NONE;
    uint32_t zReference = 0;
    uint32_t yReference = 0;
};

struct NodeFields : TransformableFields {
    bool enableRendering = true;
    bool enablePicking = true;
    uint8_t alphaFactor = 255;
    uint32_t scope = 0xFFFFFFFF;
    std::optional<Alignment> alignment;
};

struct GroupFields : NodeFields {
    std::vector<uint32_t> children;
};

struct WorldFields : GroupFields {
    uint32_t activeCamera = 0;
    uint32_t background = 0;
};

struct CameraFields : NodeFields {
    uint8_t projectionType = 48; // GENERIC
    std::array<float, 16> projectionMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row-major, GENERIC only
    std::array<float, 4> projectionParams = {60, 1, 1, 100}; // fovy or height, aspect, near, far; not GENERIC
};

struct LightFields : NodeFields {
    std::array<float, 3> attenuation = {1, 0, 0};
    uint32_t color = 0xFFFFFF;
    uint8_t mode = 129; // DIRECTIONAL
    float intensity = 1;
    float spotAngle = 45;
    float spotExponent = 0;
};

void encode(FieldWriter& w, const Object3DFields& f);
void encode(FieldWriter& w, const TransformableFields& f);
void encode(FieldWriter& w, const NodeFields& f);
void encode(FieldWriter& w, const GroupFields& f);
void encode(FieldWriter& w, const WorldFields& f);
void encode(FieldWriter& w, const CameraFields& f);
void encode(FieldWriter& w, const LightFields& f);

// An object record of the class's type holding the encoded fields.
template <class Fields>
ObjectRecord record(uint8_t type, const Fields& fields)
{
    FieldWriter w;
    encode(w, fields);
    return object(type, w);
}

inline ObjectRecord cameraRecord(const CameraFields& f) { return record(5, f); }
inline ObjectRecord groupRecord(const GroupFields& f) { return record(9, f); }
inline ObjectRecord lightRecord(const LightFields& f) { return record(12, f); }
inline ObjectRecord worldRecord(const WorldFields& f) { return record(22, f); }

}

#endif
