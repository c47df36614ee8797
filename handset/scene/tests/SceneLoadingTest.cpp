/*
 * Tests the scene-loading helpers by writing object records to a temporary M3G file and loading it
 * back. loadWorldFromFile gives the file's first world, and loadSceneAsGroup moves that world's
 * children, lights excepted, into a new group. Both pass on the loader's error for a missing file.
 * The collectMeshes tests check the depth-first order and appending, a wide node, a very deep
 * chain, and shared references listed once. A last test checks that initEmptyObjectRef clears a
 * record.
 */
#include "handscene/GeometryBuilders.h"
#include "handscene/SceneLoading.h"

#include "ExactThrow.h"
#include "M3gWriter.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TempFile.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using ombrix_m3g::Group;
using ombrix_m3g::Mesh;
using ombrix_m3g::Node;
using ombrix_writer::ObjectRecord;

namespace {

// Loads through the helper from a real file; the loader's header dump is kept off the log.
template <class F>
auto withFile(const std::vector<ObjectRecord>& records, F helper)
{
    // The records go into a single section; the temporary file holds its bytes until after the
    // helper has returned its result.
    ombrix_writer::M3gFile file;
    ombrix_writer::Section section;
    section.objects = records;
    file.sections.push_back(section);
    const ombrix_test::TempFile temp(file.bytes());
    ombrix_test::OutputCapture quiet;
    return helper(temp.path());
}

// Only userID is set; every other field keeps its default.
template <class Fields>
Fields withUserID(uint32_t userID)
{
    Fields f;
    f.userID = userID;
    return f;
}

// Objects 2 to 7: a group inside a group, a light, a camera, the world holding the outer
// group, the light and the camera, and a second world.
std::vector<ObjectRecord> sceneWithWorld()
{
    // Object numbers follow record order: 2 is group 10, 3 is group 11, 4 is light 12, 5 is camera
    // 13, 6 is world 14 and 7 is world 15. Group 11 therefore holds group 10, and world 14 holds
    // objects 3, 4 and 5, with the camera active.
    auto outer = withUserID<ombrix_writer::GroupFields>(11);
    outer.children = {2};
    auto world = withUserID<ombrix_writer::WorldFields>(14);
    world.children = {3, 4, 5};
    world.activeCamera = 5;
    return {
        ombrix_writer::groupRecord(withUserID<ombrix_writer::GroupFields>(10)),
        ombrix_writer::groupRecord(outer),
        ombrix_writer::lightRecord(withUserID<ombrix_writer::LightFields>(12)),
        ombrix_writer::cameraRecord(withUserID<ombrix_writer::CameraFields>(13)),
        ombrix_writer::worldRecord(world),
        ombrix_writer::worldRecord(withUserID<ombrix_writer::WorldFields>(15)),
    };
}

std::vector<ObjectRecord> sceneWithoutWorld()
{
    return {ombrix_writer::groupRecord(withUserID<ombrix_writer::GroupFields>(20))};
}

// Lists the userIDs of the node's direct children, in child order.
std::vector<int> userIDsOfChildren(Node& node)
{
    std::vector<int> ids;
    for (int i = 0; i < node.getChildCount(); ++i)
        ids.push_back(node.getChild(i)->getUserID());
    return ids;
}

}

TEST(LoadWorldFromFile, GivesTheFirstWorldOfTheFile)
{
    // World 14 is chosen over world 15 because it comes first in the file, and it keeps its three
    // children in order.
    const auto world = withFile(sceneWithWorld(), handscene::loadWorldFromFile);
    ASSERT_TRUE(world);
    EXPECT_EQ(14, world->getUserID());
    EXPECT_EQ((std::vector<int>{11, 12, 13}), userIDsOfChildren(*world));
}

TEST(LoadWorldFromFile, FileWithoutWorldGivesEmptyPointer)
{
    // A file without a world gives an empty pointer, not an exception.
    EXPECT_FALSE(withFile(sceneWithoutWorld(), handscene::loadWorldFromFile));
}

TEST(LoadSceneAsGroup, MovesTheWorldsChildrenIntoANewGroupLeavingLightsBehind)
{
    const auto group = withFile(sceneWithWorld(), handscene::loadSceneAsGroup);
    ASSERT_TRUE(group);
    // Light 12 stays behind, so only group 11 and camera 13 move, keeping their order.
    EXPECT_EQ((std::vector<int>{11, 13}), userIDsOfChildren(*group));

    // The nested group stays where it was; the moved nodes now hang under the new group.
    const auto outer = group->getChild(0);
    // Parent and root both being the new group shows the node was taken out of the loaded world.
    EXPECT_EQ(group, outer->getParent());
    EXPECT_EQ(group, outer->getRoot());
    ASSERT_EQ(1, outer->getChildCount());
    EXPECT_EQ(10, outer->getChild(0)->getUserID());
    EXPECT_TRUE(boost::dynamic_pointer_cast<ombrix_m3g::Camera>(group->getChild(1)));
}

TEST(LoadSceneAsGroup, FileWithoutWorldGivesAnEmptyGroup)
{
    const auto group = withFile(sceneWithoutWorld(), handscene::loadSceneAsGroup);
    ASSERT_TRUE(group);
    // Here the result is a real group with no children rather than an empty pointer.
    EXPECT_EQ(0, group->getChildCount());
}

TEST(SceneLoading, MissingFileRaisesTheLoadersError)
{
    // Keeps the loader's output off the log; both helpers must throw runtime_error with exactly
    // this message.
    ombrix_test::OutputCapture quiet;
    const std::string missing = "/nonexistent/scene.m3g";
    EXPECT_THROW_EXACT(handscene::loadWorldFromFile(missing), std::runtime_error, "Loader::load:  Can't load file");
    EXPECT_THROW_EXACT(handscene::loadSceneAsGroup(missing), std::runtime_error, "Loader::load:  Can't load file");
}

// Tree: root holds first, inner and last; inner holds nested, and nested holds childOfMesh.
// Depth-first order lists a mesh's own children before its later siblings, giving first, nested,
// childOfMesh, last.
TEST(CollectMeshes, WalksReferencesDepthFirstInOrder)
{
    const auto first = handscene::buildQuad(1);
    const auto nested = handscene::buildQuad(1);
    const auto childOfMesh = handscene::buildQuad(1);
    const auto last = handscene::buildQuad(1);
    nested->addChild(childOfMesh);
    const auto inner = Group::create();
    inner->addChild(nested);
    const auto root = Group::create();
    root->addChild(first);
    root->addChild(inner);
    root->addChild(last);

    std::vector<boost::shared_ptr<Mesh>> meshes;
    handscene::collectMeshes(root, meshes);
    EXPECT_EQ((std::vector<boost::shared_ptr<Mesh>>{first, nested, childOfMesh, last}), meshes);

    // The entry object itself is not listed, only what it refers to; the vector is appended to.
    handscene::collectMeshes(nested, meshes);
    // Starting at nested appends only childOfMesh to the four already listed, giving 5.
    EXPECT_EQ(5u, meshes.size());
    EXPECT_EQ(childOfMesh, meshes.back());
}

TEST(CollectMeshes, ObjectWithManyReferencesIsWalkedWhole)
{
    const auto root = Group::create();
    for (int i = 0; i < 150; ++i)
        root->addChild(handscene::buildQuad(1));
    std::vector<boost::shared_ptr<Mesh>> meshes;
    handscene::collectMeshes(root, meshes);
    // All 150 children of a single node must be listed.
    EXPECT_EQ(150u, meshes.size());

    std::vector<boost::shared_ptr<Mesh>> none;
    // An empty entry pointer lists nothing and does not throw.
    handscene::collectMeshes(boost::shared_ptr<ombrix_m3g::Object3D>(), none);
    EXPECT_TRUE(none.empty());
}

TEST(CollectMeshes, ChainFarDeeperThanTheStackAllows)
{
    // 100000 nested groups; the test expects the walk to reach the single quad at the bottom
    // without exhausting the call stack.
    const int depth = 100000;
    const auto top = Group::create();
    boost::shared_ptr<Node> last = top;
    for (int i = 1; i < depth; ++i) {
        const auto next = Group::create();
        last->addChild(next);
        last = next;
    }
    const auto bottom = handscene::buildQuad(1);
    last->addChild(bottom);
    std::vector<boost::shared_ptr<Mesh>> meshes;
    handscene::collectMeshes(top, meshes);
    EXPECT_EQ(std::vector<boost::shared_ptr<Mesh>>{bottom}, meshes);
}

TEST(CollectMeshes, SharedReferencesAreWalkedOnce)
{
    // Layers of keyframe sequences, each with two tracks that both use the next layer's
    // sequence: the number of paths doubles with every layer, the objects do not.
    const int layers = 40;
    const auto top = handscene::buildQuad(1);
    boost::shared_ptr<ombrix_m3g::Object3D> layer = top;
    // With 40 layers there are 2^40 paths to the last sequence, so the walk has to finish by
    // visiting each object once, not each path.
    for (int i = 0; i < layers; ++i) {
        const auto next = ombrix_m3g::KeyframeSequence::create(1, 4, ombrix_m3g::KeyframeSequence::SLERP);
        for (int path = 0; path < 2; ++path)
            layer->addAnimationTrack(ombrix_m3g::AnimationTrack::create(next, ombrix_m3g::AnimationTrack::ORIENTATION));
        layer = next;
    }
    // The active camera is also a child of the world, so its mesh is reachable along two paths.
    const auto world = ombrix_m3g::World::create();
    const auto camera = ombrix_m3g::Camera::create();
    const auto seen = handscene::buildQuad(1);
    const auto after = handscene::buildQuad(1);
    camera->addChild(seen);
    world->addChild(top);
    world->addChild(camera);
    world->addChild(after);
    world->setActiveCamera(camera);

    std::vector<boost::shared_ptr<Mesh>> meshes;
    handscene::collectMeshes(world, meshes);
    // seen is listed once even though the world reaches it both as the active camera's child and
    // through the world's children; the order follows the world's children.
    EXPECT_EQ((std::vector<boost::shared_ptr<Mesh>>{top, seen, after}), meshes);
}

TEST(InitEmptyObjectRef, EmptiesTheRecord)
{
    handscene::ObjectRef record{Group::create()};
    // The function returns the same record it was given, with its object pointer cleared.
    EXPECT_EQ(&record, &handscene::initEmptyObjectRef(record));
    EXPECT_FALSE(record.object);
}
