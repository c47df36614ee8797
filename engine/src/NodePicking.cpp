// Picking: the meshes of a group's subtree tested against a ray, the nearest hit kept.
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/Node.h"
#include "ombrix_m3g/RayIntersection.h"

#include <boost/pointer_cast.hpp>

#include <memory>
#include <stdexcept>
#include <utility>

namespace ombrix_m3g {

namespace {

bool passes(const Node& node, int scope)
{
    return node.isPickingEnabled() && node.isRenderingEnabled() && (node.getScope() & scope) != 0;
}

// The work lists of a pick, kept from one pick to the next so that picking does not allocate.
// A pick borrows them and hands them back empty, so no mesh is kept alive between picks.
struct PickLists {
    std::vector<boost::shared_ptr<Node>> pending;
    std::vector<boost::shared_ptr<Mesh>> meshes;
};

thread_local PickLists t_spareLists;

class BorrowedPickLists {
public:
    BorrowedPickLists() { std::swap(m_lists, t_spareLists); }
    ~BorrowedPickLists()
    {
        m_lists.pending.clear();
        m_lists.meshes.clear();
        std::swap(m_lists, t_spareLists);
    }
    BorrowedPickLists(const BorrowedPickLists&) = delete;
    BorrowedPickLists& operator=(const BorrowedPickLists&) = delete;
    PickLists* operator->() { return &m_lists; }

private:
    PickLists m_lists;
};

}

// Depth first without recursion: a mesh that passes is a candidate (nothing below it is
// visited); a group that passes is descended; anything else is ignored.
void Node::collectPickables(const boost::shared_ptr<Node>& node, int scope, std::vector<boost::shared_ptr<Node>>& pending,
                            std::vector<boost::shared_ptr<Mesh>>& pickList)
{
    pending.assign(1, node);
    while (!pending.empty()) {
        const boost::shared_ptr<Node> next = pending.back();
        pending.pop_back();
        if (boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(next)) {
            if (passes(*mesh, scope))
                pickList.push_back(mesh);
        } else if (Group* group = dynamic_cast<Group*>(next.get())) {
            if (passes(*group, scope))
                for (int i = group->getChildCount() - 1; i >= 0; --i)
                    pending.push_back(group->getChild(i));
        }
    }
}

bool Node::pick(int scope, float ox, float oy, float oz, float dx, float dy, float dz, RayIntersection* result)
{
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f)
        throw std::invalid_argument("No direction vector specified!");
    getRoot()->updateToRootTransform(false, Transform());
    std::unique_ptr<RayIntersection> temporary;
    if (result == nullptr) {
        temporary.reset(new RayIntersection);
        result = temporary.get();
    }
    const float origin[3] = {ox, oy, oz};
    const float direction[3] = {dx, dy, dz};
    result->setRay(origin, direction);
    result->setDistance(0.0f);

    BorrowedPickLists lists;
    const boost::shared_ptr<Node> self = boost::static_pointer_cast<Node>(shared_from_this());
    collectPickables(self, scope, lists->pending, lists->meshes);
    // The to-root transforms are fresh: each mesh's transform to this node is the inverse of
    // this node's, taken once, times the mesh's own.
    const bool isRoot = !getParent();
    Transform rootToPicker;
    bool haveRootToPicker = isRoot;
    for (const boost::shared_ptr<Mesh>& mesh : lists->meshes) {
        const Node& meshNode = *mesh;
        Transform meshToPicker;
        if (mesh.get() != this) {
            if (!haveRootToPicker) {
                rootToPicker.set(m_toRootTransform);
                rootToPicker.invert();
                haveRootToPicker = true;
            }
            if (isRoot) {
                meshToPicker.set(meshNode.m_toRootTransform);
            } else {
                meshToPicker.set(rootToPicker);
                meshToPicker.postMultiply(meshNode.m_toRootTransform);
            }
        }
        mesh->pickSubmeshes(origin, direction, meshToPicker, result);
    }
    return result->getDistance() != 0.0f;
}

bool Node::pickThroughCamera(int scope, float x, float y, const boost::shared_ptr<Camera>& camera,
                             RayIntersection* result)
{
    if (!camera)
        throw std::invalid_argument("Group.pick called with null camera argument ");
    // The viewport point on the near plane, in normalised device coordinates, y flipped.
    float p[4] = {(x - 0.5f) * 2.0f, (y - 0.5f) * -2.0f, -1.0f, 1.0f};
    Transform unproject;
    const bool parallel = camera->getProjection(unproject) == Camera::PARALLEL;
    unproject.invert();
    unproject.transform(4, p);
    for (float& c : p)
        c /= p[3];
    Transform cameraToNode;
    if (!camera->getTransformTo(boost::static_pointer_cast<Node>(shared_from_this()), cameraToNode))
        cameraToNode.setIdentity();
    cameraToNode.transform(4, p);
    if (parallel) {
        // Parallel rays: from the point on the near plane along the view axis.
        float axis[4] = {0.0f, 0.0f, -1.0f, 0.0f};
        cameraToNode.transform(4, axis);
        return pick(scope, p[0], p[1], p[2], axis[0], axis[1], axis[2], result);
    }
    float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    cameraToNode.transform(4, origin);
    return pick(scope, origin[0], origin[1], origin[2], p[0] - origin[0], p[1] - origin[1], p[2] - origin[2], result);
}

}
