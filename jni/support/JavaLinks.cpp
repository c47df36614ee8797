#include "JavaLinks.h"
#include "ExceptionBridge.h"
#include "LocalRef.h"

#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Node.h"

#include <utility>

namespace scenebridge {

using ombrix_m3g::Node;
using ombrix_m3g::Object3D;

namespace {

// The fields and helpers of the Java classes, looked up once.
struct LinkIds {
    jclass object3D;
    jclass node;
    jfieldID links;
    jfieldID graphicsLinks;
    jfieldID parentLink;
    jfieldID childLinks;
    jfieldID childLinkCount;
    jmethodID reserveChildLink;
    jmethodID unlinkChild;
};

template <class Id>
Id checked(JNIEnv* env, Id id)
{
    stopIfPending(env);
    return id;
}

LinkIds lookUpIds(JNIEnv* env)
{
    LinkIds found;
    found.object3D = globalClass(env, "javax/microedition/m3g/Object3D");
    found.node = globalClass(env, "javax/microedition/m3g/Node");
    jclass graphics = env->FindClass("javax/microedition/m3g/Graphics3D");
    stopIfPending(env);
    found.graphicsLinks = env->GetFieldID(graphics, "links", "[Ljavax/microedition/m3g/Object3D;");
    env->DeleteLocalRef(graphics);
    stopIfPending(env);
    found.links = checked(env, env->GetFieldID(found.object3D, "links", "[Ljavax/microedition/m3g/Object3D;"));
    found.parentLink = checked(env, env->GetFieldID(found.node, "parentLink", "Ljavax/microedition/m3g/Node;"));
    found.childLinks = checked(env, env->GetFieldID(found.node, "childLinks", "[Ljavax/microedition/m3g/Node;"));
    found.childLinkCount = checked(env, env->GetFieldID(found.node, "childLinkCount", "I"));
    found.reserveChildLink =
        checked(env, env->GetStaticMethodID(found.node, "reserveChildLink", "(Ljavax/microedition/m3g/Node;)V"));
    found.unlinkChild = checked(
        env,
        env->GetStaticMethodID(found.node, "unlinkChild", "(Ljavax/microedition/m3g/Node;Ljavax/microedition/m3g/Node;)V"));
    return found;
}

// Looked up once, by whichever thread comes first (a load links its objects outside the
// library's lock); a failed look-up is tried again next time.
const LinkIds& ids(JNIEnv* env)
{
    static const LinkIds found = lookUpIds(env);
    return found;
}


// Set while adoptGraph makes peers: their constructors' registrations leave the linking to it.
thread_local bool t_adopting = false;

// What the peer's links field mirrors: the object's references without a node's children
// (Node::listReferences puts them right after the animation tracks), and a node's alignment
// references, which the engine holds weakly but Java may ask for.
void referencesOf(Object3D& object, std::vector<Object3D*>& out)
{
    out.clear();
    Object3D::ReferenceList list(out);
    object.listReferences(list);
    if (auto* node = dynamic_cast<Node*>(&object)) {
        const auto children = out.begin() + object.getAnimationTrackCount();
        out.erase(children, children + node->getChildCount());
        for (const int axis : {Node::Z_AXIS, Node::Y_AXIS})
            if (Object3D* reference = node->getAlignmentReference(axis).get())
                out.push_back(reference);
    }
}

// Everything an object links to: its references (children included) and a node's parent.
void neighboursOf(Object3D& object, std::vector<Object3D*>& out)
{
    referencesOf(object, out);
    if (auto* node = dynamic_cast<Node*>(&object)) {
        for (int i = 0, n = node->getChildCount(); i < n; ++i)
            out.push_back(node->getChild(i).get());
        if (Object3D* parent = node->getParent().get())
            out.push_back(parent);
    }
}

// A new array of `length` nulls of class `element`, null for none.
jobjectArray newArray(JNIEnv* env, jclass element, size_t length)
{
    if (length == 0)
        return nullptr;
    jobjectArray array = env->NewObjectArray(jsize(length), element, nullptr);
    stopIfPending(env);
    return array;
}

// Puts the peers of `objects` at the start of `array`, which is long enough.
void storePeers(JNIEnv* env, jobjectArray array, const std::vector<Object3D*>& objects)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        LocalRef peer(env, peerOf(env, objects[i]));
        env->SetObjectArrayElement(array, jsize(i), peer.get());
    }
}

// A Java array of the peers of `objects` (of class `element`), null when there are none.
jobjectArray peerArray(JNIEnv* env, jclass element, const std::vector<Object3D*>& objects)
{
    jobjectArray array = newArray(env, element, objects.size());
    storePeers(env, array, objects);
    return array;
}

// Stores the peers of `objects` in the room taken before a change, nulls after them, and the
// room in the field; no room is needed for none. A change that added more than its room holds
// gets a new array.
void fillRoom(JNIEnv* env, jobject peer, jfieldID field, jclass element, LocalRef& room,
              const std::vector<Object3D*>& objects)
{
    if (objects.empty()) {
        env->SetObjectField(peer, field, nullptr);
        return;
    }
    if (room.get() == nullptr || size_t(env->GetArrayLength(static_cast<jobjectArray>(room.get()))) < objects.size())
        room.reset(newArray(env, element, objects.size()));
    storePeers(env, static_cast<jobjectArray>(room.get()), objects);
    env->SetObjectField(peer, field, room.get());
}

void setLinks(JNIEnv* env, jobject peer, Object3D& object, std::vector<Object3D*>& scratch)
{
    const LinkIds& id = ids(env);
    referencesOf(object, scratch);
    LocalRef links(env, peerArray(env, id.object3D, scratch));
    env->SetObjectField(peer, id.links, links.get());
}

// The node's children and parent, both ways.
void setFamily(JNIEnv* env, jobject peer, Node& node)
{
    const LinkIds& id = ids(env);
    const int count = node.getChildCount();
    LocalRef children(env, count > 0 ? env->NewObjectArray(count, id.node, nullptr) : nullptr);
    stopIfPending(env);
    for (int i = 0; i < count; ++i) {
        LocalRef child(env, peerOf(env, node.getChild(i).get()));
        env->SetObjectArrayElement(static_cast<jobjectArray>(children.get()), i, child.get());
        env->SetObjectField(child.get(), id.parentLink, peer);
    }
    env->SetObjectField(peer, id.childLinks, children.get());
    env->SetIntField(peer, id.childLinkCount, count);
    LocalRef parent(env, peerOf(env, node.getParent().get()));
    env->SetObjectField(peer, id.parentLink, parent.get());
}

void link(JNIEnv* env, jobject peer, Object3D& object, std::vector<Object3D*>& scratch)
{
    setLinks(env, peer, object, scratch);
    if (auto* node = dynamic_cast<Node*>(&object))
        setFamily(env, peer, *node);
}

// Global references to the peers being linked, deleted on every way out.
class HeldPeers {
public:
    explicit HeldPeers(JNIEnv* env) : m_env(env) {}
    ~HeldPeers()
    {
        for (const auto& entry : m_peers)
            m_env->DeleteGlobalRef(entry.second);
    }
    HeldPeers(const HeldPeers&) = delete;
    HeldPeers& operator=(const HeldPeers&) = delete;

    // Takes over the local reference `peer`.
    void hold(Object3D* object, jobject peer)
    {
        m_peers.reserve(m_peers.size() + 1); // before the reference exists
        jobject global = m_env->NewGlobalRef(peer);
        m_env->DeleteLocalRef(peer);
        if (global == nullptr)
            raiseJava(java_exception::OutOfMemory, "no global reference for a peer");
        m_peers.emplace_back(object, global);
    }
    const std::vector<std::pair<Object3D*, jobject>>& peers() const { return m_peers; }

private:
    JNIEnv* m_env;
    std::vector<std::pair<Object3D*, jobject>> m_peers;
};

jobject newPeer(JNIEnv* env, Object3D& object)
{
    struct Adopting {
        bool was = t_adopting;
        Adopting() { t_adopting = true; }
        ~Adopting() { t_adopting = was; }
    } adopting;
    jobject peer = object.createJavaPeer(env);
    if (peer == nullptr)
        stopIfPending(env);
    return peer;
}

// Adopts the graph of the roots; returns the first root's peer as a new local reference. With
// `rootPeers`, each root's peer is stored at the root's index while all are still held: a new
// peer that only this native refers to would otherwise be collectable in between, and its cell
// released by another thread while a load, which runs without the lock, still links it.
jobject adopt(JNIEnv* env, const std::vector<Object3D*>& roots, jobjectArray rootPeers = nullptr)
{
    HeldPeers held(env);
    std::vector<Object3D*> pending;
    for (Object3D* root : roots) {
        if (root == nullptr)
            continue;
        jobject peer = root->existingJavaPeer(env);
        held.hold(root, peer != nullptr ? peer : newPeer(env, *root));
        pending.push_back(root);
    }
    // Depth first on a stack of our own: a chain of any length adopts without recursion.
    std::vector<Object3D*> neighbours;
    while (!pending.empty()) {
        Object3D* const object = pending.back();
        pending.pop_back();
        neighboursOf(*object, neighbours);
        for (Object3D* next : neighbours) {
            if (jobject peer = next->existingJavaPeer(env)) {
                env->DeleteLocalRef(peer);
                continue;
            }
            held.hold(next, newPeer(env, *next));
            pending.push_back(next);
        }
    }
    for (const auto& entry : held.peers())
        link(env, entry.second, *entry.first, neighbours);
    if (rootPeers != nullptr) {
        // The roots were held first, in their order, the empty ones skipped.
        size_t heldRoot = 0;
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] != nullptr)
                env->SetObjectArrayElement(rootPeers, jsize(i), held.peers()[heldRoot++].second);
        stopIfPending(env);
    }
    return held.peers().empty() ? nullptr : env->NewLocalRef(held.peers().front().second);
}

// Whether the object links to nothing at all, as a new object mostly does.
bool linksNothing(Object3D& object)
{
    if (object.getReferences(nullptr, 0) != 0)
        return false;
    const auto* node = dynamic_cast<Node*>(&object);
    return node == nullptr || (!node->getParent() && !node->getAlignmentReference(Node::Z_AXIS) &&
                               !node->getAlignmentReference(Node::Y_AXIS));
}

}

jobject peerOf(JNIEnv* env, Object3D* object)
{
    if (object == nullptr)
        return nullptr;
    if (jobject peer = object->existingJavaPeer(env))
        return peer;
    return adopt(env, {object});
}

void adoptGraph(JNIEnv* env, const std::vector<Object3D*>& roots, jobjectArray rootPeers)
{
    LocalRef first(env, adopt(env, roots, rootPeers));
}

void linkNewPeer(JNIEnv* env, Object3D& object)
{
    if (!t_adopting && !linksNothing(object))
        adoptGraph(env, {&object});
}

namespace {

jobjectArray roomForReferences(JNIEnv* env, Object3D& object, int added)
{
    std::vector<Object3D*> references;
    referencesOf(object, references);
    return newArray(env, ids(env).object3D, references.size() + size_t(added));
}

// The camera and lights of Graphics3D, as its Java object last linked them: games set them
// every frame, mostly to what they were, and only a change stores anything.
std::vector<Object3D*>& linkedCameraAndLights()
{
    static std::vector<Object3D*>* linked = new std::vector<Object3D*>; // under the library lock
    return *linked;
}

std::vector<Object3D*> cameraAndLights(const ombrix_m3g::Graphics3D& graphics)
{
    std::vector<Object3D*> found;
    if (Object3D* camera = graphics.getCamera(nullptr).get())
        found.push_back(camera);
    for (int i = 0; i < graphics.getLightCount(); ++i)
        if (Object3D* light = graphics.getLight(i, nullptr).get())
            found.push_back(light);
    return found;
}

}

LinkRoom::LinkRoom(JNIEnv* env, Object3D& object, int added)
    : m_env(env), m_object(object), m_peer(env, object.existingJavaPeer(env)),
      m_room(env, roomForReferences(env, object, added))
{
}

void LinkRoom::commit()
{
    if (m_peer.get() == nullptr) {
        adoptGraph(m_env, {&m_object});
        return;
    }
    std::vector<Object3D*> references;
    referencesOf(m_object, references);
    const LinkIds& id = ids(m_env);
    fillRoom(m_env, m_peer.get(), id.links, id.object3D, m_room, references);
}

CameraAndLightsRoom::CameraAndLightsRoom(JNIEnv* env, jobject peer, const ombrix_m3g::Graphics3D& graphics)
    : m_env(env), m_peer(peer), m_graphics(graphics),
      m_room(env, newArray(env, ids(env).object3D, cameraAndLights(graphics).size() + 1))
{
}

void CameraAndLightsRoom::commit()
{
    std::vector<Object3D*> now = cameraAndLights(m_graphics);
    if (now == linkedCameraAndLights())
        return;
    const LinkIds& id = ids(m_env);
    fillRoom(m_env, m_peer, id.graphicsLinks, id.object3D, m_room, now);
    linkedCameraAndLights().swap(now);
}

namespace {

// A child link is a slot of the parent's childLinks array, of which childLinkCount are used;
// Java grows the array by doubling, so most additions only fill a slot.
jobject childLinksWithRoom(JNIEnv* env, jobject parent)
{
    const LinkIds& id = ids(env);
    jobject links = env->GetObjectField(parent, id.childLinks);
    if (links != nullptr &&
        env->GetArrayLength(static_cast<jarray>(links)) > env->GetIntField(parent, id.childLinkCount))
        return links;
    env->DeleteLocalRef(links);
    env->CallStaticVoidMethod(id.node, id.reserveChildLink, parent);
    stopIfPending(env);
    return env->GetObjectField(parent, id.childLinks);
}

}

ChildLinkRoom::ChildLinkRoom(JNIEnv* env, Node& parent)
    : m_env(env), m_parent(env, peerOf(env, &parent)), m_links(env, childLinksWithRoom(env, m_parent.get()))
{
}

void ChildLinkRoom::commit(Node& child)
{
    const LinkIds& id = ids(m_env);
    LocalRef childPeer(m_env, peerOf(m_env, &child));
    const jint count = m_env->GetIntField(m_parent.get(), id.childLinkCount);
    m_env->SetObjectArrayElement(static_cast<jobjectArray>(m_links.get()), count, childPeer.get());
    stopIfPending(m_env);
    m_env->SetIntField(m_parent.get(), id.childLinkCount, count + 1);
    m_env->SetObjectField(childPeer.get(), id.parentLink, m_parent.get());
}

void unlinkChild(JNIEnv* env, Node& parent, Node& child)
{
    LocalRef parentPeer(env, peerOf(env, &parent));
    LocalRef childPeer(env, peerOf(env, &child));
    env->CallStaticVoidMethod(ids(env).node, ids(env).unlinkChild, parentPeer.get(), childPeer.get());
    stopIfPending(env);
}

}
