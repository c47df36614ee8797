// Alignment: a node's z axis turned towards its z target, then its y axis, about the new z,
// towards the y target.
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Node.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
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

// An axis's reference: the node set for it, while it lives, else the one the call was given.
boost::shared_ptr<Node> referenceOr(const boost::weak_ptr<Node>& set, const boost::shared_ptr<Node>& given)
{
    boost::shared_ptr<Node> node = set.lock();
    return node ? node : given;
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

// Only the nodes of the aligned subtree that have a target turn during one align call, so a node
// none of whose ancestors (nor itself) is one of them keeps its transform to the root for the
// whole call: the usual camera, beside the billboards or above them. Its transform is composed
// once, however deep the node and however many nodes aim at it. Any other reference is composed
// anew at each use, through the orientations given so far.
class AlignmentReferences {
public:
    explicit AlignmentReferences(const Node& alignRoot) : m_alignRoot(alignRoot) {}

    Transform toRoot(const boost::shared_ptr<Node>& node)
    {
        if (m_last == nullptr || m_last->node != node) {
            auto found = m_known.find(node.get());
            if (found == m_known.end()) {
                const bool fixed = !mayTurn(node);
                found = m_known.emplace(node.get(), Known{node, fixed, fixed ? currentToRoot(node, m_path) : Transform()}).first;
            }
            m_last = &found->second;
        }
        return m_last->fixed ? m_last->toRoot : currentToRoot(node, m_path);
    }

private:
    // Whether the node or one of its ancestors is in the aligned subtree and has a target.
    bool mayTurn(const boost::shared_ptr<Node>& node) const
    {
        bool aimed = false;
        for (boost::shared_ptr<Node> at = node; at; at = at->getParent()) {
            aimed = aimed || at->getAlignmentTarget(Node::Z_AXIS) != Node::NONE ||
                    at->getAlignmentTarget(Node::Y_AXIS) != Node::NONE;
            if (at.get() == &m_alignRoot)
                return aimed;
        }
        return false;
    }

    struct Known {
        boost::shared_ptr<Node> node; // held, so that no other node takes its address
        bool fixed;
        Transform toRoot; // when fixed
    };
    const Node& m_alignRoot;
    std::unordered_map<const Node*, Known> m_known;
    const Known* m_last = nullptr;
    std::vector<boost::shared_ptr<Node>> m_path;
};

// Each node is aimed with the transforms as they are at its turn: the walk goes top-down, and a
// node with children stores its transform to the root, its parent's (just computed) times its
// own, before its children aim through it, so orientations given earlier in this call are seen
// at once. One product a node, however the tree is shaped. The stored values are up to date;
// the changed flags stay as they are, so the next refresh recomputes them all the same.
void Node::align(boost::shared_ptr<Node> reference)
{
    if (!reference)
        reference = self();
    AlignmentReferences references(*this);
    const boost::shared_ptr<Node> topParent = getParent();
    const Transform topParentToRoot = topParent ? references.toRoot(topParent) : Transform();
    // A node to align, with its parent's transform to the root. The tree holds the nodes:
    // nothing in the walk changes it.
    std::vector<std::pair<Node*, const Transform*>> pending{{this, &topParentToRoot}};
    while (!pending.empty()) {
        Node& node = *pending.back().first;
        const Transform& parentToRoot = *pending.back().second;
        pending.pop_back();
        node.alignSelf(reference, parentToRoot, references);
        ChildLock lock(node.m_childLock);
        if (node.m_children.empty())
            continue;
        if (&node != this || topParent) {
            node.m_toRootTransform.set(parentToRoot);
            node.m_toRootTransform.postMultiply(node.updateCompositeTransform());
        } else {
            node.m_toRootTransform.setIdentity(); // the tree's root
        }
        for (auto it = node.m_children.rbegin(); it != node.m_children.rend(); ++it)
            pending.emplace_back(it->get(), &node.m_toRootTransform);
    }
}

void Node::alignSelf(const boost::shared_ptr<Node>& reference, const Transform& parentToRoot,
                     AlignmentReferences& references)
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

    // Both references are read as they stand when the node's turn begins: one below the node
    // must not move with the z step's turn before the y step reads it.
    const boost::shared_ptr<Node> zReference = m_zTarget != NONE ? referenceOr(m_zReference, reference) : nullptr;
    const Transform zToRoot = zReference ? references.toRoot(zReference) : Transform();
    const boost::shared_ptr<Node> yReference = m_yTarget != NONE ? referenceOr(m_yReference, reference) : nullptr;
    const Transform yToRoot = !yReference                ? Transform()
                              : yReference == zReference ? zToRoot
                                                         : references.toRoot(yReference);

    if (m_zTarget != NONE) {
        if (zReference->getRoot() != root)
            throw std::runtime_error("Node.align - z-axis reference is not in the same scene graph as this node");
        if (zReference.get() == this)
            throw std::runtime_error("Node.align - z-axis reference is aligned to itself or a decendent");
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
    if (yReference->getRoot() != root)
        throw std::runtime_error("Node.align - y-axis reference is not in the same scene graph as this node");
    if (yReference.get() == this)
        throw std::runtime_error("Node.align - y-axis reference is aligned to itself or a decendent");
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
