/*
 * Exercises the scene-graph behaviour of Group and related nodes through gtest. It covers parent
 * and child linking and its refusals, the root each node reports, transforms between nodes, dirty
 * flags, duplication, alignment checks and printed output. Small helpers copy a Transform's 16
 * floats out, so results can be compared element by element against products of each node's own
 * composite transform. The deep-chain tests run on a thread with a fixed small stack, so any work
 * that grows the stack with tree depth would crash them. A desktop-only test uses a fake JNI
 * environment to check how a Java peer is built and what it holds.
 */
#include "ExactThrow.h"
#include "OutputCapture.h"
#include "FakeJni.h"
#include "TestObjects.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

using ombrix_m3g::Group;
using ombrix_m3g::Node;
using ombrix_m3g::Transform;

namespace {


// Copies the transform out through get so two transforms can be compared value by value, in
// whatever order get writes them.
std::array<float, 16> rowsOf(const Transform& t)
{
    std::array<float, 16> rows;
    t.get(rows.data());
    return rows;
}

// Uses an absolute tolerance of 1e-4 per element, because composing rotations and scales in floats
// leaves small rounding differences. The failure message names the element index that differs.
void expectTransformNear(const Transform& actual, const Transform& expected)
{
    const auto a = rowsOf(actual);
    const auto e = rowsOf(expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], e[i], 1e-4f) << "element " << i;
}

// Returns the node's own composite transform, which the tests multiply together to build each
// expected chain result.
Transform compositeOf(Node& node)
{
    Transform t;
    node.getCompositeTransform(t);
    return t;
}

// root -> a -> b -> c, each with its own transform.
struct Chain {
    // The four groups are created by the member initialisers, before the constructor body runs, so
    // the constructor can set transforms and link them.
    boost::shared_ptr<Group> root = Group::create();
    boost::shared_ptr<Group> a = Group::create();
    boost::shared_ptr<Group> b = Group::create();
    boost::shared_ptr<Group> c = Group::create();
    // Transforms are set before linking, and every level gets a different kind of transform, so a
    // wrong multiplication order changes the result.
    Chain()
    {
        root->setTranslation(100, 0, 0); // never enters a to-root transform
        a->setTranslation(1, 2, 3);
        b->setOrientation(90, 0, 0, 1);
        b->setScale(2, 2, 2);
        c->setTranslation(0, 1, 0);
        root->addChild(a);
        a->addChild(b);
        b->addChild(c);
    }
};

}

TEST(Node, DefaultsAfterCreate)
{
    // A freshly created node is its own root, so getRoot returns the same shared pointer rather
    // than an empty one.
    auto g = Group::create();
    EXPECT_TRUE(g->isRenderingEnabled());
    EXPECT_TRUE(g->isPickingEnabled());
    EXPECT_EQ(g->getAlphaFactor(), 1.0f);
    EXPECT_EQ(g->getScope(), -1);
    EXPECT_EQ(g->getAlignmentTarget(Node::Z_AXIS), Node::NONE);
    EXPECT_EQ(g->getAlignmentTarget(Node::Y_AXIS), Node::NONE);
    EXPECT_EQ(g->getRoot(), g);
    EXPECT_FALSE(g->getParent());
    EXPECT_EQ(g->getChildCount(), 0);
}

TEST(Node, AddChildRefusalsLeaveTheTreeUnchanged)
{
    // Builds root -> middle -> leaf and a separate other -> foreign, so refusals can be checked
    // against both trees.
    auto root = Group::create();
    auto middle = Group::create();
    auto leaf = Group::create();
    auto other = Group::create();
    auto foreign = Group::create();
    root->addChild(middle);
    middle->addChild(leaf);
    other->addChild(foreign);

    struct Case {
        const char* name;
        boost::shared_ptr<Group> parent;
        boost::shared_ptr<Node> child;
        std::string message;
    };
    // middle is also leaf's ancestor, yet the expected message is the already-has-a-parent one, so
    // that check must come before the ancestor check; root has no parent and so reaches the
    // ancestor check.
    const Case cases[] = {
        {"null", leaf, boost::shared_ptr<Node>(), "child is null."},
        {"self", leaf, leaf, "Attempt to add this Node as own child"},
        {"a World", leaf, ombrix_m3g::World::create(), "Child is a instance of World and must remain the root of the scene."},
        {"own root", leaf, root, "child is an ancestor of this Patch"},
        {"child of another parent", leaf, foreign, "Attempt to add a child that already has a parent"},
        {"ancestor with a parent", leaf, middle, "Attempt to add a child that already has a parent"},
    };
    // After every refused case, all links are checked again, so a partly applied add would show up
    // in the very case that caused it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_EXACT(c.parent->addChild(c.child), std::invalid_argument, c.message);
        EXPECT_EQ(root->getChildCount(), 1);
        EXPECT_EQ(middle->getChildCount(), 1);
        EXPECT_EQ(leaf->getChildCount(), 0);
        EXPECT_EQ(leaf->getParent(), middle);
        EXPECT_EQ(leaf->getRoot(), root);
        EXPECT_EQ(foreign->getParent(), other);
    }
    // Adding a child a second time to the same parent changes nothing.
    middle->addChild(leaf);
    // Re-adding an existing child to the same parent must not throw and must not count the child
    // twice.
    EXPECT_EQ(middle->getChildCount(), 1);
}

// Attaching and detaching must update the root reported by every node of the moved subtree, not
// only by its top node.
TEST(Node, AddAndRemoveRelinkTheWholeSubtree)
{
    auto root = Group::create();
    auto sub = Group::create();
    auto leaf = Group::create();
    sub->addChild(leaf);
    EXPECT_EQ(leaf->getRoot(), sub);

    root->addChild(sub);
    EXPECT_EQ(sub->getParent(), root);
    EXPECT_EQ(sub->getRoot(), root);
    EXPECT_EQ(leaf->getRoot(), root);
    EXPECT_TRUE(leaf->isDescendantOf(root.get()));
    // isDescendantOf counts a node as a descendant of itself.
    EXPECT_TRUE(leaf->isDescendantOf(leaf.get()));
    EXPECT_FALSE(root->isDescendantOf(leaf.get()));

    // Unlike addChild, removeChild ignores a null child silently instead of throwing.
    root->removeChild(boost::shared_ptr<Node>());
    root->removeChild(leaf); // not a direct child: ignored
    EXPECT_EQ(sub->getChildCount(), 1);

    root->removeChild(sub);
    EXPECT_EQ(root->getChildCount(), 0);
    EXPECT_FALSE(sub->getParent());
    // After the detach, sub is a root again and leaf, two levels down, reports sub as well.
    EXPECT_EQ(sub->getRoot(), sub);
    EXPECT_EQ(leaf->getRoot(), sub);
}

// Valid indices are 0 to count-1. With one child, both -1 and 1 fall outside and give the same
// out_of_range message.
TEST(Node, GetChildIndexOutOfRange)
{
    auto g = Group::create();
    g->addChild(Group::create());
    const char* const message = "child index must be non-negative and less than the size of the child array";
    EXPECT_THROW_EXACT(g->getChild(-1), std::out_of_range, message);
    EXPECT_THROW_EXACT(g->getChild(1), std::out_of_range, message);
    EXPECT_TRUE(g->getChild(0));
}

// Accepts the closed range 0 to 1. The valid values are set in a loop that ends on 0.25, so each
// refused value is checked to have left 0.25 in place.
TEST(Node, AlphaFactorAcceptsZeroToOneOnly)
{
    auto g = Group::create();
    for (float ok : {0.0f, 1.0f, 0.25f}) {
        g->setAlphaFactor(ok);
        EXPECT_EQ(g->getAlphaFactor(), ok);
    }
    // NaN fails every comparison, so it is listed explicitly to prove a range check cannot let it
    // through.
    for (float bad : {-0.01f, 1.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(g->setAlphaFactor(bad), std::invalid_argument,
                           "Node.setAlphaFactor  invalid value for alphaFactor arg.");
        EXPECT_EQ(g->getAlphaFactor(), 0.25f);
    }
}

// The to-root transform of c is expected to be a's composite times b's times c's; the root's own
// transform never takes part.
TEST(Node, TransformToFollowsChangesAnywhereInTheChain)
{
    Chain t;
    Transform out;
    ASSERT_TRUE(t.c->getTransformTo(t.root, out));
    Transform expected = compositeOf(*t.a);
    expected.postMultiply(compositeOf(*t.b));
    expected.postMultiply(compositeOf(*t.c));
    expectTransformNear(out, expected);

    // Change the middle node: the cached to-root transforms below it must follow.
    t.b->setOrientation(45, 1, 0, 0);
    // Both b's orientation and its translation change, so a cached to-root result for c that
    // ignored either change would fail the comparison.
    t.b->translate(0, 0, 7);
    // The root changes too, yet the expected product below still leaves it out.
    t.root->setScale(5, 5, 5);
    ASSERT_TRUE(t.c->getTransformTo(t.root, out));
    expected = compositeOf(*t.a);
    expected.postMultiply(compositeOf(*t.b));
    expected.postMultiply(compositeOf(*t.c));
    expectTransformNear(out, expected);

    // Between two inner nodes: inverse(to-root(a)) x to-root(c).
    ASSERT_TRUE(t.c->getTransformTo(t.a, out));
    // a's part cancels between its inverse and c's to-root product, leaving b times c.
    expected = compositeOf(*t.b);
    expected.postMultiply(compositeOf(*t.c));
    expectTransformNear(out, expected);

    // From the root down: the inverse of the target's to-root transform.
    ASSERT_TRUE(t.root->getTransformTo(t.b, out));
    expected = compositeOf(*t.a);
    expected.postMultiply(compositeOf(*t.b));
    expected.invert();
    expectTransformNear(out, expected);
}

TEST(Node, TransformToSelfOtherTreesAndNull)
{
    Chain t;
    Transform out;
    // out starts as a non-identity transform, so the identity check proves the call overwrote it.
    out.postTranslate(9, 9, 9);
    ASSERT_TRUE(t.b->getTransformTo(t.b, out));
    expectTransformNear(out, Transform());

    Transform untouched;
    untouched.postScale(3, 3, 3);
    Transform kept(untouched);
    // For a target in an unconnected tree, the call returns false and must leave the output
    // exactly as it was; this is compared bit for bit, not within a tolerance.
    EXPECT_FALSE(t.c->getTransformTo(Group::create(), kept));
    EXPECT_EQ(rowsOf(kept), rowsOf(untouched));

    // A null target throws, while an unreachable one only returns false.
    EXPECT_THROW_EXACT(t.c->getTransformTo(boost::shared_ptr<Node>(), out), std::invalid_argument,
                       "The target of getTransformTo is null");
}

// Each pass changes both the root's scale and its translation, and the child-to-root result must
// still equal the child's own composite.
TEST(Node, RootsOwnTransformNeverEntersTheResult)
{
    auto root = Group::create();
    auto child = Group::create();
    child->setTranslation(0, 0, 4);
    root->addChild(child);
    for (float s : {1.0f, 3.0f, 0.5f}) {
        root->setScale(s, s, s);
        root->translate(1, 1, 1);
        Transform out;
        ASSERT_TRUE(child->getTransformTo(root, out));
        expectTransformNear(out, compositeOf(*child));
    }
}

TEST(Node, SubtreeDirtyPropagatesUpwardUntilAlreadyMarked)
{
    Chain t;
    Transform out;
    // getTransformTo is called only to bring the chain's cached state up to date before the flags
    // are checked.
    t.c->getTransformTo(t.root, out); // refresh: everything clean
    EXPECT_FALSE(t.root->isSubtreeDirty());
    EXPECT_FALSE(t.b->isSubtreeDirty());
    // Moving c marks b, a and the root as having a dirty subtree. c itself stays clear, since the
    // flag concerns nodes below the one that holds it.
    t.c->translate(1, 0, 0);
    EXPECT_TRUE(t.b->isSubtreeDirty());
    EXPECT_TRUE(t.a->isSubtreeDirty());
    EXPECT_TRUE(t.root->isSubtreeDirty());
    EXPECT_FALSE(t.c->isSubtreeDirty());
}

// Only the inner block holds root and parent. When the block ends they are destroyed, and orphan
// must not go on pointing to them.
TEST(Node, OrphanedNodesStandAsTheirOwnTree)
{
    boost::shared_ptr<Group> orphan = Group::create();
    boost::shared_ptr<Group> grandchild = Group::create();
    orphan->addChild(grandchild);
    {
        auto root = Group::create();
        auto parent = Group::create();
        root->addChild(parent);
        // Removing a node that is not yet a child is ignored rather than refused.
        parent->removeChild(orphan); // not a child yet: nothing happens
        // Build root -> parent -> orphan -> grandchild, then let root and parent go.
        parent->addChild(orphan);
        EXPECT_EQ(grandchild->getRoot(), root);
    }
    // The parent link does not keep the parent alive: once the block's groups are gone, getParent
    // is empty.
    EXPECT_FALSE(orphan->getParent());
    // The dead root is never taken for a tree: the orphan is the top of its own.
    EXPECT_EQ(orphan->getRoot(), orphan);
    EXPECT_EQ(grandchild->getRoot(), orphan);
    Transform out;
    EXPECT_TRUE(grandchild->getTransformTo(orphan, out));
    EXPECT_FALSE(grandchild->getTransformTo(Group::create(), out));
    // An orphan cannot take its own descendant's ancestor as child, nor be adopted twice.
    EXPECT_THROW_EXACT(grandchild->addChild(orphan), std::invalid_argument, "child is an ancestor of this Patch");
    auto adopter = Group::create();
    // Having no parent, orphan can be adopted, and the root of its grandchild follows it to
    // adopter.
    adopter->addChild(orphan);
    EXPECT_EQ(grandchild->getRoot(), adopter);
}

// Animation tracks are listed before children, and each group in insertion order.
TEST(Node, ReferencesAreTracksThenChildren)
{
    auto g = Group::create();
    auto track = ombrix_test::TestTrack::create();
    g->addAnimationTrack(track);
    auto c1 = Group::create();
    auto c2 = Group::create();
    g->addChild(c1);
    g->addChild(c2);
    // A null array with a limit of 0 only asks for the count, so it returns 3 without throwing.
    EXPECT_EQ(g->getReferences(nullptr, 0), 3);
    boost::shared_ptr<ombrix_m3g::Object3D> refs[3];
    EXPECT_EQ(g->getReferences(refs, 3), 3);
    EXPECT_EQ(refs[0], track);
    EXPECT_EQ(refs[1], c1);
    EXPECT_EQ(refs[2], c2);
    // A real array that is smaller than the reference count throws, but with a different message
    // from a limit of 0 given with a non-null array.
    EXPECT_THROW_EXACT(g->getReferences(refs, 2), std::invalid_argument, "Node::getReferences: maxReferences exceeded.");
    EXPECT_THROW_EXACT(g->getReferences(refs, 0), std::invalid_argument, "Reference count from getReferences exceeds max");
}

// c is three levels below the root, so find must search all descendants, not only direct children.
// An unknown ID gives an empty pointer.
TEST(Node, FindSearchesTheChildren)
{
    Chain t;
    t.c->setUserID(42);
    EXPECT_EQ(t.root->find(42), t.c);
    EXPECT_FALSE(t.root->find(43));
}

// Every field set here differs from the defaults checked in DefaultsAfterCreate, so a field the
// copy left at its default would show.
TEST(Node, DuplicateOfAGroupCopiesChildrenInOrder)
{
    auto g = Group::create();
    g->setUserID(1);
    g->setAlphaFactor(0.5f);
    g->setPickingEnable(false);
    g->setRenderingEnable(false);
    g->setScope(6);
    g->setTranslation(1, 2, 3);
    auto c1 = Group::create();
    auto c2 = Group::create();
    c1->setUserID(11);
    c2->setUserID(12);
    auto grandchild = Group::create();
    grandchild->setUserID(111);
    c1->addChild(grandchild);
    g->addChild(c1);
    g->addChild(c2);

    // duplicate returns a base pointer; the dynamic cast checks that the copy is still a Group.
    auto copy = boost::dynamic_pointer_cast<Group>(g->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, g);
    EXPECT_EQ(copy->getUserID(), 1);
    EXPECT_EQ(copy->getAlphaFactor(), 0.5f);
    EXPECT_FALSE(copy->isPickingEnabled());
    EXPECT_FALSE(copy->isRenderingEnabled());
    EXPECT_EQ(copy->getScope(), 6);
    EXPECT_FALSE(copy->getParent());
    ASSERT_EQ(copy->getChildCount(), 2);
    // The children are new objects in their original order, linked to copy. The grandchild reports
    // copy as its root too.
    auto d1 = copy->getChild(0);
    auto d2 = copy->getChild(1);
    EXPECT_NE(d1, c1);
    EXPECT_EQ(d1->getUserID(), 11);
    EXPECT_EQ(d2->getUserID(), 12);
    EXPECT_EQ(d1->getParent(), copy);
    EXPECT_EQ(d1->getRoot(), copy);
    ASSERT_EQ(d1->getChildCount(), 1);
    EXPECT_EQ(d1->getChild(0)->getUserID(), 111);
    EXPECT_EQ(d1->getChild(0)->getRoot(), copy);
    // The originals stay where they were.
    EXPECT_EQ(c1->getParent(), g);
    EXPECT_EQ(grandchild->getRoot(), g);
}

// The copy aligns to the same target object as the original, not to a copy of it.
TEST(Node, DuplicateKeepsAlignmentReferences)
{
    auto root = Group::create();
    auto node = Group::create();
    auto target = Group::create();
    root->addChild(node);
    root->addChild(target);
    // zRef is target with ORIGIN; there is no yRef, and yTarget is Y_AXIS.
    node->setAlignment(target, Node::ORIGIN, boost::shared_ptr<Node>(), Node::Y_AXIS);
    auto copy = boost::dynamic_pointer_cast<Node>(node->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getAlignmentReference(Node::Z_AXIS), target);
    EXPECT_EQ(copy->getAlignmentTarget(Node::Z_AXIS), Node::ORIGIN);
    EXPECT_FALSE(copy->getAlignmentReference(Node::Y_AXIS));
    EXPECT_EQ(copy->getAlignmentTarget(Node::Y_AXIS), Node::Y_AXIS);
}

TEST(Node, SetAlignmentChecks)
{
    auto root = Group::create();
    auto node = Group::create();
    auto below = Group::create();
    auto beside = Group::create();
    root->addChild(node);
    node->addChild(below);
    root->addChild(beside);
    // An empty pointer used for every absent reference.
    const boost::shared_ptr<Node> none;
    struct Case {
        const char* name;
        boost::shared_ptr<Node> zRef;
        int zTarget;
        boost::shared_ptr<Node> yRef;
        int yTarget;
        std::string message;
    };
    // A reference must share a root with the node and must not be the node itself or lie below it.
    // z and y may also not name the same reference with the same target unless that target is
    // NONE. Each refusal must leave both targets at NONE.
    const Case cases[] = {
        {"z in another tree", Group::create(), Node::ORIGIN, none, Node::NONE,
         "Node.setAlignment -- no common ancestors between this node and zRef"},
        {"z is this node", node, Node::ORIGIN, none, Node::NONE, " zRef is this node or a descendant of this node"},
        {"z is a descendant", below, Node::ORIGIN, none, Node::NONE, " zRef is this node or a descendant of this node"},
        {"y in another tree", none, Node::NONE, Group::create(), Node::ORIGIN,
         "Node.setAlignment -- no common ancestors between this node and yRef"},
        {"y is a descendant", none, Node::NONE, below, Node::ORIGIN, " yRef is this node or a descendant of this node"},
        {"same reference and target", beside, Node::ORIGIN, beside, Node::ORIGIN,
         "Invalid configuration of alignment.  zRef == yRef and zTarget == yTarget != NONE"},
        {"no references, same target", none, Node::Z_AXIS, none, Node::Z_AXIS,
         "Invalid configuration of alignment.  zRef == yRef and zTarget == yTarget != NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_EXACT(node->setAlignment(c.zRef, c.zTarget, c.yRef, c.yTarget), std::invalid_argument, c.message);
        EXPECT_EQ(node->getAlignmentTarget(Node::Z_AXIS), Node::NONE);
        EXPECT_EQ(node->getAlignmentTarget(Node::Y_AXIS), Node::NONE);
    }
    // The same reference for both axes is accepted when the targets differ.
    node->setAlignment(beside, Node::ORIGIN, beside, Node::Z_AXIS);
    EXPECT_EQ(node->getAlignmentReference(Node::Y_AXIS), beside);
    EXPECT_EQ(node->getAlignmentTarget(Node::Y_AXIS), Node::Z_AXIS);
    node->setAlignment(none, Node::NONE, none, Node::NONE);
    // Both getters reject X_AXIS and the raw value 2 with the same message.
    EXPECT_THROW_EXACT(node->getAlignmentTarget(Node::X_AXIS), std::invalid_argument,
                       "Node.getAlignment( )  -- axis not valid. ");
    EXPECT_THROW_EXACT(node->getAlignmentReference(2), std::invalid_argument, "Node.getAlignment( )  -- axis not valid. ");
}

TEST(Node, PrintWritesTheNodeFields)
{
    auto root = Group::create();
    auto node = Group::create();
    auto target = Group::create();
    target->setUserID(77);
    root->addChild(node);
    root->addChild(target);
    // 9 is not a named target, so the desktop output prints it as UNKNOWN. The z reference is
    // shown by the target's user ID, 77.
    node->setAlignment(target, Node::ORIGIN, boost::shared_ptr<Node>(), 9);
    node->setScope(5);
    node->setAlphaFactor(0.5f);
    node->setPickingEnable(false);
    ombrix_test::OutputCapture capture;
    node->print();
    const std::string& out = capture.out();
    // Output is taken from "Node Object" onwards, to skip whatever the base classes print first.
    const std::string nodePart = out.substr(out.find("Node Object"));
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(nodePart, "Node Object\n===========\nEnableRendering: 1\nEnablePicking:   0\nAlphaFactor:   0.5000\n"
                        "Scope: 5\nzTarget: ORGIN\nyTarget: UNKNOWN\nzAlignementRef ID: 77\n"
                        "Group Object\n============\nNumber of Childern: 0\n");
#else
    // Builds without the desktop define print only the headings and empty lines.
    EXPECT_EQ(nodePart, "Node Object\n===========\n\n\n\n\n\n\n\nGroup Object\n============\n\n");
#endif
}

// printTree indents each level by four more spaces before "+---". Translating group sets the
// second flag on group and the third on world, and the deeper, untouched group stays all false.
TEST(Node, PrintTreeShowsTheTreeWithItsFlags)
{
    auto world = ombrix_m3g::World::create();
    auto group = Group::create();
    world->addChild(group);
    group->addChild(Group::create());
    Transform out;
    world->getTransformTo(group, out); // refresh: flags clear
    group->translate(1, 0, 0);
    ombrix_test::OutputCapture capture;
    world->printTree(1);
    EXPECT_EQ(capture.out(), "+---World (false, false, true)\n"
                             "    +---Group (false, true, false)\n"
                             "        +---Group (false, false, false)\n");
}

namespace {

// One megabyte, the stack size the deep-chain test runs on.
const size_t JAVA_THREAD_STACK = 1024 * 1024;

// Runs work on a new pthread with exactly stackSize bytes of stack and waits for it to finish. An
// ASSERT failure returns from this helper early.
void runOnSmallStack(const std::function<void()>& work, size_t stackSize = JAVA_THREAD_STACK)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes.
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The const_cast only fits the void* parameter; the thread calls the function through a const
    // pointer.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    // Joining before returning keeps work, a reference owned by the caller, valid for the whole
    // run of the thread.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// A chain of `depth` groups, each the only child of the one before, built top-down; `last`
// is the bottom one.
boost::shared_ptr<Group> groupChain(int depth, boost::shared_ptr<Node>& last)
{
    // The loop starts at 1 because head is the first of the depth groups; with depth 1, last is
    // head itself.
    auto head = Group::create();
    last = head;
    for (int i = 1; i < depth; ++i) {
        auto next = Group::create();
        last->addChild(next);
        last = next;
    }
    return head;
}

// The node at the end of a chain of first children.
boost::shared_ptr<Node> bottomOf(boost::shared_ptr<Node> node, int& depth)
{
    // Counts the edges followed through first children, so a node with no children gives 0.
    depth = 0;
    while (node->getChildCount() > 0) {
        node = node->getChild(0);
        ++depth;
    }
    return node;
}

}

TEST(Node, DeepChainsAreBuiltAttachedCopiedAndRemovedOnAOneMegabyteStack)
{
    // 20000 levels on one megabyte is enough to make any per-level recursion in linking, root
    // updates, camera and light collection, duplicate or removal overflow.
    const int depth = 20000;
    runOnSmallStack([depth] {
        boost::shared_ptr<Node> last;
        auto head = groupChain(depth, last);
        auto camera = ombrix_m3g::Camera::create();
        auto light = ombrix_m3g::Light::create();
        last->addChild(camera);
        last->addChild(light);

        auto world = ombrix_m3g::World::create();
        world->addChild(head);
        EXPECT_EQ(camera->getRoot(), world);
        EXPECT_EQ(world->getCameras().size(), 1u);
        EXPECT_EQ(world->getLights().size(), 1u);
        // head already has world as its parent, so that check refuses it before any cycle is
        // considered.
        EXPECT_THROW_EXACT(camera->addChild(head), std::invalid_argument, "Attempt to add a child that already has a parent");
        EXPECT_THROW_EXACT(last->addChild(world), std::invalid_argument,
                           "Child is a instance of World and must remain the root of the scene.");
        Transform out;
        EXPECT_TRUE(camera->getTransformTo(world, out));

        auto copy = boost::static_pointer_cast<ombrix_m3g::World>(world->duplicate());
        int copyDepth = 0;
        const boost::shared_ptr<Node> copyBottom = bottomOf(copy, copyDepth);
        // world -> depth groups -> camera gives depth+1 edges, because the camera is last's first
        // child and has no children.
        EXPECT_EQ(copyDepth, depth + 1);
        EXPECT_EQ(copyBottom->getRoot(), copy);
        EXPECT_EQ(copy->getCameras().size(), 1u);
        EXPECT_EQ(copy->getLights().size(), 1u);

        // Detaching head empties world's camera and light lists, and head becomes the root of
        // everything below it.
        world->removeChild(head);
        EXPECT_EQ(camera->getRoot(), head);
        EXPECT_TRUE(world->getCameras().empty());
        EXPECT_TRUE(world->getLights().empty());
        // A root below its own chain would close a cycle.
        EXPECT_THROW_EXACT(last->addChild(head), std::invalid_argument, "child is an ancestor of this Patch");
    });
}

// Its output grows with the square of the depth, so the stack is made small instead.
TEST(Node, PrintTreeOfADeepChainNeedsNoDeepStack)
{
    // 3000 levels on a 128 KiB stack.
    const int depth = 3000;
    std::string printed;
    runOnSmallStack([&printed] {
        boost::shared_ptr<Node> last;
        auto head = groupChain(depth, last);
        ombrix_test::OutputCapture capture;
        head->printTree(1);
        printed = capture.out();
    }, 128 * 1024);
    // printTree writes one line per group.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), depth);
    // The last line begins 4*(depth-1) spaces before its "+---", which is 11996 spaces for depth
    // 3000, so the substring holds the whole last line.
    const std::string lastLine = printed.substr(printed.rfind("+---") - 4 * (depth - 1));
    EXPECT_EQ(lastLine, std::string(4 * size_t(depth - 1), ' ') + "+---Group (false, true, false)\n");
}

#ifdef OMBRIX_M3G_DESKTOP
// getJavaPeer finds the Java Group class and calls its constructor that takes a long. It passes a
// handle cell that holds a shared pointer to g, so the cell adds one owner until it is deleted.
TEST(Node, GroupPeerIsBuiltThroughItsConstructorWithAHandleCell)
{
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/Group"};
    auto g = Group::create();
    const long owners = g.use_count();
    jobject peer = g->getJavaPeer(jni.env());
    EXPECT_NE(peer, nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, g);
    EXPECT_EQ(g.use_count(), owners + 1); // the cell shares the object's count
    // The test deletes the cell itself so that the owner count drops back.
    delete cell;
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/Group", "GetMethodID <init> (J)V",
                                                   "NewObject", "DeleteLocalRef"}));
    // A missing class makes no cell.
    jni.knownClasses.clear();
    EXPECT_EQ(g->getJavaPeer(jni.env()), nullptr);
    EXPECT_EQ(g.use_count(), owners);
}
#endif
