#include "handscene/SceneLoading.h"

#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Loader.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/World.h"

#include <boost/pointer_cast.hpp>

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
    for (const auto& object : objects) {
        const auto node = boost::dynamic_pointer_cast<ombrix_m3g::Node>(object);
        if (!node || node->getParent() != world)
            continue;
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
    const int count = object->getReferences(nullptr, REFERENCE_QUERY_LIMIT);
    if (count <= 0)
        return;
    std::vector<boost::shared_ptr<Object3D>> references(static_cast<size_t>(count));
    object->getReferences(references.data(), count);
    for (const auto& reference : references) {
        if (auto mesh = boost::dynamic_pointer_cast<ombrix_m3g::Mesh>(reference))
            meshes.push_back(mesh);
        collectMeshesRecursive(reference, meshes);
    }
}

ObjectRef& initEmptyObjectRef(ObjectRef& record)
{
    record = ObjectRef();
    return record;
}

}
