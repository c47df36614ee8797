/*
 * Stores a table of vertex components in one flat buffer that can be read as bytes or as shorts,
 * with each component 8 or 16 bits wide and 2 to 4 components per vertex. Values come in through
 * set or load: checkRange validates them, copyIn copies them, marks the array changed, bumps its
 * version and refreshes the RGBA copy kept for 3-component 8-bit colours. get and getVertex read
 * values back, and cloneInto, applyAlphaFactor and morphVertexArray build derived arrays. allocate
 * must run before any access, because it fixes the shape that every other method indexes by.
 */
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// This is the largest vertex count allocate accepts, so the 16-bit count that load reads always
// fits.
const int MAX_VERTICES = 65535;

// A float product truncated toward zero; NaN counts as 0 and the range is bounded, so no
// argument from outside can make the conversion undefined.
inline int64_t truncated(float x)
{
    if (!(x == x))
        return 0;
    // Clamping to about ±1e15 keeps the conversion inside int64_t. For example, 3.7f gives 3,
    // -2.9f gives -2 and 1e20f gives the clamp value.
    return int64_t(std::max(-1.0e15f, std::min(1.0e15f, x)));
}

// Component j of a table, read as signed at its width (or unsigned, for colours).
inline int componentValue(const VertexArray& a, size_t j, bool unsignedBytes)
{
    // A component type of 1 means 8-bit storage. The byte 0xFF reads as 255 when unsignedBytes is
    // set and as -1 otherwise. 16-bit tables are always read signed.
    if (a.getComponentType() == 1)
        return unsignedBytes ? int(a.bytes()[j]) : int(int8_t(a.bytes()[j]));
    return a.shorts()[j];
}

}

VertexArray::VertexArray() {}

VertexArray::~VertexArray() {}

// init runs before allocate. If allocate throws, the exception propagates and the shared_ptr
// releases the half-built array.
boost::shared_ptr<VertexArray> VertexArray::create(int numVertices, int numComponents, int componentSize)
{
    boost::shared_ptr<VertexArray> array(new VertexArray);
    array->init();
    array->allocate(numVertices, numComponents, componentSize);
    return array;
}

// Validates all three arguments before changing any field, so a rejected call leaves the previous
// shape and values untouched.
void VertexArray::allocate(int numVertices, int numComponents, int componentSize)
{
    if (componentSize != 1 && componentSize != 2)
        throw std::invalid_argument("invalid componentSize argument");
    if (numComponents < 2 || numComponents > 4)
        throw std::invalid_argument("invalid numComponents argument");
    if (numVertices < 1 || numVertices > MAX_VERTICES)
        throw std::invalid_argument("invalid numVertices argument");
    m_vertexCount = numVertices;
    m_componentCount = numComponents;
    m_componentSize = componentSize;
    // The byte total is components times component width. For example, 3 vertices of 3 one-byte
    // components give 9 bytes.
    const size_t bytes = componentTotal() * size_t(componentSize);
    // The element count is half the byte total, rounded up, so 9 bytes get 5 zeroed elements and
    // the last byte is not cut off.
    m_values.assign((bytes + 1) / 2, 0);
    // The old RGBA copy no longer matches the new shape. After this, refreshRGBA does nothing
    // until expandToRGBA allocates the copy again.
    m_rgbaColors.clear();
}

#ifdef OMBRIX_M3G_DESKTOP
jobject VertexArray::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "VertexArray", shared_from_this());
}
#endif

// The checks run in a fixed order: a null pointer first, then the width (8 or 16 bit must match
// the overload called), then negative arguments, then the end of the range.
void VertexArray::checkRange(const void* values, int componentSize, int firstVertex, int numVertices) const
{
    if (values == nullptr)
        throw std::invalid_argument("values array is null");
    if (m_componentSize != componentSize)
        throw std::logic_error(componentSize == 2 ? " this is not a 16-bit VertexArray" : " this is not an 8-bit VertexArray");
    if (numVertices < 0)
        throw std::invalid_argument("negative number of vertices to be set");
    if (firstVertex < 0)
        throw std::out_of_range("negative index for first vertex");
    // With 10 vertices, firstVertex 8 and numVertices 2 reach exactly 10 and pass, while 8 and 3
    // reach 11 and throw.
    if (int64_t(firstVertex) + int64_t(numVertices) > m_vertexCount) // no wrap near INT_MAX
        throw std::out_of_range("Index out of range on values[firstVertex + numComponents");
}

// Expects checkRange to have run first. The byte offset is firstVertex × components × width, so
// vertex 4 of a 3-component 16-bit array starts at byte 24. The version bump lets holders of
// derived copies see that the values changed.
void VertexArray::copyIn(int firstVertex, int numVertices, const void* values)
{
    const size_t componentBytes = size_t(m_componentCount) * size_t(m_componentSize);
    std::memcpy(bytes() + size_t(firstVertex) * componentBytes, values, size_t(numVertices) * componentBytes);
    m_changed = true;
    ++m_version;
    refreshRGBA();
}

// 16-bit input; checkRange rejects it for an 8-bit array.
void VertexArray::set(int firstVertex, int numVertices, const int16_t* values)
{
    checkRange(values, 2, firstVertex, numVertices);
    copyIn(firstVertex, numVertices, values);
}

// 8-bit input; checkRange rejects it for a 16-bit array.
void VertexArray::set(int firstVertex, int numVertices, const int8_t* values)
{
    checkRange(values, 1, firstVertex, numVertices);
    copyIn(firstVertex, numVertices, values);
}

void VertexArray::get(int firstVertex, int numVertices, int16_t* values) const
{
    checkRange(values, 2, firstVertex, numVertices);
    // first is a component index, not a byte offset, because shorts() is indexed per component.
    const size_t first = size_t(firstVertex) * size_t(m_componentCount);
    std::copy(shorts() + first, shorts() + first + size_t(numVertices) * size_t(m_componentCount), values);
}

void VertexArray::get(int firstVertex, int numVertices, int8_t* values) const
{
    checkRange(values, 1, firstVertex, numVertices);
    const size_t first = size_t(firstVertex) * size_t(m_componentCount);
    // Components are one byte wide here, so the component count equals the byte count.
    std::memcpy(values, bytes() + first, size_t(numVertices) * size_t(m_componentCount));
}

// component is a flat index across all vertices. 8-bit values are read signed.
int VertexArray::valueAt(size_t component) const
{
    return componentValue(*this, component, false);
}

// Components beyond the array's count stay 0, so a 2-component array at (5, 7) gives {5, 7, 0, 0}.
std::array<float, 4> VertexArray::getVertex(int index) const
{
    if (index < 0 || index >= m_vertexCount)
        throw std::out_of_range("Invalid vertex index");
    std::array<float, 4> vertex = {0.0f, 0.0f, 0.0f, 0.0f};
    const size_t first = size_t(index) * size_t(m_componentCount);
#ifdef OMBRIX_M3G_HANDSET
    // A skinned array is picked as it is drawn: from its 16-bit output.
    if (hasSkinnedOutput()) {
        for (int c = 0; c < m_componentCount; ++c)
            vertex[size_t(c)] = float(skinnedShorts()[first + size_t(c)]);
        return vertex;
    }
#endif
    for (int c = 0; c < m_componentCount; ++c)
        vertex[size_t(c)] = float(valueAt(first + size_t(c)));
    return vertex;
}

#ifdef OMBRIX_M3G_HANDSET
// Allocates one fixed-point slot per component. The 16-bit skinned output is allocated only for
// 8-bit arrays.
void VertexArray::allocateSkinning()
{
    m_fixedComponents.assign(componentTotal(), 0);
    if (m_componentSize == 1)
        m_skinnedShorts.assign(componentTotal(), 0);
}
#endif

// Allocates 4 bytes per vertex, then fills them. refreshRGBA fills only 3-component 8-bit arrays,
// so for any other shape the copy stays zero.
void VertexArray::expandToRGBA()
{
    m_rgbaColors.assign(size_t(m_vertexCount) * 4, 0);
    refreshRGBA();
}

// A colour change must reach the RGBA copy too, or it would never reach the screen.
void VertexArray::refreshRGBA()
{
    // Returns when expandToRGBA has not allocated the copy yet, or when the array is not a
    // 3-component 8-bit table.
    if (m_rgbaColors.empty() || m_componentCount != 3 || m_componentSize != 1)
        return;
    for (size_t i = 0; i < size_t(m_vertexCount); ++i) {
        // Copies stride-3 colours into stride-4 slots with an opaque alpha of 255. For example,
        // vertex 2 reads bytes 6 to 8 and writes bytes 8 to 11.
        std::memcpy(&m_rgbaColors[i * 4], bytes() + i * 3, 3);
        m_rgbaColors[i * 4 + 3] = 255;
    }
}

boost::shared_ptr<VertexArray> VertexArray::clone() const
{
    // An empty target makes cloneInto always create a new array of the same shape.
    return cloneInto(boost::shared_ptr<VertexArray>());
}

boost::shared_ptr<VertexArray> VertexArray::cloneInto(boost::shared_ptr<VertexArray> target) const
{
    // A target of a different shape is replaced rather than resized, so the caller must use the
    // returned pointer.
    if (!target || target->m_componentCount != m_componentCount || target->m_vertexCount != m_vertexCount
        || target->m_componentSize != m_componentSize)
        target = create(m_vertexCount, m_componentCount, m_componentSize);
    // Only the component values are copied. The target's RGBA copy, version and changed flag keep
    // their own state.
    target->m_values = m_values;
    return target;
}

// Overwrites only the alpha byte of each vertex, with the source's fourth byte times factor. For
// example, an alpha of 200 with a factor of 0.5 becomes 100. The colour bytes keep whatever this
// array already held.
void VertexArray::applyAlphaFactor(const boost::shared_ptr<VertexArray>& source, float factor)
{
    if (m_componentCount != 4 || !source)
        return;
    // Never past the end of either table.
    const size_t count = size_t(std::min(m_vertexCount, source->m_vertexCount));
    // The stride is in bytes, so 4 one-byte components give 4. A stride below 4 means the source
    // has no alpha byte.
    const size_t sourceStride = size_t(source->m_componentCount) * size_t(source->m_componentSize);
    if (sourceStride < 4 || m_componentSize != 1)
        return;
    for (size_t i = 0; i < count; ++i) {
        const float alpha = float(source->bytes()[i * sourceStride + 3]) * factor;
        bytes()[i * 4 + 3] = uint8_t(truncated(alpha) & 0xFF);
    }
}

// For each component, the result is base plus the sum of weight_k × (target_k − base), and each
// term is truncated on its own. For example, base 100, target 140 and weight 0.25 give 100 + 10 =
// 110. targets and weights must each hold targetCount entries, and every target must be non-null.
void morphVertexArray(const boost::shared_ptr<VertexArray>& base, int targetCount,
                      const boost::shared_ptr<VertexArray>* targets, const float* weights, bool signedValues,
                      const boost::shared_ptr<VertexArray>& result)
{
    if (targets == nullptr || !base || !result)
        return;
    const bool bytes = base->getComponentType() == 1;
    // Only 8-bit values read with signedValues false are treated as unsigned. 16-bit values are
    // always signed.
    const bool unsignedColors = bytes && !signedValues;
    // Morphs only as many components as both the base and the result hold.
    const size_t n = std::min(base->componentTotal(), result->componentTotal());
    for (size_t j = 0; j < n; ++j) {
        const int v = componentValue(*base, j, unsignedColors);
        int64_t r = v;
        for (int k = 0; k < targetCount; ++k) {
            const VertexArray& target = *targets[k];
            // When a target is shorter than component j, it contributes a difference of zero.
            const int t = j < target.componentTotal() ? componentValue(target, j, unsignedColors) : v;
            r += truncated(weights[k] * float(t - v));
        }
        // 16-bit results keep their low 16 bits. Unsigned bytes are clamped, so 270 becomes 255
        // and -5 becomes 0. Signed bytes keep their low 8 bits, so 130 is stored as 0x82.
        if (!bytes)
            result->shorts()[j] = int16_t(uint16_t(uint64_t(r) & 0xFFFF));
        else if (unsignedColors)
            result->bytes()[j] = uint8_t(std::max<int64_t>(0, std::min<int64_t>(255, r)));
        else
            result->bytes()[j] = uint8_t(uint64_t(r) & 0xFF);
    }
}

boost::shared_ptr<Object3D> VertexArray::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // With no target, a full copy of this array is made, and the base class then copies the
    // Object3D state into it.
    if (!target)
        target = clone();
    return Object3D::duplicateImpl(target);
}

void VertexArray::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // The old contents are dropped before reading, so a load that throws leaves an empty array.
    m_vertexCount = m_componentCount = m_componentSize = 0;
    m_values.clear();
    m_rgbaColors.clear();
    m_changed = true;
    ++m_version;

    // The header is three bytes (component width, component count, encoding) followed by a 16-bit
    // vertex count.
    const int componentSize = stream.readByte();
    const int componentCount = stream.readByte();
    const int encoding = stream.readByte();
    const int vertexCount = stream.readUInt16();
    try {
        allocate(vertexCount, componentCount, componentSize);
    } catch (const std::logic_error& e) {
        // allocate throws invalid_argument, which is a logic_error. Rethrowing it as runtime_error
        // gives every load failure one type.
        throw std::runtime_error(e.what());
    }
    if (encoding != 0 && encoding != 1)
        throw std::runtime_error("m3g.VertexArray.load() Illegal encoding encountered");

    const size_t n = componentTotal();
    const size_t width = size_t(componentCount);
    const bool delta = encoding == 1;
    // Each table is read in one piece, then decoded; delta-encoded components add to the same
    // component of the vertex before.
    if (componentSize == 1) {
        if (!delta && stream.bytesAvailable() < n)
            throw std::runtime_error("m3g.VertexArray.load() length mismatch when reading vertices");
        std::vector<int8_t> values(n);
        stream.readBytes(values.data(), n);
        if (delta)
            for (size_t i = width; i < n; ++i)
                values[i] = int8_t(uint8_t(uint8_t(values[i - width]) + uint8_t(values[i])));
        set(0, vertexCount, values.data());
    } else {
        stream.checkArrayLength(n, 2);
        std::vector<uint8_t> bytes(n * 2);
        stream.readBytes(bytes.data(), bytes.size());
        std::vector<int16_t> values(n);
        for (size_t i = 0; i < n; ++i) {
            // Little-endian order: the bytes 0x34 and 0x12 read as 0x1234.
            const uint16_t read = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            // values[i - width] is already decoded, so the deltas accumulate down the table modulo
            // 65536.
            values[i] = int16_t(delta && i >= width ? uint16_t(uint16_t(values[i - width]) + read) : read);
        }
        set(0, vertexCount, values.data());
    }
}

void VertexArray::printValues() const
{
    // Only 16-bit tables are printed.
    if (m_componentSize == 1) {
        std::printf("For this VertexArray, componentSize=1 not handled\n");
        return;
    }
    // Prints one line per vertex, with its components separated by spaces.
    for (int v = 0; v < m_vertexCount; ++v) {
        std::printf("\n");
        for (int c = 0; c < m_componentCount; ++c)
            std::printf("%d ", shorts()[size_t(v) * size_t(m_componentCount) + size_t(c)]);
    }
    std::printf("\n");
}

void VertexArray::print()
{
    // Prints the Object3D fields first, then this array's shape.
    Object3D::print();
    printLine("VertexArray Object");
    printLine("==================");
    printField("ComponentSize:  %u", unsigned(m_componentSize));
    printField("ComponentCount: %u", unsigned(m_componentCount));
    printField("VertexCount:    %u", unsigned(m_vertexCount));
}

}
