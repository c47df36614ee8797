#ifndef OMBRIX_M3G_RENDERLAYER_H
#define OMBRIX_M3G_RENDERLAYER_H

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <unordered_map>
#include <utility>
#include <vector>

namespace ombrix_m3g {

class Appearance;
class Mesh;

// One entry of the layer table: the appearances queued in this layer during the current pass,
// chained through Appearance::nextInLayer, each once, and for each the meshes of the rendered
// tree that use it. All links to appearances are weak.
//
// The meshes are held by address only: the tree being rendered holds them for the whole pass,
// and a layer is emptied before the next pass looks at it.
struct RenderLayer {
    // A mesh queued with the appearance of member `order`, drawn with the pass's placement
    // number `placement`.
    struct QueuedMesh {
        unsigned order;
        Mesh* mesh;
        unsigned placement;
    };
    typedef std::vector<QueuedMesh> QueuedMeshes;
    typedef std::pair<QueuedMeshes::const_iterator, QueuedMeshes::const_iterator> MeshRange;

    boost::weak_ptr<Appearance> m_first;
    boost::weak_ptr<Appearance> m_last;
    boost::weak_ptr<Appearance> m_cursor;
    // The chain's members with the order in which they were queued, so that a duplicate is
    // found without walking the chain. Addresses are compared only between a pass's
    // collection and its drawing, while the scene holds the appearances.
    std::unordered_map<const Appearance*, unsigned> m_members;
    // Every submesh queued; sorted once, when the layer is first drawn.
    QueuedMeshes m_meshes;
    bool m_sorted = false;

    // Queues the appearance, and the mesh with its placement when one is given.
    void add(const boost::shared_ptr<Appearance>& appearance, Mesh* mesh = nullptr, unsigned placement = 0);
    // The next appearance to draw; empty when the layer is exhausted.
    boost::weak_ptr<Appearance> next();
    // The meshes queued with the appearance, each once, in the order in which the appearance
    // lists its users.
    MeshRange meshesOf(const Appearance& appearance);
    void clear();
};

constexpr int RENDER_LAYER_COUNT = 256;
extern RenderLayer s_renderLayers[RENDER_LAYER_COUNT];

}

#endif
