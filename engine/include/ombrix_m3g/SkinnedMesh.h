#ifndef OMBRIX_M3G_SKINNEDMESH_H
#define OMBRIX_M3G_SKINNEDMESH_H

#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/PtrCompare.h"
#include "ombrix_m3g/SkinSpans.h"
#include "ombrix_m3g/Transform.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ombrix_m3g {

class Group;
class VertexArray;

// A mesh whose positions and normals follow a skeleton: a Group held as the mesh's only child,
// whose descendants act as bones. Vertex ranges are bound to bones with weights; every draw
// blends the bones' current transforms into the drawn vertex buffer. The base vertex buffer is
// only ever read.
class SkinnedMesh : public Mesh {
public:
    // One addTransform call: a vertex range bound to a bone with a weight.
    struct BoneVertexTransform {
        boost::shared_ptr<Node> m_bone;
        int m_weight = 0;
        int m_firstVertex = 0;
        int m_numVertices = 0;
    };

#ifdef OMBRIX_M3G_HANDSET
    // Per skeleton node, indexed by its bone index: its transforms and its skin matrix, the map
    // from stored base positions to the bone's current placement in the mesh.
    struct BoneGroup {
        boost::shared_ptr<Node> m_bone;
        Transform m_restTransform; // mesh to bone, at set-up
        Transform m_boneTransform; // bone to mesh, now
        Transform m_skinMatrix;
        int64_t m_fixedSkinMatrix[16] = {}; // m_skinMatrix in 32.32, row-major
        int64_t m_fixedNormalMatrix[9] = {}; // the rotation part for normals, 32.32, row-major

        // Stores the skin matrix and its 32.32 form; the normals take the bone's own linear
        // part, without the position scale and bias.
        void setSkinMatrix(const Transform& skin, const Transform& normalMatrix);
        const int64_t* getFixedMatrix() const { return m_fixedSkinMatrix; }
    };
#else
    // Per skeleton node: the transform from this mesh to the bone at its last addTransform.
    struct BoneGroup {
        boost::shared_ptr<Node> m_bone;
        Transform m_restTransform;
        Transform m_boneTransform; // not read by the floating-point skinning
    };
#endif

    static boost::shared_ptr<SkinnedMesh> create(const boost::shared_ptr<VertexBuffer>& vertices,
                                                 const boost::shared_ptr<IndexBuffer>& submesh,
                                                 const boost::shared_ptr<Appearance>& appearance,
                                                 const boost::shared_ptr<Group>& skeleton);
    static boost::shared_ptr<SkinnedMesh> create(const boost::shared_ptr<VertexBuffer>& vertices,
                                                 const boost::shared_ptr<IndexBuffer>* submeshes,
                                                 const boost::shared_ptr<Appearance>* appearances, int count,
                                                 const boost::shared_ptr<Group>& skeleton);

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~SkinnedMesh() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    // Skins the base vertices into the drawn vertex buffer and returns it; runs on every call.
    boost::shared_ptr<VertexBuffer> prepareVertexBuffer() override;

    const boost::shared_ptr<Group>& getSkeleton() const { return m_skeleton; }
    void addTransform(const boost::shared_ptr<Node>& bone, int weight, int firstVertex, int numVertices);
    void getBoneTransform(const boost::shared_ptr<Node>& bone, Transform& out) const;
    // With neither array, counts the vertices bound to the bone; otherwise fills the given
    // arrays, throwing when more than capacity entries would be needed.
    int getBoneVertices(const boost::shared_ptr<Node>& bone, int* indices, float* weights, int capacity) const;

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    SkinnedMesh();
    void init(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& submesh,
              const boost::shared_ptr<Appearance>& appearance, const boost::shared_ptr<Group>& skeleton);
    void init(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>* submeshes,
              const boost::shared_ptr<Appearance>* appearances, int count, const boost::shared_ptr<Group>& skeleton);

private:
    static void checkSkeleton(const boost::shared_ptr<Group>& skeleton);
    // The checks of addTransform, in order.
    static void checkTransformArguments(const boost::shared_ptr<Node>& bone, int weight, int firstVertex,
                                        int numVertices);
    void attachSkeleton(const boost::shared_ptr<Group>& skeleton);
    void setSkeleton(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<Group>& skeleton);
    // Adds a range's weight to the per-vertex sums, for the vertices that have them.
    void addWeights(int firstVertex, int numVertices, int weight);
    void appendRecord(const boost::shared_ptr<Node>& bone, int weight, int firstVertex, int numVertices);

#ifdef OMBRIX_M3G_HANDSET
    // One record's share of a vertex: its bone's group and its 16.16 weight factor.
    struct Influence {
        const BoneGroup* group;
        int32_t factor;
        bool operator==(const Influence& other) const { return group == other.group && factor == other.factor; }
    };

    void fillShiftMasks();
    // The group of a skeleton node, or -1 for a node that is not one of this mesh's bones.
    int boneGroupIndex(const Node& bone) const;
    int assignBoneIndices(const boost::shared_ptr<Node>& skeleton);
    void initBoneInfoArray(const boost::shared_ptr<Node>& skeleton);
    void initRestTransforms(const boost::shared_ptr<Node>& skeleton);
    void updateBoneMatrices();
    void buildSkinnedVertexBuffer(const VertexBuffer& base, VertexBuffer& skinned);
    // Rebuilds the runs of vertices that share their influences from the records.
    void buildInfluences();
    // The covered vertices' accumulators from the base values as they are now; returns the OR
    // of their magnitudes.
    uint64_t accumulatePositions(const VertexArray* base, VertexArray& skinned) const;
    void accumulateNormals(const VertexArray* base, VertexArray& skinned) const;
    // The 16-bit output from the accumulators under the shift their magnitudes need, and the
    // position scale that reads it.
    void writeSkinnedOutput(VertexBuffer& skinned, uint64_t magnitudes);
    // Copies the records and rest transforms of original onto this copy's bones.
    void copySkinning(const SkinnedMesh& original);

    boost::shared_ptr<Group> m_skeleton;
    std::vector<float> m_inverseWeightSums;
    std::vector<int64_t> m_weightSums;
    int m_skinVertexCount = 0;
    int m_boneCount = 0;
    Transform m_positionTransform; // stored base value to scaled and biased position
    std::vector<boost::shared_ptr<BoneVertexTransform>> m_boneVertexTransforms;
    std::vector<int> m_recordGroups; // the group of each record
    int64_t m_shiftMasks[48]; // one per output shift
    std::vector<boost::shared_ptr<BoneGroup>> m_bones;
    std::vector<Influence> m_influences;
    std::vector<SkinSpan> m_spans;
    bool m_influencesStale = true;
    uint64_t m_uncoveredMagnitudes = 0; // of the vertices no record covers, fixed at set-up
    std::vector<std::pair<Node*, Transform>> m_walk; // the skeleton walk of each draw
#else
    // Hands the children a traversal visits to the bone set-up, which walks them itself so
    // that a skeleton of any depth is set up without recursion.
    class BoneTransformInit : public Node::NodeTraverser {
    public:
        explicit BoneTransformInit(std::vector<boost::shared_ptr<Node>>& children) : m_children(children) {}
        void visit(const boost::shared_ptr<Node>& child) override { m_children.push_back(child); }

    private:
        std::vector<boost::shared_ptr<Node>>& m_children;
    };

    typedef std::map<boost::shared_ptr<Node>, boost::shared_ptr<BoneGroup>, SharedPtrCompare<Node>> BoneMap;

    // A bone that some record names, with what each draw computes for it.
    struct UsedBone {
        boost::shared_ptr<Node> bone;
        const BoneGroup* group = nullptr;
        Transform printedMatrices[3]; // bone to mesh, rest, composite, as last printed
        std::string printed;          // their text
    };
    // Rows 0 to 2 of a used bone's matrices: for stored positions, and the composite for normals.
    struct BoneRows {
        float position[12];
        float normal[12];
    };
    // One record's share of a vertex: its used bone and weight.
    struct Influence {
        int bone;
        float weight;
        int record;
        bool operator==(const Influence& other) const
        {
            return bone == other.bone && weight == other.weight && record == other.record;
        }
    };
    // A 16-bit overflow met while skinning, reported after the record's matrices.
    struct Overflow {
        int record;
        int axis;
        float value;
    };

    void addBoneGroup(const boost::shared_ptr<Node>& node);
    const BoneGroup* findBoneGroup(const boost::shared_ptr<Node>& bone) const;
    // The bone's current transform to this mesh: the composites from the skeleton down to it.
    void boneToMeshTransform(const boost::shared_ptr<Node>& bone, Transform& out);
    // Rebuilds the used bones and the per-vertex influence lists from the records.
    void buildInfluences();
    void updateUsedBones(const float* scaleBias);
    void shareBaseAttributes(const VertexBuffer& base, VertexBuffer& drawn);
    template <class T>
    void skinPositions(const VertexArray& base, VertexArray& drawn);
    template <class T>
    bool sharesSurelyFit(const T* in, size_t first, size_t end, const SkinSpan& span) const;
    template <class T, bool CHECKED>
    void addPositionShares(const T* in, T* out, size_t first, size_t end, const SkinSpan& span);
    template <class T, bool CHECKED, bool FIRST>
    void addPositionShare(const T* in, T* out, size_t first, size_t end, const Influence& influence);
    template <class T>
    void skinNormals(const VertexArray& base, VertexArray& drawn) const;
    // Stores positions some of which left the element's range under a scale larger by a power
    // of two at which all of them fit; returns the power.
    template <class T>
    int refitPositions(const VertexArray& base, VertexArray& drawn);
    // The slow path of skinning: the sums that do not fit are stored wrapped and reported.
    template <class T>
    __attribute__((noinline, cold)) void storeOverflows(int record, const float* sums, T* slots);
    void writeDiagnostics();
    // Copies the records, rest transforms and weights of original onto this copy's skeleton.
    void copySkinning(const SkinnedMesh& original);

    boost::shared_ptr<Group> m_skeleton;
    BoneMap m_boneMap;
    std::vector<float> m_inverseWeightSums;
    std::vector<int64_t> m_weightSums;
    int m_skinVertexCount = 0;
    std::vector<boost::shared_ptr<BoneVertexTransform>> m_boneVertexTransforms;
    // Derived from the records when they change, reused by every draw.
    std::vector<UsedBone> m_usedBones;
    std::vector<BoneRows> m_boneRows;
    std::vector<int> m_recordBones; // the used bone of each record, -1 for none
    std::vector<Influence> m_influences;
    std::vector<SkinSpan> m_spans;
    bool m_influencesStale = true;
    // Scratch of each draw, kept so that a draw does not allocate.
    std::vector<Node*> m_path;
    std::vector<Overflow> m_overflows;
    std::vector<Overflow> m_sortedOverflows;
    std::vector<uint32_t> m_overflowStart;
    std::vector<float> m_refitPositions;
    std::string m_diagnostics;
#endif
};

}

#endif
