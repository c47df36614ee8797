/*
 * Stores triangle strips in one of two forms. In the implicit form, strips use consecutive vertex
 * indices from firstIndex, each starting where the last ended. In the explicit form, each strip
 * has its own list of 16-bit indices. setIndices() checks everything into local vectors and swaps
 * them in only at the end. getStripIndex() hides the form from the rest: getIndices(),
 * getMaxIndex() and intersectRay() all read through it.
 */
#include "ombrix_m3g/IndexBuffer.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// The largest index a 16-bit index can hold.
const int MAX_VERTEX_INDEX = 65535;

// Emits the triangles of one strip, every second one swapped so that all keep the winding of
// the first: (a, b, d) for even triangles, (b, a, d) for odd ones.
template <class IndexAt, class Emit>
void forEachTriangle(int length, IndexAt indexAt, Emit emit)
{
    if (length < 3)
        return;
    int a = indexAt(0);
    int b = indexAt(1);
    for (int j = 2; j < length; ++j) {
        const int d = indexAt(j);
        if ((j - 2) % 2 == 0)
            emit(a, b, d);
        else
            emit(b, a, d);
        a = b;
        b = d;
    }
}

}

IndexBuffer::IndexBuffer() {}

IndexBuffer::~IndexBuffer() {}

void IndexBuffer::setIndices(int firstIndex, const int* indices, int indexCount, const int* stripLengths,
                             int stripCount)
{
    // A null indices array selects the implicit form; indexCount is then not read.
    const bool explicitForm = indices != nullptr;
    if (stripLengths == nullptr)
        throw std::invalid_argument("TriangleStripArray constructor.  Null stripLengths array passed in");
    if (stripCount <= 0)
        throw std::invalid_argument("TriangleStripArray constructor.  stripLengths array is empty (length = 0)");

    // Everything is built aside and stored only once all of it is valid.
    std::vector<int> lengths(stripLengths, stripLengths + stripCount);
    std::vector<int> starts;
    std::vector<std::vector<uint16_t>> lists;
    int64_t triangleIndices = 0;
    if (!explicitForm) {
        if (firstIndex < 0)
            throw std::out_of_range(
                "TriangleStripArray constructor.   firstIndex has a negative value -- invalid array index");
        int64_t start = firstIndex;
        for (int length : lengths) {
            // Only negative lengths are refused here; lengths 0 to 2 are kept and give no
            // triangles.
            if (length < 0)
                throw std::invalid_argument(
                    "TriangleStripArray constructor.   strip length less than 3 elements -- can't make a triangle");
            // Every index of the strip must be a vertex index a buffer can hold.
            if (length > 0 && start + length - 1 > MAX_VERTEX_INDEX)
                throw std::out_of_range(
                    "TriangleStripArray constructor.   index greater than 65535 -- exceeds 16 bit capacity");
            // With firstIndex 65530, a strip of 6 ends at 65535 and passes, while one of 7 would
            // reach 65536 and throws. Every stored start is therefore at most 65536.
            starts.push_back(int(start));
            start += length;
        }
    } else {
        // k runs through indices across all strips in order. The strip lengths must not sum past
        // indexCount; later entries are ignored.
        int64_t k = 0;
        for (int length : lengths) {
            if (length < 3)
                throw std::invalid_argument(
                    "TriangleStripArray constructor.   strip length less than 3 elements -- can't make a triangle");
            std::vector<uint16_t> list;
            // The reservation is capped by indexCount, so a huge length cannot reserve more than
            // the supplied array could fill.
            list.reserve(size_t(std::min<int64_t>(length, std::max(0, indexCount))));
            for (int e = 0; e < length; ++e) {
                if (k >= indexCount)
                    throw std::invalid_argument("TriangleStripArray constructor.   indices array out of bounds error");
                const int value = indices[k++];
                if (value > MAX_VERTEX_INDEX)
                    throw std::out_of_range(
                        "TriangleStripArray constructor.   index greater than 65535 -- exceeds 16 bit capacity");
                if (value < 0)
                    throw std::out_of_range(
                        "TriangleStripArray constructor.   index having negative value -- invalid array index");
                list.push_back(uint16_t(value));
            }
            // Counts 3 indices per triangle, as getIndices() writes them; a strip of 5 adds 9. The
            // INT_MAX cap keeps getIndexCount() inside an int.
            triangleIndices += int64_t(length - 2) * 3;
            if (triangleIndices > INT_MAX)
                throw std::invalid_argument("TriangleStripArray constructor.   indices array out of bounds error");
            lists.push_back(std::move(list));
        }
    }

    // The explicit form keeps whatever m_firstIndex held before.
    m_explicit = explicitForm;
    if (!explicitForm)
        m_firstIndex = firstIndex;
    m_stripLengths.swap(lengths);
    m_stripStarts.swap(starts);
    m_stripIndices.swap(lists);
}

int IndexBuffer::getStripTriangleCount(int strip) const
{
    // Strips shorter than 3 give 0, not a negative count.
    return std::max(0, m_stripLengths[size_t(strip)] - 2);
}

int IndexBuffer::getStripIndex(int strip, int k) const
{
    // In the implicit form, index k of a strip is just its start plus k.
    return m_explicit ? int(m_stripIndices[size_t(strip)][size_t(k)]) : m_stripStarts[size_t(strip)] + k;
}

int IndexBuffer::getIndexCount() const
{
    // Summed in 64 bits; setIndices() keeps the total within INT_MAX for the explicit form.
    int64_t count = 0;
    for (int s = 0; s < getStripCount(); ++s)
        count += int64_t(getStripTriangleCount(s)) * 3;
    return int(count);
}

// out must have room for getIndexCount() ints, since forEachTriangle writes three per triangle.
void IndexBuffer::getIndices(int* out) const
{
    if (out == nullptr)
        throw std::invalid_argument("TriangleStripArray.getIndices() -- indices array argument  is null");
    for (int s = 0; s < getStripCount(); ++s) {
        forEachTriangle(
            m_stripLengths[size_t(s)], [&](int k) { return getStripIndex(s, k); },
            [&](int a, int b, int d) {
                *out++ = a;
                *out++ = b;
                *out++ = d;
            });
    }
}

int IndexBuffer::getMaxIndex() const
{
    // Stays -1 when no strip has a triangle.
    int largest = -1;
    for (int s = 0; s < getStripCount(); ++s) {
        const int length = m_stripLengths[size_t(s)];
        if (length < 3)
            continue;
        if (m_explicit) {
            const std::vector<uint16_t>& list = m_stripIndices[size_t(s)];
            // Explicit strips are at least 3 long, so the list is never empty here.
            largest = std::max(largest, int(*std::max_element(list.begin(), list.end())));
        } else {
            largest = std::max(largest, m_stripStarts[size_t(s)] + length - 1);
        }
    }
    return largest;
}

namespace {

// A point of the vertex data, as (x, y, z, 1) in the picker's coordinates.
std::array<float, 4> cornerOf(const VertexBuffer& vertices, int index, const Transform& meshToPicker)
{
    const std::array<float, 3> p = vertices.getVertex(index);
    // w is 1 so the transform's translation applies to the point.
    std::array<float, 4> corner = {p[0], p[1], p[2], 1.0f};
    meshToPicker.transform(4, corner.data());
    return corner;
}

// The triangle test of picking with the appearance's culling and winding; an appearance
// without a PolygonMode has the defaults.
bool pickableUnder(const Appearance& appearance, int index, const float* c0, const float* c1, const float* c2,
                   const float* direction)
{
    const boost::shared_ptr<PolygonMode>& mode = appearance.getPolygonMode();
    // Without a PolygonMode, CCW winding and back-face culling are used.
    return isTrianglePickable(index, c0, c1, c2, direction, mode ? mode->getWinding() : int(PolygonMode::WINDING_CCW),
                              mode ? mode->getCulling() : int(PolygonMode::CULL_BACK));
}

}

// Tests every triangle of every strip against the ray from origin to origin + direction, with
// corners taken into picker coordinates. Only a hit closer than the one already in result is kept.
// The winner's normal, texture coordinates and distance are written into result. Corners are taken
// as j, j+1, j+2 without the strip swap, and j is passed to the pickability test.
void IndexBuffer::intersectRay(const float* origin, const float* direction, const Transform& meshToPicker,
                               RayIntersection* result, const boost::shared_ptr<VertexBuffer>& vertices,
                               const boost::shared_ptr<Appearance>& appearance) const
{
    const float target[3] = {origin[0] + direction[0], origin[1] + direction[1], origin[2] + direction[2]};
    // Only texture units that the limits, the vertex data and the result all have are filled in.
    const int units = std::min({s_maxTextureUnits, vertices->getTexCoordUnitCount(), result->getTextureUnitCount()});
    for (int s = 0; s < getStripCount(); ++s) {
        for (int j = 0; j < getStripTriangleCount(s); ++j) {
            const int index[3] = {getStripIndex(s, j), getStripIndex(s, j + 1), getStripIndex(s, j + 2)};
            const std::array<float, 4> c0 = cornerOf(*vertices, index[0], meshToPicker);
            const std::array<float, 4> c1 = cornerOf(*vertices, index[1], meshToPicker);
            const std::array<float, 4> c2 = cornerOf(*vertices, index[2], meshToPicker);
            float hit[3];
            const float t = intersectRayTriangle(origin, target, c0.data(), c1.data(), c2.data(), hit);
            // Skips a miss (infinite t) and any hit not strictly nearer than the recorded one; a
            // recorded distance of 0 counts as no hit yet.
            if (std::isinf(t) || (result->getDistance() != 0.0f && !(t < result->getDistance())))
                continue;
            if (!pickableUnder(*appearance, j, c0.data(), c1.data(), c2.data(), direction))
                continue;
            if (vertices->getNormals()) {
                std::array<float, 4> k[3];
                for (int v = 0; v < 3; ++v) {
                    const std::array<float, 3> n = *vertices->getNormal(index[v]);
                    // w is 0 so normals are not moved by the transform's translation.
                    k[v] = {n[0], n[1], n[2], 0.0f};
                    meshToPicker.transform(4, k[v].data());
                }
                const std::array<float, 3> normal =
                    interpolateNormal(hit, c0.data(), c1.data(), c2.data(), k[0].data(), k[1].data(), k[2].data());
                result->setNormal(normal.data());
            }
            for (int unit = 0; unit < units; ++unit) {
                // Units without texture coordinates are left untouched in the result.
                if (!vertices->getTexCoords(unit, nullptr))
                    continue;
                const std::array<float, 3> t0 = *vertices->getTexCoord(index[0], unit);
                const std::array<float, 3> t1 = *vertices->getTexCoord(index[1], unit);
                const std::array<float, 3> t2 = *vertices->getTexCoord(index[2], unit);
                const std::array<float, 3> st =
                    interpolateTexCoord(hit, c0.data(), c1.data(), c2.data(), t0.data(), t1.data(), t2.data());
                result->setTextureCoordinates(unit, st[0], st[1]);
            }
            // Written last, so later triangles compare against this hit.
            result->setDistance(t);
        }
    }
}

// Unlike the other types, no target is created here; fields are copied only when target is already
// an IndexBuffer.
boost::shared_ptr<Object3D> IndexBuffer::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    Object3D::duplicateImpl(target);
    if (IndexBuffer* copy = dynamic_cast<IndexBuffer*>(target.get())) {
        copy->m_stripLengths = m_stripLengths;
        copy->m_stripStarts = m_stripStarts;
        copy->m_stripIndices = m_stripIndices;
        copy->m_explicit = m_explicit;
        copy->m_firstIndex = m_firstIndex;
    }
    return target;
}

void IndexBuffer::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    // Only Object3D's fields are read from the file; the strips stay as they were.
    Object3D::load(stream, objects);
}

void IndexBuffer::print()
{
    Object3D::print();
    printLine("IndexBuffer Object");
    printLine("==================");
    printField("%s %s", "EncodingExplicit:", m_explicit ? "True" : "False");
    if (!m_explicit)
        printField("FirstIndex: %u", unsigned(m_firstIndex));
    // The value printed is the number of strips.
    printField("StripLengths: %u", unsigned(getStripCount()));
}

}
