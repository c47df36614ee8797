// The vertex-array form of Transform::transform. It lives beside the vertex data rather than
// in Transform.cpp, so that the matrix code depends on nothing above it.
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/VertexArray.h"

#include <stdexcept>

namespace ombrix_m3g {

void Transform::transform(const boost::shared_ptr<VertexArray>& vertices, float* out, bool w) const
{
    if (!vertices)
        throw std::invalid_argument("Transform.transform  input vertex array is null ");
    if (out == nullptr)
        throw std::invalid_argument("Transform.transform  output vertex array is null ");
    const int components = vertices->getComponentCount();
    if (components > 3)
        throw std::invalid_argument("Transform.transform vertex input array has more than 3 components -- not allowed");
    const float fourth = w ? 1.0f : 0.0f;
    for (int i = 0; i < vertices->getVertexCount(); ++i) {
        const size_t first = size_t(i) * size_t(components);
        float in[4] = {0.0f, 0.0f, 0.0f, fourth};
        for (int c = 0; c < components; ++c)
            in[c] = float(vertices->valueAt(first + size_t(c)));
        float* result = out + size_t(i) * 4;
        for (int r = 0; r < 4; ++r)
            result[r] = m_matrix[r] * in[0] + m_matrix[4 + r] * in[1] + m_matrix[8 + r] * in[2]
                + m_matrix[12 + r] * in[3];
    }
}

}
