// Alignment: a node's z axis turned towards its z target, then its y axis, about the new z,
// towards the y target.
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Node.h"

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>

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

Transform toRootOf(Node& node)
{
    Transform t;
    node.getToRootTransform(t);
    return t;
}

}

void Node::align(boost::shared_ptr<Node> reference)
{
    if (!reference)
        reference = boost::static_pointer_cast<Node>(shared_from_this());
    // Pre-order over the subtree, without recursion.
    std::vector<boost::shared_ptr<Node>> pending{boost::static_pointer_cast<Node>(shared_from_this())};
    while (!pending.empty()) {
        const boost::shared_ptr<Node> node = pending.back();
        pending.pop_back();
        node->alignSelf(reference);
        ChildLock lock(node->m_childLock);
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            pending.push_back(*it);
    }
}

void Node::alignSelf(const boost::shared_ptr<Node>& reference)
{
    if (m_zTarget == NONE && m_yTarget == NONE)
        return;
    const boost::shared_ptr<Node> root = getRoot();
    if (root != reference->getRoot())
        throw std::invalid_argument("Node.align - z-axis reference is not in the same scene graph as this node");
    // The transforms as they are now: nodes moved since the last World pass, trees drawn only
    // by node passes or never, and the orientations this call gave the node's ancestors.
    root->updateToRootTransform(false, Transform());

    // Root coordinates into the frame the orientation acts in.
    Transform frame;
    if (boost::shared_ptr<Node> parent = getParent())
        parent->getToRootTransform(frame);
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
        zToRoot = toRootOf(*zReference);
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
    const Transform yToRoot = zReference && yReference == zReference ? zToRoot : toRootOf(*yReference);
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
