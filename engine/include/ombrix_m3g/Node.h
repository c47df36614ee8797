#ifndef OMBRIX_M3G_NODE_H
#define OMBRIX_M3G_NODE_H

#include "ombrix_m3g/OKMutex.h"
#include "ombrix_m3g/Transformable.h"

#include <boost/weak_ptr.hpp>

#include <vector>

namespace ombrix_m3g {

class AlignmentReferences;
class Camera;
class Mesh;
class RayIntersection;

// Base of every scene-graph object. Holds what makes a tree out of nodes (children, weak links
// to the parent and the root, the cached transform from the root down to the node) and the
// per-node settings: rendering and picking enables, alpha factor, scope and alignment.
class Node : public Transformable {
public:
    // Alignment targets, as the engine codes them (a file stores them plus 144).
    enum AlignmentTarget { NONE = 0, ORIGIN = 1, X_AXIS = 2, Y_AXIS = 3, Z_AXIS = 4 };

#ifdef OMBRIX_M3G_DESKTOP
    // Visitor of a node's direct children (traverseChildren).
    class NodeTraverser {
    public:
        virtual ~NodeTraverser();
        virtual void visit(const boost::shared_ptr<Node>& child) = 0;
    };
#endif

    void listReferences(ReferenceList& list) override;
    void print() override;
    ~Node() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    void resetToDefaults() override;
    void setTransformChanged(bool changed) override;

    virtual void setRenderingEnable(bool enable);
    virtual void addChild(const boost::shared_ptr<Node>& child);
    virtual void removeChild(const boost::shared_ptr<Node>& child);
    virtual int getChildCount();
    virtual boost::shared_ptr<Node> getChild(int index);
    // Picks the nearest mesh of this subtree hit by a ray in this node's coordinates; with a
    // null result a record of its own is used. True when something was hit.
    virtual bool pick(int scope, float ox, float oy, float oz, float dx, float dy, float dz, RayIntersection* result);
    virtual void setRoot(const boost::shared_ptr<Node>& root);

    boost::shared_ptr<Node> getParent() const { return m_parent.lock(); }
    // The topmost ancestor. When the recorded root has died while this node lives on, the
    // topmost live ancestor stands for it, so an expired root is never taken for a tree.
    boost::shared_ptr<Node> getRoot();
    void updateSceneGraphInfo(const boost::shared_ptr<Node>& parent);
    bool isDescendantOf(const Node* node) const;
#ifdef OMBRIX_M3G_DESKTOP
    void traverseChildren(NodeTraverser& visitor);
#endif

    bool isRenderingEnabled() const { return m_renderingEnabled; }
    void setPickingEnable(bool enable) { m_pickingEnabled = enable; }
    bool isPickingEnabled() const { return m_pickingEnabled; }
    void setAlphaFactor(float alphaFactor);
    float getAlphaFactor() const { return m_alphaFactor; }
    void setScope(int scope) { m_scope = scope; }
    int getScope() const { return m_scope; }

    bool getTransformTo(const boost::shared_ptr<Node>& target, Transform& out);
    boost::shared_ptr<Node> getToRootTransform(Transform& out);
    bool updateToRootTransform(bool parentChanged, const Transform& parentToRoot);
    // The same for this node alone, under a parent whose to-root transform is up to date: the
    // renderer's collection visits every node itself.
    const Transform& refreshToRootTransform(const Transform& parentToRoot);
    void setSubtreeDirty(bool dirty);
    bool isSubtreeDirty() const { return m_subtreeDirty; }

    void setAlignment(const boost::shared_ptr<Node>& zRef, int zTarget, const boost::shared_ptr<Node>& yRef,
                      int yTarget);
    int getAlignmentTarget(int axis) const;
    boost::shared_ptr<Node> getAlignmentReference(int axis) const;
    // Turns this node and its descendants towards their alignment targets; an empty
    // reference stands for this node.
    void align(boost::shared_ptr<Node> reference);

    // A pick through a point (0..1, top left at 0, 0) of a camera's viewport.
    bool pickThroughCamera(int scope, float x, float y, const boost::shared_ptr<Camera>& camera,
                           RayIntersection* result);

    // Effective flags of the current frame, written by the renderer's collection pass.
    bool isInheritedRenderingEnabled() const { return m_inheritedRenderingEnabled; }
    void setInheritedRenderingEnabled(bool enabled) { m_inheritedRenderingEnabled = enabled; }
    float getInheritedAlphaFactor() const { return m_inheritedAlphaFactor; }
    void setInheritedAlphaFactor(float alphaFactor) { m_inheritedAlphaFactor = alphaFactor; }

    void printTree(int depth);

#ifdef OMBRIX_M3G_HANDSET
    // The node's place in the pre-order numbering of the skeleton it was last set up in; -1
    // before any. Written only by the fixed-point skinning's set-up.
    int getBoneIndex() const { return m_boneIndex; }
    void setBoneIndex(int index) { m_boneIndex = index; }
#endif

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    Node();
    void init();
    // Called on each node of a subtree that moves to another root, before the link changes.
    virtual void rootChanging(const boost::shared_ptr<Node>& newRoot);

private:
    boost::shared_ptr<Node> self();
    void resetNodeSettings();
    template <typename Visit>
    void forEachInSubtree(Visit visit);
    // duplicateImpl without the children: the Transformable and Node fields.
    Node* duplicateNodePart(const boost::shared_ptr<Object3D>& target);
    void duplicateChildren(Node& copy);
    // Appends the meshes of node's subtree that can be picked in this scope.
    static void collectPickables(const boost::shared_ptr<Node>& node, int scope,
                                 std::vector<boost::shared_ptr<Node>>& pending,
                                 std::vector<boost::shared_ptr<Mesh>>& pickList);
    // This node's own alignment, under a parent whose transform to the root is `parentToRoot`,
    // aiming through the references' transforms of this align call.
    void alignSelf(const boost::shared_ptr<Node>& reference, const Transform& parentToRoot,
                   AlignmentReferences& references);
    void storeAlignment(const boost::shared_ptr<Node>& zRef, int zTarget, const boost::shared_ptr<Node>& yRef,
                        int yTarget);

    bool m_inheritedRenderingEnabled = true;
    Transform m_toRootTransform;
    bool m_subtreeDirty = false;
    float m_inheritedAlphaFactor = 1.0f;
    std::vector<boost::shared_ptr<Node>> m_children;
    boost::weak_ptr<Node> m_parent;
    bool m_pickingEnabled = true;
    bool m_renderingEnabled = true;
    float m_alphaFactor = 1.0f;
    boost::weak_ptr<Node> m_zReference;
    int m_zTarget = NONE;
    boost::weak_ptr<Node> m_yReference;
    int m_yTarget = NONE;
    int m_scope = -1;
    boost::weak_ptr<Node> m_root;
    ombrix_ok::OKMutex m_childLock;
#ifdef OMBRIX_M3G_HANDSET
    int m_boneIndex = -1;
#endif
};

}

#endif
