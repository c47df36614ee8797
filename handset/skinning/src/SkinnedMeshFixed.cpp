// The handset build's skinning, in fixed point: the skeleton is numbered once, every draw
// turns the bones' current transforms into 32.32 matrices, sums each covered vertex's shares
// in 16.16 and hands the result to the renderer as 16-bit values under a shift chosen from
// the range of the sums.
#include "FixedPoint.h"

#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace ombrix_m3g {

using namespace fixedpoint;

namespace {

// Normals are kept at the full scale of 16-bit values, where OpenGL ES reads 32767 as 1.0:
// a byte normal is widened to match (127 reads as 127/127.5 either way).
const int32_t BYTE_NORMAL_WIDENING = 257;

// Calls visit(node) for the node and every node below it, in pre-order, without recursion.
template <class Visit>
void walkPreOrder(const boost::shared_ptr<Node>& top, Visit visit)
{
    std::vector<boost::shared_ptr<Node>> pending{top};
    while (!pending.empty()) {
        const boost::shared_ptr<Node> node = pending.back();
        pending.pop_back();
        visit(node);
        for (int i = node->getChildCount() - 1; i >= 0; --i)
            pending.push_back(node->getChild(i));
    }
}

void appendLine(std::string& out, const char* format, int a, int b)
{
    char line[96];
    const int length = std::snprintf(line, sizeof line, format, a, b);
    out.append(line, size_t(std::max(0, std::min<int>(length, int(sizeof line) - 1))));
}

// Standard error is unbuffered: the whole text goes out in one write.
void writeDiagnostics(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// One record's share of a run of vertices, added to their 16.16 accumulators (or stored, for the
// first share of the run), one bone over the whole run so that its matrix is read once. The last
// share of a run gathers the magnitudes of the sums it leaves (see chooseShift).
template <bool FIRST, bool LAST, class T, class Influence>
uint64_t addPositionShares(const T* values, int64_t* accumulators, size_t first, size_t end,
                           const Influence& influence)
{
    uint64_t magnitudes = 0;
    const int64_t* m = influence.group->getFixedMatrix();
    const int32_t factor = influence.factor;
    for (size_t v = first; v < end; ++v) {
        const int32_t x = values[v * 3], y = values[v * 3 + 1], z = values[v * 3 + 2];
        const int64_t t0 = applyRow(m, x, y, z), t1 = applyRow(m + 4, x, y, z), t2 = applyRow(m + 8, x, y, z);
        int64_t* a = accumulators + v * 3;
        const int64_t s0 = weightedShare(factor, t0);
        const int64_t s1 = weightedShare(factor, t1);
        const int64_t s2 = weightedShare(factor, t2);
        a[0] = FIRST ? s0 : wrappingAdd(a[0], s0);
        a[1] = FIRST ? s1 : wrappingAdd(a[1], s1);
        a[2] = FIRST ? s2 : wrappingAdd(a[2], s2);
        if (LAST)
            magnitudes |= magnitude(a[0]) | magnitude(a[1]) | magnitude(a[2]);
    }
    return magnitudes;
}

// Every accumulator shifted down to its 16-bit output. The shift is made a constant of the loop,
// which lets the compiler keep it out of the loop and work on several values at once.
template <int SHIFT>
void writeShiftedBy(const int64_t* accumulators, int16_t* output, size_t count)
{
    for (size_t j = 0; j < count; ++j)
        output[j] = shiftedOutput(accumulators[j], SHIFT);
}

template <int... SHIFTS>
void writeShiftedAmong(const int64_t* accumulators, int16_t* output, size_t count, int shift,
                       std::integer_sequence<int, SHIFTS...>)
{
    using Writer = void (*)(const int64_t*, int16_t*, size_t);
    static const Writer writers[] = {&writeShiftedBy<SHIFTS + 1>...};
    writers[shift - 1](accumulators, output, count);
}

// shift: 1 .. SHIFT_MASK_COUNT.
void writeShifted(const int64_t* accumulators, int16_t* output, size_t count, int shift)
{
    writeShiftedAmong(accumulators, output, count, shift, std::make_integer_sequence<int, SHIFT_MASK_COUNT>());
}

// Component j of an array read as a signed value at its own width.
template <class T>
inline int32_t stored(const T* values, size_t j)
{
    return int32_t(values[j]);
}

}

void SkinnedMesh::BoneGroup::setSkinMatrix(const Transform& skin, const Transform& normalMatrix)
{
    m_skinMatrix = skin;
    float rows[16];
    skin.get(rows);
    for (int i = 0; i < 16; ++i)
        m_fixedSkinMatrix[i] = toFixed32(rows[i]);
    normalMatrix.get(rows);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_fixedNormalMatrix[r * 3 + c] = toFixed32(rows[r * 4 + c]);
}

void SkinnedMesh::fillShiftMasks()
{
    static_assert(sizeof m_shiftMasks / sizeof m_shiftMasks[0] == SHIFT_MASK_COUNT, "one mask per shift");
    for (int k = 0; k < SHIFT_MASK_COUNT; ++k)
        m_shiftMasks[k] = shiftMask(k);
}

int SkinnedMesh::boneGroupIndex(const Node& bone) const
{
    const int index = bone.getBoneIndex();
    if (index >= 0 && index < int(m_bones.size()) && m_bones[size_t(index)]->m_bone.get() == &bone)
        return index;
    // The node was numbered again since, by a skeleton nested in this one: look it up.
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i]->m_bone.get() == &bone)
            return int(i);
    return -1;
}

int SkinnedMesh::assignBoneIndices(const boost::shared_ptr<Node>& skeleton)
{
    std::string report;
    int index = 0;
    walkPreOrder(skeleton, [&](const boost::shared_ptr<Node>& node) {
        node->setBoneIndex(index);
        appendLine(report, "+++Bone traverse+++  Node:[%d], index:%d\n", node->getUserID(), index);
        ++index;
    });
    writeDiagnostics(report);
    return index - 1; // the skeleton's descendants
}

void SkinnedMesh::initBoneInfoArray(const boost::shared_ptr<Node>& skeleton)
{
    std::string report;
    walkPreOrder(skeleton, [&](const boost::shared_ptr<Node>& node) {
        boost::shared_ptr<BoneGroup> group = boost::make_shared<BoneGroup>();
        group->m_bone = node;
        m_bones[size_t(node->getBoneIndex())] = group;
        appendLine(report, "initBoneInfoArray(), create BG for bone[%d]  boneIndex=%d\n", node->getUserID(),
                   node->getBoneIndex());
    });
    writeDiagnostics(report);
}

void SkinnedMesh::initRestTransforms(const boost::shared_ptr<Node>& skeleton)
{
    // Parents come before their children in pre-order, so each bone's transform to the mesh
    // is its parent's times its own composite.
    walkPreOrder(skeleton, [&](const boost::shared_ptr<Node>& node) {
        BoneGroup& group = *m_bones[size_t(node->getBoneIndex())];
        group.m_boneTransform.setIdentity();
        if (node != skeleton)
            group.m_boneTransform.set(m_bones[size_t(node->getParent()->getBoneIndex())]->m_boneTransform);
        group.m_boneTransform.postMultiply(node->updateCompositeTransform());
        Transform rest(group.m_boneTransform);
        rest.invert();
        group.m_restTransform = rest;
    });
}

void SkinnedMesh::setSkeleton(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<Group>& skeleton)
{
    attachSkeleton(skeleton);
    m_boneCount = assignBoneIndices(skeleton) + 1;
    m_bones.assign(size_t(m_boneCount), boost::shared_ptr<BoneGroup>());
    initBoneInfoArray(skeleton);
    initRestTransforms(skeleton);
    m_skinVertexCount = vertices ? vertices->getVertexCount() : 0;
    m_inverseWeightSums.assign(size_t(m_skinVertexCount), 0.0f);
    m_weightSums.assign(size_t(m_skinVertexCount), 0);

    float scaleBias[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    if (vertices)
        vertices->getPositions(scaleBias);
    const float map[16] = {scaleBias[0], 0, 0, scaleBias[1], 0, scaleBias[0], 0, scaleBias[2],
                           0, 0, scaleBias[0], scaleBias[3], 0, 0, 0, 1};
    m_positionTransform.set(map);
    if (vertices && m_drawVertexBuffer)
        buildSkinnedVertexBuffer(*vertices, *m_drawVertexBuffer);
    m_influencesStale = true;
}

void SkinnedMesh::buildSkinnedVertexBuffer(const VertexBuffer& base, VertexBuffer& skinned)
{
    skinned.setSkinnedPositions();
    // Positions go out first, so that no check of vertex counts between old and new arrays fires.
    skinned.setPositions(boost::shared_ptr<VertexArray>(), 1.0f, nullptr);
    skinned.setColors(base.getColors());
    skinned.setDefaultColor(base.getDefaultColor());
    for (int unit = 0; unit < s_maxTextureUnits; ++unit) {
        float unitScaleBias[4];
        const boost::shared_ptr<VertexArray>& coords = base.getTexCoords(unit, unitScaleBias);
        skinned.setTexCoords(unit, coords, unitScaleBias[0], base.hasTexCoordBias(unit) ? unitScaleBias + 1 : nullptr);
    }

    // No record exists yet: every vertex starts at its placed base position, its normal as stored.
    float p[16];
    m_positionTransform.get(p);
    int64_t placement[16];
    for (int i = 0; i < 16; ++i)
        placement[i] = toFixed32(p[i]);
    boost::shared_ptr<VertexArray> normals;
    if (const boost::shared_ptr<VertexArray>& baseNormals = base.getNormals()) {
        normals = baseNormals->clone();
        normals->allocateSkinning();
        const bool bytes = normals->getComponentType() == 1;
        for (size_t j = 0; j < normals->componentTotal(); ++j)
            normals->fixedComponents()[j] = normals->valueAt(j) * (bytes ? BYTE_NORMAL_WIDENING : 1);
    }
    skinned.setNormals(normals);
    boost::shared_ptr<VertexArray> positions;
    if (const boost::shared_ptr<VertexArray>& basePositions = base.getPositions(nullptr)) {
        positions = basePositions->clone();
        positions->allocateSkinning();
        int64_t* accumulators = positions->fixedComponents();
        for (size_t v = 0; v < size_t(positions->getVertexCount()); ++v) {
            const int32_t x = positions->valueAt(v * 3), y = positions->valueAt(v * 3 + 1),
                          z = positions->valueAt(v * 3 + 2);
            for (int a = 0; a < 3; ++a)
                accumulators[v * 3 + size_t(a)] = applyRow(placement + a * 4, x, y, z) >> 16;
        }
    }
    const float noBias[3] = {0.0f, 0.0f, 0.0f};
    skinned.setPositions(positions, 1.0f, noBias);
    if (positions) {
        uint64_t magnitudes = 0;
        for (size_t j = 0; j < positions->componentTotal(); ++j)
            magnitudes |= magnitude(positions->fixedComponents()[j]);
        writeSkinnedOutput(skinned, magnitudes); // drawn and picked as placed until the first draw
    }
}

void SkinnedMesh::addTransform(const boost::shared_ptr<Node>& bone, int weight, int firstVertex, int numVertices)
{
    checkTransformArguments(bone, weight, firstVertex, numVertices);
    const int group = boneGroupIndex(*bone);
    if (group < 0)
        throw std::invalid_argument("Given bone is not skeleton or its descendant");
    appendRecord(bone, weight, firstVertex, numVertices);
    m_recordGroups.push_back(group);
}

void SkinnedMesh::getBoneTransform(const boost::shared_ptr<Node>& bone, Transform& out) const
{
    if (!bone)
        throw std::invalid_argument("getBone called with a null bone instance as an argument");
    const int group = boneGroupIndex(*bone);
    if (group < 0)
        throw std::invalid_argument("getBone -- bone not found in the skeleton");
    out = m_bones[size_t(group)]->m_restTransform;
}

void SkinnedMesh::buildInfluences()
{
    buildSkinSpans(
        size_t(m_skinVertexCount), m_boneVertexTransforms.size(),
        [&](size_t r, size_t& first, size_t& end) {
            const BoneVertexTransform& record = *m_boneVertexTransforms[r];
            first = size_t(record.m_firstVertex);
            end = size_t(int64_t(record.m_firstVertex) + record.m_numVertices);
            return true;
        },
        [&](size_t r, size_t v) {
            return Influence{m_bones[size_t(m_recordGroups[r])].get(),
                             weightFactor(m_boneVertexTransforms[r]->m_weight, m_inverseWeightSums[v])};
        },
        [&](size_t v) { return m_inverseWeightSums[v] != 0.0f; }, m_influences, m_spans);

    // The vertices no record covers keep their accumulators from set-up.
    m_uncoveredMagnitudes = 0;
    const boost::shared_ptr<VertexArray>& positions =
        m_drawVertexBuffer ? m_drawVertexBuffer->getPositions(nullptr) : boost::shared_ptr<VertexArray>();
    if (positions && positions->hasSkinnedOutput()) {
        const size_t limit = positions->componentTotal();
        for (const SkinSpan& span : m_spans)
            for (size_t j = size_t(span.firstVertex) * 3; !span.covered && j < std::min(limit, size_t(span.endVertex) * 3); ++j)
                m_uncoveredMagnitudes |= magnitude(positions->fixedComponents()[j]);
    }
    m_influencesStale = false;
}

void SkinnedMesh::updateBoneMatrices()
{
    // Pre-order from the skeleton, each node with its parent's transform to the mesh. A node
    // added below the skeleton since set-up has no group and only passes its transform on.
    m_walk.clear();
    m_walk.emplace_back(m_skeleton.get(), Transform());
    while (!m_walk.empty()) {
        Node* node = m_walk.back().first;
        Transform toMesh(m_walk.back().second);
        m_walk.pop_back();
        toMesh.postMultiply(node->updateCompositeTransform());
        const int index = boneGroupIndex(*node);
        if (index >= 0) {
            BoneGroup& group = *m_bones[size_t(index)];
            group.m_boneTransform = toMesh;
            Transform normalMatrix(toMesh);
            normalMatrix.postMultiply(group.m_restTransform);
            Transform skin(normalMatrix);
            skin.postMultiply(m_positionTransform);
            group.setSkinMatrix(skin, normalMatrix);
        }
        for (int i = node->getChildCount() - 1; i >= 0; --i)
            m_walk.emplace_back(node->getChild(i).get(), toMesh);
    }
}

uint64_t SkinnedMesh::accumulatePositions(const VertexArray* base, VertexArray& skinned) const
{
    uint64_t magnitudes = 0;
    int64_t* accumulators = skinned.fixedComponents();
    const size_t count = size_t(skinned.getVertexCount());
    const size_t readable = base ? std::min(count, size_t(base->getVertexCount())) : 0;
    auto run = [&](auto* values) {
        for (const SkinSpan& span : m_spans) {
            const size_t first = span.firstVertex;
            const size_t end = std::min(size_t(span.endVertex), count);
            if (!span.covered || first >= end)
                continue;
            // Vertices past the base's have no values to skin: they are cleared.
            const size_t skinnedEnd = span.firstInfluence == span.endInfluence ? first : std::max(first, std::min(end, readable));
            std::fill(accumulators + skinnedEnd * 3, accumulators + end * 3, 0);
            if (skinnedEnd == first)
                continue;
            const uint32_t last = span.endInfluence - 1;
            if (span.firstInfluence == last) {
                magnitudes |= addPositionShares<true, true>(values, accumulators, first, skinnedEnd, m_influences[last]);
                continue;
            }
            addPositionShares<true, false>(values, accumulators, first, skinnedEnd, m_influences[span.firstInfluence]);
            for (uint32_t i = span.firstInfluence + 1; i < last; ++i)
                addPositionShares<false, false>(values, accumulators, first, skinnedEnd, m_influences[i]);
            magnitudes |= addPositionShares<false, true>(values, accumulators, first, skinnedEnd, m_influences[last]);
        }
    };
    if (base && base->getComponentType() == 2)
        run(base->shorts());
    else
        run(base ? reinterpret_cast<const int8_t*>(base->bytes()) : static_cast<const int8_t*>(nullptr));
    return magnitudes;
}

void SkinnedMesh::accumulateNormals(const VertexArray* base, VertexArray& skinned) const
{
    int64_t* accumulators = skinned.fixedComponents();
    const size_t count = std::min(size_t(skinned.getVertexCount()), size_t(m_skinVertexCount));
    const size_t readable = base ? std::min(count, size_t(base->getVertexCount())) : 0;
    const int32_t widening = base && base->getComponentType() == 1 ? BYTE_NORMAL_WIDENING : 1;
    auto run = [&](auto* values) {
        for (const SkinSpan& span : m_spans) {
            if (!span.covered)
                continue;
            const size_t end = std::min(size_t(span.endVertex), count);
            for (size_t v = span.firstVertex; v < end; ++v) {
                uint64_t sums[3] = {0, 0, 0};
                if (v < readable) {
                    const int32_t x = stored(values, v * 3) * widening, y = stored(values, v * 3 + 1) * widening,
                                  z = stored(values, v * 3 + 2) * widening;
                    for (uint32_t i = span.firstInfluence; i < span.endInfluence; ++i) {
                        const int64_t* n = m_influences[i].group->m_fixedNormalMatrix;
                        const int32_t factor = m_influences[i].factor;
                        // The row sum is brought to whole units first: the share is then in
                        // the units of the widened normal, not in 16.16.
                        for (int a = 0; a < 3; ++a)
                            sums[a] += uint64_t(wrappingMultiply(factor, applyLinearRow(n + a * 3, x, y, z) >> 32) >> 16);
                    }
                }
                for (int a = 0; a < 3; ++a)
                    accumulators[v * 3 + size_t(a)] = int64_t(sums[a]);
            }
        }
    };
    if (base && base->getComponentType() == 2)
        run(base->shorts());
    else
        run(base ? reinterpret_cast<const int8_t*>(base->bytes()) : static_cast<const int8_t*>(nullptr));
}

void SkinnedMesh::writeSkinnedOutput(VertexBuffer& skinned, uint64_t magnitudes)
{
    const boost::shared_ptr<VertexArray>& positions = skinned.getPositions(nullptr);
    const int64_t* accumulators = positions->fixedComponents();
    const int shift = chooseShift(m_shiftMasks, magnitudes);
    writeShifted(accumulators, positions->skinnedShorts(), positions->componentTotal(), shift);
    if (const boost::shared_ptr<VertexArray>& normals = skinned.getNormals()) {
        const int64_t* normalAccumulators = normals->fixedComponents();
        int16_t* normalOutput = normals->skinnedShorts();
        for (size_t j = 0, n = normals->componentTotal(); j + 3 <= n; j += 3)
            fitNormal(normalAccumulators + j, normalOutput + j);
    }
    const float noBias[3] = {0.0f, 0.0f, 0.0f};
    skinned.setPositions(positions, std::ldexp(1.0f, shift - 16), noBias);
}

boost::shared_ptr<VertexBuffer> SkinnedMesh::prepareVertexBuffer()
{
    if (!m_drawVertexBuffer || !m_skeleton)
        return m_drawVertexBuffer;
    VertexBuffer& skinned = *m_drawVertexBuffer;
    const boost::shared_ptr<VertexArray>& positions = skinned.getPositions(nullptr);
    if (!positions || !positions->hasSkinnedOutput())
        return m_drawVertexBuffer; // the base had no positions at set-up

    if (m_influencesStale)
        buildInfluences();
    updateBoneMatrices();
    // Covered vertices are recomputed from the base as it is now, within the counts of both.
    const VertexBuffer* base = getVertexBuffer().get();
    const uint64_t magnitudes = accumulatePositions(base ? base->getPositions(nullptr).get() : nullptr, *positions);
    if (const boost::shared_ptr<VertexArray>& normals = skinned.getNormals())
        accumulateNormals(base ? base->getNormals().get() : nullptr, *normals);
    writeSkinnedOutput(skinned, m_uncoveredMagnitudes | magnitudes);
    return m_drawVertexBuffer;
}

void SkinnedMesh::copySkinning(const SkinnedMesh& original)
{
    // The skeleton copy has the original's shape, so its bones carry the same numbers.
    if (m_boneCount != original.m_boneCount)
        return;
    for (size_t i = 0; i < m_bones.size(); ++i)
        m_bones[i]->m_restTransform = original.m_bones[i]->m_restTransform;
    for (size_t r = 0; r < original.m_boneVertexTransforms.size(); ++r) {
        const BoneVertexTransform& record = *original.m_boneVertexTransforms[r];
        const int group = original.m_recordGroups[r];
        appendRecord(m_bones[size_t(group)]->m_bone, record.m_weight, record.m_firstVertex, record.m_numVertices);
        m_recordGroups.push_back(group);
    }
}

}
