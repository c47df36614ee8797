/*
 * Tests World, the root Group that keeps registries of the cameras and lights in its subtree, an
 * optional active camera and an optional background. The helpers at the top do the repeated work.
 * referencesOf uses the two-call getReferences pattern. expectRegistryFollowsTheSubtree is one
 * scenario run for both Camera and Light, with registryOf overloads chosen by node type. The tests
 * cover registration as subtrees move, the order of references and the messages when they
 * overflow, duplicate, loading from encoded records with index checks, printing, and, on desktop
 * builds, the Java peer.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include <string>
#include <vector>

using ombrix_m3g::Camera;
using ombrix_m3g::Group;
using ombrix_m3g::Light;
using ombrix_m3g::Object3D;
using ombrix_m3g::World;
using ombrix_writer::cameraRecord;
using ombrix_writer::CameraFields;
using ombrix_writer::groupRecord;
using ombrix_writer::GroupFields;
using ombrix_writer::lightRecord;
using ombrix_writer::LightFields;
using ombrix_test::loadObjects;
using ombrix_writer::worldRecord;
using ombrix_writer::WorldFields;

namespace {

// Background has no factory of its own yet.
class TestBackground : public ombrix_m3g::Background {
public:
    static boost::shared_ptr<TestBackground> create()
    {
        // Ownership passes to the shared_ptr first, and init() runs on the owned object before it
        // is handed out.
        boost::shared_ptr<TestBackground> background(new TestBackground);
        background->init();
        return background;
    }

#ifdef OMBRIX_M3G_DESKTOP
    // On desktop builds Background exposes a createJavaPeer hook; returning nullptr leaves this
    // test class without a Java peer.
    jobject createJavaPeer(JNIEnv*) override { return nullptr; }
#endif
};

typedef std::vector<boost::shared_ptr<Object3D>> References;

// getReferences(nullptr, 0) returns only the count. A negative count is clamped to an empty
// vector. The second call must fill exactly that many slots and return the same count; for a world
// with one track, one group and one camera, both calls give 3.
References referencesOf(World& world)
{
    const int count = world.getReferences(nullptr, 0);
    References out(size_t(count > 0 ? count : 0));
    EXPECT_EQ(count, world.getReferences(out.data(), count));
    return out;
}

template <class T>
std::vector<boost::shared_ptr<T>> only(const boost::shared_ptr<T>& node)
{
    // Both helpers build vectors of the registry's element type, so EXPECT_EQ can compare a
    // registry directly; none needs T spelled out because there is no argument to deduce it from.
    return {node};
}

template <class T>
std::vector<boost::shared_ptr<T>> none()
{
    return {};
}

// The registry of the node's own kind.
const std::vector<boost::shared_ptr<Camera>>& registryOf(const World& world, const Camera*)
{
    // The pointer parameter is never read; only its static type picks the Camera or the Light
    // registry inside the template.
    return world.getCameras();
}
const std::vector<boost::shared_ptr<Light>>& registryOf(const World& world, const Light*)
{
    return world.getLights();
}

// A node deep in a subtree follows the subtree from world to world.
template <class T>
void expectRegistryFollowsTheSubtree()
{
    // T needs a static create() and a registryOf overload. The node sits two levels down (world,
    // group, inner, node), so every registry change comes from attaching or detaching an ancestor.
    auto a = World::create();
    auto b = World::create();
    auto group = Group::create();
    auto inner = Group::create();
    auto node = T::create();
    // A typed null pointer selects the registryOf overload for T.
    auto registry = [](const boost::shared_ptr<World>& w) { return registryOf(*w, static_cast<const T*>(nullptr)); };

    inner->addChild(node);
    group->addChild(inner);
    // inner and group are already linked, but neither belongs to a World yet, so neither registry
    // knows the node.
    EXPECT_EQ(registry(a), none<T>());
    EXPECT_EQ(registry(b), none<T>());

    a->addChild(group);
    EXPECT_EQ(registry(a), only(node));
    EXPECT_EQ(registry(b), none<T>());
    EXPECT_EQ(node->getRoot(), a);

    a->removeChild(group);
    EXPECT_EQ(registry(a), none<T>());
    EXPECT_EQ(registry(b), none<T>());
    // Once detached, the root is the top of the loose subtree, group, not the node itself.
    EXPECT_EQ(node->getRoot(), group);

    b->addChild(group);
    EXPECT_EQ(registry(a), none<T>());
    EXPECT_EQ(registry(b), only(node));
    EXPECT_EQ(node->getRoot(), b);

    // Moving inside one world keeps a single entry.
    inner->removeChild(node);
    EXPECT_EQ(registry(b), none<T>());
    b->addChild(node);
    // The second addChild of an existing child changes nothing, so the registry below still holds
    // a single entry.
    b->addChild(node); // already its child: nothing happens
    EXPECT_EQ(registry(b), only(node));
    // Removing the node from b and re-adding it under group, which is still inside b, registers it
    // again exactly once.
    b->removeChild(node);
    group->addChild(node);
    EXPECT_EQ(registry(b), only(node));

    // Detaching a subtree above the node unregisters it too.
    b->removeChild(group);
    EXPECT_EQ(registry(a), none<T>());
    EXPECT_EQ(registry(b), none<T>());

    // Registration keeps the order the nodes came in.
    auto second = T::create();
    // second is registered before group is reattached, so it comes first: {second, node}.
    b->addChild(second);
    b->addChild(group);
    EXPECT_EQ(registry(b), (std::vector<boost::shared_ptr<T>>{second, node}));
}

std::string printed(Object3D& object)
{
    // Captures stdout and stderr while print() runs; printing must write nothing to stderr.
    ombrix_test::OutputCapture capture;
    object.print();
    EXPECT_EQ("", capture.err());
    return capture.out();
}

// The lines from the Group part on.
std::string groupPart(World& world)
{
    // The print must begin with the Object3D header and contain a Node section. The text from
    // "Group Object" on is returned, or the whole text when that marker is missing, so the later
    // comparison fails and shows all of it.
    const std::string all = printed(world);
    EXPECT_EQ(0u, all.find("OBJECT_3D\n")) << all;
    const size_t group = all.find("Group Object\n");
    EXPECT_NE(std::string::npos, all.find("Node Object\n"));
    return group == std::string::npos ? all : all.substr(group);
}

template <class T>
boost::shared_ptr<T> at(const ombrix_test::LoadResult& result, size_t position)
{
    // result.objects.at throws on a bad position, and the cast gives null for the wrong type. The
    // position is one less than the ObjectIndex the records use: the camera, third record, is
    // ObjectIndex 4 and position 3.
    return boost::dynamic_pointer_cast<T>(result.objects.at(position));
}

// An index of 0 means no object, so the default background is none.
WorldFields worldWith(std::vector<uint32_t> children, uint32_t activeCamera, uint32_t background = 0)
{
    WorldFields w;
    w.children = std::move(children);
    w.activeCamera = activeCamera;
    w.background = background;
    return w;
}

} // namespace

TEST(World, StartsEmptyAsItsOwnRoot)
{
    auto world = World::create();
    // A fresh world has no parent and counts as its own root.
    EXPECT_EQ(world->getRoot(), world);
    EXPECT_FALSE(world->getParent());
    EXPECT_FALSE(world->getBackground());
    EXPECT_FALSE(world->getActiveCamera());
    EXPECT_TRUE(world->getCameras().empty());
    EXPECT_TRUE(world->getLights().empty());
    EXPECT_EQ(world->getReferences(nullptr, 0), 0);
    EXPECT_EQ(world->getChildCount(), 0);
}

TEST(World, CameraRegistrationFollowsTheSubtree)
{
    expectRegistryFollowsTheSubtree<Camera>();
}

TEST(World, LightRegistrationFollowsTheSubtree)
{
    expectRegistryFollowsTheSubtree<Light>();
}

TEST(World, RegistriesHoldEachNodeOnce)
{
    auto world = World::create();
    auto camera = Camera::create();
    auto light = Light::create();
    // Adding the same camera or light twice still leaves one entry.
    world->addCamera(camera);
    world->addCamera(camera);
    world->addLight(light);
    world->addLight(light);
    EXPECT_EQ(world->getCameras(), only(camera));
    EXPECT_EQ(world->getLights(), only(light));

    // Removing what is absent does nothing; removing what is present takes it out once.
    auto other = Camera::create();
    world->removeCamera(other);
    world->removeLight(Light::create());
    EXPECT_EQ(world->getCameras(), only(camera));
    EXPECT_EQ(world->getLights(), only(light));
    world->removeCamera(camera);
    world->removeLight(light);
    EXPECT_TRUE(world->getCameras().empty());
    EXPECT_TRUE(world->getLights().empty());

    // Cameras and lights land in their own registry only; groups in neither.
    world->addChild(camera);
    world->addChild(light);
    world->addChild(Group::create());
    EXPECT_EQ(world->getCameras(), only(camera));
    EXPECT_EQ(world->getLights(), only(light));
}

TEST(World, ARegisteredCameraDoesNotKeepItsWorldAlive)
{
    auto camera = Camera::create();
    auto light = Light::create();
    boost::weak_ptr<World> gone;
    {
        auto world = World::create();
        world->addChild(camera);
        world->addChild(light);
        // The weak_ptr expires only when no owning pointer remains, so the world's children hold
        // no owning link back to it. After the world is gone, the children are registered once in
        // the next world they join.
        gone = world;
    }
    EXPECT_TRUE(gone.expired());
    // The orphans join another world cleanly.
    auto next = World::create();
    next->addChild(camera);
    next->addChild(light);
    EXPECT_EQ(next->getCameras(), only(camera));
    EXPECT_EQ(next->getLights(), only(light));
}

TEST(World, ActiveCameraCanBeReplacedButNotCleared)
{
    auto world = World::create();
    // A null camera is rejected with this exact message. The world still has no active camera
    // afterwards.
    EXPECT_THROW_EXACT(world->setActiveCamera(boost::shared_ptr<Camera>()), std::invalid_argument,
                       "trying to setActiveCamera to null");
    EXPECT_FALSE(world->getActiveCamera());

    // Any camera will do, also one outside the tree; it is not registered for that.
    auto outside = Camera::create();
    // A camera outside the tree can be active. It stays out of the registry, and its root is still
    // itself.
    world->setActiveCamera(outside);
    EXPECT_EQ(world->getActiveCamera(), outside);
    EXPECT_TRUE(world->getCameras().empty());
    EXPECT_EQ(outside->getRoot(), outside);

    EXPECT_THROW_EXACT(world->setActiveCamera(boost::shared_ptr<Camera>()), std::invalid_argument,
                       "trying to setActiveCamera to null");
    // A failed setActiveCamera keeps the previous camera.
    EXPECT_EQ(world->getActiveCamera(), outside);

    auto inside = Camera::create();
    world->addChild(inside);
    world->setActiveCamera(inside);
    EXPECT_EQ(world->getActiveCamera(), inside);
    // Taking it out of the tree leaves it active.
    world->removeChild(inside);
    // The active camera is kept apart from the registry: removing the child unregisters it but
    // leaves it active.
    EXPECT_EQ(world->getActiveCamera(), inside);
    EXPECT_TRUE(world->getCameras().empty());
}

TEST(World, BackgroundIsStoredAndRemoved)
{
    auto world = World::create();
    auto background = TestBackground::create();
    world->setBackground(background);
    EXPECT_EQ(world->getBackground(), background);
    // A null background is accepted and clears the stored one.
    world->setBackground(boost::shared_ptr<ombrix_m3g::Background>());
    EXPECT_FALSE(world->getBackground());
}

// The reference order is animation tracks, then direct children, then the active camera, then the
// background. deepCamera and deepLight are only grandchildren, so they never appear as children.
TEST(World, ReferencesAreTracksChildrenActiveCameraThenBackground)
{
    auto world = World::create();
    auto track = ombrix_test::TestTrack::create();
    auto group = Group::create();
    auto camera = Camera::create();
    auto deepCamera = Camera::create();
    auto deepLight = Light::create();
    auto background = TestBackground::create();
    world->addAnimationTrack(track);
    world->addChild(group);
    world->addChild(camera);
    group->addChild(deepCamera);
    group->addChild(deepLight);

    // The registries are not references.
    EXPECT_EQ(referencesOf(*world), (References{track, group, camera}));

    world->setBackground(background);
    EXPECT_EQ(referencesOf(*world), (References{track, group, camera, background}));

    world->setActiveCamera(camera);
    EXPECT_EQ(world->getReferences(nullptr, 0), 5);
    // The same camera is counted twice here, once as a child and once as the active camera, which
    // makes 5 references.
    EXPECT_EQ(referencesOf(*world), (References{track, group, camera, camera, background}));

    world->setActiveCamera(deepCamera);
    EXPECT_EQ(referencesOf(*world), (References{track, group, camera, deepCamera, background}));
    world->setBackground(boost::shared_ptr<ombrix_m3g::Background>());
    EXPECT_EQ(referencesOf(*world), (References{track, group, camera, deepCamera}));
}

TEST(World, ReferenceOverflowNamesWhatDidNotFit)
{
    auto world = World::create();
    auto camera = Camera::create();
    // The world has two children, an active camera and a background, four references in all. A
    // limit of 1 fails while copying the children, 2 fails at the active camera, 3 fails at the
    // background, and 4 fits all of them.
    world->addChild(Group::create());
    world->addChild(camera);
    world->setActiveCamera(camera);
    world->setBackground(TestBackground::create());
    References out(8);
    struct Case {
        int max;
        const char* message;
    };
    const Case cases[] = {
        {1, "Node::getReferences: maxReferences exceeded."},
        {2, "Active camera exceeds reference count in getReferences"},
        {3, "Background exceeds reference count in getReferences"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        EXPECT_THROW_EXACT(world->getReferences(out.data(), c.max), std::invalid_argument, c.message);
    }
    EXPECT_EQ(world->getReferences(out.data(), 4), 4);

    // Without an active camera the background is the one that does not fit.
    auto plain = World::create();
    plain->addChild(Group::create());
    plain->setBackground(TestBackground::create());
    // plain has one child and no active camera. Its one child fits a limit of 1, so the background
    // is the first reference that does not fit.
    EXPECT_THROW_EXACT(plain->getReferences(out.data(), 1), std::invalid_argument,
                       "Background exceeds reference count in getReferences");
}

TEST(World, DuplicateSharesTheBackgroundAndTakesItsCopyOfTheActiveCamera)
{
    auto world = World::create();
    world->setUserID(3);
    auto group = Group::create();
    auto camera = Camera::create();
    auto light = Light::create();
    auto background = TestBackground::create();
    // A perspective projection lets the test check, further down, that the copy carries its
    // camera's projection.
    camera->setPerspective(60, 1, 1, 10);
    group->addChild(camera);
    group->addChild(light);
    world->addChild(group);
    world->setActiveCamera(camera);
    world->setBackground(background);

    // The duplicate copies the child tree and the user ID. The background is the same object, not
    // a copy. An active camera inside the tree is mapped to its copy, and the copy's registries
    // hold the copied camera and light.
    auto copy = boost::dynamic_pointer_cast<World>(world->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, world);
    EXPECT_EQ(copy->getUserID(), 3);
    EXPECT_EQ(copy->getBackground(), background); // the same object
    EXPECT_EQ(copy->getRoot(), copy);

    ASSERT_EQ(copy->getChildCount(), 1);
    auto copiedGroup = copy->getChild(0);
    ASSERT_EQ(copiedGroup->getChildCount(), 2);
    auto copiedCamera = boost::dynamic_pointer_cast<Camera>(copiedGroup->getChild(0));
    auto copiedLight = boost::dynamic_pointer_cast<Light>(copiedGroup->getChild(1));
    ASSERT_TRUE(copiedCamera);
    ASSERT_TRUE(copiedLight);
    EXPECT_NE(copiedCamera, camera);
    EXPECT_EQ(copy->getActiveCamera(), copiedCamera);
    EXPECT_EQ(copiedCamera->getProjectionParams(nullptr), Camera::PERSPECTIVE);
    EXPECT_EQ(copy->getCameras(), only(copiedCamera));
    EXPECT_EQ(copy->getLights(), only(copiedLight));
    EXPECT_EQ(copiedCamera->getRoot(), copy);

    // The original is as it was.
    EXPECT_EQ(world->getActiveCamera(), camera);
    EXPECT_EQ(world->getCameras(), only(camera));
    EXPECT_EQ(world->getLights(), only(light));

    // A camera outside the tree is shared.
    auto outside = Camera::create();
    world->setActiveCamera(outside);
    // A camera outside the tree has no copy to map to, so the duplicate shares the original.
    EXPECT_EQ(boost::dynamic_pointer_cast<World>(world->duplicate())->getActiveCamera(), outside);

    auto bare = boost::dynamic_pointer_cast<World>(World::create()->duplicate());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->getBackground());
    // Duplicating an empty world still leaves the background and the active camera unset.
    EXPECT_FALSE(bare->getActiveCamera());
}

TEST(World, LoadsChildrenAndTheActiveCamera)
{
    // Records are encoded in order as ObjectIndex 2 (light), 3 (group), 4 (camera) and 5 (world).
    // The group's child 2 is the light. The world's children 3 and 4 are the group and the camera,
    // and 4 is also its active camera.
    LightFields light;
    light.userID = 1;
    GroupFields group;
    group.children = {2};
    CameraFields camera;
    camera.userID = 4;
    camera.projectionType = 50;
    WorldFields world = worldWith({3, 4}, 4);
    world.userID = 5;
    const auto result = loadObjects({lightRecord(light), groupRecord(group), cameraRecord(camera), worldRecord(world)});
    ASSERT_EQ(result.objects.size(), 5u);
    auto w = at<World>(result, 4);
    auto c = at<Camera>(result, 3);
    auto l = at<Light>(result, 1);
    ASSERT_TRUE(w);
    ASSERT_TRUE(c);
    ASSERT_TRUE(l);
    EXPECT_EQ(w->getUserID(), 5);
    ASSERT_EQ(w->getChildCount(), 2);
    EXPECT_EQ(w->getChild(0), result.objects[2]);
    EXPECT_EQ(w->getChild(1), c);
    EXPECT_EQ(w->getActiveCamera(), c);
    EXPECT_FALSE(w->getBackground());
    EXPECT_EQ(w->getRoot(), w);
    EXPECT_EQ(l->getRoot(), w);
    // The registries are filled from the loaded tree, so the light deep in the group is found as
    // well.
    EXPECT_EQ(w->getCameras(), only(c));
    EXPECT_EQ(w->getLights(), only(l));
    // The camera is both a child and the active camera.
    EXPECT_EQ(referencesOf(*w), (References{result.objects[2], c, c}));
}

TEST(World, LoadedActiveCameraMayBeOutsideTheWorldOrAbsent)
{
    // The camera, ObjectIndex 2, is named only as the active camera, not as a child. It becomes
    // active but is not registered.
    const auto outside = loadObjects({cameraRecord(CameraFields()), worldRecord(worldWith({}, 2))});
    auto w = at<World>(outside, 2);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->getActiveCamera(), outside.objects[1]);
    EXPECT_TRUE(w->getCameras().empty());

    // Active camera 0 and background 0 mean none. The camera loads as a child and is registered.
    const auto absent = loadObjects({cameraRecord(CameraFields()), worldRecord(worldWith({2}, 0, 0))});
    w = at<World>(absent, 2);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->getActiveCamera());
    EXPECT_FALSE(w->getBackground());
    EXPECT_EQ(w->getCameras(), only(at<Camera>(absent, 1)));
}

TEST(World, LoadFailures)
{
    // Objects before the world: ObjectIndex 2 a group, 3 a camera; the world is 4, so the list
    // it sees has 4 entries.
    WorldFields trackIsACamera = worldWith({}, 0);
    trackIsACamera.animationTracks = {3};
    struct Case {
        const char* name;
        WorldFields world;
        const char* message;
    };
    // Index 4 equals the list size, so it is out of range, as is the largest 32-bit value. 2 and 1
    // are in range but the wrong kind. In the background cases the camera is either 0 or the valid
    // 3, so only the background check can fail. Bad children and bad tracks fail with the Group
    // and Object3D messages.
    const Case cases[] = {
        {"camera index is the list size", worldWith({}, 4), "World load .. invalid camera index"},
        {"camera index far beyond", worldWith({}, 0xFFFFFFFF), "World load .. invalid camera index"},
        {"camera names a group", worldWith({}, 2), "World load .. invalid camera target"},
        {"camera names the header", worldWith({}, 1), "World load .. invalid camera target"},
        {"background index is the list size", worldWith({}, 3, 4), "World load .. invalid background index"},
        {"background names a group", worldWith({}, 0, 2), "World load .. invalid background target"},
        {"background names a camera", worldWith({}, 3, 3), "World load .. invalid background target"},
        {"child out of range", worldWith({4}, 0), "Group: file load... invalid Node reference index"},
        {"track names a camera", trackIsACamera, "Object3D file load.. invalid AnimationTrack being set as attribute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads a group, a camera and then the world under test, and must throw this
        // exact runtime_error message.
        EXPECT_THROW_EXACT(loadObjects({groupRecord(GroupFields()), cameraRecord(CameraFields()), worldRecord(c.world)}),
                           std::runtime_error, c.message);
    }
}

TEST(World, PrintAddsActiveCameraAndBackgroundWhenSet)
{
    auto world = World::create();
    auto child = Group::create();
    child->setUserID(5);
    world->addChild(child);
#ifdef OMBRIX_M3G_DESKTOP
    // Desktop builds list each child's ID. Other builds print empty lines in place of the Group
    // details, so only the section headers can be checked there.
    EXPECT_EQ(groupPart(*world), "Group Object\n============\nNumber of Childern: 1\n\tChild ID: 5\n"
                                 "World Object\n============\n");
#else
    EXPECT_EQ(groupPart(*world), "Group Object\n============\n\n\nWorld Object\n============\n");
#endif

    auto camera = Camera::create();
    // -2 is printed as an unsigned 32-bit value: 2^32 − 2 = 4294967294.
    camera->setUserID(-2);
    world->setActiveCamera(camera);
    auto background = TestBackground::create();
    background->setUserID(34);
    world->setBackground(background);
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(groupPart(*world), "Group Object\n============\nNumber of Childern: 1\n\tChild ID: 5\n"
                                 "World Object\n============\n"
                                 "ActiveCamera ID: 4294967294\n"
                                 "Background ID:   34\n");
#else
    EXPECT_EQ(groupPart(*world), "Group Object\n============\n\n\nWorld Object\n============\n\n\n");
#endif

    // A background alone.
    auto plain = World::create();
    plain->setBackground(background);
#ifdef OMBRIX_M3G_DESKTOP
    // With no active camera, only the background line follows the World header.
    EXPECT_EQ(groupPart(*plain), "Group Object\n============\nNumber of Childern: 0\n"
                                 "World Object\n============\n"
                                 "Background ID:   34\n");
#else
    EXPECT_EQ(groupPart(*plain), "Group Object\n============\n\nWorld Object\n============\n\n");
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(World, PeerIsOfTheWorldClass)
{
    ombrix_test::FakeJni jni;
    // FakeJni resolves only the World class, so the peer must be built from exactly that class.
    jni.knownClasses = {"javax/microedition/m3g/World"};
    auto world = World::create();
    EXPECT_NE(world->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // The constructed object's long handle points to an ObjectHandle cell that holds the world;
    // the test frees the cell itself after checking it.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, world);
    delete cell;
    // The peer is built by looking up the class and the constructor that takes one long, calling
    // NewObject, then releasing a local reference, in that order.
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/World", "GetMethodID <init> (J)V",
                                                   "NewObject", "DeleteLocalRef"}));
}
#endif
