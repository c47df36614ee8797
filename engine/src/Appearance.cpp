/*
 * Collects the rendering components of a surface, with a layer and a fixed number of texture
 * slots, and tracks which nodes use it. The components are a compositing mode, fog, polygon mode
 * and material. resetToDefaults sizes the texture slots from s_maxTextureUnits, and every set and
 * get checks the index against them. Users are kept in a map keyed by node address, holding a weak
 * pointer and a use count. Entries whose node has died are reset, skipped or erased as they are
 * met, and getUsers prunes them all. load reads each component as a reference that may be null,
 * then the texture list.
 */
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Node.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// Message handed to each ReferenceList::append call below.
const char* const REFERENCES_OVERFLOW = "Appearance::getReferences: reference count exceeded.";

template <class T>
boost::shared_ptr<T> readComponent(M3gObjectInputStream& stream, const ObjectList& objects, const char* indexMessage,
                                   const char* targetMessage)
{
    // NullReference::Allowed lets a file leave any of these components unset.
    return resolveReference<T>(objects, stream.readUInt32(), indexMessage, targetMessage, NullReference::Allowed);
}

}

Appearance::Appearance() {}

Appearance::~Appearance() {}

boost::shared_ptr<Appearance> Appearance::create()
{
    boost::shared_ptr<Appearance> appearance(new Appearance);
    appearance->init();
    return appearance;
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Appearance::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Appearance", shared_from_this());
}
#endif

void Appearance::resetToDefaults()
{
    Object3D::resetToDefaults();
    // The layer returns to 0 and every texture slot is emptied.
    setLayer(0);
    // At least one slot exists even when s_maxTextureUnits is 0 or negative.
    m_textures.assign(size_t(std::max(1, s_maxTextureUnits)), boost::shared_ptr<Texture2D>());
}

void Appearance::setLayer(int layer)
{
    // The layer must lie in -63..63 inclusive.
    if (layer < -63 || layer > 63)
        throw std::out_of_range("Invalid layer value");
    m_layer = layer;
}

void Appearance::checkTextureIndex(int index) const
{
    // Negatives are tested before the size_t cast; e.g. index 4 with 4 slots throws.
    if (index < 0 || size_t(index) >= m_textures.size()) {
#ifdef OMBRIX_M3G_DESKTOP
        // snprintf truncates to the 80-byte buffer rather than writing past it.
        char message[80];
        std::snprintf(message, sizeof message, "Index out texture units boundary: %d %d", index, int(m_textures.size()));
        throw std::out_of_range(message);
#else
        throw std::out_of_range("");
#endif
    }
}

void Appearance::setTexture(int index, const boost::shared_ptr<Texture2D>& texture)
{
    checkTextureIndex(index);
    m_textures[size_t(index)] = texture;
}

const boost::shared_ptr<Texture2D>& Appearance::getTexture(int index) const
{
    checkTextureIndex(index);
    // Returns a reference into m_textures, which resetToDefaults replaces and duplicateImpl may
    // grow, so it should not be held across those calls.
    return m_textures[size_t(index)];
}

void Appearance::pruneExpiredUsers()
{
    for (auto it = m_users.begin(); it != m_users.end();) {
        // erase returns the following iterator, so the loop advances only when nothing was erased.
        if (it->second.node.expired())
            it = m_users.erase(it);
        else
            ++it;
    }
}

void Appearance::addUser(const boost::shared_ptr<Node>& node)
{
    // A null node is ignored.
    if (!node)
        return;
    auto it = m_users.find(node.get());
    // Resetting the count to 0 lets the increment below bring it to 1, as for a fresh entry.
    if (it != m_users.end() && it->second.node.expired())
        it->second = User{node, 0}; // a dead user's entry, at the address a new node now has
    // Repeated calls for one node raise its count; e.g. two addUser calls need two removeUser
    // calls before the entry goes.
    if (it == m_users.end())
        m_users.emplace(node.get(), User{node, 1});
    else
        ++it->second.count;
}

void Appearance::removeUser(const boost::shared_ptr<Node>& node)
{
    auto it = m_users.find(node.get());
    if (it == m_users.end())
        return;
    // A dead entry is erased outright, and a live one only when its count falls to 0.
    if (it->second.node.expired() || --it->second.count <= 0)
        m_users.erase(it);
}

Appearance::UserSet Appearance::getUsers()
{
    // Pruning first leaves no dead entries in the map after the call.
    pruneExpiredUsers();
    UserSet users;
    for (const auto& entry : m_users)
        if (boost::shared_ptr<Node> node = entry.second.node.lock())
            users.insert(node);
    return users;
}

int Appearance::getUserCount(const boost::shared_ptr<Node>& node) const
{
    auto it = m_users.find(node.get());
    // A dead entry still in the map counts as 0.
    return it == m_users.end() || it->second.node.expired() ? 0 : it->second.count;
}

void Appearance::listReferences(ReferenceList& list)
{
    Object3D::listReferences(list);
    // Order: material, polygon mode, compositing mode, fog, then every texture slot, empty ones
    // included.
    list.append(m_material, REFERENCES_OVERFLOW);
    list.append(m_polygonMode, REFERENCES_OVERFLOW);
    list.append(m_compositingMode, REFERENCES_OVERFLOW);
    list.append(m_fog, REFERENCES_OVERFLOW);
    for (const auto& texture : m_textures)
        list.append(texture, REFERENCES_OVERFLOW);
}

boost::shared_ptr<Object3D> Appearance::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = create();
    Object3D::duplicateImpl(target);
    if (Appearance* copy = dynamic_cast<Appearance*>(target.get())) {
        copy->m_compositingMode = m_compositingMode;
        copy->m_fog = m_fog;
        copy->m_layer = m_layer;
        copy->m_material = m_material;
        copy->m_polygonMode = m_polygonMode;
        // The target's slots are only grown, never shrunk, so a target with more slots keeps its
        // entries past this object's count.
        if (copy->m_textures.size() < m_textures.size())
            copy->m_textures.resize(m_textures.size());
        std::copy(m_textures.begin(), m_textures.end(), copy->m_textures.begin());
    }
    return target;
}

void Appearance::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // setLayer throws if the byte read lies outside -63..63.
    setLayer(stream.readByte());
    setCompositingMode(readComponent<CompositingMode>(stream, objects,
                                                      "Appearance:.. invalid CompositingMode reference index",
                                                      "Appearance:.. invalid CompositingMode being set as attribute"));
    setFog(readComponent<Fog>(stream, objects, "Appearance:.. invliad Fog object reference index",
                              "Appearance:.. invalid Fog object being set as attribute"));
    setPolygonMode(readComponent<PolygonMode>(stream, objects, "Appearance:.. invalid PolygonMode reference index",
                                              "Appearance:.. invalid PolygonMode being set as attribute"));
    setMaterial(readComponent<Material>(stream, objects, "Appearance:.. invalid Material reference index",
                                        "Appearance:.. invalid Material being set as attribute"));

    const uint32_t textureCount = stream.readUInt32();
    // The count is checked before reserve, so no memory is set aside for a rejected count.
    stream.checkArrayLength(textureCount, 4);
    std::vector<boost::shared_ptr<Texture2D>> textures;
    textures.reserve(textureCount);
    // All references are resolved before any slot is set, so a bad reference throws before the
    // textures change.
    for (uint32_t i = 0; i < textureCount; ++i)
        textures.push_back(readComponent<Texture2D>(stream, objects, "Appearance:.. invalid Texture2D reference index",
                                                    "Appearance:.. invalid Texture2D being set as attribute"));
    for (uint32_t i = 0; i < textureCount; ++i)
        setTexture(int(std::min<uint32_t>(i, 0x7FFFFFFF)), textures[i]);
}

void Appearance::print()
{
    Object3D::print();
    printLine("Appearance Object");
    printLine("=================");
    printField("Layer: %u", unsigned(m_layer));
    if (m_compositingMode)
        printField("CompositingMode ID: %u", unsigned(m_compositingMode->getUserID()));
    if (m_fog)
        printField("Fog ID:             %u", unsigned(m_fog->getUserID()));
    if (m_polygonMode)
        printField("PolygonMode ID:     %u", unsigned(m_polygonMode->getUserID()));
    if (m_material)
        printField("Material ID:        %u", unsigned(m_material->getUserID()));
    // Empty slots are skipped, so printed indices may have gaps.
    for (size_t i = 0; i < m_textures.size(); ++i)
        if (m_textures[i])
            printField("Texture[%u] ID: %u", unsigned(i), unsigned(m_textures[i]->getUserID()));
}

}
