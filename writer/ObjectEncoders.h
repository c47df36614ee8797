/*
 * Declares a record type for each scene-object class, holding every file field with a default,
 * plus one encode overload per record that appends those fields to a FieldWriter. It also declares
 * per-class helpers that tag the encoded bytes with the class's type byte through the record
 * template. Overload resolution picks the encode that matches the static type passed, so a
 * MeshFields passed as NodeFields is encoded with only its Node part. Optional members choose
 * between alternative forms of a field. Count overrides let a fixture write a count that disagrees
 * with the entries that follow.
 */
#ifndef OMBRIX_WRITER_OBJECTENCODERS_H
#define OMBRIX_WRITER_OBJECTENCODERS_H

// Encoders of each class's file form, for building M3G fixtures field by field. Each fields
// record extends its base class's, and each encoder writes the base part first.
#include "M3gWriter.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace ombrix_writer {

struct Object3DFields {
    uint32_t userID = 0;
    // Object indices of the animation tracks, as SceneBuilder::add returns them.
    std::vector<uint32_t> animationTracks;
    // Each entry pairs a parameter ID with its raw bytes; the bytes are carried as given.
    std::vector<std::pair<uint32_t, Bytes>> userParameters;
};

// The defaults are the identity: no translation, unit scale, and a zero-angle turn about the z
// axis.
struct ComponentTransform {
    std::array<float, 3> translation = {0, 0, 0};
    std::array<float, 3> scale = {1, 1, 1};
    float orientationAngle = 0;
    std::array<float, 3> orientationAxis = {0, 0, 1};
};

struct TransformableFields : Object3DFields {
    // Both transforms are empty by default, so a Transformable starts with neither.
    std::optional<ComponentTransform> componentTransform;
    std::optional<std::array<float, 16>> generalTransform; // row-major
};

// File codes of the alignment targets.
enum FileAlignmentTarget : uint8_t { FILE_NONE = 144, FILE_ORIGIN, FILE_X_AXIS, FILE_Y_AXIS, FILE_Z_AXIS };

// Both targets start at FILE_NONE. The targets are plain bytes rather than FileAlignmentTarget, so
// codes outside the enum can also be written. Since the enumerators count on from 144, FILE_ORIGIN
// is 145 and FILE_Z_AXIS is 148.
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
    // All bits are set by default, so the node shares every scope bit with any other.
    uint32_t scope = 0xFFFFFFFF;
    // Alignment is left empty by default.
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

struct CompositingModeFields : Object3DFields {
    bool depthTestEnabled = true;
    bool depthWriteEnabled = true;
    bool colorWriteEnabled = true;
    bool alphaWriteEnabled = true;
    uint8_t blending = 68;      // REPLACE
    // For example, a threshold of about 0.5 is written as 128, since 128 / 255 ≈ 0.502.
    uint8_t alphaThreshold = 0; // 0..255 for 0..1
    float depthOffsetFactor = 0;
    float depthOffsetUnits = 0;
};

struct PolygonModeFields : Object3DFields {
    uint8_t culling = 160; // CULL_BACK
    uint8_t shading = 165; // SHADE_SMOOTH
    uint8_t winding = 168; // WINDING_CCW
    bool twoSidedLightingEnabled = false;
    bool localCameraLightingEnabled = false;
    bool perspectiveCorrectionEnabled = false;
};

struct MaterialFields : Object3DFields {
    uint32_t ambientColor = 0x333333;   // RGB
    // The default is opaque (alpha 0xFF) with each colour channel 0xCC.
    uint32_t diffuseColor = 0xFFCCCCCC; // ARGB
    uint32_t emissiveColor = 0;         // RGB
    uint32_t specularColor = 0;         // RGB
    float shininess = 0;
    bool vertexColorTrackingEnabled = false;
};

struct FogFields : Object3DFields {
    uint32_t color = 0;     // RGB
    uint8_t mode = 81;      // LINEAR
    float density = 1;      // EXPONENTIAL only
    float nearDistance = 0; // LINEAR only
    float farDistance = 1;  // LINEAR only
};

struct VertexArrayFields : Object3DFields {
    uint8_t componentSize = 2;
    uint8_t componentCount = 3;
    uint8_t encoding = 0; // 0 raw, 1 delta: `values` are written as they are, already encoded
    uint16_t vertexCount = 0;
    // Kept as int so that a single vector serves both component sizes.
    std::vector<int> values; // as Byte or Int16 by componentSize
};

struct TexCoordEntry {
    uint32_t array = 0;
    std::array<float, 3> bias = {0, 0, 0};
    float scale = 1;
};

struct VertexBufferFields : Object3DFields {
    uint32_t defaultColor = 0xFFFFFFFF; // 0xAARRGGBB
    uint32_t positions = 0;
    std::array<float, 3> positionBias = {0, 0, 0};
    float positionScale = 1;
    uint32_t normals = 0;
    uint32_t colors = 0;
    std::vector<TexCoordEntry> texCoords;
};

struct TriangleStripArrayFields : Object3DFields {
    uint8_t encoding = 0;
    // Only one of startIndex and indices applies, chosen by encoding: implicit strips use
    // startIndex, and explicit strips use indices.
    uint32_t startIndex = 0;       // encodings 0 to 2, written at the encoding's width
    std::vector<uint32_t> indices; // encodings 128 to 130, written at the encoding's width
    // One entry per strip, giving the number of indices in that strip.
    std::vector<uint32_t> stripLengths;
};

struct Submesh {
    uint32_t indexBuffer = 0;
    uint32_t appearance = 0;
};

struct MeshFields : NodeFields {
    uint32_t vertexBuffer = 0;
    // Each submesh pairs an index buffer with the appearance it is drawn with.
    std::vector<Submesh> submeshes;
};

struct MorphTarget {
    uint32_t vertexBuffer = 0;
    float weight = 0;
};

struct MorphingMeshFields : MeshFields {
    std::vector<MorphTarget> targets; // written with their count
};

struct BoneReference {
    uint32_t bone = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // Weights are integers here rather than floats.
    int32_t weight = 1;
};

struct SkinnedMeshFields : MeshFields {
    uint32_t skeleton = 0;
    std::vector<BoneReference> transforms;
    // For example, with three transforms and transformCount set to 5, the count 5 is written while
    // only three entries follow; this lets fixtures describe counts that disagree with the data.
    std::optional<uint32_t> transformCount; // else the number of transforms
};

struct AppearanceFields : Object3DFields {
    uint8_t layer = 0;
    uint32_t compositingMode = 0;
    uint32_t fog = 0;
    uint32_t polygonMode = 0;
    uint32_t material = 0;
    // Object indices of the textures, one per texturing unit in use.
    std::vector<uint32_t> textures;
};

struct Image2DFields : Object3DFields {
    uint8_t format = 99; // RGB
    // Per the palette comment, a mutable image carries neither palette nor pixel bytes.
    bool isMutable = false;
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes palette; // immutable only, like the pixels
    Bytes pixels;
};

struct Texture2DFields : TransformableFields {
    uint32_t image = 0;
    uint32_t blendColor = 0; // RGB
    uint8_t blending = 227;  // FUNC_MODULATE
    uint8_t wrappingS = 241; // WRAP_REPEAT
    uint8_t wrappingT = 241;
    uint8_t levelFilter = 208; // FILTER_BASE_LEVEL
    uint8_t imageFilter = 210; // FILTER_NEAREST
};

struct BackgroundFields : Object3DFields {
    uint32_t color = 0; // 0xAARRGGBB
    uint32_t image = 0;
    uint8_t imageModeX = 32; // BORDER
    uint8_t imageModeY = 32;
    int32_t cropX = 0;
    int32_t cropY = 0;
    int32_t cropWidth = 0;
    int32_t cropHeight = 0;
    bool depthClearEnabled = true;
    bool colorClearEnabled = true;
};

struct Sprite3DFields : NodeFields {
    uint32_t image = 0;
    uint32_t appearance = 0;
    bool isScaled = false;
    int32_t cropX = 0;
    int32_t cropY = 0;
    int32_t cropWidth = 0;
    int32_t cropHeight = 0;
};

struct KeyframeSequenceFields : Object3DFields {
    uint8_t interpolation = 176; // LINEAR
    uint8_t repeatMode = 192;    // CONSTANT
    uint8_t encoding = 0;        // 0 Float32, 1 Byte and 2 UInt16 with bias and scale; others end after the counts
    int32_t duration = 0;
    int32_t validRangeFirst = 0;
    int32_t validRangeLast = 0;
    // For example, values {{1,2,3},{4,5,6}} with no override give a component count of 3.
    std::optional<int32_t> componentCount; // else the length of the first keyframe's values
    // For example, four times with no override give a keyframe count of 4. Setting the count
    // differently writes a count that disagrees with the number of times.
    std::optional<int32_t> keyframeCount;  // else the number of times
    // One bias and one scale per component, used only when the keyframes are quantized.
    std::vector<float> vectorBias;         // encodings 1 and 2
    std::vector<float> vectorScale;        // encodings 1 and 2
    std::vector<uint32_t> times;
    std::vector<std::vector<float>> values;      // per keyframe, encoding 0
    // Held as uint16_t even for encoding 1, where each value is written as a byte and so must stay
    // within 0 to 255 to keep its meaning.
    std::vector<std::vector<uint16_t>> quantized; // per keyframe, encodings 1 (as Byte) and 2
};

struct AnimationControllerFields : Object3DFields {
    float speed = 1;
    float weight = 1;
    int32_t activeIntervalStart = 0;
    int32_t activeIntervalEnd = 0;
    float referenceSequenceTime = 0;
    int32_t referenceWorldTime = 0;
};

struct AnimationTrackFields : Object3DFields {
    uint32_t keyframeSequence = 0;
    uint32_t animationController = 0;
    // The default of 256 is the first animation property code.
    uint32_t propertyID = 256; // ALPHA
};

// Each overload appends its class's fields to w in file order and leaves w holding them for
// object() to wrap.
void encode(FieldWriter& w, const Object3DFields& f);
void encode(FieldWriter& w, const TransformableFields& f);
void encode(FieldWriter& w, const NodeFields& f);
void encode(FieldWriter& w, const GroupFields& f);
void encode(FieldWriter& w, const WorldFields& f);
void encode(FieldWriter& w, const VertexArrayFields& f);
void encode(FieldWriter& w, const VertexBufferFields& f);
void encode(FieldWriter& w, const TriangleStripArrayFields& f);
void encode(FieldWriter& w, const MeshFields& f);
void encode(FieldWriter& w, const MorphingMeshFields& f);
void encode(FieldWriter& w, const SkinnedMeshFields& f);
void encode(FieldWriter& w, const AppearanceFields& f);
void encode(FieldWriter& w, const CameraFields& f);
void encode(FieldWriter& w, const LightFields& f);
void encode(FieldWriter& w, const CompositingModeFields& f);
void encode(FieldWriter& w, const PolygonModeFields& f);
void encode(FieldWriter& w, const MaterialFields& f);
void encode(FieldWriter& w, const FogFields& f);
void encode(FieldWriter& w, const Image2DFields& f);
void encode(FieldWriter& w, const Texture2DFields& f);
void encode(FieldWriter& w, const BackgroundFields& f);
void encode(FieldWriter& w, const Sprite3DFields& f);
void encode(FieldWriter& w, const KeyframeSequenceFields& f);
void encode(FieldWriter& w, const AnimationControllerFields& f);
void encode(FieldWriter& w, const AnimationTrackFields& f);

// An object record of the class's type holding the encoded fields.
template <class Fields>
ObjectRecord record(uint8_t type, const Fields& fields)
{
    // A fresh writer for each call keeps the fields of different records from running together.
    FieldWriter w;
    encode(w, fields);
    // object() wraps the encoded fields with the given type byte to form one file record.
    return object(type, w);
}

// For classes that have an ObjectType enumerator in SceneBuilder.h, the type numbers here match
// it.
inline ObjectRecord appearanceRecord(const AppearanceFields& f) { return record(3, f); }
inline ObjectRecord triangleStripArrayRecord(const TriangleStripArrayFields& f) { return record(11, f); }
inline ObjectRecord meshRecord(const MeshFields& f) { return record(14, f); }
inline ObjectRecord morphingMeshRecord(const MorphingMeshFields& f) { return record(15, f); }
inline ObjectRecord skinnedMeshRecord(const SkinnedMeshFields& f) { return record(16, f); }
inline ObjectRecord vertexArrayRecord(const VertexArrayFields& f) { return record(20, f); }
inline ObjectRecord vertexBufferRecord(const VertexBufferFields& f) { return record(21, f); }
inline ObjectRecord cameraRecord(const CameraFields& f) { return record(5, f); }
inline ObjectRecord compositingModeRecord(const CompositingModeFields& f) { return record(6, f); }
inline ObjectRecord fogRecord(const FogFields& f) { return record(7, f); }
inline ObjectRecord groupRecord(const GroupFields& f) { return record(9, f); }
inline ObjectRecord lightRecord(const LightFields& f) { return record(12, f); }
inline ObjectRecord materialRecord(const MaterialFields& f) { return record(13, f); }
inline ObjectRecord polygonModeRecord(const PolygonModeFields& f) { return record(8, f); }
inline ObjectRecord worldRecord(const WorldFields& f) { return record(22, f); }
inline ObjectRecord image2DRecord(const Image2DFields& f) { return record(10, f); }
inline ObjectRecord texture2DRecord(const Texture2DFields& f) { return record(17, f); }
inline ObjectRecord backgroundRecord(const BackgroundFields& f) { return record(4, f); }
inline ObjectRecord sprite3DRecord(const Sprite3DFields& f) { return record(18, f); }
inline ObjectRecord keyframeSequenceRecord(const KeyframeSequenceFields& f) { return record(19, f); }
inline ObjectRecord animationControllerRecord(const AnimationControllerFields& f) { return record(1, f); }
inline ObjectRecord animationTrackRecord(const AnimationTrackFields& f) { return record(2, f); }

}

#endif
