/*
 * Transform holds a 4x4 float matrix in column-major order, while set and get exchange it with
 * callers in row-major order. The m_isIdentity flag is true only after setIdentity or after
 * copying an identity transform. The post-operations use it to skip work or to write entries
 * directly. Each post-operation multiplies a new matrix onto the right, as in this = this * op.
 * invert copies the matrix into a row-major array, factors it with the LU helpers and solves once
 * per column of the identity to rebuild the inverse.
 */
#include "ombrix_m3g/Transform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace ombrix_m3g {

const float s_identityMatrix[16] = {
    1, 0, 0, 0,
    0, 1, 0, 0,
    0, 0, 1, 0,
    0, 0, 0, 1,
};

namespace {

constexpr float DEGREES_TO_RADIANS = 3.14159265358979323846f / 180.0f;

// Element (row, column) of a column-major matrix.
inline float& at(float* m, int row, int column) { return m[column * 4 + row]; }
inline float at(const float* m, int row, int column) { return m[column * 4 + row]; }

// Builds the column-major form of a matrix given row by row.
Transform fromRows(const float (&rows)[16])
{
    Transform t;
    t.set(rows);
    return t;
}

// Crout's LU decomposition with partial pivoting and implicit row scaling, in place on a
// row-major 4x4 matrix. Throws before touching anything the caller keeps.
void decomposeLU(float (&a)[4][4], int (&pivot)[4])
{
    // Each row's scale is the inverse of its largest absolute entry. Pivots are compared after
    // this scaling, so a row with large entries does not win just by size.
    float scale[4];
    for (int i = 0; i < 4; ++i) {
        float largest = 0.0f;
        for (int j = 0; j < 4; ++j)
            largest = std::max(largest, std::fabs(a[i][j]));
        if (largest == 0.0f)
            throw std::underflow_error("Unable to invert matrix -- singularity encountered in the matrix");
        scale[i] = 1.0f / largest;
    }
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < j; ++i) {
            float sum = a[i][j];
            for (int k = 0; k < i; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        float largest = 0.0f;
        int pivotRow = j;
        for (int i = j; i < 4; ++i) {
            float sum = a[i][j];
            for (int k = 0; k < j; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const float candidate = scale[i] * std::fabs(sum);
            if (candidate >= largest) { // a later row wins a tie
                largest = candidate;
                pivotRow = i;
            }
        }
        // When two rows are swapped, only the scale of row j has to move to pivotRow. The old
        // pivot row's scale is no longer read, because later pivot searches start below j.
        if (pivotRow != j) {
            std::swap(a[pivotRow], a[j]);
            scale[pivotRow] = scale[j];
        }
        pivot[j] = pivotRow;
        // An exactly zero pivot becomes FLT_MIN so the division can go ahead. A singular matrix
        // therefore yields very large values instead of throwing here.
        if (a[j][j] == 0.0f)
            a[j][j] = FLT_MIN;
        const float inverse = 1.0f / a[j][j];
        for (int i = j + 1; i < 4; ++i)
            a[i][j] *= inverse;
    }
}

// Solves LU x = b in place by forward and back substitution.
void substituteLU(const float (&a)[4][4], const int (&pivot)[4], float (&b)[4])
{
    // Leading entries of b that stay zero after the row swaps cannot change the forward sums.
    // firstNonZero records the first nonzero one, and the inner loop starts there.
    int firstNonZero = -1;
    for (int i = 0; i < 4; ++i) {
        const int p = pivot[i];
        float sum = b[p];
        // The permutation recorded by decomposeLU is undone one row at a time as the forward pass
        // goes.
        b[p] = b[i];
        if (firstNonZero >= 0) {
            for (int j = firstNonZero; j < i; ++j)
                sum -= a[i][j] * b[j];
        } else if (sum != 0.0f) {
            firstNonZero = i;
        }
        b[i] = sum;
    }
    // Back substitution runs from the last row up, dividing by the diagonal of U.
    for (int i = 3; i >= 0; --i) {
        float sum = b[i];
        for (int j = i + 1; j < 4; ++j)
            sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

}

Transform::Transform() { setIdentity(); }

Transform::Transform(const Transform& other) { set(other); }

Transform& Transform::operator=(const Transform& other)
{
    set(other);
    return *this;
}

void Transform::setIdentity()
{
    std::copy(s_identityMatrix, s_identityMatrix + 16, m_matrix);
    m_isIdentity = true;
}

void Transform::set(const Transform& other)
{
    if (&other == this)
        return;
    std::copy(other.m_matrix, other.m_matrix + 16, m_matrix);
    m_isIdentity = other.m_isIdentity;
}

void Transform::set(const float* rowMajor)
{
    if (rowMajor == nullptr)
        throw std::invalid_argument(" Transform::set called with null pointer");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            at(m_matrix, r, c) = rowMajor[r * 4 + c];
    // The flag is cleared even when the values passed are those of the identity, so later calls
    // take the general path.
    m_isIdentity = false;
}

void Transform::get(float* rowMajor) const
{
    if (rowMajor == nullptr)
        throw std::invalid_argument("Transform::get called with null pointer.");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rowMajor[r * 4 + c] = at(m_matrix, r, c);
}

void Transform::invert()
{
    // The identity is its own inverse.
    if (m_isIdentity)
        return;
    float lu[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            lu[r][c] = at(m_matrix, r, c);
    int pivot[4];
    // A throw from decomposeLU happens before any write to m_matrix, so a matrix with an all-zero
    // row keeps its values.
    decomposeLU(lu, pivot);
    for (int c = 0; c < 4; ++c) {
        float column[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        column[c] = 1.0f;
        substituteLU(lu, pivot, column);
        for (int r = 0; r < 4; ++r)
            at(m_matrix, r, c) = column[r];
    }
}

void Transform::transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(at(m_matrix, r, c), at(m_matrix, c, r));
}

void Transform::postMultiply(const Transform& other)
{
    if (other.m_isIdentity)
        return;
    if (m_isIdentity) {
        set(other);
        return;
    }
    // Both operands are copied first, so a transform may be multiplied by itself.
    float left[16];
    float right[16];
    std::copy(m_matrix, m_matrix + 16, left);
    std::copy(other.m_matrix, other.m_matrix + 16, right);
    // Entry (r, c) is row r of the left matrix dotted with column c of the right, so other is
    // applied on the right.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += at(left, r, k) * at(right, k, c);
            at(m_matrix, r, c) = sum;
        }
    }
    m_isIdentity = false;
}

void Transform::postScale(float sx, float sy, float sz)
{
    if (sx == 1.0f && sy == 1.0f && sz == 1.0f)
        return;
    if (m_isIdentity) {
        at(m_matrix, 0, 0) = sx;
        at(m_matrix, 1, 1) = sy;
        at(m_matrix, 2, 2) = sz;
    } else {
        const float factors[3] = {sx, sy, sz};
        // Multiplying by a diagonal scale on the right scales columns 0 to 2 and leaves the
        // translation column alone.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r)
                at(m_matrix, r, c) *= factors[c];
    }
    m_isIdentity = false;
}

void Transform::postRotate(float angle, float ax, float ay, float az)
{
    if (angle == 0.0f)
        return;
    if (ax == 0.0f && ay == 0.0f && az == 0.0f)
        throw std::invalid_argument("Transform.postRotate rotation axis is zero vector ");
    // The axis is normalised and the angle is converted from degrees. For example, 90 degrees
    // about (0, 0, 5) gives c = 0, s = 1, t = 1, and the rows (0, -1, 0) and (1, 0, 0), which send
    // x to y.
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    const float x = ax / length;
    const float y = ay / length;
    const float z = az / length;
    const float radians = angle * DEGREES_TO_RADIANS;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float t = 1.0f - c;
    postMultiply(fromRows({
        x * x * t + c,     x * y * t - z * s, x * z * t + y * s, 0.0f,
        x * y * t + z * s, y * y * t + c,     y * z * t - x * s, 0.0f,
        x * z * t - y * s, y * z * t + x * s, z * z * t + c,     0.0f,
        0.0f,              0.0f,              0.0f,              1.0f,
    }));
}

void Transform::postRotateQuat(float x, float y, float z, float w)
{
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        if (w == 0.0f)
            throw std::invalid_argument("Transform.postRotateQuat quaternion is all zero");
        return;
    }
    // The entries follow the rotation formula for a unit quaternion, and the input is used as
    // given without normalising. A zero vector part with nonzero w returns early as no rotation.
    postMultiply(fromRows({
        1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * z * w,     2 * x * z + 2 * y * w,     0.0f,
        2 * x * y + 2 * z * w,     1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * x * w,     0.0f,
        2 * x * z - 2 * y * w,     2 * y * z + 2 * x * w,     1 - 2 * x * x - 2 * y * y, 0.0f,
        0.0f,                      0.0f,                      0.0f,                      1.0f,
    }));
}

void Transform::postTranslate(float tx, float ty, float tz)
{
    if (tx == 0.0f && ty == 0.0f && tz == 0.0f)
        return;
    if (m_isIdentity) {
        at(m_matrix, 0, 3) = tx;
        at(m_matrix, 1, 3) = ty;
        at(m_matrix, 2, 3) = tz;
    } else {
        // Multiplying by a translation on the right adds M times (tx, ty, tz, 0) to column 3.
        for (int r = 0; r < 4; ++r)
            at(m_matrix, r, 3) += at(m_matrix, r, 0) * tx + at(m_matrix, r, 1) * ty + at(m_matrix, r, 2) * tz;
    }
    m_isIdentity = false;
}

void Transform::transform(int length, float* vectors) const
{
    if (vectors == nullptr)
        throw std::invalid_argument("Transform.transform called with null vertex array");
    if (length % 4 != 0)
        throw std::invalid_argument(
            "Transform.transform called with vertex array of improper length.  Must be multiple of 3");
    if (m_isIdentity)
        return;
    // Each group of four floats is read into in before any write, because every output component
    // uses all four inputs.
    for (int i = 0; i + 4 <= length; i += 4) {
        const float in[4] = {vectors[i], vectors[i + 1], vectors[i + 2], vectors[i + 3]};
        for (int r = 0; r < 4; ++r)
            vectors[i + r] = at(m_matrix, r, 0) * in[0] + at(m_matrix, r, 1) * in[1]
                + at(m_matrix, r, 2) * in[2] + at(m_matrix, r, 3) * in[3];
    }
}

}
