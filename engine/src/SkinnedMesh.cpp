#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

const int64_t RANGE_END_LIMIT = 65536; // vertex indices of a range end below this
const uint32_t FILE_BONE_REFERENCE_SIZE = 16; // bone index, first vertex, vertex count, weight

const char* const SKELETON_INDEX = "SkinnedMesh: file load... invalid Skeleton reference index";
const char* const SKELETON_TARGET = "SkinnedMesh: file load...  invalid Skeleton target";
const char* const BONE_INDEX = "SkinnedMesh: file load... invalid Transform node reference index";
const char* const BONE_TARGET = "SkinnedMesh: file load ... invalid bone target";

// Appends one formatted line to a diagnostic text; each line is formatted in a bounded buffer.
void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& out, const char* format, ...)
{
    char line[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0)
        out.append(line, size_t(std::min<int>(length, int(sizeof line) - 1)));
}

// Standard error is unbuffered: a whole text goes out in one write.
void writeDiagnostics(const std::string& text)
{
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), stderr);
}

// Appends a float as "%8.2f" would print it. The matrices of every draw are printed, so the
// usual values are formatted here: a float times 100 is exact in a double, and rounding that to
// the nearest integer, ties to even, is how printf rounds. Other values go through snprintf.
void appendFixed(std::string& out, float value)
{
    const double hundredths = double(value) * 100.0;
    if (!(std::fabs(hundredths) < 1.0e15)) {
        appendFormat(out, "%8.2f", double(value));
        return;
    }
    uint64_t units = uint64_t(std::fabs(std::nearbyint(hundredths)));
    char text[24];
    char* p = text + sizeof text;
    *--p = char('0' + units % 10);
    units /= 10;
    *--p = char('0' + units % 10);
    units /= 10;
    *--p = '.';
    do {
        *--p = char('0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (std::signbit(value))
        *--p = '-';
    const size_t length = size_t(text + sizeof text - p);
    if (length < 8)
        out.append(8 - length, ' ');
    out.append(p, length);
}

// The label, then column by column of the matrix, then an empty line.
void printMatrix(const Transform& transform, const char* label, std::string& out)
{
    out.append(label);
    out.push_back('\n');
    const float* m = transform.getMatrix(); // column-major: column i starts at i * 4
    for (int column = 0; column < 4; ++column) {
        out.push_back('[');
        for (int row = 0; row < 4; ++row) {
            appendFixed(out, m[column * 4 + row]);
            out.push_back(' ');
        }
        out.append("]\n");
    }
    out.push_back('\n');
}

// A float truncated toward zero; NaN counts as 0 and the range is bounded, so the conversion is
// always defined.
inline int64_t truncated(float x)
{
    if (!(x == x))
        return 0;
    return int64_t(std::max(-1.0e15f, std::min(1.0e15f, x)));
}

// Stores a value at the element's width, wrapping without clamping.
inline void storeWrapped(int16_t& slot, int64_t value)
{
    slot = int16_t(uint16_t(uint64_t(value) & 0xFFFF));
}

inline void storeWrapped(int8_t& slot, int64_t value)
{
    slot = int8_t(uint8_t(uint64_t(value) & 0xFF));
}

// The elements of an array at their real width (T is int16_t or int8_t).
template <class T>
T* elements(VertexArray& array)
{
    return reinterpret_cast<T*>(array.bytes());
}

const char* const OVERFLOW_LINES[3] = {"++++++++++++++++++++++ X overflow!!  %8.2f\n",
                                       "++++++++++++++++++++++ Y overflow!!  %8.2f\n",
                                       "++++++++++++++++++++++ Z overflow!!  %8.2f\n"};

// A sum outside the element's range: reported (NaN is not) and stored wrapped.
template <class T>
__attribute__((noinline, cold)) void storeOverflow(T& slot, float s, int axis, std::string& diagnostics)
{
    if (!(s == s))
        slot = 0;
    else {
        appendFormat(diagnostics, OVERFLOW_LINES[axis], double(s));
        storeWrapped(slot, truncated(s));
    }
}

// Stores a skinned position truncated toward zero. 32767 itself counts as an overflow, as for
// 16-bit values; 127 likewise for bytes.
template <class T>
inline void storePosition(T& slot, float s, int axis, std::string& diagnostics)
{
    if (s >= (sizeof(T) == 2 ? -32768.0f : -128.0f) && s < (sizeof(T) == 2 ? 32767.0f : 127.0f))
        slot = T(int(s));
    else
        storeOverflow(slot, s, axis, diagnostics);
}

// The same for normals, without diagnostics.
template <class T>
inline void storeNormal(T& slot, float s)
{
    if (s > (sizeof(T) == 2 ? -32769.0f : -129.0f) && s < (sizeof(T) == 2 ? 32768.0f : 128.0f))
        slot = T(int(s));
    else
        storeWrapped(slot, truncated(s));
}

// Adds one bone's share to the skinned positions of vertices first .. end-1. m holds rows 0 to
// 2 of the matrix that acts on the stored values.
template <class T>
void skinPositions(const T* base, T* drawn, size_t first, size_t end, const float* m, int weight,
                   const float* inverseWeightSums, std::string& diagnostics)
{
    const float m00 = m[0], m01 = m[1], m02 = m[2], m03 = m[3];
    const float m10 = m[4], m11 = m[5], m12 = m[6], m13 = m[7];
    const float m20 = m[8], m21 = m[9], m22 = m[10], m23 = m[11];
    const float weightValue = float(weight);
    for (size_t v = first; v < end; ++v) {
        const float w = weightValue * inverseWeightSums[v];
        const float x = float(base[v * 3]);
        const float y = float(base[v * 3 + 1]);
        const float z = float(base[v * 3 + 2]);
        T* out = drawn + v * 3;
        storePosition(out[0], float(out[0]) + (m00 * x + m01 * y + m02 * z + m03) * w, 0, diagnostics);
        storePosition(out[1], float(out[1]) + (m10 * x + m11 * y + m12 * z + m13) * w, 1, diagnostics);
        storePosition(out[2], float(out[2]) + (m20 * x + m21 * y + m22 * z + m23) * w, 2, diagnostics);
    }
}

// The same for normals, with the linear part of the bone's matrix.
template <class T>
void skinNormals(const T* base, T* drawn, size_t first, size_t end, const float* m, int weight,
                 const float* inverseWeightSums)
{
    const float m00 = m[0], m01 = m[1], m02 = m[2];
    const float m10 = m[4], m11 = m[5], m12 = m[6];
    const float m20 = m[8], m21 = m[9], m22 = m[10];
    const float weightValue = float(weight);
    for (size_t v = first; v < end; ++v) {
        const float w = weightValue * inverseWeightSums[v];
        const float x = float(base[v * 3]);
        const float y = float(base[v * 3 + 1]);
        const float z = float(base[v * 3 + 2]);
        T* out = drawn + v * 3;
        storeNormal(out[0], float(out[0]) + (m00 * x + m01 * y + m02 * z) * w);
        storeNormal(out[1], float(out[1]) + (m10 * x + m11 * y + m12 * z) * w);
        storeNormal(out[2], float(out[2]) + (m20 * x + m21 * y + m22 * z) * w);
    }
}

template <class T>
void zeroVertices(T* values, size_t count, const float* inverseWeightSums)
{
    for (size_t v = 0; v < count; ++v)
        if (inverseWeightSums[v] != 0.0f)
            values[v * 3] = values[v * 3 + 1] = values[v * 3 + 2] = 0;
}

// A copy of the base array that the drawn buffer owns alone: the drawn buffer's current array
// when it is its own and of the same shape, else a new one.
boost::shared_ptr<VertexArray> privateCopy(const boost::shared_ptr<VertexArray>& base,
                                           const boost::shared_ptr<VertexArray>& drawn)
{
    if (!base)
        return base;
    if (!drawn || drawn == base)
        return base->clone();
    return base->cloneInto(drawn);
}

// Rows 0 to 2 of the matrix that acts on stored positions: the composite conjugated by the
// position scale and bias, so that scaled and biased positions are the ones transformed while
// the drawn buffer keeps the scale and bias. Without a usable scale the composite acts as it is.
void storedPositionMatrix(const float* k, const float* scaleBias, float* out)
{
    const double s = scaleBias[0];
    const double b[3] = {scaleBias[1], scaleBias[2], scaleBias[3]};
    if (s == 0.0 || !std::isfinite(s)) {
        std::copy(k, k + 12, out);
        return;
    }
    const double wOfBias = double(k[12]) * b[0] + double(k[13]) * b[1] + double(k[14]) * b[2] + double(k[15]);
    for (int a = 0; a < 3; ++a) {
        const float* row = k + a * 4;
        for (int j = 0; j < 3; ++j)
            out[a * 4 + j] = float(double(row[j]) - b[a] * double(k[12 + j]));
        const double rowOfBias = double(row[0]) * b[0] + double(row[1]) * b[1] + double(row[2]) * b[2] + double(row[3]);
        out[a * 4 + 3] = float((rowOfBias - b[a] * wOfBias) / s);
    }
}

}

SkinnedMesh::SkinnedMesh() {}

SkinnedMesh::~SkinnedMesh() {}

boost::shared_ptr<SkinnedMesh> SkinnedMesh::create(const boost::shared_ptr<VertexBuffer>& vertices,
                                                   const boost::shared_ptr<IndexBuffer>& submesh,
                                                   const boost::shared_ptr<Appearance>& appearance,
                                                   const boost::shared_ptr<Group>& skeleton)
{
    boost::shared_ptr<SkinnedMesh> mesh(new SkinnedMesh);
    mesh->init(vertices, submesh, appearance, skeleton);
    return mesh;
}

boost::shared_ptr<SkinnedMesh> SkinnedMesh::create(const boost::shared_ptr<VertexBuffer>& vertices,
                                                   const boost::shared_ptr<IndexBuffer>* submeshes,
                                                   const boost::shared_ptr<Appearance>* appearances, int count,
                                                   const boost::shared_ptr<Group>& skeleton)
{
    boost::shared_ptr<SkinnedMesh> mesh(new SkinnedMesh);
    mesh->init(vertices, submeshes, appearances, count, skeleton);
    return mesh;
}

void SkinnedMesh::init(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& submesh,
                       const boost::shared_ptr<Appearance>& appearance, const boost::shared_ptr<Group>& skeleton)
{
    Mesh::init(vertices, submesh, appearance);
    checkSkeleton(skeleton);
    setSkeleton(vertices, skeleton);
}

void SkinnedMesh::init(const boost::shared_ptr<VertexBuffer>& vertices,
                       const boost::shared_ptr<IndexBuffer>* submeshes,
                       const boost::shared_ptr<Appearance>* appearances, int count,
                       const boost::shared_ptr<Group>& skeleton)
{
    Mesh::init(vertices, submeshes, appearances, count);
    checkSkeleton(skeleton);
    setSkeleton(vertices, skeleton);
}

void SkinnedMesh::checkSkeleton(const boost::shared_ptr<Group>& skeleton)
{
    if (!skeleton)
        throw std::invalid_argument("Null Skeleton");
    if (dynamic_cast<World*>(skeleton.get()))
        throw std::invalid_argument("Skeleton can not be instance of World");
    if (skeleton->getParent())
        throw std::invalid_argument("Given skeleton already had a parent");
}

#ifdef OMBRIX_M3G_DESKTOP
jobject SkinnedMesh::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "SkinnedMesh", shared_from_this());
}
#endif

void SkinnedMesh::attachSkeleton(const boost::shared_ptr<Group>& skeleton)
{
    if (dynamic_cast<World*>(skeleton.get()))
        throw std::invalid_argument("Child is a instance of World.");
    const boost::shared_ptr<Node> parent = skeleton->getParent();
    if (parent && parent.get() != this)
        throw std::invalid_argument("Attempt to add a skeleton that already has a parent");
    if (getChildCount() > 0)
        throw std::runtime_error("SkinnedMesh has multiple children");
    m_skeleton = skeleton;
    if (parent.get() != this)
        addChild(skeleton);
}

void SkinnedMesh::setSkeleton(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<Group>& skeleton)
{
    attachSkeleton(skeleton);
    addBoneGroup(skeleton);
    m_skinVertexCount = vertices ? vertices->getVertexCount() : 0;
    m_inverseWeightSums.assign(size_t(m_skinVertexCount), 0.0f);
    m_weightSums.assign(size_t(m_skinVertexCount), 0);
}

void SkinnedMesh::addBoneGroup(const boost::shared_ptr<Node>& node)
{
    // Depth first, children in order, with a list of pending nodes in place of recursion.
    std::vector<boost::shared_ptr<Node>> pending{node};
    std::vector<boost::shared_ptr<Node>> children;
    while (!pending.empty()) {
        const boost::shared_ptr<Node> current = pending.back();
        pending.pop_back();
        boost::shared_ptr<BoneGroup> group = boost::make_shared<BoneGroup>();
        group->m_bone = current;
        m_boneMap[current] = group;
        if (!dynamic_cast<Group*>(current.get()))
            continue;
        children.clear();
#ifdef OMBRIX_M3G_DESKTOP
        BoneTransformInit collect(children);
        current->traverseChildren(collect);
#else
        for (int i = 0, n = current->getChildCount(); i < n; ++i)
            children.push_back(current->getChild(i));
#endif
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

const SkinnedMesh::BoneGroup* SkinnedMesh::findBoneGroup(const boost::shared_ptr<Node>& bone) const
{
    const BoneMap::const_iterator it = m_boneMap.find(bone);
    return it == m_boneMap.end() ? nullptr : it->second.get();
}

void SkinnedMesh::addWeights(int firstVertex, int numVertices, int weight)
{
    const int64_t end = std::min<int64_t>(int64_t(firstVertex) + numVertices, m_skinVertexCount);
    for (int64_t v = firstVertex; v < end; ++v) {
        // A sum past the int range stays at its largest value.
        const int64_t sum = std::min<int64_t>(int64_t(m_weightSums[size_t(v)]) + weight, INT_MAX);
        m_weightSums[size_t(v)] = int(sum);
        m_inverseWeightSums[size_t(v)] = float(1.0 / double(sum));
    }
}

void SkinnedMesh::addTransform(const boost::shared_ptr<Node>& bone, int weight, int firstVertex, int numVertices)
{
    if (!bone)
        throw std::invalid_argument("NULL bone");
    if (weight < 1)
        throw std::invalid_argument("weight <= 0");
    if (numVertices < 1)
        throw std::invalid_argument("numVertices <= 0");
    if (firstVertex < 0)
        throw std::out_of_range("firstVertex < 0");
    if (int64_t(firstVertex) + int64_t(numVertices) >= RANGE_END_LIMIT)
        throw std::out_of_range("firstVertex+numVertices > 65535");
    const BoneMap::iterator entry = m_boneMap.find(bone);
    if (entry == m_boneMap.end() || !entry->second)
        throw std::invalid_argument("Given bone is not skeleton or its descendant");

    // Taken before anything is stored, so that a singular bone matrix leaves no record behind.
    Transform rest(entry->second->m_restTransform);
    getTransformTo(bone, rest);

    boost::shared_ptr<BoneVertexTransform> record = boost::make_shared<BoneVertexTransform>();
    record->m_bone = bone;
    record->m_weight = weight;
    record->m_firstVertex = firstVertex;
    record->m_numVertices = numVertices;
    m_boneVertexTransforms.push_back(record);
    entry->second->m_restTransform = rest;
    addWeights(firstVertex, numVertices, weight);

    std::string diagnostics;
    appendFormat(diagnostics, "addTransform: %d %d \n", firstVertex, numVertices);
    printMatrix(rest, "addTransform matrix", diagnostics);
    writeDiagnostics(diagnostics);
}

void SkinnedMesh::getBoneTransform(const boost::shared_ptr<Node>& bone, Transform& out) const
{
    if (!bone)
        throw std::invalid_argument("getBone called with a null bone instance as an argument");
    const BoneGroup* group = findBoneGroup(bone);
    if (group == nullptr)
        throw std::invalid_argument("getBone -- bone not found in the skeleton");
    out = group->m_restTransform;
}

int SkinnedMesh::getBoneVertices(const boost::shared_ptr<Node>& bone, int* indices, float* weights,
                                 int capacity) const
{
    int64_t count = 0;
    for (const auto& record : m_boneVertexTransforms) {
        if (record->m_bone != bone)
            continue;
        if (indices == nullptr && weights == nullptr) {
            count += record->m_numVertices;
            continue;
        }
        if (count + record->m_numVertices > int64_t(capacity))
            throw std::invalid_argument("Too small a value for nVertices in getBoneVertices");
        for (int k = 0; k < record->m_numVertices; ++k, ++count) {
            const int vertex = record->m_firstVertex + k;
            // A vertex past the per-vertex data has no weight sum: it is listed with weight 0.
            if (weights != nullptr)
                weights[count] = vertex < m_skinVertexCount
                    ? float(record->m_weight) * m_inverseWeightSums[size_t(vertex)]
                    : 0.0f;
            if (indices != nullptr)
                indices[count] = vertex;
        }
    }
    return int(std::min<int64_t>(count, INT_MAX));
}

void SkinnedMesh::boneToMeshTransform(const boost::shared_ptr<Node>& bone, Transform& out) const
{
    // Up from the bone to the skeleton (or to the top of a tree the bone has moved into), then
    // multiplied from the top down.
    std::vector<boost::shared_ptr<Node>> path;
    for (boost::shared_ptr<Node> node = bone; node; node = node->getParent()) {
        path.push_back(node);
        if (node == m_skeleton)
            break;
    }
    out.setIdentity();
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        out.postMultiply((*it)->updateCompositeTransform());
}

void SkinnedMesh::resetSkinnedVertices(const VertexBuffer& base, VertexBuffer& drawn)
{
    float scaleBias[4];
    const boost::shared_ptr<VertexArray>& basePositions = base.getPositions(scaleBias);
    const boost::shared_ptr<VertexArray> positions = privateCopy(basePositions, drawn.getPositions(nullptr));
    const boost::shared_ptr<VertexArray> normals = privateCopy(base.getNormals(), drawn.getNormals());

    // Positions go first and come back last, so that no check of vertex counts between the
    // old and the new arrays can fire.
    drawn.setPositions(boost::shared_ptr<VertexArray>(), 1.0f, nullptr);
    if (drawn.getColors() != base.getColors())
        drawn.setColors(base.getColors());
    drawn.setDefaultColor(base.getDefaultColor());
    for (int unit = 0; unit < s_maxTextureUnits; ++unit) {
        float unitScaleBias[4];
        const boost::shared_ptr<VertexArray>& coords = base.getTexCoords(unit, unitScaleBias);
        drawn.setTexCoords(unit, coords, unitScaleBias[0], base.hasTexCoordBias(unit) ? unitScaleBias + 1 : nullptr);
    }
    drawn.setNormals(normals);
    drawn.setPositions(positions, scaleBias[0], scaleBias + 1);

    const float* inverse = m_inverseWeightSums.data();
    if (positions) {
        const size_t count = size_t(std::min(m_skinVertexCount, positions->getVertexCount()));
        if (positions->getComponentType() == 2)
            zeroVertices(elements<int16_t>(*positions), count, inverse);
        else
            zeroVertices(elements<int8_t>(*positions), count, inverse);
    }
    if (normals) {
        const size_t count = size_t(std::min(m_skinVertexCount, normals->getVertexCount()));
        if (normals->getComponentType() == 2)
            zeroVertices(elements<int16_t>(*normals), count, inverse);
        else
            zeroVertices(elements<int8_t>(*normals), count, inverse);
    }
}

void SkinnedMesh::accumulateBone(const Transform& composite, const VertexBuffer& base, VertexBuffer& drawn,
                                 int firstVertex, int numVertices, int weight, std::string& diagnostics) const
{
    float k[16];
    composite.get(k);
    const size_t first = size_t(std::max(0, firstVertex));
    const int64_t rangeEnd = int64_t(firstVertex) + numVertices;
    const float* inverse = m_inverseWeightSums.data();

    float scaleBias[4];
    const boost::shared_ptr<VertexArray>& basePositions = base.getPositions(scaleBias);
    const boost::shared_ptr<VertexArray>& drawnPositions = drawn.getPositions(nullptr);
    if (basePositions && drawnPositions && basePositions->getComponentType() == drawnPositions->getComponentType()) {
        const int limit =
            std::min({m_skinVertexCount, basePositions->getVertexCount(), drawnPositions->getVertexCount()});
        const size_t end = size_t(std::max<int64_t>(0, std::min<int64_t>(rangeEnd, limit)));
        float m[12];
        storedPositionMatrix(k, scaleBias, m);
        if (basePositions->getComponentType() == 2)
            skinPositions(elements<int16_t>(*basePositions), elements<int16_t>(*drawnPositions), first, end, m, weight,
                          inverse, diagnostics);
        else
            skinPositions(elements<int8_t>(*basePositions), elements<int8_t>(*drawnPositions), first, end, m, weight,
                          inverse, diagnostics);
    }

    const boost::shared_ptr<VertexArray>& baseNormals = base.getNormals();
    const boost::shared_ptr<VertexArray>& drawnNormals = drawn.getNormals();
    if (baseNormals && drawnNormals && baseNormals->getComponentType() == drawnNormals->getComponentType()) {
        const int limit = std::min({m_skinVertexCount, baseNormals->getVertexCount(), drawnNormals->getVertexCount()});
        const size_t end = size_t(std::max<int64_t>(0, std::min<int64_t>(rangeEnd, limit)));
        if (baseNormals->getComponentType() == 2)
            skinNormals(elements<int16_t>(*baseNormals), elements<int16_t>(*drawnNormals), first, end, k, weight,
                        inverse);
        else
            skinNormals(elements<int8_t>(*baseNormals), elements<int8_t>(*drawnNormals), first, end, k, weight,
                        inverse);
    }
}

boost::shared_ptr<VertexBuffer> SkinnedMesh::prepareVertexBuffer()
{
    const boost::shared_ptr<VertexBuffer>& base = getVertexBuffer();
    if (!base)
        return m_drawVertexBuffer;
    if (!m_drawVertexBuffer || m_drawVertexBuffer == base)
        m_drawVertexBuffer =
            boost::static_pointer_cast<VertexBuffer>(base->duplicateImpl(boost::shared_ptr<Object3D>()));
    resetSkinnedVertices(*base, *m_drawVertexBuffer);
    if (!base->getPositions(nullptr))
        return m_drawVertexBuffer;

    std::string diagnostics;
    Transform boneToMesh;
    Transform composite;
    for (const auto& record : m_boneVertexTransforms) {
        const BoneGroup* group = findBoneGroup(record->m_bone);
        if (group == nullptr)
            continue;
        boneToMeshTransform(record->m_bone, boneToMesh);
        printMatrix(boneToMesh, "boneToRootTrans", diagnostics);
        printMatrix(group->m_restTransform, "restTransform", diagnostics);
        composite.set(boneToMesh);
        composite.postMultiply(group->m_restTransform);
        printMatrix(composite, "Composite bone transform", diagnostics);
        accumulateBone(composite, *base, *m_drawVertexBuffer, record->m_firstVertex, record->m_numVertices,
                       record->m_weight, diagnostics);
    }
    writeDiagnostics(diagnostics);
    return m_drawVertexBuffer;
}

void SkinnedMesh::copySkinning(const SkinnedMesh& original)
{
    // The skeleton copy has the original's shape, so walking both trees side by side pairs
    // every node with its copy.
    std::map<boost::shared_ptr<Node>, boost::shared_ptr<Node>, SharedPtrCompare<Node>> copies;
    std::vector<std::pair<boost::shared_ptr<Node>, boost::shared_ptr<Node>>> pending;
    if (original.m_skeleton && m_skeleton)
        pending.emplace_back(original.m_skeleton, m_skeleton);
    while (!pending.empty()) {
        const auto pair = pending.back();
        pending.pop_back();
        copies[pair.first] = pair.second;
        if (!dynamic_cast<Group*>(pair.first.get()) || !dynamic_cast<Group*>(pair.second.get()))
            continue;
        const int n = std::min(pair.first->getChildCount(), pair.second->getChildCount());
        for (int i = 0; i < n; ++i)
            pending.emplace_back(pair.first->getChild(i), pair.second->getChild(i));
    }

    for (const auto& entry : original.m_boneMap) {
        const auto copy = copies.find(entry.first);
        if (copy == copies.end() || !entry.second)
            continue;
        boost::shared_ptr<BoneGroup>& group = m_boneMap[copy->second];
        if (!group) {
            group = boost::make_shared<BoneGroup>();
            group->m_bone = copy->second;
        }
        group->m_restTransform = entry.second->m_restTransform;
        group->m_boneTransform = entry.second->m_boneTransform;
    }

    // A record whose bone has left the skeleton since has no copy and is dropped; the weight
    // sums are rebuilt from the records kept, which gives the original's sums when all are kept.
    m_boneVertexTransforms.clear();
    m_skinVertexCount = original.m_skinVertexCount;
    m_inverseWeightSums.assign(size_t(m_skinVertexCount), 0.0f);
    m_weightSums.assign(size_t(m_skinVertexCount), 0);
    for (const auto& record : original.m_boneVertexTransforms) {
        const auto copy = copies.find(record->m_bone);
        if (copy == copies.end())
            continue;
        boost::shared_ptr<BoneVertexTransform> own = boost::make_shared<BoneVertexTransform>(*record);
        own->m_bone = copy->second;
        m_boneVertexTransforms.push_back(own);
        addWeights(own->m_firstVertex, own->m_numVertices, own->m_weight);
    }
}

boost::shared_ptr<Object3D> SkinnedMesh::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target) {
        int count = 0;
        const boost::shared_ptr<IndexBuffer>* submeshes = getIndexBuffers(count);
        const boost::shared_ptr<Appearance>* appearances = getAppearances(count);
        const boost::shared_ptr<Group> skeleton =
            m_skeleton ? boost::dynamic_pointer_cast<Group>(m_skeleton->duplicate()) : boost::shared_ptr<Group>();
        target = create(getVertexBuffer(), submeshes, appearances, count, skeleton);
    }
    Mesh::duplicateImpl(target);
    SkinnedMesh* copy = dynamic_cast<SkinnedMesh*>(target.get());
    if (copy != nullptr && copy != this)
        copy->copySkinning(*this);
    return target;
}

void SkinnedMesh::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Mesh::load(stream, objects);
    const uint32_t skeletonIndex = stream.readUInt32();
    if (skeletonIndex == 0)
        throw std::runtime_error(SKELETON_INDEX);
    setSkeleton(getVertexBuffer(), resolveReference<Group>(objects, skeletonIndex, SKELETON_INDEX, SKELETON_TARGET));

    const uint32_t count = stream.readUInt32();
    stream.checkArrayLength(count, FILE_BONE_REFERENCE_SIZE);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t boneIndex = stream.readUInt32();
        if (boneIndex == 0)
            throw std::runtime_error(BONE_INDEX);
        const boost::shared_ptr<Node> bone = resolveReference<Node>(objects, boneIndex, BONE_INDEX, BONE_TARGET);
        // Values past the int range become negative and fail addTransform's checks.
        const int firstVertex = int(stream.readUInt32());
        const int vertexCount = int(stream.readUInt32());
        const int weight = stream.readInt32();
        addTransform(bone, weight, firstVertex, vertexCount);
    }

    std::string diagnostics = "weight sum and norm\n";
    for (int i = 0; i < m_skinVertexCount; ++i)
        appendFormat(diagnostics, "%i sum:%d norm:%8.2f\n", i, m_weightSums[size_t(i)],
                     double(m_inverseWeightSums[size_t(i)]));
    diagnostics.push_back('\n');
    writeDiagnostics(diagnostics);
}

void SkinnedMesh::print()
{
    Mesh::print();
    printLine("SkinnedMesh Object");
    printLine("==================");
    printField("Skeleton ID: %u", m_skeleton ? unsigned(m_skeleton->getUserID()) : 0u);
    printField("TransformReferenceCount: %u", unsigned(m_boneVertexTransforms.size()));
}

}
