/*
 * Makes a World the root of its own node tree and keeps its scene settings: an active camera, a
 * background, and camera and light registries that never hold the same object twice. create()
 * builds the object and only then calls init(), because init() needs a shared pointer to the
 * World. Duplication copies the tree through Group, shares the background, and finds the copied
 * active camera by the same child indices. Loading reads the camera index and then the background
 * index after Group's data.
 */
#include "ombrix_m3g/World.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <algorithm>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// Adds with a linear search, so a second add of the same pointer changes nothing.
template <class T>
void addOnce(std::vector<boost::shared_ptr<T>>& registry, const boost::shared_ptr<T>& item)
{
    if (std::find(registry.begin(), registry.end(), item) == registry.end())
        registry.push_back(item);
}

// The child indices that lead from root down to node; false when node is not below root.
bool childPath(const Node* root, boost::shared_ptr<Node> node, std::vector<int>& path)
{
    // Climbs from node to root, recording node's index under each parent; a camera that is child 2
    // of a group that is child 0 of root records [2, 0].
    while (node.get() != root) {
        const boost::shared_ptr<Node> parent = node->getParent();
        if (!parent)
            return false;
        int index = 0;
        // Counts up until getChild returns this node, so the loop relies on node being among its
        // parent's children.
        while (parent->getChild(index) != node)
            ++index;
        path.push_back(index);
        node = parent;
    }
    // Indices were gathered bottom-up; reversing makes [2, 0] into [0, 2], the order a walk down
    // from the root needs.
    std::reverse(path.begin(), path.end());
    return true;
}

template <class T>
void removeIfPresent(std::vector<boost::shared_ptr<T>>& registry, const boost::shared_ptr<T>& item)
{
    auto it = std::find(registry.begin(), registry.end(), item);
    if (it != registry.end())
        registry.erase(it);
}

}

World::World() {}

World::~World() {}

boost::shared_ptr<World> World::create()
{
    boost::shared_ptr<World> world(new World);
    // init() must follow construction, since it calls shared_from_this, which needs an owning
    // shared pointer.
    world->init();
    return world;
}

void World::init()
{
    // The World is the root of its own tree before Group's own setup runs.
    setRoot(boost::static_pointer_cast<Node>(shared_from_this()));
    Group::init();
}

#ifdef OMBRIX_M3G_DESKTOP
jobject World::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "World", shared_from_this());
}
#endif

void World::setActiveCamera(const boost::shared_ptr<Camera>& camera)
{
    // An active camera can be replaced but never cleared through this method.
    if (!camera)
        throw std::invalid_argument("trying to setActiveCamera to null");
    m_activeCamera = camera;
}

void World::addCamera(const boost::shared_ptr<Camera>& camera) { addOnce(m_cameras, camera); }
void World::removeCamera(const boost::shared_ptr<Camera>& camera) { removeIfPresent(m_cameras, camera); }
void World::addLight(const boost::shared_ptr<Light>& light) { addOnce(m_lights, light); }
void World::removeLight(const boost::shared_ptr<Light>& light) { removeIfPresent(m_lights, light); }

void World::listReferences(ReferenceList& list)
{
    Group::listReferences(list);
    list.append(m_activeCamera, "Active camera exceeds reference count in getReferences");
    list.append(m_background, "Background exceeds reference count in getReferences");
}

boost::shared_ptr<Object3D> World::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // A null target means a fresh World is made to receive the copy.
    if (!target)
        target = World::create();
    Group::duplicateImpl(target);
    // A non-World target gets only Group's copy.
    if (World* copy = dynamic_cast<World*>(target.get())) {
        copy->setBackground(m_background); // shared, not duplicated
        copy->m_activeCamera = activeCameraOfCopy(boost::static_pointer_cast<Node>(target));
    }
    return target;
}

// The copy of the active camera when it is in this tree (the copy's tree has the same shape);
// else the camera itself, shared as every reference out of a duplicated tree is.
boost::shared_ptr<Camera> World::activeCameraOfCopy(const boost::shared_ptr<Node>& copy) const
{
    std::vector<int> path;
    // A null camera, or one outside this tree, is returned unchanged and so is shared by the copy.
    if (!m_activeCamera || !childPath(this, m_activeCamera, path))
        return m_activeCamera;
    boost::shared_ptr<Node> node = copy;
    for (int index : path)
        node = node->getChild(index);
    // Yields null if the node at that path in the copy is not a Camera.
    return boost::dynamic_pointer_cast<Camera>(node);
}

void World::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Group::load(stream, objects);
    // A null reference leaves the current active camera in place, because setActiveCamera rejects
    // null.
    const boost::shared_ptr<Camera> camera =
        resolveReference<Camera>(objects, stream.readUInt32(), "World load .. invalid camera index",
                                 "World load .. invalid camera target", NullReference::Allowed);
    if (camera)
        setActiveCamera(camera);
    const boost::shared_ptr<Background> background =
        resolveReference<Background>(objects, stream.readUInt32(), "World load .. invalid background index",
                                     "World load .. invalid background target", NullReference::Allowed);
    if (background)
        setBackground(background);
}

void World::print()
{
    Group::print();
    printLine("World Object");
    printLine("============");
    if (m_activeCamera)
        printField("ActiveCamera ID: %u", unsigned(m_activeCamera->getUserID()));
    if (m_background)
        printField("Background ID:   %u", unsigned(m_background->getUserID()));
}

}
