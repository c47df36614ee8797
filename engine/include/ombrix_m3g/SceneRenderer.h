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

// The scene pass: brings the inherited transforms, alpha factors and rendering flags below the
// rendered node up to date while queueing every submesh's appearance into its render layer,
// then draws the layers in order, appearance by appearance, each with the meshes of the tree
// that use it.
void drawWorld(Graphics3D& g3d, const boost::shared_ptr<World>& world);
void drawScene(Graphics3D& g3d, const boost::shared_ptr<Node>& node, const Transform* transform);
void collectNode(const boost::shared_ptr<Node>& parent, const boost::shared_ptr<Node>& node);
void queueAppearance(const boost::shared_ptr<Appearance>& appearance, const boost::shared_ptr<Node>& node);
void clearRenderLayers();
bool isInScope(const Node& node, int scope);
bool isOpaqueAppearance(const Appearance& appearance);
void syncWorldLights(Graphics3D& g3d, const std::vector<boost::shared_ptr<Light>>& lights);

}

#endif
