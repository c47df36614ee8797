/*
 * Extends Mesh with morph targets: vertex buffers whose attribute arrays are blended with the base
 * buffer, one weight per target, into a separate buffer that is drawn and picked instead of the
 * base. setWeights raises m_weightsChanged. prepareVertexBuffer does the blending only when that
 * flag or m_targetsChanged is set, first rebuilding copies of the base arrays when targets
 * changed, and clears both flags at the end. Attributes are numbered: positions 0, normals 1,
 * colours 2, and one texture-coordinate set per unit from 3 up. Each blend is written into a
 * private copy kept in m_blendArrays, and storeResult hands it to m_morphedVertexBuffer with the
 * base's scale and bias.
 */
#include "ombrix_m3g/MorphingMesh.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

const int POSITIONS = 0;
const int NORMALS = 1;
const int COLORS = 2;
const int FIRST_TEXCOORDS = 3;

const char* const BAD_TARGET_INDEX = "MorphingMesh  file load... invalid MorphTarget index reference";

// Two arrays can be blended element by element only when vertex count, component count and
// component type all match.
bool sameShape(const VertexArray& a, const VertexArray& b)
{
    return a.getVertexCount() == b.getVertexCount() && a.getComponentCount() == b.getComponentCount()
        && a.getComponentType() == b.getComponentType();
}

// One slot per attribute: with 2 texture units this gives 5. A negative unit count is clamped, so
// there are still at least 3.
int attributeCount()
{
    return FIRST_TEXCOORDS + std::max(0, s_maxTextureUnits);
}

}

// The morphed buffer exists from construction, so prepareVertexBuffer can return it even before
// any blend has run.
MorphingMesh::MorphingMesh() : m_morphedVertexBuffer(VertexBuffer::create()) {}

MorphingMesh::~MorphingMesh() {}

boost::shared_ptr<MorphingMesh> MorphingMesh::create(const boost::shared_ptr<VertexBuffer>& base,
                                                     const boost::shared_ptr<VertexBuffer>* targets, int targetCount,
                                                     const boost::shared_ptr<IndexBuffer>& submesh,
                                                     const boost::shared_ptr<Appearance>& appearance)
{
    boost::shared_ptr<MorphingMesh> mesh(new MorphingMesh);
    mesh->init(base, targets, targetCount, submesh, appearance);
    return mesh;
}

boost::shared_ptr<MorphingMesh> MorphingMesh::create(const boost::shared_ptr<VertexBuffer>& base,
                                                     const boost::shared_ptr<VertexBuffer>* targets, int targetCount,
                                                     const boost::shared_ptr<IndexBuffer>* submeshes,
                                                     const boost::shared_ptr<Appearance>* appearances, int count)
{
    boost::shared_ptr<MorphingMesh> mesh(new MorphingMesh);
    mesh->init(base, targets, targetCount, submeshes, appearances, count);
    return mesh;
}

void MorphingMesh::init(const boost::shared_ptr<VertexBuffer>& base, const boost::shared_ptr<VertexBuffer>* targets,
                        int targetCount, const boost::shared_ptr<IndexBuffer>& submesh,
                        const boost::shared_ptr<Appearance>& appearance)
{
    Mesh::init(base, submesh, appearance);
    setTargets(targets, targetCount);
}

void MorphingMesh::init(const boost::shared_ptr<VertexBuffer>& base, const boost::shared_ptr<VertexBuffer>* targets,
                        int targetCount, const boost::shared_ptr<IndexBuffer>* submeshes,
                        const boost::shared_ptr<Appearance>* appearances, int count)
{
    Mesh::init(base, submeshes, appearances, count);
    setTargets(targets, targetCount);
}

void MorphingMesh::setTargets(const boost::shared_ptr<VertexBuffer>* targets, int targetCount)
{
    if (targets == nullptr)
        throw std::invalid_argument("NULL targets for MorphingMesh");
    if (targetCount < 1)
        throw std::invalid_argument("Empty targets for MorphingMesh");
    // Every entry is checked before any is stored, so a null target throws and leaves the previous
    // targets and weights in place.
    for (int i = 0; i < targetCount; ++i) {
        if (targets[i])
            continue;
#ifdef OMBRIX_M3G_DESKTOP
        // Holds the formatted message on desktop builds only; a failed format leaves it empty.
        char message[40];
        // An index of many digits is cut at the end of the buffer.
        if (std::snprintf(message, sizeof message, "NULL targets[%d] for MorphingMesh", i) < 0)
            message[0] = '\0';
        throw std::invalid_argument(message);
#else
        throw std::invalid_argument("");
#endif
    }
    m_targets.assign(targets, targets + targetCount);
    // Weights restart at zero, one per target, whatever they were before.
    m_weights.assign(size_t(targetCount), 0.0f);
}

#ifdef OMBRIX_M3G_DESKTOP
jobject MorphingMesh::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "MorphingMesh", shared_from_this());
}
#endif

const boost::shared_ptr<VertexBuffer>& MorphingMesh::getMorphTarget(int index) const
{
    if (index < 0 || size_t(index) >= m_targets.size()) {
#ifdef OMBRIX_M3G_DESKTOP
        char message[50];
        // Reports both the rejected index and the current target count; a message longer than the
        // buffer is cut short.
        if (std::snprintf(message, sizeof message, "Given index %d; number of targets: %d", index,
                          getMorphTargetCount()) < 0)
            message[0] = '\0';
        throw std::out_of_range(message);
#else
        throw std::out_of_range("Given index ");
#endif
    }
    return m_targets[size_t(index)];
}

void MorphingMesh::setWeights(const float* weights)
{
    if (weights == nullptr)
        throw std::invalid_argument("MorphMesh::setWeight called with null weights array");
    // Exactly one float per target is read, so the caller's array must hold at least
    // getMorphTargetCount values. Raising the flag makes the next prepareVertexBuffer blend again.
    std::copy(weights, weights + m_weights.size(), m_weights.begin());
    m_weightsChanged = true;
}

void MorphingMesh::getWeights(float* out) const
{
    if (out == nullptr)
        throw std::invalid_argument("MorphMesh::getWeight called with null weights array");
    // Writes one float per target, so out must have room for that many.
    std::copy(m_weights.begin(), m_weights.end(), out);
}

// Gathers the attribute's array from every target, or none at all. If any target lacks it, or its
// shape differs from the first target's, the result is empty and the attribute is not blended. For
// example, with three targets where the second has no normals, the normals are not morphed.
std::vector<boost::shared_ptr<VertexArray>> MorphingMesh::getTargetArrays(int attribute) const
{
    std::vector<boost::shared_ptr<VertexArray>> arrays;
    arrays.reserve(m_targets.size());
    for (const boost::shared_ptr<VertexBuffer>& target : m_targets) {
        boost::shared_ptr<VertexArray> array = target->getAttributeArray(attribute);
        if (!array || (!arrays.empty() && !sameShape(*array, *arrays.front())))
            return std::vector<boost::shared_ptr<VertexArray>>();
        arrays.push_back(array);
    }
    return arrays;
}

const boost::shared_ptr<VertexArray>& MorphingMesh::blendArray(int attribute, const VertexArray& base)
{
    // The slot list grows on demand, so an attribute beyond its current size starts with an empty
    // slot.
    if (m_blendArrays.size() <= size_t(attribute))
        m_blendArrays.resize(size_t(attribute) + 1);
    boost::shared_ptr<VertexArray>& slot = m_blendArrays[size_t(attribute)];
    // The drawn buffer may share the base's arrays (or hold none yet, or one of an earlier
    // shape); the blend writes only into a copy of its own, so the base stays untouched.
    if (!slot || slot.get() == &base || !sameShape(*slot, base))
        slot = base.clone();
    return slot;
}

void MorphingMesh::storeResult(int attribute, const boost::shared_ptr<VertexArray>& result)
{
    const VertexBuffer& base = *getVertexBuffer();
    VertexBuffer& morphed = *m_morphedVertexBuffer;
    float scaleBias[4];
    switch (attribute) {
    case POSITIONS:
        // scaleBias[0] receives the scale and the entries after it the bias, which is passed on
        // only when the base has one.
        base.getPositions(scaleBias);
        // A base array replaced by one of another length would fail the length check against
        // the positions it replaces.
        if (result && morphed.getVertexCount() != result->getVertexCount())
            morphed.setPositions(boost::shared_ptr<VertexArray>(), scaleBias[0], nullptr);
        morphed.setPositions(result, scaleBias[0], base.hasPositionBias() ? scaleBias + 1 : nullptr);
        break;
    case NORMALS:
        morphed.setNormals(result);
        break;
    case COLORS:
        morphed.setColors(result);
        break;
    default: {
        // Texture attributes map to units by offset: attribute 4 is unit 1.
        const int unit = attribute - FIRST_TEXCOORDS;
        base.getTexCoords(unit, scaleBias);
        morphed.setTexCoords(unit, result, scaleBias[0], base.hasTexCoordBias(unit) ? scaleBias + 1 : nullptr);
    }
    }
}

void MorphingMesh::copyBaseArrays()
{
    const VertexBuffer& base = *getVertexBuffer();
    const int attributes = attributeCount();
    // Every blend slot is cleared and refilled with a fresh copy of the base array, so earlier
    // blend results are dropped. Attributes the base lacks keep an empty slot and are not stored.
    m_blendArrays.assign(size_t(attributes), boost::shared_ptr<VertexArray>());
    for (int k = 0; k < attributes; ++k) {
        const boost::shared_ptr<VertexArray> array = base.getAttributeArray(k);
        if (!array)
            continue;
        m_blendArrays[size_t(k)] = array->clone();
        storeResult(k, m_blendArrays[size_t(k)]);
    }
}

boost::shared_ptr<VertexBuffer> MorphingMesh::prepareVertexBuffer()
{
    const boost::shared_ptr<VertexBuffer>& base = getVertexBuffer();
    // Drawing and picking use the morphed buffer from here on, even when there is no base to
    // blend.
    m_drawVertexBuffer = m_morphedVertexBuffer;
    if (!base)
        return m_morphedVertexBuffer;
    // Vertices without colours are drawn in the base's default colour, as the mesh is meant to look.
    m_morphedVertexBuffer->setDefaultColor(base->getDefaultColor());
    // Nothing has changed since the last blend, so the stored arrays are still current.
    if (!m_weightsChanged && !m_targetsChanged)
        return m_morphedVertexBuffer;
    if (m_targetsChanged)
        copyBaseArrays();

    const int attributes = attributeCount();
    for (int k = 0; k < attributes; ++k) {
#ifndef OMBRIX_M3G_DESKTOP
        if (k == NORMALS)
            continue; // the handset keeps the copy of the base normals
#endif
        const boost::shared_ptr<VertexArray> baseArray = base->getAttributeArray(k);
        const std::vector<boost::shared_ptr<VertexArray>> targets = getTargetArrays(k);
        boost::shared_ptr<VertexArray> result = baseArray;
        // The attribute is blended only when every target has it in one shape that also matches
        // the base. Otherwise the base array itself is stored unblended.
        if (!targets.empty() && baseArray && sameShape(*baseArray, *targets.front())) {
            result = blendArray(k, *baseArray);
            // Targets and weights line up by index, because getTargetArrays keeps the order of
            // m_targets.
            morphVertexArray(baseArray, int(targets.size()), targets.data(), m_weights.data(), k != COLORS, result);
        }
        storeResult(k, result);
    }
    // Both flags clear only after every attribute is stored, so a throw above leaves them set and
    // the next call tries again.
    m_weightsChanged = false;
    m_targetsChanged = false;
    return m_morphedVertexBuffer;
}

void MorphingMesh::pickSubmeshes(const float* origin, const float* direction, const Transform& meshToPicker,
                                 RayIntersection* result)
{
    // Mesh::pickSubmeshes tests m_drawVertexBuffer, which this call points at the morphed buffer
    // with the blend brought up to date. Picks therefore hit the shape as it is drawn.
    prepareVertexBuffer();
    Mesh::pickSubmeshes(origin, direction, meshToPicker, result);
}

void MorphingMesh::listReferences(ReferenceList& list)
{
    Mesh::listReferences(list);
    // Targets are listed after the Mesh references, converted to Object3D pointers for
    // appendArray.
    const std::vector<boost::shared_ptr<Object3D>> targets(m_targets.begin(), m_targets.end());
    list.appendArray(targets.data(), int(targets.size()));
}

boost::shared_ptr<Object3D> MorphingMesh::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target) {
        int submeshCount = 0;
        const boost::shared_ptr<IndexBuffer>* submeshes = getIndexBuffers(submeshCount);
        // Both getters report the same submesh count, so the second call only rewrites it.
        const boost::shared_ptr<Appearance>* appearances = getAppearances(submeshCount);
        // The copy shares this mesh's base buffer, targets, submeshes and appearances. Its weights
        // start at zero from setTargets and are filled in below.
        target = create(getVertexBuffer(), m_targets.data(), getMorphTargetCount(), submeshes, appearances,
                        submeshCount);
    }
    Mesh::duplicateImpl(target);
    if (MorphingMesh* copy = dynamic_cast<MorphingMesh*>(target.get())) {
        // A target handed in may have another number of weights; only the common ones carry over.
        const size_t n = std::min(copy->m_weights.size(), m_weights.size());
        std::copy(m_weights.begin(), m_weights.begin() + std::ptrdiff_t(n), copy->m_weights.begin());
        // The copy blends on its next prepareVertexBuffer, so it is drawn with the copied weights.
        copy->m_weightsChanged = true;
    }
    return target;
}

void MorphingMesh::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Mesh::load(stream, objects);
    // The count is read signed and reinterpreted, so a negative count becomes huge. Zero is
    // rejected because at least one target is needed.
    const uint32_t count = uint32_t(stream.readInt32());
    if (count == 0)
        throw std::runtime_error("MorphingMesh.load -- no morph targets");
    // Each entry read below is a 32-bit index followed by a 32-bit weight, eight bytes.
    stream.checkArrayLength(count, 8);
    std::vector<boost::shared_ptr<VertexBuffer>> targets(count);
    std::vector<float> weights(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A negative index is a huge one here, so it fails the range check.
        const uint32_t index = uint32_t(stream.readInt32());
        if (index == 0)
            throw std::runtime_error(BAD_TARGET_INDEX);
        targets[i] = resolveReference<VertexBuffer>(objects, index, BAD_TARGET_INDEX,
                                                    "MorphingMesh.load -- null morph target");
        weights[i] = stream.readFloat32();
    }
    // Loaded targets and weights are swapped in directly rather than through setTargets, so the
    // file's weights are kept instead of being reset to zero.
    m_targets.swap(targets);
    m_weights.swap(weights);
}

}
