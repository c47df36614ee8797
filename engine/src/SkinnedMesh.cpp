/*
 * A skinned mesh keeps a skeleton Group as its only child and a list of records, each giving a
 * bone, an integer weight and a vertex range. Construction checks the skeleton and then sets it,
 * which sizes the per-vertex weight sums to the vertex buffer. Each record added raises the sums
 * of its vertices, and a record's share of a vertex is its weight over that sum. New records mark
 * the derived influences stale, so they are rebuilt before the next skinned draw.
 */
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

// What both builds share: construction, the checks of addTransform, the weight sums, the bone
// vertices, duplication, load and print. The skinning itself is the desktop's floating-point one
// (SkinnedMeshFloat.cpp) or the handset's fixed-point one.
namespace ombrix_m3g {

namespace {

// A range's end, first vertex plus count, must stay below this: a first vertex of 65000 with 535
// vertices passes, and with 536 it is rejected.
const int64_t RANGE_END_LIMIT = 65536; // vertex indices of a range end below this
// Four 32-bit fields per entry, used to check the stored count before any entry is read.
const uint32_t FILE_BONE_REFERENCE_SIZE = 16; // bone index, first vertex, vertex count, weight

// These messages are handed to resolveReference for a bad index or a target of the wrong kind;
// index 0 gets the index message at once.
const char* const SKELETON_INDEX = "SkinnedMesh: file load... invalid Skeleton reference index";
const char* const SKELETON_TARGET = "SkinnedMesh: file load...  invalid Skeleton target";
const char* const BONE_INDEX = "SkinnedMesh: file load... invalid Transform node reference index";
const char* const BONE_TARGET = "SkinnedMesh: file load ... invalid bone target";

}

SkinnedMesh::SkinnedMesh()
{
#ifdef OMBRIX_M3G_HANDSET
    fillShiftMasks();
#endif
}

SkinnedMesh::~SkinnedMesh() {}

boost::shared_ptr<SkinnedMesh> SkinnedMesh::create(const boost::shared_ptr<VertexBuffer>& vertices,
                                                   const boost::shared_ptr<IndexBuffer>& submesh,
                                                   const boost::shared_ptr<Appearance>& appearance,
                                                   const boost::shared_ptr<Group>& skeleton)
{
    // Built in two phases: init runs once the object is owned by a shared_ptr, and if init throws,
    // the object is released.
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
    // The check comes before setSkeleton, so a rejected skeleton is never attached.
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
    // A skeleton that is already this mesh's child is accepted and not added again, but any
    // existing child makes the call fail.
    if (parent && parent.get() != this)
        throw std::invalid_argument("Attempt to add a skeleton that already has a parent");
    if (getChildCount() > 0)
        throw std::runtime_error("SkinnedMesh has multiple children");
    m_skeleton = skeleton;
    if (parent.get() != this)
        addChild(skeleton);
}

void SkinnedMesh::addWeights(int firstVertex, int numVertices, int weight)
{
    // Vertices past the vertex buffer are skipped and get no sum; weights are at least 1 after the
    // argument checks, so a sum cannot be zero. Example: weights 3 and 1 on one vertex give sum 4,
    // inverse 0.25, and shares 0.75 and 0.25.
    const int64_t end = std::min<int64_t>(int64_t(firstVertex) + numVertices, m_skinVertexCount);
    for (int64_t v = firstVertex; v < end; ++v) {
        // In 64 bits, so that the shares of a vertex add up to one whatever the weights.
        const int64_t sum = m_weightSums[size_t(v)] + weight;
        m_weightSums[size_t(v)] = sum;
        m_inverseWeightSums[size_t(v)] = float(1.0 / double(sum));
    }
}

void SkinnedMesh::checkTransformArguments(const boost::shared_ptr<Node>& bone, int weight, int firstVertex,
                                          int numVertices)
{
    // The checks run in this order, so the first failing one decides which exception is thrown.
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
}

void SkinnedMesh::appendRecord(const boost::shared_ptr<Node>& bone, int weight, int firstVertex, int numVertices)
{
    boost::shared_ptr<BoneVertexTransform> record = boost::make_shared<BoneVertexTransform>();
    record->m_bone = bone;
    record->m_weight = weight;
    record->m_firstVertex = firstVertex;
    record->m_numVertices = numVertices;
    m_boneVertexTransforms.push_back(record);
    addWeights(firstVertex, numVertices, weight);
    // Marks the per-vertex influences for rebuilding at the next skinned draw.
    m_influencesStale = true;
}

int SkinnedMesh::getBoneVertices(const boost::shared_ptr<Node>& bone, int* indices, float* weights,
                                 int capacity) const
{
    int64_t count = 0;
    for (const auto& record : m_boneVertexTransforms) {
        if (record->m_bone != bone)
            continue;
        // With both outputs null the call only counts the bone's vertices and ignores capacity;
        // overlapping records of one bone list a vertex twice.
        if (indices == nullptr && weights == nullptr) {
            count += record->m_numVertices;
            continue;
        }
        // This is checked per record before any of that record is written, so at the throw the
        // entries of earlier records are already filled.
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

// A copy without a target gets a copy of the skeleton; each build copies its own skinning records.
boost::shared_ptr<Object3D> SkinnedMesh::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target) {
        int count = 0;
        const boost::shared_ptr<IndexBuffer>* submeshes = getIndexBuffers(count);
        const boost::shared_ptr<Appearance>* appearances = getAppearances(count);
        // The copy gets its own duplicate skeleton, since checkSkeleton refuses a skeleton that
        // already has a parent.
        const boost::shared_ptr<Group> skeleton =
            m_skeleton ? boost::dynamic_pointer_cast<Group>(m_skeleton->duplicate()) : boost::shared_ptr<Group>();
        target = create(getVertexBuffer(), submeshes, appearances, count, skeleton);
    }
    Mesh::duplicateImpl(target);
    SkinnedMesh* copy = dynamic_cast<SkinnedMesh*>(target.get());
    // This is skipped for the object itself, since copySkinning clears the records it would be
    // reading.
    if (copy != nullptr && copy != this)
        copy->copySkinning(*this);
    return target;
}

void SkinnedMesh::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Mesh::load(stream, objects);
    const uint32_t skeletonIndex = stream.readUInt32();
    // Index 0 names no object and is rejected before lookup.
    if (skeletonIndex == 0)
        throw std::runtime_error(SKELETON_INDEX);
    // The skeleton is set before the records, since addTransform needs the bone map and the weight
    // arrays that setSkeleton builds.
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
        // The weight is read signed, so a negative weight fails the weight check.
        const int weight = stream.readInt32();
        addTransform(bone, weight, firstVertex, vertexCount);
    }

#ifdef OMBRIX_M3G_DESKTOP
    // Standard error is unbuffered: the whole text goes out in one write.
    std::string sums = "weight sum and norm\n";
    for (int i = 0; i < m_skinVertexCount; ++i) {
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%i sum:%lld norm:%8.2f\n", i, (long long)m_weightSums[size_t(i)],
                                         double(m_inverseWeightSums[size_t(i)]));
        // snprintf reports the untruncated length, or a negative one on error; clamping keeps the
        // append within the buffer, so 70 becomes 63 and -1 becomes 0.
        sums.append(line, size_t(std::max(0, std::min<int>(length, int(sizeof line) - 1))));
    }
    sums.push_back('\n');
    std::fwrite(sums.data(), 1, sums.size(), stderr);
#endif
}

void SkinnedMesh::print()
{
    Mesh::print();
    printLine("SkinnedMesh Object");
    printLine("==================");
    // A mesh without a skeleton prints ID 0.
    printField("Skeleton ID: %u", m_skeleton ? unsigned(m_skeleton->getUserID()) : 0u);
    printField("TransformReferenceCount: %u", unsigned(m_boneVertexTransforms.size()));
}

}
