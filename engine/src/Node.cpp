/*
 * Implements the scene-graph node: a tree of shared-pointer children with a parent link and a
 * weakly held root, kept consistent by addChild, removeChild and updateSceneGraphInfo. Each node
 * caches its transform to the root. Moving a subtree or changing a transform marks nodes stale and
 * sets m_subtreeDirty up the ancestor chain; updateToRootTransform later walks down only through
 * changed or dirty branches to recompute them. Each node's child list is guarded by its own
 * m_childLock. Walks over whole subtrees use explicit stacks instead of recursion, and alignment
 * references are held weakly and checked against the tree when set.
 */
#include "ombrix_m3g/Node.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/MorphingMesh.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/Sprite3D.h"
#include "ombrix_m3g/World.h"

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace ombrix_m3g {

namespace {

typedef std::lock_guard<ombrix_ok::OKMutex> ChildLock;

const uint8_t FILE_ALIGNMENT_BASE = 144; // a file's NONE; its other targets follow in order

// Throws unless the two alignment settings can be told apart.
void checkAlignmentConfiguration(const boost::shared_ptr<Node>& zRef, int zTarget, const boost::shared_ptr<Node>& yRef,
                                 int yTarget)
{
    // Both axes may share a reference and a target only when that target is NONE.
    if (zRef == yRef && zTarget == yTarget && zTarget != Node::NONE)
        throw std::invalid_argument("Invalid configuration of alignment.  zRef == yRef and zTarget == yTarget != NONE");
}

const char* alignmentTargetName(int target)
{
    static const char* const names[] = {"NONE", "ORGIN", "X_AXIS", "Y_AXIS", "Z_AXIS"};
    // Targets outside NONE to Z_AXIS print as UNKNOWN instead of reading past the table.
    return target >= Node::NONE && target <= Node::Z_AXIS ? names[target] : "UNKNOWN";
}

// The word printTree shows for a node's class.
const char* classWord(const Node& node)
{
    // More specific classes are tested before the ones they derive from, such as MorphingMesh
    // before Mesh, so each node gets its most specific word.
    if (dynamic_cast<const World*>(&node))
        return "World";
    if (dynamic_cast<const Group*>(&node))
        return "Group";
    if (dynamic_cast<const SkinnedMesh*>(&node))
        return "SkinnedMesh";
    if (dynamic_cast<const MorphingMesh*>(&node))
        return "MorphingMesh";
    if (dynamic_cast<const Mesh*>(&node))
        return "Mesh";
    if (dynamic_cast<const Camera*>(&node))
        return "Camera";
    if (dynamic_cast<const Light*>(&node))
        return "Light";
#ifdef OMBRIX_M3G_DESKTOP
    if (dynamic_cast<const Sprite3D*>(&node))
        return "Sprite3D";
#endif
    return "Node";
}

}

#ifdef OMBRIX_M3G_DESKTOP
Node::NodeTraverser::~NodeTraverser() {}
#endif

Node::Node() {}

// Children that die with this node are taken apart here, one after the other, so that
// destroying a tree of any depth never recurses. A child held elsewhere outlives its parent and
// is detached as removeChild detaches one: it becomes its subtree's root, and the subtree's
// transforms to the root are recomputed under it, no longer under the dead ancestors.
Node::~Node()
{
    std::vector<boost::shared_ptr<Node>> pending;
    // pending takes over the whole child list, so this node's own vector is already empty while
    // its children are taken apart.
    pending.swap(m_children);
    while (!pending.empty()) {
        boost::shared_ptr<Node> child = std::move(pending.back());
        pending.pop_back();
        // A use count of one means pending held the only reference, so the child dies at the end
        // of this iteration. Its children are moved out first, so its own destructor finds an
        // empty list.
        if (child.use_count() == 1) {
            ChildLock lock(child->m_childLock);
            for (auto& grandchild : child->m_children)
                pending.push_back(std::move(grandchild));
            child->m_children.clear();
        } else {
            child->updateSceneGraphInfo(boost::shared_ptr<Node>());
        }
    }
}

boost::shared_ptr<Node> Node::self()
{
    // The node must already be owned by a shared pointer; init and load depend on that.
    return boost::static_pointer_cast<Node>(shared_from_this());
}

// Shared by init and load: a new or loaded node renders, can be picked, is fully opaque, has no
// alignment and has scope -1.
void Node::resetNodeSettings()
{
    m_inheritedRenderingEnabled = true;
    m_pickingEnabled = true;
    m_renderingEnabled = true;
    m_alphaFactor = 1.0f;
    m_zTarget = NONE;
    m_yTarget = NONE;
    m_scope = -1;
}

void Node::init()
{
    Transformable::init();
    // A new node is its own root until it joins a parent.
    m_root = self();
    resetNodeSettings();
}

void Node::resetToDefaults()
{
    Object3D::resetToDefaults();
    m_pickingEnabled = true;
    m_renderingEnabled = true;
}

void Node::setRenderingEnable(bool enable)
{
    m_renderingEnabled = enable;
}

// The accepted range is 0 to 1 inclusive; 1.5 throws.
void Node::setAlphaFactor(float alphaFactor)
{
    if (!(alphaFactor >= 0.0f && alphaFactor <= 1.0f)) // NaN fails too
        throw std::invalid_argument("Node.setAlphaFactor  invalid value for alphaFactor arg.");
    m_alphaFactor = alphaFactor;
}

boost::shared_ptr<Node> Node::getRoot()
{
    // The recorded root is weak; while it lives, it is returned without walking.
    if (boost::shared_ptr<Node> root = m_root.lock())
        return root;
    // If the recorded root has expired, the top of the parent chain is found by climbing.
    boost::shared_ptr<Node> top = self();
    while (boost::shared_ptr<Node> parent = top->getParent())
        top = parent;
    return top;
}

bool Node::isDescendantOf(const Node* node) const
{
    // A node counts as its own descendant; hold keeps each parent alive while its raw pointer is
    // used.
    const Node* current = this;
    boost::shared_ptr<Node> hold;
    while (current != nullptr) {
        if (current == node)
            return true;
        hold = current->getParent();
        current = hold.get();
    }
    return false;
}

void Node::addChild(const boost::shared_ptr<Node>& child)
{
    if (!child)
        throw std::invalid_argument("child is null.");
    if (child.get() == this)
        throw std::invalid_argument("Attempt to add this Node as own child");
    if (dynamic_cast<World*>(child.get()))
        throw std::invalid_argument("Child is a instance of World and must remain the root of the scene.");
    const boost::shared_ptr<Node> parent = child->getParent();
    // Adding a child to the parent it already has does nothing.
    if (parent.get() == this)
        return;
    // A node under another parent must be removed there first.
    if (parent)
        throw std::invalid_argument("Attempt to add a child that already has a parent");
    // Only a parentless node can close a cycle, and it is an ancestor only as the top of this
    // node's chain, which getRoot finds even when a recorded root has expired.
    if (getRoot() == child)
        throw std::invalid_argument("child is an ancestor of this Patch");
    {
        ChildLock lock(m_childLock);
        m_children.push_back(child);
    }
    // The child's new root and stale flags are set after this node's lock is released; that walk
    // takes the locks of the child and its descendants.
    child->updateSceneGraphInfo(self());
}

void Node::removeChild(const boost::shared_ptr<Node>& child)
{
    if (!child)
        return;
    {
        ChildLock lock(m_childLock);
        auto it = std::find(m_children.begin(), m_children.end(), child);
        if (it == m_children.end())
            return;
        m_children.erase(it);
    }
    // updateSceneGraphInfo with an empty parent makes the child the root of its own subtree and
    // marks that subtree stale.
    child->m_parent.reset();
    child->updateSceneGraphInfo(boost::shared_ptr<Node>());
}

int Node::getChildCount()
{
    ChildLock lock(m_childLock);
    return int(m_children.size());
}

boost::shared_ptr<Node> Node::getChild(int index)
{
    ChildLock lock(m_childLock);
    // The unsigned cast turns a negative index into a huge one, so -1 fails the same check as an
    // index that is too large.
    if (unsigned(index) >= m_children.size())
        throw std::out_of_range("child index must be non-negative and less than the size of the child array");
    return m_children[unsigned(index)];
}

// Called for each node before its recorded root changes, while m_root still holds the old one; it
// does nothing at this level.
void Node::rootChanging(const boost::shared_ptr<Node>&) {}

// Pre-order over the subtree without recursion, so that a tree of any depth can be moved.
template <typename Visit>
void Node::forEachInSubtree(Visit visit)
{
    std::vector<Node*> pending{this};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        visit(*node);
        ChildLock lock(node->m_childLock);
        // Children are pushed in reverse, so they are popped in their stored order. A node's lock
        // is held only while its children are pushed, not during visit.
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            pending.push_back(it->get());
    }
}

void Node::setRoot(const boost::shared_ptr<Node>& root)
{
    // Works like updateSceneGraphInfo but leaves parent links and transform flags untouched.
    forEachInSubtree([&root](Node& node) {
        node.rootChanging(root);
        node.m_root = root;
    });
}

// One walk over the moved subtree: each node learns its root and is marked stale once.
void Node::updateSceneGraphInfo(const boost::shared_ptr<Node>& parent)
{
    if (parent.get() == this)
        throw std::invalid_argument("Node.updateSceneGraphInfo( )  --  incorrect update to parent.. setting parent = this");
    // The parent link is set before the walk, so setTransformChanged on this node reaches the new
    // parent and marks the branches above it dirty.
    m_parent = parent;
    // A detached node becomes the root of its own subtree.
    const boost::shared_ptr<Node> root = parent ? parent->getRoot() : self();
    forEachInSubtree([&root](Node& node) {
        node.rootChanging(root);
        node.m_root = root;
        node.setTransformChanged(true);
    });
}

#ifdef OMBRIX_M3G_DESKTOP
void Node::traverseChildren(NodeTraverser& visitor)
{
    ChildLock lock(m_childLock);
    for (const auto& child : m_children)
        visitor.visit(child);
}
#endif

void Node::setTransformChanged(bool changed)
{
    Transformable::setTransformChanged(changed);
    if (changed) {
        // A changed node makes its parent's branch dirty, so a later refresh goes down to it.
        // Clearing the flag leaves the ancestors alone.
        if (boost::shared_ptr<Node> parent = getParent())
            parent->setSubtreeDirty(true);
    }
}

void Node::setSubtreeDirty(bool dirty)
{
    // Upward, stopping at the first ancestor that already has the value.
    boost::shared_ptr<Node> hold;
    Node* node = this;
    // For example, if the grandparent is already dirty, the walk sets this node and its parent,
    // then stops there.
    while (node != nullptr && node->m_subtreeDirty != dirty) {
        node->m_subtreeDirty = dirty;
        hold = node->getParent();
        node = hold.get();
    }
}

// Without recursion, so that a tree of any depth can be refreshed.
bool Node::updateToRootTransform(bool parentChanged, const Transform& parentToRoot)
{
    struct Step {
        Node* node;
        bool parentChanged;
        const Transform* parentToRoot;
    };
    // Each step carries its parent's changed flag and a pointer to the parent's to-root transform.
    // That transform lives in the parent node, so it stays valid while the children are processed.
    std::vector<Step> pending{{this, parentChanged, &parentToRoot}};
    bool result = false;
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        Node& node = *step.node;
        // A node is recomputed when it, or any ancestor on this walk, changed.
        const bool changed = step.parentChanged || node.isTransformChanged();
        if (changed) {
            // A parentless node is the root, and its to-root transform is identity.
            if (node.getParent()) {
                node.m_toRootTransform.set(*step.parentToRoot);
                node.m_toRootTransform.postMultiply(node.updateCompositeTransform());
            } else {
                node.m_toRootTransform.setIdentity();
            }
            node.setTransformChanged(false);
        }
        // Children are visited only below a changed node or a dirty branch; clean branches are
        // skipped entirely.
        if (changed || node.m_subtreeDirty) {
            ChildLock lock(node.m_childLock);
            for (auto it = node.m_children.rbegin(); it != node.m_children.rend(); ++it)
                pending.push_back({it->get(), changed, &node.m_toRootTransform});
        }
        // Only this node's own flag: an ancestor may still have other dirty subtrees.
        node.m_subtreeDirty = false;
        // The return value reports only whether the starting node's transform was recomputed.
        if (step.node == this)
            result = changed;
    }
    return result;
}

// Refreshes only this node from its parent's to-root transform, without visiting children.
const Transform& Node::refreshToRootTransform(const Transform& parentToRoot)
{
    if (getParent()) {
        m_toRootTransform.set(parentToRoot);
        m_toRootTransform.postMultiply(updateCompositeTransform());
    } else {
        m_toRootTransform.setIdentity();
    }
    setTransformChanged(false);
    // Only this node's own flag: its ancestors may have other subtrees still to refresh.
    m_subtreeDirty = false;
    return m_toRootTransform;
}

boost::shared_ptr<Node> Node::getToRootTransform(Transform& out)
{
    // The cached transform is copied as it stands, possibly stale, with no refresh.
    out.set(m_toRootTransform);
    return getRoot();
}

bool Node::getTransformTo(const boost::shared_ptr<Node>& target, Transform& out)
{
    if (!target)
        throw std::invalid_argument("The target of getTransformTo is null");
    const boost::shared_ptr<Node> root = getRoot();
    // Nodes in different trees have no transform between them.
    if (root != target->getRoot())
        return false;
    // Every stale transform in the shared tree is refreshed before the caches are read.
    root->updateToRootTransform(false, Transform());

    // The result maps this node's space into the target's: the inverse of the target's to-root
    // transform times this node's. For example, with this node translated by (1,0,0) and the
    // target by (3,0,0) from the root, the result translates by (-2,0,0). The root's own to-root
    // transform is identity, so its factor is left out.
    Transform result;
    if (target.get() == this) {
        // identity
    } else if (target == root) {
        result.set(m_toRootTransform);
    } else {
        result.set(target->m_toRootTransform);
        result.invert();
        if (root.get() != this)
            result.postMultiply(m_toRootTransform);
    }
    out.set(result);
    return true;
}

void Node::storeAlignment(const boost::shared_ptr<Node>& zRef, int zTarget, const boost::shared_ptr<Node>& yRef,
                          int yTarget)
{
    m_zTarget = zTarget;
    m_yTarget = yTarget;
    m_yReference = yRef;
    m_zReference = zRef;
}

void Node::setAlignment(const boost::shared_ptr<Node>& zRef, int zTarget, const boost::shared_ptr<Node>& yRef,
                        int yTarget)
{
    const boost::shared_ptr<Node> root = getRoot();
    // Each reference must share this node's root, and must be neither this node nor below it.
    if (zRef) {
        if (zRef->getRoot() != root)
            throw std::invalid_argument("Node.setAlignment -- no common ancestors between this node and zRef");
        if (zRef->isDescendantOf(this))
            throw std::invalid_argument(" zRef is this node or a descendant of this node");
    }
    if (yRef) {
        if (yRef->getRoot() != root)
            throw std::invalid_argument("Node.setAlignment -- no common ancestors between this node and yRef");
        if (yRef->isDescendantOf(this))
            throw std::invalid_argument(" yRef is this node or a descendant of this node");
    }
    checkAlignmentConfiguration(zRef, zTarget, yRef, yTarget);
    // Alignment is stored only after every check passes.
    storeAlignment(zRef, zTarget, yRef, yTarget);
}

int Node::getAlignmentTarget(int axis) const
{
    // Only Z_AXIS and Y_AXIS have alignment settings; any other axis throws.
    if (axis == Z_AXIS)
        return m_zTarget;
    if (axis == Y_AXIS)
        return m_yTarget;
    throw std::invalid_argument("Node.getAlignment( )  -- axis not valid. ");
}

boost::shared_ptr<Node> Node::getAlignmentReference(int axis) const
{
    // A reference whose node no longer exists reads as null.
    if (axis == Z_AXIS)
        return m_zReference.lock();
    if (axis == Y_AXIS)
        return m_yReference.lock();
    throw std::invalid_argument("Node.getAlignment( )  -- axis not valid. ");
}

void Node::listReferences(ReferenceList& list)
{
    Object3D::listReferences(list);
    // Children are listed after the base class's references, under the child lock.
    ChildLock lock(m_childLock);
    for (const auto& child : m_children)
        list.append(child, "Node::getReferences: maxReferences exceeded.");
}

boost::shared_ptr<Object3D> Node::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = Group::create();
    Node* copy = duplicateNodePart(target);
    // Only a copy that is a Group receives copies of the children.
    if (copy != nullptr && dynamic_cast<Group*>(copy) != nullptr)
        duplicateChildren(*copy);
    return target;
}

Node* Node::duplicateNodePart(const boost::shared_ptr<Object3D>& target)
{
    Transformable::duplicateImpl(target);
    Node* copy = dynamic_cast<Node*>(target.get());
    // A target that is not a Node keeps only the Transformable part.
    if (copy == nullptr)
        return nullptr;
    // The copy is marked dirty so that its first refresh goes down into it.
    copy->setSubtreeDirty(true);
    copy->setAlphaFactor(m_alphaFactor);
    copy->setPickingEnable(m_pickingEnabled);
    copy->setRenderingEnable(m_renderingEnabled);
    copy->setScope(m_scope);
    // The copy has no parent yet, so the scene-graph checks of setAlignment could only fail;
    // the references are carried over as a file load would set them.
    const boost::shared_ptr<Node> zRef = m_zReference.lock();
    const boost::shared_ptr<Node> yRef = m_yReference.lock();
    checkAlignmentConfiguration(zRef, m_zTarget, yRef, m_yTarget);
    copy->storeAlignment(zRef, m_zTarget, yRef, m_yTarget);
    return copy;
}

// Plain groups below are copied here level by level rather than through their own duplicate,
// so that a tree of any depth is copied without recursion; each copy joins a parent that has
// no children of its own yet, so no subtree is walked twice. Other node classes copy
// themselves as they do alone.
void Node::duplicateChildren(Node& copy)
{
    // Pairs each source node whose children still need copying with the copy that receives them.
    std::vector<std::pair<Node*, boost::shared_ptr<Node>>> pending{{this, copy.self()}};
    while (!pending.empty()) {
        Node* const source = pending.back().first;
        const boost::shared_ptr<Node> destination = std::move(pending.back().second);
        pending.pop_back();
        std::vector<boost::shared_ptr<Node>> children;
        {
            ChildLock lock(source->m_childLock);
            // The child list is copied under the lock and walked after release, so no lock of the
            // source is held while children are duplicated and attached.
            children = source->m_children;
        }
        for (const auto& child : children) {
            boost::shared_ptr<Node> childCopy;
            // Only nodes whose exact class is Group are handled here; subclasses have another
            // typeid and go through their own duplicate.
            if (typeid(*child) == typeid(Group)) {
                childCopy = Group::create();
                child->duplicateNodePart(childCopy);
                pending.emplace_back(child.get(), childCopy);
            } else {
                childCopy = boost::static_pointer_cast<Node>(child->duplicate());
            }
            // Each copy is new and parentless, so addChild's checks pass.
            destination->addChild(childCopy);
        }
    }
}

void Node::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Transformable::load(stream, objects);
    // A loaded node starts as its own root with default settings, before the file's values
    // overwrite them.
    m_root = self();
    resetNodeSettings();

    setRenderingEnable(stream.readBoolean());
    setPickingEnable(stream.readBoolean());
    // The alpha byte scales to the 0 to 1 range: 255 gives 1.0 and 128 about 0.502.
    setAlphaFactor(float(stream.readByte() / 255.0));
    setScope(int(stream.readUInt32()));
    // Alignment data follows only when this flag is set; otherwise the defaults from
    // resetNodeSettings stay.
    if (!stream.readBoolean())
        return;
    // A byte equal to FILE_ALIGNMENT_BASE becomes target 0.
    const int zTarget = int(stream.readByte()) - FILE_ALIGNMENT_BASE;
    const int yTarget = int(stream.readByte()) - FILE_ALIGNMENT_BASE;
    // Either alignment reference may be null in the file.
    const boost::shared_ptr<Node> zRef = resolveReference<Node>(
        objects, stream.readUInt32(), "Node: file loader... invalid zTarget reference index",
        "Node:  file loader... invlalid Z reference node", NullReference::Allowed);
    const boost::shared_ptr<Node> yRef = resolveReference<Node>(
        objects, stream.readUInt32(), "Node: file loader... invalid yTarget reference index",
        "Node: file loader... invalid Y reference node", NullReference::Allowed);
    // The file's settings get the same distinctness check as setAlignment, but not its scene-graph
    // checks.
    checkAlignmentConfiguration(zRef, zTarget, yRef, yTarget);
    storeAlignment(zRef, zTarget, yRef, yTarget);
}

void Node::print()
{
    Transformable::print();
    printLine("Node Object");
    printLine("===========");
    printField("EnableRendering: %u", unsigned(m_renderingEnabled));
    printField("EnablePicking:   %u", unsigned(m_pickingEnabled));
    printField("AlphaFactor: %8.4f", m_alphaFactor);
    printField("Scope: %u", unsigned(m_scope));
    printField("%s %s", "zTarget:", alignmentTargetName(m_zTarget));
    printField("%s %s", "yTarget:", alignmentTargetName(m_yTarget));
    if (boost::shared_ptr<Node> zRef = m_zReference.lock())
        printField("zAlignementRef ID: %u", unsigned(zRef->getUserID()));
    if (boost::shared_ptr<Node> yRef = m_yReference.lock())
        printField("yAlignementRef ID: %u", unsigned(yRef->getUserID()));
}

// Without recursion, so that a tree of any depth can be printed.
void Node::printTree(int depth)
{
    std::vector<std::pair<Node*, int>> pending{{this, depth}};
    while (!pending.empty()) {
        Node& node = *pending.back().first;
        const int level = pending.back().second;
        pending.pop_back();
        // Each level above 1 adds four spaces: depth 1 prints flush, depth 3 is indented by eight.
        for (int indent = 2; indent <= level; ++indent)
            std::fputs("    ", stdout);
        std::printf("+---%s (%s, %s, %s)\n", classWord(node), "false", node.isTransformChanged() ? "true" : "false",
                    node.m_subtreeDirty ? "true" : "false");
        ChildLock lock(node.m_childLock);
        // Children are pushed in reverse, so each prints after its parent in stored order, one
        // level deeper.
        for (auto it = node.m_children.rbegin(); it != node.m_children.rend(); ++it)
            pending.emplace_back(it->get(), level + 1);
    }
}

}
