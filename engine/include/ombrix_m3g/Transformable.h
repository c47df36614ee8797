#ifndef OMBRIX_M3G_TRANSFORMABLE_H
#define OMBRIX_M3G_TRANSFORMABLE_H

#include "ombrix_m3g/Object3D.h"
#include "ombrix_m3g/Transform.h"

namespace ombrix_m3g {

// Base of every object with a local transformation (nodes and textures): translation T,
// orientation R, scale S and a general matrix M, composed on demand into T x R x S x M.
class Transformable : public Object3D {
public:
    void print() override;
    ~Transformable() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    // Records that the local transformation changed; nodes pass it on up their tree.
    virtual void setTransformChanged(bool changed);

    void setOrientation(float angle, float ax, float ay, float az);
    void preRotate(float angle, float ax, float ay, float az);
    void postRotate(float angle, float ax, float ay, float az);
    void getOrientation(float* out) const;

    void setScale(float sx, float sy, float sz);
    void scale(float sx, float sy, float sz);
    void getScale(float* out) const;

    void setTranslation(float tx, float ty, float tz);
    void translate(float tx, float ty, float tz);
    void getTranslation(float* out) const;

    void setTransform(const Transform& transform);
    void getTransform(Transform& out) const;
    void getCompositeTransform(Transform& out);
    const Transform& updateCompositeTransform();

    bool isTransformChanged() const { return m_transformChanged; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    Transformable();
    void init();

private:
    // Animation stores several components and then tells of the change once.
    friend class Object3D;
    void storeOrientation(float angle, float ax, float ay, float az);
    void storeScale(float sx, float sy, float sz);
    void storeTranslation(float tx, float ty, float tz);
    // Multiplies the orientation by a rotation, before or after it.
    void rotate(float angle, float ax, float ay, float az, bool before);
    // Orientation from the current quaternion, for the rotations that change it.
    void deriveAngleAndAxis();
    void changed();
    void resetComponents();

    float m_scale[3] = {1.0f, 1.0f, 1.0f};
    float m_translation[3] = {0.0f, 0.0f, 0.0f};
    Transform m_compositeTransform;
    float m_orientationAngle = 0.0f;
    float m_orientationAxis[3] = {0.0f, 0.0f, 0.0f};
    float m_orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // quaternion, w last
    Transform m_transform;
    bool m_compositeDirty = true;
    bool m_transformChanged = true;
};

}

#endif
