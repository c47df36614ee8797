/*
 * Builds a scene node that draws one vertex buffer through one or more submeshes, each an index
 * buffer paired with an appearance slot that may be empty. The create functions wrap a new Mesh in
 * a shared pointer before init runs, because setAppearance needs shared_from_this to register the
 * mesh as a user of each appearance. m_indexBuffers and m_appearances are assigned together with
 * the same length, which picking, printing and duplication rely on when they index both with one
 * counter. m_drawVertexBuffer is the buffer picking tests.
 */
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/IndexBuffer.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <boost/pointer_cast.hpp>

#include <cstdio>
#include <stdexcept>

namespace ombrix_m3g {

Mesh::Mesh() {}

Mesh::~Mesh() {}

boost::shared_ptr<Mesh> Mesh::create(const boost::shared_ptr<VertexBuffer>& vertices,
                                     const boost::shared_ptr<IndexBuffer>& submesh,
                                     const boost::shared_ptr<Appearance>& appearance)
{
    boost::shared_ptr<Mesh> mesh(new Mesh);
    mesh->init(vertices, submesh, appearance);
    return mesh;
}

boost::shared_ptr<Mesh> Mesh::create(const boost::shared_ptr<VertexBuffer>& vertices,
                                     const boost::shared_ptr<IndexBuffer>* submeshes,
                                     const boost::shared_ptr<Appearance>* appearances, int count)
{
    boost::shared_ptr<Mesh> mesh(new Mesh);
    mesh->init(vertices, submeshes, appearances, count);
    return mesh;
}

void Mesh::init(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& submesh,
                const boost::shared_ptr<Appearance>& appearance)
{
    Node::init();
    if (!vertices)
        throw std::invalid_argument("Mesh constructor called with vertices = null");
    if (!submesh)
        throw std::invalid_argument("Mesh constructor called with submesh = null");
    m_vertexBuffer = vertices;
    // The draw buffer starts as a duplicate of the given buffer, made by passing an empty target,
    // which the duplicateImpl methods shown here treat as a request for a fresh object.
    m_drawVertexBuffer = boost::static_pointer_cast<VertexBuffer>(vertices->duplicateImpl(boost::shared_ptr<Object3D>()));
    m_indexBuffers.assign(1, submesh);
    // The slot list is sized to one empty entry first, so setAppearance passes its bounds check
    // for index 0 and finds no earlier appearance to release.
    m_appearances.assign(1, boost::shared_ptr<Appearance>());
    setAppearance(0, appearance);
}

void Mesh::init(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>* submeshes,
                const boost::shared_ptr<Appearance>* appearances, int count)
{
    Node::init();
    setSubmeshes(vertices, submeshes, appearances, count);
}

void Mesh::setSubmeshes(const boost::shared_ptr<VertexBuffer>& vertices,
                        const boost::shared_ptr<IndexBuffer>* submeshes,
                        const boost::shared_ptr<Appearance>* appearances, int count)
{
    if (!vertices)
        throw std::invalid_argument("Mesh constructor called with vertices = null");
    // Only a null array pointer is rejected here; null entries inside the array are caught in the
    // loop below.
    if (submeshes == nullptr)
        throw std::invalid_argument("Mesh constructor called with submesh = null");
    if (count <= 0)
        throw std::invalid_argument("Mesh constructor called with empty submesh array");
    m_indexBuffers.assign(size_t(count), boost::shared_ptr<IndexBuffer>());
    m_appearances.assign(size_t(count), boost::shared_ptr<Appearance>());
    // A null appearances pointer leaves every slot empty; otherwise each of the count entries goes
    // through setAppearance, and any of them may be null.
    if (appearances != nullptr)
        for (int i = 0; i < count; ++i)
            setAppearance(i, appearances[i]);
    for (int i = 0; i < count; ++i) {
        if (!submeshes[i])
            throw std::invalid_argument("Mesh constructor called with submesh array containing null mesh entry");
        m_indexBuffers[size_t(i)] = submeshes[i];
    }
    m_vertexBuffer = vertices;
    m_drawVertexBuffer = boost::static_pointer_cast<VertexBuffer>(vertices->duplicateImpl(boost::shared_ptr<Object3D>()));
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Mesh::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Mesh", shared_from_this());
}
#endif

void Mesh::setAppearance(int index, const boost::shared_ptr<Appearance>& appearance)
{
    // Valid indices run from 0 to the submesh count minus one; with two submeshes, index 2 throws.
    if (index < 0 || size_t(index) >= m_appearances.size())
        throw std::out_of_range("Mesh.setAppearance() the index is out of bounds");
    const boost::shared_ptr<Node> self = boost::static_pointer_cast<Node>(shared_from_this());
    boost::shared_ptr<Appearance>& slot = m_appearances[size_t(index)];
    // The old appearance is released before the new one is registered, so passing the appearance
    // already in the slot removes this mesh as its user and then adds it back.
    if (slot)
        slot->removeUser(self);
    if (appearance)
        appearance->addUser(self);
    slot = appearance;
}

const boost::shared_ptr<Appearance>& Mesh::getAppearance(int index) const
{
    if (index < 0 || size_t(index) >= m_appearances.size())
        throw std::out_of_range("Mesh.getAppearance() the index is out of bounds");
    return m_appearances[size_t(index)];
}

const boost::shared_ptr<IndexBuffer>& Mesh::getIndexBuffer(int index) const
{
    if (index < 0 || size_t(index) >= m_indexBuffers.size())
        throw std::out_of_range("Mesh.getIndexBuffer() the index is out of bounds");
    return m_indexBuffers[size_t(index)];
}

// The returned pointer addresses this mesh's own vector and stays valid only until init or
// setSubmeshes reassigns it.
const boost::shared_ptr<IndexBuffer>* Mesh::getIndexBuffers(int& count) const
{
    count = getSubmeshCount();
    return m_indexBuffers.data();
}

const boost::shared_ptr<Appearance>* Mesh::getAppearances(int& count) const
{
    count = getSubmeshCount();
    return m_appearances.data();
}

boost::shared_ptr<VertexBuffer> Mesh::prepareVertexBuffer()
{
    // The draw buffer becomes the stored vertex buffer itself, replacing the duplicate made in
    // init; MorphingMesh overrides this to return its blended buffer.
    m_drawVertexBuffer = m_vertexBuffer;
    return m_drawVertexBuffer;
}

void Mesh::pickSubmeshes(const float* origin, const float* direction, const Transform& meshToPicker,
                         RayIntersection* result)
{
    // Whatever prepareVertexBuffer last set is tested, or the duplicate from init if it never ran.
    const boost::shared_ptr<VertexBuffer> vertices = m_drawVertexBuffer;
    for (size_t i = 0; i < m_indexBuffers.size(); ++i) {
        // A submesh without an appearance can never be picked.
        if (!m_appearances[i])
            continue;
        const float before = result->getDistance();
        m_indexBuffers[i]->intersectRay(origin, direction, meshToPicker, result, vertices, m_appearances[i]);
        const float after = result->getDistance();
        // A distance of 0 means nothing has been hit yet. A submesh becomes the recorded hit only
        // if its test left a nonzero distance that is the first one or smaller than before. For
        // example, before 5 and after 3 records submesh i, while before 5 and after 5 keeps the
        // earlier hit.
        if (after != 0.0f && (before == 0.0f || after < before))
            result->setIntersected(boost::static_pointer_cast<Node>(shared_from_this()), int(i));
    }
}

void Mesh::listReferences(ReferenceList& list)
{
    Node::listReferences(list);
    // appendArray takes Object3D pointers, so each vector is copied into one of that type.
    // References are listed in this order: the node's, the appearances, the index buffers, then
    // the vertex buffer.
    const std::vector<boost::shared_ptr<Object3D>> appearances(m_appearances.begin(), m_appearances.end());
    const std::vector<boost::shared_ptr<Object3D>> indexBuffers(m_indexBuffers.begin(), m_indexBuffers.end());
    list.appendArray(appearances.data(), int(appearances.size()));
    list.appendArray(indexBuffers.data(), int(indexBuffers.size()));
    list.append(m_vertexBuffer, "Mesh::getReferences: max reference count exceeded.");
}

boost::shared_ptr<Object3D> Mesh::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = create(m_vertexBuffer, m_indexBuffers.data(), m_appearances.data(), getSubmeshCount());
    return Node::duplicateImpl(target);
}

void Mesh::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Node::load(stream, objects);
    const uint32_t vertexIndex = stream.readUInt32();
    // Index 0 is refused before lookup, so a loaded mesh always has a vertex buffer. Appearance
    // references below may resolve to null.
    if (vertexIndex == 0)
        throw std::runtime_error("Mesh: file load... invalid VertexBuffer index reference");
    const boost::shared_ptr<VertexBuffer> vertices = resolveReference<VertexBuffer>(
        objects, vertexIndex, "Mesh: file load... invalid VertexBuffer index reference",
        "Mesh: file load... invalid VertexBuffer being set as attribute");

    const uint32_t count = stream.readUInt32();
    // Each submesh entry read below is two 32-bit indices, eight bytes.
    stream.checkArrayLength(count, 8);
    std::vector<boost::shared_ptr<IndexBuffer>> submeshes;
    std::vector<boost::shared_ptr<Appearance>> appearances;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t submeshIndex = stream.readUInt32();
        if (submeshIndex == 0)
            throw std::runtime_error("Mesh: file load... invalid IndexBuffer index reference");
        submeshes.push_back(resolveReference<IndexBuffer>(objects, submeshIndex,
                                                          "Mesh: file load... invalid IndexBuffer index reference",
                                                          "Mesh: file load... invalid IndexBuffer being set as attribute"));
        appearances.push_back(resolveReference<Appearance>(
            objects, stream.readUInt32(), "Mesh: file load... invalid Appearance index reference",
            "Mesh: file load... invalid Appearance being set as attribute", NullReference::Allowed));
    }
    // An empty list is an empty submesh array, not a missing one.
    static const boost::shared_ptr<IndexBuffer> noSubmesh;
    // setSubmeshes needs a non-null array pointer. An empty list therefore passes noSubmesh with
    // count 0, which is then rejected as an empty array.
    setSubmeshes(vertices, submeshes.empty() ? &noSubmesh : submeshes.data(), appearances.data(), int(count));
}

void Mesh::dumpVertexBuffer() const
{
    // A mesh without a vertex buffer prints nothing.
    if (!m_vertexBuffer)
        return;
    std::printf("Examining the VertexBuffer of a Mesh node : \n");
    m_vertexBuffer->dump();
}

void Mesh::print()
{
    Node::print();
    printLine("Mesh Object");
    printLine("===========");
    // A missing vertex buffer prints as ID 0.
    printField("VertexBuffer ID: %u", m_vertexBuffer ? unsigned(m_vertexBuffer->getUserID()) : 0u);
    printField("SubmeshCount ID: %u", unsigned(getSubmeshCount()));
    for (size_t i = 0; i < m_indexBuffers.size(); ++i) {
        printField("\tIndexBuffer ID: %u", unsigned(m_indexBuffers[i]->getUserID()));
        // An empty slot prints as 0, like an appearance without a user ID.
        printField("\tAppearance ID:  %u", m_appearances[i] ? unsigned(m_appearances[i]->getUserID()) : 0u);
    }
}

}
