/*
 * Records the result of a pick: the ray as origin and direction, the node and submesh hit, the
 * surface normal, and a texture coordinate pair per unit. The setters fill it and the getters read
 * it back.
 */
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/Node.h"

#include <algorithm>
#include <stdexcept>

namespace ombrix_m3g {

RayIntersection::RayIntersection()
    : m_textureS(size_t(std::max(0, s_maxTextureUnits)), 0.0f), m_textureT(size_t(std::max(0, s_maxTextureUnits)), 0.0f)
{
}

void RayIntersection::getRay(float* out) const
{
    if (out == nullptr)
        throw std::invalid_argument("RayIntersection::getRay called with null argument");
    std::copy(m_origin, m_origin + 3, out);
    std::copy(m_direction, m_direction + 3, out + 3);
}

float RayIntersection::getTextureS(int unit) const
{
    if (unit < 0 || unit >= s_maxTextureUnits)
        throw std::out_of_range("RayIntersection::getTextureS called with invalid index");
    // The range check uses the current limit while the arrays keep the size they had at
    // construction, so a valid unit past their end reads as 0.
    return size_t(unit) < m_textureS.size() ? m_textureS[size_t(unit)] : 0.0f;
}

float RayIntersection::getTextureT(int unit) const
{
    if (unit < 0 || unit >= s_maxTextureUnits)
        throw std::out_of_range("RayIntersection::getTextureT called with invalid index");
    return size_t(unit) < m_textureT.size() ? m_textureT[size_t(unit)] : 0.0f;
}

void RayIntersection::setRay(const float* origin, const float* direction)
{
    std::copy(origin, origin + 3, m_origin);
    std::copy(direction, direction + 3, m_direction);
}

void RayIntersection::setIntersected(const boost::shared_ptr<Node>& node, int submeshIndex)
{
    m_intersected = node;
    m_submeshIndex = submeshIndex;
}

void RayIntersection::setNormal(const float* normal)
{
    std::copy(normal, normal + 3, m_normal);
}

void RayIntersection::setTextureCoordinates(int unit, float s, float t)
{
    // Out-of-range units are ignored here rather than thrown.
    if (unit < 0 || size_t(unit) >= m_textureS.size())
        return;
    m_textureS[size_t(unit)] = s;
    m_textureT[size_t(unit)] = t;
}

}
