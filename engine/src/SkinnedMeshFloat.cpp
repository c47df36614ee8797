// The desktop build's skinning, in floating point: every draw blends the bones' current
// transforms into the drawn vertex buffer and reports the matrices it used on standard error.
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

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

// Whether a skinned position fits its element. 32767 itself counts as an overflow, as for
// 16-bit values; 127 likewise for bytes. NaN does not fit.
template <class T>
inline bool fits(float s)
{
    return s >= (sizeof(T) == 2 ? -32768.0f : -128.0f) && s < (sizeof(T) == 2 ? 32767.0f : 127.0f);
}

// A value outside the element's range, stored wrapped (NaN as 0).
template <class T>
void storeOutside(T& slot, float s)
{
    if (!(s == s))
        slot = 0;
    else
        storeWrapped(slot, truncated(s));
}

// The largest value of the element's type.
template <class T>
constexpr float largestValue()
{
    return sizeof(T) == 2 ? 32767.0f : 127.0f;
}

// A skinned normal (NaN and infinities taken as 0) rounded to the element's width. When a
// component lies outside the range, all three are scaled down alike, so that the normal keeps
// its direction.
template <class T>
inline void storeNormal(float* sums, T* slots)
{
    float largest = 0.0f;
    bool fits = true;
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(sums[a]))
            sums[a] = 0.0f;
        largest = std::max(largest, std::fabs(sums[a]));
        const float rounded = std::round(sums[a]);
        fits = fits && rounded >= -largestValue<T>() - 1.0f && rounded <= largestValue<T>();
    }
    const float factor = fits ? 1.0f : largestValue<T>() / largest;
    for (int a = 0; a < 3; ++a)
        slots[a] = T(std::lround(sums[a] * factor));
}

// An array that the drawn buffer owns alone, of the base's shape: the drawn buffer's current
// one when it is its own and fits, else a new one. Its values are all rewritten by each draw.
boost::shared_ptr<VertexArray> privateArray(const boost::shared_ptr<VertexArray>& base,
                                            const boost::shared_ptr<VertexArray>& drawn)
{
    if (!base)
        return base;
    if (drawn && drawn != base && drawn->getComponentCount() == base->getComponentCount()
        && drawn->getVertexCount() == base->getVertexCount() && drawn->getComponentType() == base->getComponentType())
        return drawn;
    return VertexArray::create(base->getVertexCount(), base->getComponentCount(), base->getComponentType());
}

bool sameMatrix(const Transform& a, const Transform& b)
{
    return std::memcmp(a.getMatrix(), b.getMatrix(), sizeof(float) * 16) == 0;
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

// Over the vertices both arrays hold: `skin(in, out, first, end, span)` writes each span that
// records cover; the other spans and the vertices past the skinned ones are the base's.
template <class T, class Skin>
void skinCoveredSpans(const std::vector<SkinSpan>& spans, int skinVertexCount, const VertexArray& base,
                      VertexArray& drawn, Skin skin)
{
    const T* in = reinterpret_cast<const T*>(base.bytes());
    T* out = reinterpret_cast<T*>(drawn.bytes());
    const size_t count = size_t(std::min(base.getVertexCount(), drawn.getVertexCount()));
    for (const SkinSpan& span : spans) {
        const size_t first = std::min(size_t(span.firstVertex), count);
        const size_t end = std::min(size_t(span.endVertex), count);
        if (span.covered)
            skin(in, out, first, end, span);
        else
            std::copy(in + first * 3, in + end * 3, out + first * 3);
    }
    const size_t skinned = std::min(count, size_t(skinVertexCount));
    std::copy(in + skinned * 3, in + count * 3, out + skinned * 3);
}

}

void SkinnedMesh::setSkeleton(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<Group>& skeleton)
{
    attachSkeleton(skeleton);
    addBoneGroup(skeleton);
    m_skinVertexCount = vertices ? vertices->getVertexCount() : 0;
    m_inverseWeightSums.assign(size_t(m_skinVertexCount), 0.0f);
    m_weightSums.assign(size_t(m_skinVertexCount), 0);
    m_influencesStale = true;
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

void SkinnedMesh::addTransform(const boost::shared_ptr<Node>& bone, int weight, int firstVertex, int numVertices)
{
    checkTransformArguments(bone, weight, firstVertex, numVertices);
    const BoneMap::iterator entry = m_boneMap.find(bone);
    if (entry == m_boneMap.end() || !entry->second)
        throw std::invalid_argument("Given bone is not skeleton or its descendant");

    // Taken before anything is stored, so that a singular bone matrix leaves no record behind.
    Transform rest(entry->second->m_restTransform);
    getTransformTo(bone, rest);
    appendRecord(bone, weight, firstVertex, numVertices);
    entry->second->m_restTransform = rest;

    std::string diagnostics;
    appendFormat(diagnostics, "addTransform: %d %d \n", firstVertex, numVertices);
    printMatrix(rest, "addTransform matrix", diagnostics);
    std::fwrite(diagnostics.data(), 1, diagnostics.size(), stderr);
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

void SkinnedMesh::boneToMeshTransform(const boost::shared_ptr<Node>& bone, Transform& out)
{
    // Up from the bone to the skeleton (or to the top of a tree the bone has moved into), then
    // multiplied from the top down. Each node on the way is kept alive by its parent or the
    // caller's tree for the length of the draw.
    m_path.clear();
    for (Node* node = bone.get(); node != nullptr; node = node->getParent().get()) {
        m_path.push_back(node);
        if (node == m_skeleton.get())
            break;
    }
    out.setIdentity();
    for (auto it = m_path.rbegin(); it != m_path.rend(); ++it)
        out.postMultiply((*it)->updateCompositeTransform());
}

void SkinnedMesh::buildInfluences()
{
    // The bones the records name, each once, in the order first named.
    m_usedBones.clear();
    m_recordBones.assign(m_boneVertexTransforms.size(), -1);
    for (size_t r = 0; r < m_boneVertexTransforms.size(); ++r) {
        const boost::shared_ptr<Node>& bone = m_boneVertexTransforms[r]->m_bone;
        const BoneGroup* group = findBoneGroup(bone);
        if (group == nullptr)
            continue;
        size_t used = 0;
        while (used < m_usedBones.size() && m_usedBones[used].group != group)
            ++used;
        if (used == m_usedBones.size()) {
            m_usedBones.emplace_back();
            m_usedBones.back().bone = bone;
            m_usedBones.back().group = group;
        }
        m_recordBones[r] = int(used);
    }
    m_boneRows.resize(m_usedBones.size());

    // Per vertex, its records' bones and weights in record order: each bone's share is
    // truncated as it is added, so the order decides the result.
    buildSkinSpans(
        size_t(m_skinVertexCount), m_boneVertexTransforms.size(),
        [&](size_t r, size_t& first, size_t& end) {
            const BoneVertexTransform& record = *m_boneVertexTransforms[r];
            first = size_t(record.m_firstVertex);
            end = size_t(int64_t(record.m_firstVertex) + record.m_numVertices);
            return m_recordBones[r] >= 0;
        },
        [&](size_t r, size_t v) {
            return Influence{m_recordBones[r], float(m_boneVertexTransforms[r]->m_weight) * m_inverseWeightSums[v],
                             int(r)};
        },
        [&](size_t v) { return m_inverseWeightSums[v] != 0.0f; }, m_influences, m_spans);
    m_influencesStale = false;
}

void SkinnedMesh::updateUsedBones(const float* scaleBias)
{
    Transform boneToMesh;
    Transform composite;
    for (size_t b = 0; b < m_usedBones.size(); ++b) {
        UsedBone& used = m_usedBones[b];
        boneToMeshTransform(used.bone, boneToMesh);
        composite.set(boneToMesh);
        composite.postMultiply(used.group->m_restTransform);
        float k[16];
        composite.get(k);
        storedPositionMatrix(k, scaleBias, m_boneRows[b].position);
        std::copy(k, k + 12, m_boneRows[b].normal);

        // The text of a bone's matrices is made again only when one of them changed.
        const Transform* shown[3] = {&boneToMesh, &used.group->m_restTransform, &composite};
        bool same = !used.printed.empty();
        for (int i = 0; i < 3 && same; ++i)
            same = sameMatrix(*shown[i], used.printedMatrices[i]);
        if (same)
            continue;
        used.printed.clear();
        const char* const labels[3] = {"boneToRootTrans", "restTransform", "Composite bone transform"};
        for (int i = 0; i < 3; ++i) {
            used.printedMatrices[i] = *shown[i];
            printMatrix(*shown[i], labels[i], used.printed);
        }
    }
}

template <class T>
void SkinnedMesh::skinPositions(const VertexArray& base, VertexArray& drawn)
{
    const auto skin = [this](const T* in, T* out, size_t first, size_t end, const SkinSpan& span) {
        if (span.firstInfluence == span.endInfluence)
            std::fill(out + first * 3, out + end * 3, T(0));
        else if (sharesSurelyFit<T>(in, first, end, span))
            addPositionShares<T, false>(in, out, first, end, span);
        else
            addPositionShares<T, true>(in, out, first, end, span);
    };
    skinCoveredSpans<T>(m_spans, m_skinVertexCount, base, drawn, skin);
}

// Whether no sum of a run's shares can leave the element's range: bounded by each share's
// largest possible size from the run's largest stored values, with room for the truncations
// and for rounding. A matrix with NaN or an infinity fails the test.
template <class T>
bool SkinnedMesh::sharesSurelyFit(const T* in, size_t first, size_t end, const SkinSpan& span) const
{
    int largestValue = 0;
    for (const T* p = in + first * 3; p != in + end * 3; ++p)
        largestValue = std::max(largestValue, std::abs(int(*p)));
    const float largest = float(largestValue);
    float bound[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = span.firstInfluence; i < span.endInfluence; ++i) {
        const float* m = m_boneRows[size_t(m_influences[i].bone)].position;
        const float w = std::fabs(m_influences[i].weight);
        for (int a = 0; a < 3; ++a)
            bound[a] += ((std::fabs(m[a * 4]) + std::fabs(m[a * 4 + 1]) + std::fabs(m[a * 4 + 2])) * largest
                         + std::fabs(m[a * 4 + 3]))
                    * w * 1.001f
                + 2.0f;
    }
    const float limit = sizeof(T) == 2 ? 32767.0f : 127.0f;
    return bound[0] < limit && bound[1] < limit && bound[2] < limit;
}

// Every share of a run, record by record, the first starting from zero. Each sum is checked
// for overflow unless the run was found to fit.
template <class T, bool CHECKED>
void SkinnedMesh::addPositionShares(const T* in, T* out, size_t first, size_t end, const SkinSpan& span)
{
    addPositionShare<T, CHECKED, true>(in, out, first, end, m_influences[span.firstInfluence]);
    for (uint32_t i = span.firstInfluence + 1; i < span.endInfluence; ++i)
        addPositionShare<T, CHECKED, false>(in, out, first, end, m_influences[i]);
}

template <class T, bool CHECKED, bool FIRST>
void SkinnedMesh::addPositionShare(const T* in, T* out, size_t first, size_t end, const Influence& influence)
{
    const float* m = m_boneRows[size_t(influence.bone)].position;
    const float m00 = m[0], m01 = m[1], m02 = m[2], m03 = m[3];
    const float m10 = m[4], m11 = m[5], m12 = m[6], m13 = m[7];
    const float m20 = m[8], m21 = m[9], m22 = m[10], m23 = m[11];
    const float w = influence.weight;
    for (size_t v = first; v < end; ++v) {
        const float x = float(in[v * 3]), y = float(in[v * 3 + 1]), z = float(in[v * 3 + 2]);
        T* q = out + v * 3;
        float sums[3] = {(m00 * x + m01 * y + m02 * z + m03) * w, (m10 * x + m11 * y + m12 * z + m13) * w,
                         (m20 * x + m21 * y + m22 * z + m23) * w};
        if (!FIRST) {
            sums[0] += float(q[0]);
            sums[1] += float(q[1]);
            sums[2] += float(q[2]);
        }
        if (!CHECKED || (fits<T>(sums[0]) & fits<T>(sums[1]) & fits<T>(sums[2]))) {
            q[0] = T(int(sums[0]));
            q[1] = T(int(sums[1]));
            q[2] = T(int(sums[2]));
        } else {
            storeOverflows(influence.record, sums, q);
        }
    }
}

template <class T>
void SkinnedMesh::storeOverflows(int record, const float* sums, T* slots)
{
    for (int a = 0; a < 3; ++a) {
        if (fits<T>(sums[a])) {
            slots[a] = T(int(sums[a]));
            continue;
        }
        storeOutside(slots[a], sums[a]);
        if (sums[a] == sums[a]) // NaN is stored as 0 without a word
            m_overflows.push_back({record, a, sums[a]});
    }
}

template <class T>
void SkinnedMesh::skinNormals(const VertexArray& base, VertexArray& drawn) const
{
    const auto skin = [this](const T* in, T* out, size_t first, size_t end, const SkinSpan& span) {
        for (size_t v = first; v < end; ++v) {
            const float x = float(in[v * 3]), y = float(in[v * 3 + 1]), z = float(in[v * 3 + 2]);
            float sums[3] = {0.0f, 0.0f, 0.0f};
            // Summed whole and rounded once: a truncation per share would turn short normals.
            for (uint32_t i = span.firstInfluence; i < span.endInfluence; ++i) {
                const float* m = m_boneRows[size_t(m_influences[i].bone)].normal;
                const float w = m_influences[i].weight;
                for (int a = 0; a < 3; ++a)
                    sums[a] += (m[a * 4] * x + m[a * 4 + 1] * y + m[a * 4 + 2] * z) * w;
            }
            storeNormal(sums, out + v * 3);
        }
    };
    skinCoveredSpans<T>(m_spans, m_skinVertexCount, base, drawn, skin);
}

template <class T>
int SkinnedMesh::refitPositions(const VertexArray& base, VertexArray& drawn)
{
    // Every position again, without truncation: the covered ones from their shares, the others
    // as the base holds them.
    const T* in = reinterpret_cast<const T*>(base.bytes());
    T* out = reinterpret_cast<T*>(drawn.bytes());
    const size_t count = size_t(std::min(base.getVertexCount(), drawn.getVertexCount()));
    m_refitPositions.assign(in, in + count * 3);
    for (const SkinSpan& span : m_spans) {
        if (!span.covered)
            continue;
        const size_t end = std::min(size_t(span.endVertex), count);
        for (size_t v = std::min(size_t(span.firstVertex), count); v < end; ++v) {
            const float x = float(in[v * 3]), y = float(in[v * 3 + 1]), z = float(in[v * 3 + 2]);
            float* sums = &m_refitPositions[v * 3];
            std::fill(sums, sums + 3, 0.0f);
            for (uint32_t i = span.firstInfluence; i < span.endInfluence; ++i) {
                const float* m = m_boneRows[size_t(m_influences[i].bone)].position;
                const float w = m_influences[i].weight;
                for (int a = 0; a < 3; ++a)
                    sums[a] += (m[a * 4] * x + m[a * 4 + 1] * y + m[a * 4 + 2] * z + m[a * 4 + 3]) * w;
            }
        }
    }

    // The smallest power of two that brings them all within the element; NaN and infinities,
    // which cannot be drawn, are stored as 0.
    float largest = 0.0f;
    for (float& value : m_refitPositions) {
        if (!std::isfinite(value))
            value = 0.0f;
        largest = std::max(largest, std::fabs(value));
    }
    int exponent = 0;
    while (std::ldexp(largest, -exponent) >= largestValue<T>())
        ++exponent;
    for (size_t j = 0; j < m_refitPositions.size(); ++j)
        out[j] = T(int(std::ldexp(m_refitPositions[j], -exponent)));
    return exponent;
}

void SkinnedMesh::writeDiagnostics()
{
    // Each record's matrices, then the overflows its share met, in the order they were met.
    const size_t records = m_boneVertexTransforms.size();
    m_overflowStart.assign(records + 1, 0);
    for (const Overflow& overflow : m_overflows)
        ++m_overflowStart[size_t(overflow.record) + 1];
    for (size_t r = 0; r < records; ++r)
        m_overflowStart[r + 1] += m_overflowStart[r];
    m_sortedOverflows.resize(m_overflows.size());
    for (const Overflow& overflow : m_overflows)
        m_sortedOverflows[m_overflowStart[size_t(overflow.record)]++] = overflow;
    // Each record's start has moved to its end, which is where the next record starts.

    m_diagnostics.clear();
    for (size_t r = 0; r < records; ++r) {
        if (m_recordBones[r] < 0)
            continue;
        m_diagnostics.append(m_usedBones[size_t(m_recordBones[r])].printed);
        for (uint32_t i = r == 0 ? 0 : m_overflowStart[r - 1]; i < m_overflowStart[r]; ++i)
            appendFormat(m_diagnostics, OVERFLOW_LINES[m_sortedOverflows[i].axis], double(m_sortedOverflows[i].value));
    }
    if (!m_diagnostics.empty())
        std::fwrite(m_diagnostics.data(), 1, m_diagnostics.size(), stderr);
}

void SkinnedMesh::shareBaseAttributes(const VertexBuffer& base, VertexBuffer& drawn)
{
    if (drawn.getColors() != base.getColors())
        drawn.setColors(base.getColors());
    drawn.setDefaultColor(base.getDefaultColor());
    for (int unit = 0; unit < s_maxTextureUnits; ++unit) {
        float unitScaleBias[4];
        const boost::shared_ptr<VertexArray>& coords = base.getTexCoords(unit, unitScaleBias);
        drawn.setTexCoords(unit, coords, unitScaleBias[0], base.hasTexCoordBias(unit) ? unitScaleBias + 1 : nullptr);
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
    VertexBuffer& drawn = *m_drawVertexBuffer;

    // The drawn buffer never shares a position or normal array with the base, so the base
    // values are never written. Positions go out first and come back last, so that no check
    // of vertex counts between the old and the new arrays can fire.
    float scaleBias[4];
    const boost::shared_ptr<VertexArray>& basePositions = base->getPositions(scaleBias);
    const boost::shared_ptr<VertexArray>& baseNormals = base->getNormals();
    const boost::shared_ptr<VertexArray> positions = privateArray(basePositions, drawn.getPositions(nullptr));
    const boost::shared_ptr<VertexArray> normals = privateArray(baseNormals, drawn.getNormals());
    drawn.setPositions(boost::shared_ptr<VertexArray>(), 1.0f, nullptr);
    shareBaseAttributes(*base, drawn);
    drawn.setNormals(normals);
    drawn.setPositions(positions, scaleBias[0], scaleBias + 1);
    if (!positions)
        return m_drawVertexBuffer;

    if (m_influencesStale)
        buildInfluences();
    updateUsedBones(scaleBias);
    m_overflows.clear();
    if (positions->getComponentType() == 2)
        skinPositions<int16_t>(*basePositions, *positions);
    else
        skinPositions<int8_t>(*basePositions, *positions);
    if (!m_overflows.empty()) {
        // Reported as they were met, but never drawn wrapped: the drawn positions take a
        // larger scale at which all of them fit.
        const int exponent = positions->getComponentType() == 2 ? refitPositions<int16_t>(*basePositions, *positions)
                                                                : refitPositions<int8_t>(*basePositions, *positions);
        drawn.setPositions(positions, std::ldexp(scaleBias[0], exponent), scaleBias + 1);
    }
    if (normals) {
        if (normals->getComponentType() == 2)
            skinNormals<int16_t>(*baseNormals, *normals);
        else
            skinNormals<int8_t>(*baseNormals, *normals);
    }
    writeDiagnostics();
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
    m_influencesStale = true;
}

}
