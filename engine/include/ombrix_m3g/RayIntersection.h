#ifndef OMBRIX_M3G_RAYINTERSECTION_H
#define OMBRIX_M3G_RAYINTERSECTION_H

#include <boost/shared_ptr.hpp>

#include <vector>

namespace ombrix_m3g {

class Node;

// The result of a pick: the mesh hit, the ray, the distance of the nearest hit (0: none), the
// submesh, the texture coordinates per unit and the normal at the hit.
class RayIntersection {
public:
    RayIntersection();

    boost::shared_ptr<Node> getIntersected() const { return m_intersected; }
    void getRay(float* out) const;
    float getDistance() const { return m_distance; }
    int getSubmeshIndex() const { return m_submeshIndex; }
    // Units up to the texture-unit limit are valid; one this record never had reads as 0.
    float getTextureS(int unit) const;
    float getTextureT(int unit) const;
    float getNormalX() const { return m_normal[0]; }
    float getNormalY() const { return m_normal[1]; }
    float getNormalZ() const { return m_normal[2]; }

    // Written by picking.
    void setRay(const float* origin, const float* direction);
    void setDistance(float distance) { m_distance = distance; }
    void setIntersected(const boost::shared_ptr<Node>& node, int submeshIndex);
    void setNormal(const float* normal);
    // Units the record was made with; texture coordinates of later units are not kept.
    int getTextureUnitCount() const { return int(m_textureS.size()); }
    void setTextureCoordinates(int unit, float s, float t);

private:
    boost::shared_ptr<Node> m_intersected;
    float m_origin[3] = {0.0f, 0.0f, 0.0f};
    float m_direction[3] = {0.0f, 0.0f, 1.0f};
    float m_distance = 0.0f;
    int m_submeshIndex = 0;
    std::vector<float> m_textureS;
    std::vector<float> m_textureT;
    float m_normal[3] = {0.0f, 0.0f, 1.0f};
};

}

#endif
