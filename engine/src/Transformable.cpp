/*
 * Transformable keeps a translation, a scale, an orientation and a general Transform, and combines
 * them lazily into a composite matrix, translation times rotation times scale times general. The
 * orientation is held as a quaternion (x, y, z, w). The angle and axis kept next to it are either
 * the values last set or values derived back from the quaternion after a rotate. Every mutator
 * ends in changed(), which marks the cached composite dirty and raises the transform-changed flag.
 * updateCompositeTransform rebuilds the composite on the next read. load resets the components
 * before reading its optional blocks, so a file that leaves a block out gets the defaults.
 */
#include "ombrix_m3g/Transformable.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Node.h"
#include "ombrix_m3g/Print.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

void checkRotationAxis(float angle, float ax, float ay, float az, const char* message)
{
    // A zero axis is accepted when the angle is zero, since that describes no rotation at all.
    if (angle != 0.0f && ax == 0.0f && ay == 0.0f && az == 0.0f)
        throw std::invalid_argument(message);
}

void copy3(float* to, const float* from)
{
    std::copy(from, from + 3, to);
}

// An axis whose squared length is zero in float (all zero, or too short) cannot be normalised:
// it names no direction, so a turn about it is no turn.
bool hasDirection(const float* axis)
{
    return axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2] != 0.0f;
}

}

Transformable::Transformable() {}

Transformable::~Transformable() {}

void Transformable::init()
{
    Object3D::init();
    resetComponents();
}

void Transformable::resetComponents()
{
    // The defaults are unit scale, zero translation, zero angle about a zero axis, and the
    // identity quaternion (0, 0, 0, 1).
    std::fill(m_scale, m_scale + 3, 1.0f);
    std::fill(m_translation, m_translation + 3, 0.0f);
    m_orientationAngle = 0.0f;
    std::fill(m_orientationAxis, m_orientationAxis + 3, 0.0f);
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(identity, identity + 4, m_orientation);
}

void Transformable::changed()
{
    // Only the cache flag and the change flag are set here; the composite itself is recomputed on
    // demand.
    m_compositeDirty = true;
    setTransformChanged(true);
}

void Transformable::setTransformChanged(bool changed)
{
    m_transformChanged = changed;
}

void Transformable::setOrientation(float angle, float ax, float ay, float az)
{
    storeOrientation(angle, ax, ay, az);
    changed();
}

void Transformable::storeOrientation(float angle, float ax, float ay, float az)
{
    checkRotationAxis(angle, ax, ay, az, "setOrientation called with zero length rotation vector. ");
    m_orientationAngle = angle;
    m_orientationAxis[0] = ax;
    m_orientationAxis[1] = ay;
    m_orientationAxis[2] = az;
    // The quaternion is rebuilt from the arguments, so it and the stored angle and axis agree.
    quatFromAxisAngle(angle, ax, ay, az, m_orientation);
}

void Transformable::preRotate(float angle, float ax, float ay, float az)
{
    checkRotationAxis(angle, ax, ay, az, "preRotate called with zero length rotation vector. ");
    rotate(angle, ax, ay, az, true);
}

void Transformable::postRotate(float angle, float ax, float ay, float az)
{
    checkRotationAxis(angle, ax, ay, az, "postRotate called with zero length rotation vector. ");
    rotate(angle, ax, ay, az, false);
}

void Transformable::rotate(float angle, float ax, float ay, float az, bool before)
{
    float r[4];
    quatFromAxisAngle(angle, ax, ay, az, r);
    const float q[4] = {m_orientation[0], m_orientation[1], m_orientation[2], m_orientation[3]};
    // The current orientation is copied into q first because m_orientation is the output.
    // Pre-rotation computes r*q and post-rotation computes q*r.
    if (before)
        quatMultiply(r, q, m_orientation);
    else
        quatMultiply(q, r, m_orientation);
    // After a rotate, the angle and axis are read back from the quaternion so the composite
    // rebuild and print show the combined rotation.
    deriveAngleAndAxis();
    changed();
}

void Transformable::deriveAngleAndAxis()
{
    float angleAxis[4];
    getOrientation(angleAxis);
    m_orientationAngle = angleAxis[0];
    copy3(m_orientationAxis, angleAxis + 1);
}

void Transformable::getOrientation(float* out) const
{
    if (out == nullptr)
        throw std::invalid_argument("getOrientation called with a null vector to return the result. ");
    // w is clamped so that rounding just past 1 cannot make acos fail. h is half the angle. For
    // example, (0, 0, 0.7071, 0.7071) gives h = 45 degrees, sin h = 0.7071, axis (0, 0, 1) and an
    // angle of 90 degrees.
    const double w = std::max(-1.0, std::min(1.0, double(m_orientation[3])));
    const double h = std::acos(w);
    const double s = std::sin(h);
    if (s != 0.0) {
        for (int i = 0; i < 3; ++i)
            out[i + 1] = float(m_orientation[i] / s);
        // Rotations that add up to nothing leave (0, 0, 0, w) with w just under 1 by rounding.
        if (hasDirection(out + 1)) {
            out[0] = float(radiansToDegrees(2.0 * h));
            return;
        }
    }
    // A zero sin h, or an axis with no direction, is reported as all four values zero.
    std::fill(out, out + 4, 0.0f);
}

void Transformable::setScale(float sx, float sy, float sz)
{
    storeScale(sx, sy, sz);
    changed();
}

void Transformable::storeScale(float sx, float sy, float sz)
{
    m_scale[0] = sx;
    m_scale[1] = sy;
    m_scale[2] = sz;
}

void Transformable::scale(float sx, float sy, float sz)
{
    // Unlike setScale, this multiplies each component into the current scale.
    m_scale[0] *= sx;
    m_scale[1] *= sy;
    m_scale[2] *= sz;
    changed();
}

void Transformable::getScale(float* out) const
{
    if (out == nullptr)
        throw std::invalid_argument("called with null object to receive result");
    copy3(out, m_scale);
}

void Transformable::setTranslation(float tx, float ty, float tz)
{
    storeTranslation(tx, ty, tz);
    changed();
}

void Transformable::storeTranslation(float tx, float ty, float tz)
{
    m_translation[0] = tx;
    m_translation[1] = ty;
    m_translation[2] = tz;
}

void Transformable::translate(float tx, float ty, float tz)
{
    m_translation[0] += tx;
    m_translation[1] += ty;
    m_translation[2] += tz;
    changed();
}

void Transformable::getTranslation(float* out) const
{
    if (out == nullptr)
        throw std::invalid_argument("called with null object to receive result");
    copy3(out, m_translation);
}

void Transformable::setTransform(const Transform& transform)
{
    // Only objects that are also a Node require an affine matrix, meaning a bottom row of 0, 0, 0,
    // 1. Other Transformables accept any matrix.
    if (dynamic_cast<Node*>(this) != nullptr) {
        const float* m = transform.getMatrix(); // column-major: the bottom row is 3, 7, 11, 15
        if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f)
            throw std::invalid_argument("Non-affine transform applied to Node");
    }
    m_transform.set(transform);
    changed();
}

void Transformable::getTransform(Transform& out) const
{
    out.set(m_transform);
}

void Transformable::getCompositeTransform(Transform& out)
{
    out.set(updateCompositeTransform());
}

const Transform& Transformable::updateCompositeTransform()
{
    if (m_compositeDirty) {
        // The composite is rebuilt from the identity in the order T, R, S, M. The rotation is
        // skipped when the angle is zero or the axis has no direction, so Transform::postRotate
        // never sees a zero axis here.
        m_compositeTransform.setIdentity();
        m_compositeTransform.postTranslate(m_translation[0], m_translation[1], m_translation[2]);
        if (m_orientationAngle != 0.0f && hasDirection(m_orientationAxis))
            m_compositeTransform.postRotate(m_orientationAngle, m_orientationAxis[0], m_orientationAxis[1],
                                            m_orientationAxis[2]);
        m_compositeTransform.postScale(m_scale[0], m_scale[1], m_scale[2]);
        m_compositeTransform.postMultiply(m_transform);
        m_compositeDirty = false;
    }
    return m_compositeTransform;
}

boost::shared_ptr<Object3D> Transformable::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    Object3D::duplicateImpl(target);
    // If the target is not a Transformable, only the Object3D part is copied.
    Transformable* copy = dynamic_cast<Transformable*>(target.get());
    if (copy == nullptr)
        return target;
    copy->setScale(m_scale[0], m_scale[1], m_scale[2]);
    copy->setTranslation(m_translation[0], m_translation[1], m_translation[2]);
    copy->m_transform.set(m_transform);
    // The quaternion and the derived angle and axis are copied as they are, not rebuilt through
    // setOrientation, so the copy keeps exactly the same rotation.
    std::copy(m_orientation, m_orientation + 4, copy->m_orientation);
    copy->m_orientationAngle = m_orientationAngle;
    copy3(copy->m_orientationAxis, m_orientationAxis);
    copy->changed();
    return target;
}

void Transformable::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // The components are reset before the optional blocks are read, so a block that is absent
    // leaves the defaults, not values loaded earlier.
    resetComponents();
    m_compositeDirty = true;
    m_transformChanged = true;
    if (stream.readBoolean()) {
        const std::array<float, 3> translation = stream.readVector3D();
        const std::array<float, 3> scale = stream.readVector3D();
        const float angle = stream.readFloat32();
        const std::array<float, 3> axis = stream.readVector3D();
        // All seven component values are read before any setter runs. setOrientation can throw on
        // a zero axis with a nonzero angle.
        setTranslation(translation[0], translation[1], translation[2]);
        setScale(scale[0], scale[1], scale[2]);
        setOrientation(angle, axis[0], axis[1], axis[2]);
    }
    if (stream.readBoolean()) {
        float rowMajor[16];
        stream.readMatrix(rowMajor);
        Transform general;
        general.set(rowMajor);
        setTransform(general);
    }
}

void Transformable::print()
{
    Object3D::print();
    printLine("Transformable Object");
    printLine("====================");
    printField("Translation: [%8.4f %8.4f %8.4f]", m_translation[0], m_translation[1], m_translation[2]);
    printField("Scale:       [%8.4f %8.4f %8.4f]", m_scale[0], m_scale[1], m_scale[2]);
    printField("OrientationAngle: %f", m_orientationAngle);
    printField("OrientationAxis:  [%8.4f %8.4f %8.4f]", m_orientationAxis[0], m_orientationAxis[1],
               m_orientationAxis[2]);
    printField("\nGeneralTransform");
    float rows[16];
    m_transform.get(rows);
    // get returns row-major order, so each printed line is one matrix row.
    for (int r = 0; r < 4; ++r)
        printField("%8.4f %8.4f %8.4f %8.4f", rows[r * 4], rows[r * 4 + 1], rows[r * 4 + 2], rows[r * 4 + 3]);
}

}
