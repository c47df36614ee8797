#ifndef OMBRIX_M3G_APPEARANCE_H
#define OMBRIX_M3G_APPEARANCE_H

#include "ombrix_m3g/Object3D.h"
#include "ombrix_m3g/PtrCompare.h"

#include <boost/weak_ptr.hpp>

#include <map>
#include <set>
#include <vector>

namespace ombrix_m3g {

class CompositingMode;
class Fog;
class Material;
class Node;
class PolygonMode;
class Texture2D;

// The rendering attributes of a submesh or sprite: layer, compositing, fog, polygon mode,
// material and one texture per unit. It also knows the nodes that use it, which is how the
// renderer finds what to draw.
class Appearance : public Object3D {
public:
    typedef std::set<boost::shared_ptr<Node>, SharedPtrCompare<Node>> UserSet;

    static boost::shared_ptr<Appearance> create();

    void listReferences(ReferenceList& list) override;
#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Appearance() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    void resetToDefaults() override;

    int getLayer() const { return m_layer; }
    void setLayer(int layer);

    void setMaterial(const boost::shared_ptr<Material>& material) { m_material = material; }
    const boost::shared_ptr<Material>& getMaterial() const { return m_material; }
    void setPolygonMode(const boost::shared_ptr<PolygonMode>& mode) { m_polygonMode = mode; }
    const boost::shared_ptr<PolygonMode>& getPolygonMode() const { return m_polygonMode; }
    void setCompositingMode(const boost::shared_ptr<CompositingMode>& mode) { m_compositingMode = mode; }
    const boost::shared_ptr<CompositingMode>& getCompositingMode() const { return m_compositingMode; }
    void setFog(const boost::shared_ptr<Fog>& fog) { m_fog = fog; }
    const boost::shared_ptr<Fog>& getFog() const { return m_fog; }

    void setTexture(int index, const boost::shared_ptr<Texture2D>& texture);
    const boost::shared_ptr<Texture2D>& getTexture(int index) const;
    int getTextureUnitCount() const { return int(m_textures.size()); }

    // Nodes using this appearance, with a count per node (one per submesh that holds it).
    void addUser(const boost::shared_ptr<Node>& node);
    void removeUser(const boost::shared_ptr<Node>& node);
    // The live users, in drawing order; users that have been destroyed are dropped.
    UserSet getUsers();
    int getUserCount(const boost::shared_ptr<Node>& node) const;

    // The renderer's chain of the appearances queued in one render layer.
    boost::weak_ptr<Appearance>& nextInLayer() { return m_nextInLayer; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Appearance();

private:
    struct User {
        boost::weak_ptr<Node> node;
        int count;
    };
    // Keyed by the node's address as it was when it was added, so that an entry keeps its
    // place in the order when its node dies; expired entries are pruned as they are met.
    typedef std::map<const void*, User, AddressCompare> UserMap;

    void checkTextureIndex(int index) const;
    void pruneExpiredUsers();

    boost::weak_ptr<Appearance> m_nextInLayer;
    boost::shared_ptr<Material> m_material;
    boost::shared_ptr<PolygonMode> m_polygonMode;
    boost::shared_ptr<CompositingMode> m_compositingMode;
    boost::shared_ptr<Fog> m_fog;
    int m_layer = 0;
    std::vector<boost::shared_ptr<Texture2D>> m_textures; // one slot per texture unit, sized at reset
    UserMap m_users;
};

}

#endif
