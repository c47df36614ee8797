#ifndef OMBRIX_M3G_MESH_H
#define OMBRIX_M3G_MESH_H

#include "ombrix_m3g/Node.h"

#include <vector>

namespace ombrix_m3g {

class Appearance;
class IndexBuffer;
class RayIntersection;
class VertexBuffer;

// The node that carries geometry: one vertex buffer shared by its submeshes, and per submesh
// an index buffer with an optional appearance. The mesh registers with each appearance it uses.
class Mesh : public Node {
public:
    static boost::shared_ptr<Mesh> create(const boost::shared_ptr<VertexBuffer>& vertices,
                                          const boost::shared_ptr<IndexBuffer>& submesh,
                                          const boost::shared_ptr<Appearance>& appearance);
    static boost::shared_ptr<Mesh> create(const boost::shared_ptr<VertexBuffer>& vertices,
                                          const boost::shared_ptr<IndexBuffer>* submeshes,
                                          const boost::shared_ptr<Appearance>* appearances, int count);

    void listReferences(ReferenceList& list) override;
#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Mesh() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    // The vertex data to draw now: the mesh's own, or the morphed or skinned result.
    virtual boost::shared_ptr<VertexBuffer> prepareVertexBuffer();
    // Tests the ray against every submesh that has an appearance; a nearer hit records this
    // mesh and the submesh.
    virtual void pickSubmeshes(const float* origin, const float* direction, const Transform& meshToPicker,
                               RayIntersection* result);

    void setAppearance(int index, const boost::shared_ptr<Appearance>& appearance);
    const boost::shared_ptr<Appearance>& getAppearance(int index) const;
    const boost::shared_ptr<IndexBuffer>& getIndexBuffer(int index) const;
    const boost::shared_ptr<IndexBuffer>* getIndexBuffers(int& count) const;
    const boost::shared_ptr<Appearance>* getAppearances(int& count) const;
    const boost::shared_ptr<VertexBuffer>& getVertexBuffer() const { return m_vertexBuffer; }
    const boost::shared_ptr<VertexBuffer>& getDrawVertexBuffer() const { return m_drawVertexBuffer; }
    int getSubmeshCount() const { return int(m_indexBuffers.size()); }

    void dumpVertexBuffer() const;

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Mesh();
    void init(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& submesh,
              const boost::shared_ptr<Appearance>& appearance);
    void init(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>* submeshes,
              const boost::shared_ptr<Appearance>* appearances, int count);
    // The array init without Node::init, shared with the file load.
    void setSubmeshes(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>* submeshes,
                      const boost::shared_ptr<Appearance>* appearances, int count);

    boost::shared_ptr<VertexBuffer> m_drawVertexBuffer;

private:
    boost::shared_ptr<VertexBuffer> m_vertexBuffer;
    std::vector<boost::shared_ptr<IndexBuffer>> m_indexBuffers;
    std::vector<boost::shared_ptr<Appearance>> m_appearances;
};

}

#endif
