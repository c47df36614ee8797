/*
 * Loads files through the engine's Loader and picks out the first World. loadWorldFromFile returns
 * that World; loadSceneAsGroup detaches its direct children and keeps the non-light ones in a new
 * Group. collectMeshesRecursive walks the object graph through getReferences with an explicit
 * stack and a visited set, and collectMeshes forwards to it.
 */
#include "handscene/SceneLoading.h"

#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Loader.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/World.h"

#include <boost/pointer_cast.hpp>

#include <unordered_set>

namespace handscene {

using ombrix_m3g::Object3D;
using ombrix_m3g::ObjectList;

namespace {

ObjectList loadFile(const std::string& fileName)
{
    ObjectList objects;
    ombrix_m3g::Loader::load(fileName.c_str(), objects);
    return objects;
}

boost::shared_ptr<ombrix_m3g::World> firstWorld(const ObjectList& objects)
{
    for (const auto& object : objects) {
        // Takes the first match in load order; the dynamic cast also accepts any subclass of
        // World.
        if (auto world = boost::dynamic_pointer_cast<ombrix_m3g::World>(object))
            return world;
    }
    return boost::shared_ptr<ombrix_m3g::World>();
}

// Getting the count ignores the limit; it only bounds a fetch.
constexpr int REFERENCE_QUERY_LIMIT = 100;

}

boost::shared_ptr<ombrix_m3g::World> loadWorldFromFile(const std::string& fileName)
{
    return firstWorld(loadFile(fileName));
}

boost::shared_ptr<ombrix_m3g::Group> loadSceneAsGroup(const std::string& fileName)
{
    const ObjectList objects = loadFile(fileName);
    const boost::shared_ptr<ombrix_m3g::World> world = firstWorld(objects);
    const boost::shared_ptr<ombrix_m3g::Group> group = ombrix_m3g::Group::create();
    // Without a world, parentless nodes would match its empty pointer.
    if (!world)
        return group;
    // The loaded list still holds every object, so detached nodes stay alive until the group takes
    // them.
    for (const auto& object : objects) {
        const auto node = boost::dynamic_pointer_cast<ombrix_m3g::Node>(object);
        if (!node || node->getParent() != world)
            continue;
        // Lights are removed from the world too, not just skipped, so the world keeps none of its
        // former direct children.
        world->removeChild(node);
        if (!boost::dynamic_pointer_cast<ombrix_m3g::Light>(node))
            group->addChild(node);
    }
    return group;
}

void collectMeshes(const boost::shared_ptr<Object3D>& object, std::vector<boost::shared_ptr<ombrix_m3g::Mesh>>& meshes)
{
    collectMeshesRecursive(object, meshes);
}

void collectMeshesRecursive(const boost::shared_ptr<Object3D>& object,
                            std::vector<boost::shared_ptr<ombrix_m3g::Mesh>>& meshes)
{
    if (!object)
        return;
    // Depth first in reference order, with a stack of its own: chains may be deeper than the
    // call stack, and shared objects would be walked once per path.
    std::unordered_set<const Object3D*> visited;
    std::vector<boost::shared_ptr<Object3D>> pending{object};
    while (!pending.empty()) {
        const boost::shared_ptr<Object3D> current = std::move(pending.back());
        pending.pop_back();
        // Keyed by address: a second path to an object already walked stops here.
        if (!visited.insert(current.get()).second)
            continue;
        // The entry object is skipped even when it is itself a Mesh.
        if (current != object) {
            if (auto mesh = boost::dynamic_pointer_cast<ombrix_m3g::Mesh>(current))
                meshes.push_back(std::move(mesh));
        }
        // The first call, with no array, only asks for the count. The second fills exactly that
        // many slots; three references give a vector of three.
        const int count = current->getReferences(nullptr, REFERENCE_QUERY_LIMIT);
        if (count <= 0)
            continue;
        std::vector<boost::shared_ptr<Object3D>> references(static_cast<size_t>(count));
        current->getReferences(references.data(), count);
        // Reversed, so that the first reference is taken next.
        pending.insert(pending.end(), std::make_move_iterator(references.rbegin()),
                       std::make_move_iterator(references.rend()));
    }
}

ObjectRef& initEmptyObjectRef(ObjectRef& record)
{
    // Assigning a default ObjectRef drops any object the slot held.
    record = ObjectRef();
    return record;
}

}
