#ifndef HANDSCENE_SCENELOADING_H
#define HANDSCENE_SCENELOADING_H

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace ombrix_m3g {
class Group;
class Mesh;
class Object3D;
class World;
}

namespace handscene {

// Both loaders let the Loader's exceptions through (a missing or broken file).

// The first World of the file, or empty when it has none.
boost::shared_ptr<ombrix_m3g::World> loadWorldFromFile(const std::string& fileName);

// The direct children of the file's first World moved into a new Group, lights left out, so
// the scene can be placed in a world of the caller's own. A file without a World gives an
// empty group.
boost::shared_ptr<ombrix_m3g::Group> loadSceneAsGroup(const std::string& fileName);

// Appends every Mesh reachable from object through its references, depth first in reference
// order; every object is visited once, so a mesh reached along several paths is appended at
// its first, and the entry object is never appended.
void collectMeshes(const boost::shared_ptr<ombrix_m3g::Object3D>& object,
                   std::vector<boost::shared_ptr<ombrix_m3g::Mesh>>& meshes);
void collectMeshesRecursive(const boost::shared_ptr<ombrix_m3g::Object3D>& object,
                            std::vector<boost::shared_ptr<ombrix_m3g::Mesh>>& meshes);

// A slot for one engine object.
struct ObjectRef {
    boost::shared_ptr<ombrix_m3g::Object3D> object;
};
ObjectRef& initEmptyObjectRef(ObjectRef& record);

}

#endif
