#ifndef OMBRIX_M3G_INDEXBUFFER_H
#define OMBRIX_M3G_INDEXBUFFER_H

#include "ombrix_m3g/Object3D.h"

#include <cstdint>
#include <vector>

namespace ombrix_m3g {

// The index data of a submesh: triangle strips, implicit (runs of consecutive vertex indices
// from a first index) or explicit (a list of 16-bit vertex indices per strip).
class Appearance;
class RayIntersection;
class Transform;
class VertexBuffer;

class IndexBuffer : public Object3D {
public:
    void print() override;
    ~IndexBuffer() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    virtual int getIndexCount() const;
    virtual void getIndices(int* out) const;
    // Tests a ray (in the picker's coordinates) against every triangle, the vertices taken
    // through meshToPicker, and records the nearest accepted hit in result.
    virtual void intersectRay(const float* origin, const float* direction, const Transform& meshToPicker,
                              RayIntersection* result, const boost::shared_ptr<VertexBuffer>& vertices,
                              const boost::shared_ptr<Appearance>& appearance) const;

    void setIndices(int firstIndex, const int* indices, int indexCount, const int* stripLengths, int stripCount);

    bool isExplicit() const { return m_explicit; }
    int getFirstIndex() const { return m_firstIndex; }
    int getStripCount() const { return int(m_stripLengths.size()); }
    int getStripLength(int strip) const { return m_stripLengths[size_t(strip)]; }
    // Triangles a strip makes: none for strips shorter than 3.
    int getStripTriangleCount(int strip) const;
    // Vertex index k of a strip, in strip order.
    int getStripIndex(int strip, int k) const;
    // The first vertex of an implicit strip.
    int getStripStart(int strip) const { return m_stripStarts[size_t(strip)]; }
    const std::vector<uint16_t>& getStripIndices(int strip) const { return m_stripIndices[size_t(strip)]; }
    // The largest vertex index any triangle uses, or -1 when there is no triangle.
    int getMaxIndex() const;

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    IndexBuffer();

private:
    std::vector<int> m_stripLengths;
    std::vector<int> m_stripStarts;                 // implicit form only
    std::vector<std::vector<uint16_t>> m_stripIndices; // explicit form only
    bool m_explicit = false;
    int m_firstIndex = -1;
};

}

#endif
