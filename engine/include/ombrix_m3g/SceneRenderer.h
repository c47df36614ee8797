#ifndef OMBRIX_M3G_SCENERENDERER_H
#define OMBRIX_M3G_SCENERENDERER_H

#include <boost/shared_ptr.hpp>

#include <vector>

namespace ombrix_m3g {

class Appearance;
class Graphics3D;
class Light;
class Node;
class Transform;
class World;

// The scene pass: places every node below the rendered node and brings its inherited alpha
// factor and rendering flag up to date while queueing every submesh's appearance into its
// render layer, then draws the layers in order, appearance by appearance, each with the meshes
// of the tree that use it. What a pass draws depends on the rendered tree alone: a node other
// than a World starts from its own transform, alpha factor and rendering flag, never from
// what its ancestors or an earlier pass gave it.
void drawWorld(Graphics3D& g3d, const boost::shared_ptr<World>& world);
void drawScene(Graphics3D& g3d, const boost::shared_ptr<Node>& node, const Transform* transform);
// Queues the appearance in its layer, with the node when it is a Mesh, drawn at the pass's
// placement number `placement`.
void queueAppearance(const boost::shared_ptr<Appearance>& appearance, const boost::shared_ptr<Node>& node,
                     unsigned placement = 0);
void clearRenderLayers();
bool isInScope(const Node& node, int scope);
bool isOpaqueAppearance(const Appearance& appearance);
void syncWorldLights(Graphics3D& g3d, const std::vector<boost::shared_ptr<Light>>& lights);

}

#endif
