#ifndef OMBRIX_M3G_TRANSFORM_H
#define OMBRIX_M3G_TRANSFORM_H

#include <boost/shared_ptr.hpp>

namespace ombrix_m3g {

class VertexArray;

// The identity in the layout Transform stores: 16 floats, column-major.
extern const float s_identityMatrix[16];

// A 4x4 float matrix. Stored column-major (element (r, c) at c*4 + r), the layout OpenGL ES
// loads directly; arrays passed in and out are row-major. Every post-operation multiplies
// from the right: this = this x other.
class Transform {
public:
    Transform();
    Transform(const Transform& other);
    Transform& operator=(const Transform& other);

    void setIdentity();
    void set(const Transform& other);
    void set(const float* rowMajor);
    void get(float* rowMajor) const;

    void invert();
    void transpose();

    void postMultiply(const Transform& other);
    void postScale(float sx, float sy, float sz);
    void postRotate(float angle, float ax, float ay, float az);
    void postRotateQuat(float qx, float qy, float qz, float qw);
    void postTranslate(float tx, float ty, float tz);

    // Transforms length/4 column vectors (x, y, z, w) in place.
    void transform(int length, float* vectors) const;
    // Transforms every vertex of a 2- or 3-component array, read as the signed integers it
    // stores (no scale or bias; z = 0 for two components), into four floats each in out:
    // M x (x, y, z, 1) when w is true, else M x (x, y, z, 0). out must hold 4 floats a vertex.
    void transform(const boost::shared_ptr<VertexArray>& vertices, float* out, bool w) const;

    const float* getMatrix() const { return m_matrix; }
    bool isIdentity() const { return m_isIdentity; }

private:
    float m_matrix[16];
    // Known to be the identity; set only by construction, setIdentity and copies, never
    // recomputed from the values.
    bool m_isIdentity;
};

}

#endif
