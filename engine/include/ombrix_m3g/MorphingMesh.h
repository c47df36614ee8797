#ifndef OMBRIX_M3G_MORPHINGMESH_H
#define OMBRIX_M3G_MORPHINGMESH_H

#include "ombrix_m3g/Mesh.h"

#include <vector>

namespace ombrix_m3g {

class VertexArray;

// A mesh whose drawn vertex data is its base vertex buffer blended with a fixed list of morph
// targets, one weight per target. The blend goes into a buffer of the mesh's own and is
// recomputed on the first draw after the weights were set.
class MorphingMesh : public Mesh {
public:
    static boost::shared_ptr<MorphingMesh> create(const boost::shared_ptr<VertexBuffer>& base,
                                                  const boost::shared_ptr<VertexBuffer>* targets, int targetCount,
                                                  const boost::shared_ptr<IndexBuffer>& submesh,
                                                  const boost::shared_ptr<Appearance>& appearance);
    static boost::shared_ptr<MorphingMesh> create(const boost::shared_ptr<VertexBuffer>& base,
                                                  const boost::shared_ptr<VertexBuffer>* targets, int targetCount,
                                                  const boost::shared_ptr<IndexBuffer>* submeshes,
                                                  const boost::shared_ptr<Appearance>* appearances, int count);

    void listReferences(ReferenceList& list) override;
#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    ~MorphingMesh() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    // The morphed buffer, blended anew when the weights were set since the last blend.
    boost::shared_ptr<VertexBuffer> prepareVertexBuffer() override;
    // Picks the morphed geometry, the one that is drawn.
    void pickSubmeshes(const float* origin, const float* direction, const Transform& meshToPicker,
                       RayIntersection* result) override;

    const boost::shared_ptr<VertexBuffer>& getMorphTarget(int index) const;
    int getMorphTargetCount() const { return int(m_targets.size()); }
    // Copies getMorphTargetCount() weights in or out.
    void setWeights(const float* weights);
    void getWeights(float* out) const;

    // The arrays of attribute k (0 positions, 1 normals, 2 colours, 3 + i texture unit i) of
    // every target, or an empty list unless all targets have one of the first one's shape.
    std::vector<boost::shared_ptr<VertexArray>> getTargetArrays(int attribute) const;

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    MorphingMesh();
    void init(const boost::shared_ptr<VertexBuffer>& base, const boost::shared_ptr<VertexBuffer>* targets,
              int targetCount, const boost::shared_ptr<IndexBuffer>& submesh,
              const boost::shared_ptr<Appearance>& appearance);
    void init(const boost::shared_ptr<VertexBuffer>& base, const boost::shared_ptr<VertexBuffer>* targets,
              int targetCount, const boost::shared_ptr<IndexBuffer>* submeshes,
              const boost::shared_ptr<Appearance>* appearances, int count);

private:
    void setTargets(const boost::shared_ptr<VertexBuffer>* targets, int targetCount);
    void copyBaseArrays();
    // An array the blend of attribute k may write: one of this mesh's own, shaped like base.
    const boost::shared_ptr<VertexArray>& blendArray(int attribute, const VertexArray& base);
    void storeResult(int attribute, const boost::shared_ptr<VertexArray>& result);

    std::vector<boost::shared_ptr<VertexBuffer>> m_targets;
    boost::shared_ptr<VertexBuffer> m_morphedVertexBuffer;
    bool m_targetsChanged = true;
    std::vector<float> m_weights;
    bool m_weightsChanged = true;
    // Per attribute, the arrays this mesh made for the blend and nobody else writes.
    std::vector<boost::shared_ptr<VertexArray>> m_blendArrays;
};

}

#endif
