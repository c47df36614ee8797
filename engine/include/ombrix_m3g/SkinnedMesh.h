#ifndef OMBRIX_M3G_SKINNEDMESH_H
#define OMBRIX_M3G_SKINNEDMESH_H

#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/PtrCompare.h"
#include "ombrix_m3g/Transform.h"

#include <map>
#include <string>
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

    // Per skeleton node: the transform from this mesh to the bone at its last addTransform.
    struct BoneGroup {
        boost::shared_ptr<Node> m_bone;
        Transform m_restTransform;
        Transform m_boneTransform; // kept for the handset build's fixed-point skinning
    };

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
#ifdef OMBRIX_M3G_DESKTOP
    // Hands the children a traversal visits to the bone set-up, which walks them itself so
    // that a skeleton of any depth is set up without recursion.
    class BoneTransformInit : public Node::NodeTraverser {
    public:
        explicit BoneTransformInit(std::vector<boost::shared_ptr<Node>>& children) : m_children(children) {}
        void visit(const boost::shared_ptr<Node>& child) override { m_children.push_back(child); }

    private:
        std::vector<boost::shared_ptr<Node>>& m_children;
    };
#endif

    typedef std::map<boost::shared_ptr<Node>, boost::shared_ptr<BoneGroup>, SharedPtrCompare<Node>> BoneMap;

    static void checkSkeleton(const boost::shared_ptr<Group>& skeleton);
    void attachSkeleton(const boost::shared_ptr<Group>& skeleton);
    void setSkeleton(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<Group>& skeleton);
    void addBoneGroup(const boost::shared_ptr<Node>& node);
    const BoneGroup* findBoneGroup(const boost::shared_ptr<Node>& bone) const;
    // Adds a range's weight to the per-vertex sums, for the vertices that have them.
    void addWeights(int firstVertex, int numVertices, int weight);
    // The bone's current transform to this mesh: the composites from the skeleton down to it.
    void boneToMeshTransform(const boost::shared_ptr<Node>& bone, Transform& out) const;
    void resetSkinnedVertices(const VertexBuffer& base, VertexBuffer& drawn);
    void accumulateBone(const Transform& composite, const VertexBuffer& base, VertexBuffer& drawn, int firstVertex,
                        int numVertices, int weight, std::string& diagnostics) const;
    // Copies the records, rest transforms and weights of original onto this copy's skeleton.
    void copySkinning(const SkinnedMesh& original);

    boost::shared_ptr<Group> m_skeleton;
    BoneMap m_boneMap;
    std::vector<float> m_inverseWeightSums;
    std::vector<int> m_weightSums;
    int m_skinVertexCount = 0;
    std::vector<boost::shared_ptr<BoneVertexTransform>> m_boneVertexTransforms;
};

}

#endif
