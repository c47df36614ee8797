// Alignment: a node's z axis turned towards its z target, then its y axis, about the new z,
// towards the y target.
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Node.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ombrix_m3g {

namespace {

typedef std::lock_guard<ombrix_ok::OKMutex> ChildLock;

// The target as a homogeneous vector in the reference node's coordinates.
bool targetVector(int target, float* v)
{
    static const float vectors[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    if (target < Node::ORIGIN || target > Node::Z_AXIS)
        return false;
    std::copy(vectors[target - 1], vectors[target - 1] + 4, v);
    return true;
}

// The transform from the root of the node's tree down to the node as the tree stands now,
// composed top-down as a refresh of the cached ones composes it. `path` is scratch space.
Transform currentToRoot(const boost::shared_ptr<Node>& node, std::vector<boost::shared_ptr<Node>>& path)
{
    path.clear();
    for (boost::shared_ptr<Node> at = node, parent = at->getParent(); parent; at = parent, parent = at->getParent())
        path.push_back(at);
    Transform toRoot; // the root's own transform never enters
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        toRoot.postMultiply((*it)->updateCompositeTransform());
    return toRoot;
}

}

// Each node is aimed with the transforms as they are at its turn, without refreshing (or
// reading) the cached ones: the walk goes top-down and carries each node's transform to the
// root, its parent's times its own, so orientations given earlier in this call are seen at
// once; a reference is composed along its own path. One product a node, however the tree is
// shaped.
void Node::align(boost::shared_ptr<Node> reference)
{
    const boost::shared_ptr<Node> top = self();
    if (!reference)
        reference = top;
    std::vector<boost::shared_ptr<Node>> path;
    // toRoots[i] is the transform to the root of a node on the way down; a pending node names
    // its parent's entry, and the entries past it belong to earlier siblings' finished subtrees.
    std::vector<Transform> toRoots;
    const boost::shared_ptr<Node> topParent = getParent();
    toRoots.push_back(topParent ? currentToRoot(topParent, path) : Transform());
    std::vector<std::pair<boost::shared_ptr<Node>, std::size_t>> pending{{top, 0}};
    while (!pending.empty()) {
        const boost::shared_ptr<Node> node = pending.back().first;
        const std::size_t parentEntry = pending.back().second;
        pending.pop_back();
        toRoots.resize(parentEntry + 1);
        node->alignSelf(reference, toRoots[parentEntry], path);
        ChildLock lock(node->m_childLock);
        if (node->m_children.empty())
            continue;
        Transform toRoot; // identity for the tree's root
        if (node != top || topParent) {
            toRoot.set(toRoots[parentEntry]);
            toRoot.postMultiply(node->updateCompositeTransform());
        }
        toRoots.push_back(toRoot);
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            pending.emplace_back(*it, toRoots.size() - 1);
    }
}

void Node::alignSelf(const boost::shared_ptr<Node>& reference, const Transform& parentToRoot,
                     std::vector<boost::shared_ptr<Node>>& path)
{
    if (m_zTarget == NONE && m_yTarget == NONE)
        return;
    const boost::shared_ptr<Node> root = getRoot();
    if (root != reference->getRoot())
        throw std::invalid_argument("Node.align - z-axis reference is not in the same scene graph as this node");

    // Root coordinates into the frame the orientation acts in.
    Transform frame(parentToRoot);
    float translation[3];
    getTranslation(translation);
    frame.postTranslate(translation[0], translation[1], translation[2]);
    frame.invert();

    boost::shared_ptr<Node> zReference;
    Transform zToRoot;
    if (m_zTarget != NONE) {
        zReference = m_zReference.lock();
        if (!zReference)
            zReference = reference;
        if (zReference->getRoot() != root)
            throw std::runtime_error("Node.align - z-axis reference is not in the same scene graph as this node");
        if (zReference.get() == this)
            throw std::runtime_error("Node.align - z-axis reference is aligned to itself or a decendent");
        zToRoot = currentToRoot(zReference, path);
        float v[4];
        if (!targetVector(m_zTarget, v))
            throw std::runtime_error("Node.align -- internal error encountered. Invalid zTarget");
        zToRoot.transform(4, v);
        frame.transform(4, v);
        if (vecLength3(v) == 0.0f) {
            // A target at the node's own origin gives no direction: no turn.
            setOrientation(0.0f, 0.0f, 0.0f, 1.0f);
        } else {
            normalize3(v);
            const float forward[3] = {0.0f, 0.0f, 1.0f};
            float axis[3];
            const float angle = rotationBetween(forward, v, axis);
            if (angle == 180.0f) {
                axis[0] = 0.0f;
                axis[1] = 1.0f;
                axis[2] = 0.0f;
            }
            if (angle != 0.0f) {
                setOrientation(angle, axis[0], axis[1], axis[2]);
                // Root coordinates into the turned frame: the inverse turn comes after the frame.
                Transform turned;
                turned.postRotate(-angle, axis[0], axis[1], axis[2]);
                turned.postMultiply(frame);
                frame = turned;
            } else {
                setOrientation(0.0f, 0.0f, 0.0f, 1.0f);
            }
        }
    } else {
        setOrientation(0.0f, 0.0f, 0.0f, 1.0f);
    }

    if (m_yTarget == NONE)
        return;
    boost::shared_ptr<Node> yReference = m_yReference.lock();
    if (!yReference)
        yReference = reference;
    if (yReference->getRoot() != root)
        throw std::runtime_error("Node.align - y-axis reference is not in the same scene graph as this node");
    if (yReference.get() == this)
        throw std::runtime_error("Node.align - y-axis reference is aligned to itself or a decendent");
    const Transform yToRoot = zReference && yReference == zReference ? zToRoot : currentToRoot(yReference, path);
    float v[4];
    if (!targetVector(m_yTarget, v))
        throw std::runtime_error("Node.align -- internal error encountered. Invalid yTarget");
    yToRoot.transform(4, v);
    frame.transform(4, v);
    v[2] = 0.0f;
    if (vecLength3(v) == 0.0f) {
        std::fputs("y mag == 0 \n", stdout);
        std::fflush(stdout);
        return;
    }
    normalize3(v);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float axis[3];
    const float angle = rotationBetween(up, v, axis);
    if (angle == 180.0f) {
        // Straight down: turn half way round the z axis.
        axis[0] = 0.0f;
        axis[1] = 0.0f;
        axis[2] = 1.0f;
    }
    if (angle != 0.0f)
        postRotate(angle, axis[0], axis[1], axis[2]);
}

}
