/*
 * Matrix holds 16 floats that start as the identity; set and getMatrix copy all 16 unchanged and
 * throw std::invalid_argument when given a null pointer.
 */
#include "ombrix_m3g/Matrix.h"
#include "ombrix_m3g/Transform.h"

#include <algorithm>
#include <stdexcept>

namespace ombrix_m3g {

Matrix::Matrix()
{
    // The identity reads the same in either order.
    std::copy(s_identityMatrix, s_identityMatrix + 16, m_values);
}

void Matrix::set(const float* m)
{
    if (m == nullptr)
        throw std::invalid_argument("incorrect array length");
    std::copy(m, m + 16, m_values);
}

void Matrix::getMatrix(float* out) const
{
    if (out == nullptr)
        throw std::invalid_argument("null float array passed to getMatrix");
    std::copy(m_values, m_values + 16, out);
}

}
