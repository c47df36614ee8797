#include "ExactThrow.h"
#include "OutputCapture.h"
#include "TestScenes.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using ombrix_m3g::Camera;
using ombrix_m3g::Group;
using ombrix_m3g::Node;
using ombrix_m3g::Transform;
using ombrix_m3g::World;
using ombrix_test::OutputCapture;

namespace {

using Vec3 = std::array<float, 3>;
using NodePtr = boost::shared_ptr<Node>;

const float kTolerance = 1e-4f;

// Refreshes the scene's transforms to the root, as a frame would before align.
void refresh(Node& node)
{
    node.getRoot()->updateToRootTransform(false, Transform());
}

std::array<float, 4> orientationOf(const Node& node)
{
    std::array<float, 4> angleAxis;
    node.getOrientation(angleAxis.data());
    return angleAxis;
}

Vec3 normalized(Vec3 v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

Vec3 applied(const Transform& t, const Vec3& v, float w)
{
    float h[4] = {v[0], v[1], v[2], w};
    t.transform(4, h);
    return {h[0], h[1], h[2]};
}

// Where the node's composite transform sends one of its local directions, as a unit vector.
Vec3 compositeDirection(Node& node, const Vec3& local)
{
    Transform t;
    node.getCompositeTransform(t);
    return normalized(applied(t, local, 0.0f));
}

Transform toRootOf(Node& node, const NodePtr& root)
{
    Transform t;
    EXPECT_TRUE(node.getTransformTo(root, t));
    return t;
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], tolerance) << "component " << i;
}

void expectFiniteComposite(Node& node)
{
    Transform t;
    node.getCompositeTransform(t);
    float rows[16];
    t.get(rows);
    for (float value : rows)
        EXPECT_TRUE(std::isfinite(value)) << value;
    for (float value : orientationOf(node))
        EXPECT_TRUE(std::isfinite(value)) << value;
}

void expectIdentityOrientation(Node& node)
{
    EXPECT_NEAR(orientationOf(node)[0], 0.0f, kTolerance);
    expectNear(compositeDirection(node, {0, 0, 1}), {0, 0, 1});
    expectNear(compositeDirection(node, {0, 1, 0}), {0, 1, 0});
    expectFiniteComposite(node);
}

// root -> parent -> {node, target}: the parent moved away from the root's origin, the node
// moved inside the parent, so only offsets in the parent's frame decide the result.
struct Scene {
    boost::shared_ptr<Group> root = Group::create();
    boost::shared_ptr<Group> parent = Group::create();
    boost::shared_ptr<Group> node = Group::create();
    boost::shared_ptr<Group> target = Group::create();
    static constexpr float NX = 2.0f, NY = 0.0f, NZ = -1.0f;

    Scene()
    {
        parent->setTranslation(1, 2, 3);
        node->setTranslation(NX, NY, NZ);
        root->addChild(parent);
        parent->addChild(node);
        parent->addChild(target);
    }
    // Puts the target at the node's position plus an offset, in the parent's frame.
    void placeTarget(const Vec3& offset) { target->setTranslation(NX + offset[0], NY + offset[1], NZ + offset[2]); }
};

}

TEST(Alignment, ZOriginTargetTurnsPlusZTowardsTheReference)
{
    struct Case {
        const char* name;
        Vec3 offset;
        float angle;
        Vec3 axis;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 5}, 0.0f, {}},
        {"straight behind", {0, 0, -5}, 180.0f, {0, 1, 0}},
        {"to the right", {5, 0, 0}, 90.0f, {0, 1, 0}},
        {"to the left", {-5, 0, 0}, 90.0f, {0, -1, 0}},
        {"above", {0, 5, 0}, 90.0f, {-1, 0, 0}},
        {"ahead and right", {3, 0, 3}, 45.0f, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.placeTarget(c.offset);
        s.node->setOrientation(30, 0.6f, 0.8f, 0); // replaced, not composed with
        s.node->setAlignment(s.target, Node::ORIGIN, NodePtr(), Node::NONE);
        refresh(*s.root);
        s.node->align(NodePtr());

        const std::array<float, 4> o = orientationOf(*s.node);
        EXPECT_NEAR(o[0], c.angle, kTolerance);
        if (c.angle != 0.0f)
            expectNear({o[1], o[2], o[3]}, c.axis);
        expectNear(compositeDirection(*s.node, {0, 0, 1}), normalized(c.offset));
        expectFiniteComposite(*s.node);
    }
}

TEST(Alignment, TargetsAreMeasuredThroughTheWholeTree)
{
    // A turned and scaled parent, and reference axes of a turned reference: in root
    // coordinates the node's +Z must end up along the target.
    struct Case {
        const char* name;
        int target;
        Vec3 offset;
        float refAngle;
        Vec3 refAxis;
    };
    const Case cases[] = {
        {"origin ahead", Node::ORIGIN, {0, 0, 4}, 0, {1, 0, 0}},
        {"origin behind", Node::ORIGIN, {0, 0, -4}, 0, {1, 0, 0}},
        {"origin off axis", Node::ORIGIN, {1, -2, 3}, 0, {1, 0, 0}},
        {"x axis of a turned reference", Node::X_AXIS, {7, 7, 7}, 90, {0, 0, 1}},
        {"y axis of a turned reference", Node::Y_AXIS, {7, 7, 7}, 90, {1, 0, 0}},
        {"z axis of a turned reference", Node::Z_AXIS, {7, 7, 7}, 60, {0.6f, 0, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.parent->setOrientation(90, 1, 0, 0);
        s.parent->setScale(2, 2, 2);
        s.placeTarget(c.offset);
        s.target->setOrientation(c.refAngle, c.refAxis[0], c.refAxis[1], c.refAxis[2]);
        s.node->setAlignment(s.target, c.target, NodePtr(), Node::NONE);
        refresh(*s.root);
        s.node->align(s.root);

        const Transform nodeToRoot = toRootOf(*s.node, s.root);
        const Transform targetToRoot = toRootOf(*s.target, s.root);
        Vec3 expected;
        if (c.target == Node::ORIGIN) {
            const Vec3 from = applied(nodeToRoot, {0, 0, 0}, 1.0f);
            const Vec3 to = applied(targetToRoot, {0, 0, 0}, 1.0f);
            expected = normalized({to[0] - from[0], to[1] - from[1], to[2] - from[2]});
        } else {
            const Vec3 axis = c.target == Node::X_AXIS ? Vec3{1, 0, 0} : c.target == Node::Y_AXIS ? Vec3{0, 1, 0}
                                                                                                : Vec3{0, 0, 1};
            expected = normalized(applied(targetToRoot, axis, 0.0f));
        }
        expectNear(normalized(applied(nodeToRoot, {0, 0, 1}, 0.0f)), expected);
        expectFiniteComposite(*s.node);
    }
}

TEST(Alignment, StraightAheadResetsAnEarlierTurn)
{
    Scene s;
    s.placeTarget({5, 0, 0});
    s.node->setAlignment(s.target, Node::ORIGIN, NodePtr(), Node::NONE);
    refresh(*s.root);
    s.node->align(NodePtr());
    ASSERT_NEAR(orientationOf(*s.node)[0], 90.0f, kTolerance);

    s.placeTarget({0, 0, 5});
    refresh(*s.root);
    s.node->align(NodePtr());
    expectIdentityOrientation(*s.node);
}

TEST(Alignment, ZTargetAtTheNodesOwnOriginLeavesTheIdentity)
{
    // No direction to turn to: the orientation must stay a rotation, never NaN.
    Scene s;
    s.placeTarget({0, 0, 0});
    s.node->setOrientation(40, 0, 1, 0);
    s.node->setAlignment(s.target, Node::ORIGIN, NodePtr(), Node::NONE);
    refresh(*s.root);
    s.node->align(NodePtr());
    expectIdentityOrientation(*s.node);
}

TEST(Alignment, ZNoneResetsTheOrientationBeforeTheYStep)
{
    struct Case {
        const char* name;
        float refAngle; // of the y reference, about z
        float angle;
        Vec3 up;        // where the node's +Y ends up
    };
    const Case cases[] = {
        {"reference upright: no y turn", 0, 0, {0, 1, 0}},
        {"reference turned a quarter", 90, 90, {-1, 0, 0}},
        {"reference turned an eighth", -45, 45, {0.70710678f, 0.70710678f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.target->setOrientation(c.refAngle, 0, 0, 1);
        s.node->setOrientation(60, 1, 0, 0);
        s.node->setAlignment(NodePtr(), Node::NONE, s.target, Node::Y_AXIS);
        refresh(*s.root);
        OutputCapture capture;
        s.node->align(NodePtr());
        EXPECT_EQ(capture.out(), "");

        EXPECT_NEAR(orientationOf(*s.node)[0], c.angle, kTolerance);
        expectNear(compositeDirection(*s.node, {0, 0, 1}), {0, 0, 1});
        expectNear(compositeDirection(*s.node, {0, 1, 0}), c.up);
        expectFiniteComposite(*s.node);
    }
}

TEST(Alignment, YStepOfAHalfTurnRotatesAboutZ)
{
    // The y reference's +Y points straight down: the half turn must be about the node's z
    // axis, whatever the rotation between parallel vectors leaves as its axis.
    Scene s;
    s.target->setOrientation(180, 1, 0, 0);
    s.node->setAlignment(NodePtr(), Node::NONE, s.target, Node::Y_AXIS);
    refresh(*s.root);
    s.node->align(NodePtr());

    const std::array<float, 4> o = orientationOf(*s.node);
    EXPECT_NEAR(o[0], 180.0f, kTolerance);
    expectNear({o[1], o[2], o[3]}, {0, 0, 1});
    expectNear(compositeDirection(*s.node, {0, 1, 0}), {0, -1, 0});
    expectNear(compositeDirection(*s.node, {0, 0, 1}), {0, 0, 1});
    expectFiniteComposite(*s.node);
}

TEST(Alignment, YStepTurnsAboutTheAlignedZAxis)
{
    // z towards +X, then +Y towards a point behind: the y target is measured in the frame the
    // z step produced. The node sits at the root's origin.
    auto root = Group::create();
    auto node = Group::create();
    auto zTarget = Group::create();
    auto yTarget = Group::create();
    root->addChild(node);
    root->addChild(zTarget);
    root->addChild(yTarget);
    zTarget->setTranslation(5, 0, 0);
    yTarget->setTranslation(0, 0, -5);
    node->setAlignment(zTarget, Node::ORIGIN, yTarget, Node::ORIGIN);
    refresh(*root);
    node->align(NodePtr());

    expectNear(compositeDirection(*node, {0, 0, 1}), {1, 0, 0});
    expectNear(compositeDirection(*node, {0, 1, 0}), {0, 0, -1});
    expectNear(compositeDirection(*node, {1, 0, 0}), {0, -1, 0});
}

// Away from the root's origin the y target must reach the turned frame through the node's
// placement first and the inverse z turn after it.
TEST(Alignment, YStepTurnsAboutTheAlignedZAxisAwayFromTheRootOrigin)
{
    Scene s;
    auto yTarget = Group::create();
    s.parent->addChild(yTarget);
    s.placeTarget({5, 0, 0});
    yTarget->setTranslation(Scene::NX, Scene::NY, Scene::NZ - 5);
    s.node->setAlignment(s.target, Node::ORIGIN, yTarget, Node::ORIGIN);
    refresh(*s.root);
    s.node->align(NodePtr());

    expectNear(compositeDirection(*s.node, {0, 0, 1}), {1, 0, 0});
    expectNear(compositeDirection(*s.node, {0, 1, 0}), {0, 0, -1});
}

TEST(Alignment, YTargetOnTheZAxisPrintsAndKeepsTheZResult)
{
    struct Case {
        const char* name;
        int yTarget;
        Vec3 yOffset; // of the y reference, from the node
    };
    const Case cases[] = {
        {"y reference's origin straight ahead", Node::ORIGIN, {0, 0, 9}},
        {"y reference's z axis", Node::Z_AXIS, {3, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        auto yReference = Group::create();
        s.parent->addChild(yReference);
        s.placeTarget({0, 0, 5});
        yReference->setTranslation(Scene::NX + c.yOffset[0], Scene::NY + c.yOffset[1], Scene::NZ + c.yOffset[2]);
        s.node->setOrientation(70, 0, 0, 1);
        s.node->setAlignment(s.target, Node::ORIGIN, yReference, c.yTarget);
        refresh(*s.root);
        OutputCapture capture;
        s.node->align(NodePtr());
        EXPECT_EQ(capture.out(), "y mag == 0 \n");
        expectIdentityOrientation(*s.node);
    }
}

TEST(Alignment, NodeWithoutTargetsKeepsItsOrientation)
{
    Scene s;
    s.node->setOrientation(60, 1, 0, 0);
    refresh(*s.root);
    s.node->align(s.target);
    EXPECT_NEAR(orientationOf(*s.node)[0], 60.0f, kTolerance);

    // Nothing is measured either, so a reference from another tree is not refused.
    EXPECT_NO_THROW(s.node->align(Group::create()));
    EXPECT_NEAR(orientationOf(*s.node)[0], 60.0f, kTolerance);
}

TEST(Alignment, WorldWithoutTargetsAlignsItsDescendants)
{
    auto world = World::create();
    auto camera = Camera::create();
    auto billboard = Group::create();
    auto group = Group::create();
    auto nested = Group::create();
    camera->setTranslation(10, 5, 0);
    group->setTranslation(0, 5, 0);
    world->setOrientation(30, 1, 0, 0);
    world->addChild(camera);
    world->addChild(billboard);
    world->addChild(group);
    group->addChild(nested);
    billboard->setAlignment(NodePtr(), Node::ORIGIN, NodePtr(), Node::NONE);
    nested->setAlignment(NodePtr(), Node::ORIGIN, NodePtr(), Node::NONE);
    refresh(*world);

    world->align(camera);

    expectNear(compositeDirection(*billboard, {0, 0, 1}), normalized({10, 5, 0}));
    EXPECT_NEAR(orientationOf(*nested)[0], 90.0f, kTolerance);
    expectNear(compositeDirection(*nested, {0, 0, 1}), {1, 0, 0});
    const std::array<float, 4> worldOrientation = orientationOf(*world);
    EXPECT_NEAR(worldOrientation[0], 30.0f, kTolerance);
    expectNear({worldOrientation[1], worldOrientation[2], worldOrientation[3]}, {1, 0, 0});
}

TEST(Alignment, DescendantAsReferenceArgumentIsAccepted)
{
    Scene s;
    auto child = Group::create();
    child->setTranslation(5, 0, 0);
    s.node->addChild(child);
    s.node->setAlignment(NodePtr(), Node::ORIGIN, NodePtr(), Node::NONE);
    refresh(*s.root);
    EXPECT_NO_THROW(s.node->align(child));
    EXPECT_NEAR(orientationOf(*s.node)[0], 90.0f, kTolerance);
}

TEST(Alignment, Errors)
{
    const std::string otherGraphZ = "Node.align - z-axis reference is not in the same scene graph as this node";
    const std::string otherGraphY = "Node.align - y-axis reference is not in the same scene graph as this node";
    enum Kind { INVALID_ARGUMENT, RUNTIME_ERROR };
    struct Case {
        const char* name;
        std::function<void(Scene&)> act;
        Kind kind;
        std::string message;
    };
    const Case cases[] = {
        {"reference argument in another tree",
         [](Scene& s) {
             s.node->setAlignment(s.target, Node::ORIGIN, NodePtr(), Node::NONE);
             s.node->align(Group::create());
         },
         INVALID_ARGUMENT, otherGraphZ},
        {"z reference moved to another tree",
         [](Scene& s) {
             s.node->setAlignment(s.target, Node::ORIGIN, NodePtr(), Node::NONE);
             s.parent->removeChild(s.target);
             s.node->align(NodePtr());
         },
         RUNTIME_ERROR, otherGraphZ},
        {"y reference moved to another tree",
         [](Scene& s) {
             s.node->setAlignment(NodePtr(), Node::NONE, s.target, Node::Y_AXIS);
             s.parent->removeChild(s.target);
             s.node->align(NodePtr());
         },
         RUNTIME_ERROR, otherGraphY},
        {"z reference is the node itself",
         [](Scene& s) {
             s.node->setAlignment(NodePtr(), Node::ORIGIN, NodePtr(), Node::NONE);
             s.node->align(NodePtr());
         },
         RUNTIME_ERROR, "Node.align - z-axis reference is aligned to itself or a decendent"},
        {"y reference is the node itself",
         [](Scene& s) {
             s.node->setAlignment(NodePtr(), Node::NONE, NodePtr(), Node::Y_AXIS);
             s.node->align(s.node);
         },
         RUNTIME_ERROR, "Node.align - y-axis reference is aligned to itself or a decendent"},
        {"invalid z target",
         [](Scene& s) {
             s.node->setAlignment(NodePtr(), 7, NodePtr(), Node::NONE);
             s.node->align(s.target);
         },
         RUNTIME_ERROR, "Node.align -- internal error encountered. Invalid zTarget"},
        {"invalid y target",
         [](Scene& s) {
             s.node->setAlignment(NodePtr(), Node::ORIGIN, NodePtr(), 7);
             s.node->align(s.target);
         },
         RUNTIME_ERROR, "Node.align -- internal error encountered. Invalid yTarget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        refresh(*s.root);
        if (c.kind == INVALID_ARGUMENT)
            EXPECT_THROW_EXACT(c.act(s), std::invalid_argument, c.message);
        else
            EXPECT_THROW_EXACT(c.act(s), std::runtime_error, c.message);
    }
}

TEST(Alignment, FailureKeepsTheZResultAndSkipsTheDescendants)
{
    Scene s;
    auto child = Group::create();
    s.node->addChild(child);
    auto yReference = Group::create();
    s.parent->addChild(yReference);
    s.placeTarget({5, 0, 0});
    s.node->setAlignment(s.target, Node::ORIGIN, yReference, Node::Y_AXIS);
    child->setAlignment(NodePtr(), Node::ORIGIN, NodePtr(), Node::NONE);
    child->setOrientation(20, 1, 0, 0);
    s.parent->removeChild(yReference);
    refresh(*s.root);

    EXPECT_THROW_EXACT(s.node->align(s.target), std::runtime_error,
                       "Node.align - y-axis reference is not in the same scene graph as this node");
    EXPECT_NEAR(orientationOf(*s.node)[0], 90.0f, kTolerance);
    EXPECT_NEAR(orientationOf(*child)[0], 20.0f, kTolerance);
}

TEST(Alignment, OrphanedSubtreeAlignsAgainstItsTopLiveAncestor)
{
    // The root dies while a subtree lives on: the recorded root is gone, and the subtree's
    // top node stands for it.
    boost::shared_ptr<Group> top = Group::create();
    boost::shared_ptr<Group> node = Group::create();
    boost::shared_ptr<Group> target = Group::create();
    {
        boost::shared_ptr<Group> root = Group::create();
        root->addChild(top);
        top->addChild(node);
        top->addChild(target);
    }
    ASSERT_EQ(node->getRoot(), top);
    target->setTranslation(5, 0, 0);
    node->setAlignment(target, Node::ORIGIN, NodePtr(), Node::NONE);
    refresh(*top);

    EXPECT_NO_THROW(top->align(NodePtr()));
    EXPECT_NEAR(orientationOf(*node)[0], 90.0f, kTolerance);
    expectNear(compositeDirection(*node, {0, 0, 1}), {1, 0, 0});

    EXPECT_NO_THROW(node->align(target));
    EXPECT_THROW_EXACT(node->align(Group::create()), std::invalid_argument,
                       "Node.align - z-axis reference is not in the same scene graph as this node");
}

// align aims with the transforms as they are when it is called, whatever was refreshed before:
// a scene never refreshed, nodes moved since the last refresh, and within one call the
// orientations it already gave the node's ancestors.
TEST(Alignment, AimsWithTheTransformsAsTheyAreNow)
{
    const struct {
        const char* history;
        std::function<void(Scene&)> before; // after the alignment is set, before align
    } cases[] = {
        {"never refreshed", [](Scene&) {}},
        {"the parent moved since the refresh",
         [](Scene& s) {
             refresh(*s.root);
             s.parent->setOrientation(70, 0, 0, 1);
             s.parent->setTranslation(-4, 1, 0);
         }},
        {"the target moved since the refresh",
         [](Scene& s) {
             refresh(*s.root);
             s.target->setTranslation(-3, 5, 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.history);
        Scene s;
        s.placeTarget({3, 2, 0});
        s.node->setAlignment(s.target, Node::ORIGIN, NodePtr(), Node::NONE);
        c.before(s);
        s.node->align(NodePtr());

        const Vec3 from = applied(toRootOf(*s.node, s.root), {0, 0, 0}, 1.0f);
        const Vec3 to = applied(toRootOf(*s.target, s.root), {0, 0, 0}, 1.0f);
        expectNear(normalized(applied(toRootOf(*s.node, s.root), {0, 0, 1}, 0.0f)),
                   normalized({to[0] - from[0], to[1] - from[1], to[2] - from[2]}));
    }

    // The parent turns towards one target and the node, inside it, towards another: the node
    // is aimed through the parent's new orientation.
    Scene s;
    const auto far = Group::create();
    const auto aim = Group::create();
    s.root->addChild(far);
    s.root->addChild(aim);
    far->setTranslation(9, -6, 4);
    aim->setTranslation(-5, 3, 7);
    s.parent->setAlignment(far, Node::ORIGIN, NodePtr(), Node::NONE);
    s.node->setAlignment(aim, Node::ORIGIN, NodePtr(), Node::NONE);
    refresh(*s.root);
    s.parent->align(NodePtr());
    const Vec3 from = applied(toRootOf(*s.node, s.root), {0, 0, 0}, 1.0f);
    const Vec3 to = applied(toRootOf(*aim, s.root), {0, 0, 0}, 1.0f);
    expectNear(normalized(applied(toRootOf(*s.node, s.root), {0, 0, 1}, 0.0f)),
               normalized({to[0] - from[0], to[1] - from[1], to[2] - from[2]}));
}

// In every shape of tree, each node aimed at an origin ends up facing it in the tree as align
// leaves it: its ancestors turned before it and it is measured through their new orientations,
// and a target that moved with an ancestor's turn is aimed at where it went.
TEST(Alignment, EveryNodeOfATreeFacesItsTarget)
{
    enum Shape { CHAIN, BUSHY, FLAT };
    for (const Shape shape : {CHAIN, BUSHY, FLAT}) {
        SCOPED_TRACE(shape == CHAIN ? "a chain" : shape == BUSHY ? "four children a node" : "siblings");
        auto world = World::create();
        auto camera = Camera::create();
        camera->setTranslation(3, 4, 20);
        world->addChild(camera);
        auto top = Group::create(); // turned and scaled unevenly: a frame that is not the root's
        top->setOrientation(35, 1, 1, 0);
        top->setScale(1, 2, 0.5f);
        world->addChild(top);
        const int count = shape == FLAT ? 20 : 40;
        std::vector<boost::shared_ptr<Group>> nodes;
        boost::shared_ptr<Group> marker = Group::create(); // moves with the first node's turn
        marker->setTranslation(-2, 1, 6);
        for (int i = 0; i < count; ++i) {
            auto node = Group::create();
            node->setTranslation(0.5f * float(i % 3) - 0.5f, 0.25f, i % 2 ? 0.75f : -0.5f);
            const boost::shared_ptr<Node> parent = i == 0 || shape == FLAT ? boost::shared_ptr<Node>(top)
                                                   : shape == CHAIN       ? nodes[std::size_t(i - 1)]
                                                                          : nodes[std::size_t((i - 1) / 4)];
            parent->addChild(node);
            nodes.push_back(node);
        }
        nodes[0]->addChild(marker);
        for (int i = 0; i < count; ++i) {
            const NodePtr target = i == 0 ? NodePtr() : shape == FLAT ? NodePtr(nodes[std::size_t((i + 1) % count)])
                                                                      : NodePtr(marker);
            nodes[std::size_t(i)]->setAlignment(target, Node::ORIGIN, NodePtr(), Node::NONE);
        }

        world->align(camera);

        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE("node " + std::to_string(i));
            Node& node = *nodes[std::size_t(i)];
            const NodePtr target = i == 0        ? NodePtr(camera)
                                   : shape == FLAT ? NodePtr(nodes[std::size_t((i + 1) % count)])
                                                   : NodePtr(marker);
            const Vec3 from = applied(toRootOf(node, world), {0, 0, 0}, 1.0f);
            const Vec3 to = applied(toRootOf(*target, world), {0, 0, 0}, 1.0f);
            expectNear(normalized(applied(toRootOf(node, world), {0, 0, 1}, 0.0f)),
                       normalized({to[0] - from[0], to[1] - from[1], to[2] - from[2]}), 1e-3f);
        }
    }
}

namespace {

// An independent model of one node's alignment, in double precision, from the transforms to
// the root as they stand when the node's turn begins (read through getTransformTo): +Z towards
// the z target by the shortest turn, then a turn about the new +Z taking +Y towards the y
// target's projection into the node's xy plane.
using Vec3d = std::array<double, 3>;

double dot(const Vec3d& a, const Vec3d& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3d cross(const Vec3d& a, const Vec3d& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3d scaled(const Vec3d& v, double s)
{
    return {v[0] * s, v[1] * s, v[2] * s};
}

// v turned by `radians` about the unit `axis` (Rodrigues).
Vec3d turned(const Vec3d& v, const Vec3d& axis, double radians)
{
    const Vec3d c = cross(axis, v);
    const double k = dot(axis, v) * (1 - std::cos(radians));
    const double s = std::sin(radians), co = std::cos(radians);
    return {v[0] * co + c[0] * s + axis[0] * k, v[1] * co + c[1] * s + axis[1] * k, v[2] * co + c[2] * s + axis[2] * k};
}

// Where a node's orientation sends its +Z and +Y.
struct Axes {
    Vec3d z, y;
};

Axes axesOf(const Node& node)
{
    const std::array<float, 4> o = orientationOf(node);
    const double length = std::sqrt(double(o[1]) * o[1] + double(o[2]) * o[2] + double(o[3]) * o[3]);
    if (o[0] == 0.0f || length == 0.0)
        return {{0, 0, 1}, {0, 1, 0}};
    const Vec3d axis = {o[1] / length, o[2] / length, o[3] / length};
    const double radians = double(o[0]) * M_PI / 180.0;
    return {turned({0, 0, 1}, axis, radians), turned({0, 1, 0}, axis, radians)};
}

Vec3d targetOf(int target, const Transform& toRoot, const Transform& frame)
{
    float v[4] = {0, 0, 0, 1};
    if (target != Node::ORIGIN) {
        v[3] = 0;
        v[target - Node::X_AXIS] = 1;
    }
    toRoot.transform(4, v);
    frame.transform(4, v);
    return {v[0], v[1], v[2]};
}

// The model's turn of `node`, given to it as the model's result (so that later nodes see it);
// false where the turn is ill-conditioned (a target almost behind, or almost on the z axis),
// where float rounding may decide it.
bool modelTurn(Node& node, const NodePtr& reference, const NodePtr& root, Axes& result)
{
    const int zTarget = node.getAlignmentTarget(Node::Z_AXIS);
    const int yTarget = node.getAlignmentTarget(Node::Y_AXIS);
    if (zTarget == Node::NONE && yTarget == Node::NONE)
        return true;
    Transform frame;
    if (const NodePtr parent = node.getParent())
        frame = toRootOf(*parent, root);
    float t[3];
    node.getTranslation(t);
    frame.postTranslate(t[0], t[1], t[2]);
    frame.invert();
    const auto referenceFor = [&](int axis) {
        const NodePtr set = node.getAlignmentReference(axis);
        return set ? set : reference;
    };
    // Both references as they stand now, before the node turns.
    const Vec3d z = zTarget == Node::NONE ? Vec3d{0, 0, 1}
                                          : targetOf(zTarget, toRootOf(*referenceFor(Node::Z_AXIS), root), frame);
    const Vec3d y = yTarget == Node::NONE ? Vec3d{}
                                          : targetOf(yTarget, toRootOf(*referenceFor(Node::Y_AXIS), root), frame);
    const double zLength = std::sqrt(dot(z, z));
    if (zLength < 1e-2)
        return false;
    const Vec3d forward = scaled(z, 1 / zLength);
    if (forward[2] < -0.999)
        return false;
    Vec3d zAxis = {0, 0, 1};
    double zRadians = 0;
    const Vec3d c = cross({0, 0, 1}, forward);
    if (dot(c, c) > 1e-12) {
        zAxis = scaled(c, 1 / std::sqrt(dot(c, c)));
        zRadians = std::acos(std::min(1.0, forward[2]));
    }
    result.z = forward;
    result.y = turned({0, 1, 0}, zAxis, zRadians);
    node.setOrientation(float(zRadians * 180 / M_PI), float(zAxis[0]), float(zAxis[1]), float(zAxis[2]));
    if (yTarget == Node::NONE)
        return true;
    Vec3d up = turned(y, zAxis, -zRadians); // into the turned frame
    up[2] = 0;
    const double upLength = std::sqrt(dot(up, up));
    if (upLength < 0.05 * std::sqrt(dot(y, y)))
        return false;
    const double yRadians = std::atan2(-up[0], up[1]);
    result.y = turned(scaled(up, 1 / upLength), zAxis, zRadians);
    node.postRotate(float(yRadians * 180 / M_PI), 0, 0, 1);
    return true;
}

// The model's alignment of `top`'s subtree, node by node in the order align takes them, each
// node's result given to it before the next is computed; the nodes then get their orientations
// back. False where a turn was ill-conditioned.
bool modelAlignment(Node& top, const NodePtr& reference, const NodePtr& root, std::vector<std::pair<Node*, Axes>>& out)
{
    std::vector<std::pair<Node*, std::array<float, 4>>> before;
    std::vector<Node*> pending{&top};
    bool conditioned = true;
    while (!pending.empty() && conditioned) {
        Node& node = *pending.back();
        pending.pop_back();
        before.emplace_back(&node, orientationOf(node));
        Axes axes{};
        conditioned = modelTurn(node, reference, root, axes);
        out.emplace_back(&node, node.getAlignmentTarget(Node::Z_AXIS) == Node::NONE &&
                                        node.getAlignmentTarget(Node::Y_AXIS) == Node::NONE
                                    ? axesOf(node)
                                    : axes);
        for (int i = node.getChildCount() - 1; i >= 0; --i)
            pending.push_back(node.getChild(i).get());
    }
    for (const auto& [node, o] : before)
        node->setOrientation(o[0], o[1], o[2], o[3]);
    return conditioned;
}

// Where the node's axes differ from the model's by more than rounding, a line that says so.
std::string differenceFrom(const Node& node, const Axes& expected, const std::string& name)
{
    const Axes actual = axesOf(node);
    const auto apart = [](const Vec3d& a, const Vec3d& b) {
        return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
    };
    if (apart(actual.z, expected.z) < 2e-3 && apart(actual.y, expected.y) < 2e-3)
        return "";
    std::ostringstream line;
    line << name << ": +Z (" << actual.z[0] << ", " << actual.z[1] << ", " << actual.z[2] << "), expected ("
         << expected.z[0] << ", " << expected.z[1] << ", " << expected.z[2] << "); +Y (" << actual.y[0] << ", "
         << actual.y[1] << ", " << actual.y[2] << "), expected (" << expected.y[0] << ", " << expected.y[1] << ", "
         << expected.y[2] << ")\n";
    return line.str();
}

}

// A reference below the aligned node is read as it stood when the node's turn began: the z step's
// turn (or its reset to the identity) does not carry it along before the y step reads it.
TEST(Alignment, AYReferenceBelowTheNodeIsReadAsItStoodBeforeTheTurn)
{
    // world -> {cam, N -> C -> D}: D two levels below N.
    struct Scene {
        boost::shared_ptr<World> world = World::create();
        boost::shared_ptr<Camera> cam = Camera::create();
        boost::shared_ptr<Group> n = Group::create();
        boost::shared_ptr<Group> c = Group::create();
        boost::shared_ptr<Group> d = Group::create();
        Scene()
        {
            world->addChild(cam);
            world->addChild(n);
            cam->setTranslation(10, 1, 2);
            n->setTranslation(0, 0.5f, 0);
            c->setTranslation(0.5f, 1, 0);
            d->setTranslation(0.5f, 0, 0.5f);
            c->addChild(d);
        }
        // D, set as N's y reference while it is N's sibling, then moved below N.
        void yReferenceMovedBelow(const NodePtr& zRef, int zTarget)
        {
            world->addChild(c);
            n->setAlignment(zRef, zTarget, d, Node::ORIGIN);
            world->removeChild(c);
            n->addChild(c);
        }
    };
    const struct {
        const char* name;
        std::function<std::pair<NodePtr, NodePtr>(Scene&)> setUp; // the node aligned, the reference
        float angle;   // where the turn is known in closed form (else NAN)
        Vec3 axis;
    } cases[] = {
        {"the align argument as y reference",
         [](Scene& s) {
             s.n->addChild(s.c);
             s.n->setAlignment(s.cam, Node::ORIGIN, NodePtr(), Node::ORIGIN);
             return std::make_pair(NodePtr(s.n), NodePtr(s.d));
         },
         NAN, {}},
        {"a y reference moved below the node, the world aligned",
         [](Scene& s) {
             s.yReferenceMovedBelow(s.cam, Node::ORIGIN);
             return std::make_pair(NodePtr(s.world), NodePtr());
         },
         NAN, {}},
        {"z NONE, the node turned 40 degrees about z by the application",
         [](Scene& s) {
             s.yReferenceMovedBelow(NodePtr(), Node::NONE);
             s.c->setTranslation(0, 1, 0);
             s.d->setTranslation(0, 0, 0);
             s.n->setOrientation(40, 0, 0, 1);
             return std::make_pair(NodePtr(s.world), NodePtr());
         },
         40.0f, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const auto [top, reference] = c.setUp(s);
        std::vector<std::pair<Node*, Axes>> expected;
        ASSERT_TRUE(modelAlignment(*top, reference ? reference : top, s.world, expected));
        top->align(reference);
        std::string differences;
        for (const auto& [node, axes] : expected)
            differences += differenceFrom(*node, axes, node == s.n.get() ? "N" : "another node");
        EXPECT_EQ(differences, "");
        if (!std::isnan(c.angle)) {
            const std::array<float, 4> o = orientationOf(*s.n);
            EXPECT_NEAR(o[0], c.angle, kTolerance);
            expectNear({o[1], o[2], o[3]}, c.axis);
        }
    }
}

// Random trees: nodes placed, turned and scaled at random, aligned towards references anywhere
// (ancestors, other branches, the world, the camera, and nodes below the aligned node, moved
// there after the alignment was set), the world or one subtree aligned at a time, towards a
// camera inside the world. Every node must end as the model says.
TEST(Alignment, RandomTreesEndAsTheModelSays)
{
    std::mt19937 random(20261216);
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    const auto below = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    int treesChecked = 0;
    int differing = 0;
    std::string differences;
    for (int tree = 0; tree < 300; ++tree) {
        auto world = World::create();
        auto camera = Camera::create();
        world->addChild(camera);
        camera->setTranslation(uniform(-20, 20), uniform(-20, 20), uniform(-20, 20));
        const int count = 2 + below(24);
        std::vector<boost::shared_ptr<Group>> nodes;
        std::vector<int> parents; // -1: the world
        for (int i = 0; i < count; ++i) {
            auto node = Group::create();
            node->setTranslation(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
            node->setOrientation(uniform(-180, 180), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
            node->setScale(uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2));
            world->addChild(node);
            nodes.push_back(node);
            parents.push_back(below(i + 1) - 1);
        }
        const auto isBelow = [&](int node, int ancestor) {
            for (int at = parents[std::size_t(node)]; at >= 0; at = parents[std::size_t(at)])
                if (at == ancestor)
                    return true;
            return false;
        };
        // Set while every node is the world's child, so that any node may be a reference. A third
        // of the nodes aim at nothing: references below them alone stay put during the call.
        for (int i = 0; i < count; ++i) {
            if (below(3) == 0)
                continue;
            std::vector<NodePtr> others{NodePtr(), world, camera};
            std::vector<NodePtr> descendants;
            for (int j = 0; j < count; ++j) {
                if (j != i)
                    others.push_back(nodes[std::size_t(j)]);
                if (isBelow(j, i))
                    descendants.push_back(nodes[std::size_t(j)]);
            }
            const NodePtr zRef = others[std::size_t(below(int(others.size())))];
            const NodePtr yRef = !descendants.empty() && below(2) == 0
                                     ? descendants[std::size_t(below(int(descendants.size())))]
                                     : others[std::size_t(below(int(others.size())))];
            const int zTarget = below(5);
            int yTarget = below(5);
            if (zRef == yRef && zTarget == yTarget)
                yTarget = Node::NONE;
            nodes[std::size_t(i)]->setAlignment(zRef, zTarget, yRef, yTarget);
        }
        for (int i = 0; i < count; ++i) {
            world->removeChild(nodes[std::size_t(i)]);
            const int parent = parents[std::size_t(i)];
            (parent < 0 ? NodePtr(world) : NodePtr(nodes[std::size_t(parent)]))->addChild(nodes[std::size_t(i)]);
        }
        const NodePtr top = below(3) == 0 ? NodePtr(nodes[std::size_t(below(count))]) : NodePtr(world);

        std::vector<std::pair<Node*, Axes>> expected;
        if (!modelAlignment(*top, camera, world, expected))
            continue;
        top->align(camera);
        ++treesChecked;
        for (const auto& [node, axes] : expected) {
            const std::string difference = differenceFrom(*node, axes, "tree " + std::to_string(tree));
            if (!difference.empty() && ++differing <= 10)
                differences += difference;
        }
    }
    EXPECT_EQ(differences, "") << differing << " nodes differ";
    EXPECT_GE(treesChecked, 250) << "trees whose turns are all well-conditioned";
}

// A subtree whose world was dropped stands as a tree of its own, measured from its top: aligning
// it leaves the transforms between its nodes as they are, for getTransformTo and for picking.
TEST(Alignment, AnOrphanedSubtreeIsMeasuredFromItsTop)
{
    // G -> {A (aligned), H -> K}, in a world, until the world goes.
    auto g = Group::create();
    auto a = Group::create();
    auto h = Group::create();
    auto k = ombrix_test::makeRectangle(-1, -1, 1, 1, 0, 0xFFFFFFFF, ombrix_m3g::Appearance::create());
    g->addChild(a);
    g->addChild(h);
    h->addChild(k);
    g->setTranslation(0.4f, 2.4f, 0);
    g->setOrientation(30, 0, 0, 1);
    a->setTranslation(0, 0, -1);
    h->setTranslation(0.5f, 0, 0);
    k->setTranslation(0.3f, 0, 0);
    a->setAlignment(NodePtr(), Node::ORIGIN, NodePtr(), Node::NONE);
    {
        auto world = World::create();
        world->addChild(g);
        refresh(*world);
    }
    ASSERT_FALSE(g->getParent());

    g->align(NodePtr());

    expectNear(compositeDirection(*a, {0, 0, 1}), {0, 0, 1});
    const struct {
        const char* name;
        NodePtr to;
        Vec3 where;
    } cases[] = {{"K from H", h, {0.3f, 0, 0}}, {"K from G", g, {0.8f, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transform t;
        ASSERT_TRUE(k->getTransformTo(c.to, t));
        expectNear(applied(t, {0, 0, 0}, 1.0f), c.where);
    }
    ombrix_m3g::RayIntersection hit;
    ASSERT_TRUE(h->pick(-1, 0.3f, 0, 10, 0, 0, -1, &hit)) << "a pick from H at K";
    EXPECT_EQ(hit.getIntersected(), k);
}
