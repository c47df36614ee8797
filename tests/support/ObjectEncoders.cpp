/*
 * Serializes fields records in the file's order, with each overload reaching its base class's
 * overload through a static_cast. A derived class's bytes therefore always start with exactly the
 * bytes its base would write alone, and the optional parts are written as a boolean flag followed
 * by their data only when the flag is true.
 */
#include "ObjectEncoders.h"

namespace ombrix_test {

void encode(FieldWriter& w, const Object3DFields& f)
{
    // User parameters go out as their count, then an id and byte-array pair each, in vector order;
    // duplicate ids are written as they stand.
    w.uint32(f.userID).uint32Array(f.animationTracks).uint32(uint32_t(f.userParameters.size()));
    for (const auto& p : f.userParameters)
        w.uint32(p.first).byteArray(p.second);
}

void encode(FieldWriter& w, const TransformableFields& f)
{
    encode(w, static_cast<const Object3DFields&>(f));
    w.boolean(f.componentTransform.has_value());
    if (f.componentTransform) {
        const ComponentTransform& c = *f.componentTransform;
        // Component order is translation, scale, orientation angle, then orientation axis.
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
    w.boolean(f.alignment.has_value());
    // Targets come before references: z target, y target, z reference, y reference.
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
    // Projection type 48 writes the sixteen matrix floats and none of the parameters; any other
    // type writes the four parameters and no matrix.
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
    // Attenuation is written as three floats in array order, ahead of the colour.
    w.float32(f.attenuation[0]).float32(f.attenuation[1]).float32(f.attenuation[2]);
    w.colorRGB(f.color).byte(f.mode).float32(f.intensity).float32(f.spotAngle).float32(f.spotExponent);
}

}
