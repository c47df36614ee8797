/*
 * Writes the body of each object type in field order, one encode overload per fields struct. Each
 * overload first calls the overload for its base struct through a static_cast. Object3D fields
 * therefore always come first, followed by Transformable, Node and Group fields as far as the
 * chain goes, and then the type's own fields. encodeObjects later adds the type byte and length
 * around each body.
 */
#include "ObjectEncoders.h"

namespace ombrix_writer {

// User parameters are a 32-bit count, then each ID followed by its counted byte array.
void encode(FieldWriter& w, const Object3DFields& f)
{
    w.uint32(f.userID).uint32Array(f.animationTracks).uint32(uint32_t(f.userParameters.size()));
    for (const auto& p : f.userParameters)
        w.uint32(p.first).byteArray(p.second);
}

// Each optional transform is a boolean flag, followed by its fields only when present:
// translation, scale, orientation angle and axis, or 16 matrix floats.
void encode(FieldWriter& w, const TransformableFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.boolean(f.componentTransform.has_value());
    if (f.componentTransform) {
        const ComponentTransform& c = *f.componentTransform;
        w.vector3D(c.translation[0], c.translation[1], c.translation[2])
            .vector3D(c.scale[0], c.scale[1], c.scale[2])
            .float32(c.orientationAngle)
            .vector3D(c.orientationAxis[0], c.orientationAxis[1], c.orientationAxis[2]);
    }
    w.boolean(f.generalTransform.has_value());
    if (f.generalTransform)
        w.matrix(*f.generalTransform);
}

void encode(FieldWriter& w, const NodeFields& f)
{
    encode(w, static_cast<const TransformableFields&>(f));
    w.boolean(f.enableRendering).boolean(f.enablePicking).byte(f.alphaFactor).uint32(f.scope);
    // After its flag, alignment writes both target bytes first, then both reference indices.
    w.boolean(f.alignment.has_value());
    if (f.alignment)
        w.byte(f.alignment->zTarget).byte(f.alignment->yTarget).objectIndex(f.alignment->zReference).objectIndex(
            f.alignment->yReference);
}

void encode(FieldWriter& w, const GroupFields& f)
{
    encode(w, static_cast<const NodeFields&>(f));
    w.uint32Array(f.children);
}

void encode(FieldWriter& w, const WorldFields& f)
{
    encode(w, static_cast<const GroupFields&>(f));
    w.objectIndex(f.activeCamera).objectIndex(f.background);
}

void encode(FieldWriter& w, const CameraFields& f)
{
    encode(w, static_cast<const NodeFields&>(f));
    w.byte(f.projectionType);
    // Projection type 48 writes the 16-float matrix; any other type writes each entry of
    // projectionParams instead.
    if (f.projectionType == 48) {
        w.matrix(f.projectionMatrix);
    } else {
        for (float p : f.projectionParams)
            w.float32(p);
    }
}

void encode(FieldWriter& w, const LightFields& f)
{
    encode(w, static_cast<const NodeFields&>(f));
    w.float32(f.attenuation[0]).float32(f.attenuation[1]).float32(f.attenuation[2]);
    w.colorRGB(f.color).byte(f.mode).float32(f.intensity).float32(f.spotAngle).float32(f.spotExponent);
}

void encode(FieldWriter& w, const CompositingModeFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.boolean(f.depthTestEnabled).boolean(f.depthWriteEnabled).boolean(f.colorWriteEnabled).boolean(f.alphaWriteEnabled);
    w.byte(f.blending).byte(f.alphaThreshold).float32(f.depthOffsetFactor).float32(f.depthOffsetUnits);
}

void encode(FieldWriter& w, const PolygonModeFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.byte(f.culling).byte(f.shading).byte(f.winding);
    w.boolean(f.twoSidedLightingEnabled).boolean(f.localCameraLightingEnabled).boolean(f.perspectiveCorrectionEnabled);
}

void encode(FieldWriter& w, const MaterialFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.colorRGB(f.ambientColor).colorRGBA(f.diffuseColor).colorRGB(f.emissiveColor).colorRGB(f.specularColor);
    w.float32(f.shininess).boolean(f.vertexColorTrackingEnabled);
}

void encode(FieldWriter& w, const FogFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.colorRGB(f.color).byte(f.mode);
    // Modes other than 80 and 81 write no distance fields at all.
    if (f.mode == 80)
        w.float32(f.density);
    else if (f.mode == 81)
        w.float32(f.nearDistance).float32(f.farDistance);
}

void encode(FieldWriter& w, const VertexArrayFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.byte(f.componentSize).byte(f.componentCount).byte(f.encoding).uint16(f.vertexCount);
    // Values are written as given, one byte each for componentSize 1 and two bytes otherwise. No
    // count precedes them beyond vertexCount and componentCount, and the encoding byte does not
    // alter them.
    for (int v : f.values) {
        if (f.componentSize == 1)
            w.byte(uint8_t(v));
        else
            w.int16(int16_t(v));
    }
}

void encode(FieldWriter& w, const VertexBufferFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.colorRGBA(f.defaultColor).objectIndex(f.positions);
    // Bias comes before scale here, as in each texture coordinate entry below.
    w.vector3D(f.positionBias[0], f.positionBias[1], f.positionBias[2]).float32(f.positionScale);
    w.objectIndex(f.normals).objectIndex(f.colors).uint32(uint32_t(f.texCoords.size()));
    for (const TexCoordEntry& t : f.texCoords)
        w.objectIndex(t.array).vector3D(t.bias[0], t.bias[1], t.bias[2]).float32(t.scale);
}

void encode(FieldWriter& w, const TriangleStripArrayFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.byte(f.encoding);
    // Encodings 0, 1 and 2 write only startIndex, in 4, 1 or 2 bytes. Encodings 128, 129 and 130
    // write a counted index array of that element width, each index cast down. Any other encoding
    // writes nothing before the strip lengths.
    switch (f.encoding) {
    case 0:
        w.uint32(f.startIndex);
        break;
    case 1:
        w.byte(uint8_t(f.startIndex));
        break;
    case 2:
        w.uint16(uint16_t(f.startIndex));
        break;
    case 128:
        w.uint32Array(f.indices);
        break;
    case 129:
        w.byteArray(Bytes(f.indices.begin(), f.indices.end()));
        break;
    case 130:
        w.uint16Array(std::vector<uint16_t>(f.indices.begin(), f.indices.end()));
        break;
    }
    w.uint32Array(f.stripLengths);
}

void encode(FieldWriter& w, const MeshFields& f)
{
    encode(w, static_cast<const NodeFields&>(f));
    // Each submesh is an index buffer index followed by an appearance index.
    w.objectIndex(f.vertexBuffer).uint32(uint32_t(f.submeshes.size()));
    for (const Submesh& s : f.submeshes)
        w.objectIndex(s.indexBuffer).objectIndex(s.appearance);
}

void encode(FieldWriter& w, const MorphingMeshFields& f)
{
    encode(w, static_cast<const MeshFields&>(f));
    w.uint32(uint32_t(f.targets.size()));
    for (const MorphTarget& t : f.targets)
        w.objectIndex(t.vertexBuffer).float32(t.weight);
}

void encode(FieldWriter& w, const SkinnedMeshFields& f)
{
    encode(w, static_cast<const MeshFields&>(f));
    // transformCount can be set apart from the number of transforms actually written after it.
    w.objectIndex(f.skeleton).uint32(f.transformCount.value_or(uint32_t(f.transforms.size())));
    for (const BoneReference& t : f.transforms)
        w.objectIndex(t.bone).uint32(t.firstVertex).uint32(t.vertexCount).int32(t.weight);
}

void encode(FieldWriter& w, const AppearanceFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    // The order is layer, compositing mode, fog, polygon mode, material, then the counted texture
    // list.
    w.byte(f.layer).objectIndex(f.compositingMode).objectIndex(f.fog).objectIndex(f.polygonMode).objectIndex(
        f.material);
    w.uint32Array(f.textures);
}

void encode(FieldWriter& w, const Image2DFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.byte(f.format).boolean(f.isMutable).uint32(f.width).uint32(f.height);
    // Mutable images write only format, flag and size. Immutable ones always write both counted
    // arrays, the palette with count 0 when it is empty.
    if (!f.isMutable)
        w.byteArray(f.palette).byteArray(f.pixels);
}

void encode(FieldWriter& w, const Texture2DFields& f)
{
    // Texture2D starts from the Transformable fields, so no Node fields are written.
    encode(w, static_cast<const TransformableFields&>(f));
    w.objectIndex(f.image).colorRGB(f.blendColor).byte(f.blending);
    w.byte(f.wrappingS).byte(f.wrappingT).byte(f.levelFilter).byte(f.imageFilter);
}

void encode(FieldWriter& w, const BackgroundFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.colorRGBA(f.color).objectIndex(f.image).byte(f.imageModeX).byte(f.imageModeY);
    w.int32(f.cropX).int32(f.cropY).int32(f.cropWidth).int32(f.cropHeight);
    w.boolean(f.depthClearEnabled).boolean(f.colorClearEnabled);
}


void encode(FieldWriter& w, const KeyframeSequenceFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    const bool floats = f.encoding == 0;
    // componentCount defaults to the length of the first keyframe vector in whichever store the
    // encoding uses, or 0 when that store is empty; the generated scene's three-value keyframes
    // give 3.
    const size_t firstLength = floats ? (f.values.empty() ? 0 : f.values[0].size())
                                      : (f.quantized.empty() ? 0 : f.quantized[0].size());
    w.byte(f.interpolation).byte(f.repeatMode).byte(f.encoding);
    w.int32(f.duration).int32(f.validRangeFirst).int32(f.validRangeLast);
    w.int32(f.componentCount.value_or(int32_t(firstLength)));
    w.int32(f.keyframeCount.value_or(int32_t(f.times.size())));
    // For an encoding above 2 the body ends after the counts, with no bias, scale or keyframes.
    if (f.encoding > 2)
        return;
    // Quantised encodings write every vectorBias and vectorScale entry before the keyframes.
    if (!floats) {
        for (float b : f.vectorBias)
            w.float32(b);
        for (float s : f.vectorScale)
            w.float32(s);
    }
    // Each keyframe is its time followed by its components; at() throws std::out_of_range if
    // values or quantized has fewer entries than times.
    for (size_t k = 0; k < f.times.size(); ++k) {
        w.uint32(f.times[k]);
        if (floats) {
            for (float v : f.values.at(k))
                w.float32(v);
        } else {
            for (uint16_t v : f.quantized.at(k)) {
                if (f.encoding == 1)
                    w.byte(uint8_t(v));
                else
                    w.uint16(v);
            }
        }
    }
}

void encode(FieldWriter& w, const AnimationControllerFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.float32(f.speed).float32(f.weight).int32(f.activeIntervalStart).int32(f.activeIntervalEnd);
    w.float32(f.referenceSequenceTime).int32(f.referenceWorldTime);
}

void encode(FieldWriter& w, const AnimationTrackFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    // propertyID is written as a plain 32-bit value, not an object index.
    w.objectIndex(f.keyframeSequence).objectIndex(f.animationController).uint32(f.propertyID);
}

void encode(FieldWriter& w, const Sprite3DFields& f)
{
    encode(w, static_cast<const NodeFields&>(f));
    // Sprite3D fields follow the Node ones: image, appearance, scaled flag, then the crop
    // rectangle as signed 32-bit values.
    w.objectIndex(f.image).objectIndex(f.appearance).boolean(f.isScaled);
    w.int32(f.cropX).int32(f.cropY).int32(f.cropWidth).int32(f.cropHeight);
}

}
