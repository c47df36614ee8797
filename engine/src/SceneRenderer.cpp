#include "ombrix_m3g/SceneRenderer.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/RenderLayer.h"
#include "ombrix_m3g/StateAppliers.h"
#include "ombrix_m3g/VertexSubmission.h"
#include "ombrix_m3g/World.h"

#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <utility>

namespace ombrix_m3g {

namespace {

// Where each mesh the current pass collected is drawn, relative to the transform the pass was
// given, by the number RenderLayer holds with the mesh. Kept from pass to pass, so that a frame
// allocates nothing for it once the largest scene was drawn.
std::vector<Transform>& meshPlacements()
{
    static std::vector<Transform>* placements = new std::vector<Transform>;
    return *placements;
}

// What the rendered node starts the pass with.
struct PassStart {
    Transform placement;
    float alphaFactor;
    bool renderingEnabled;
    // A World pass places every node at its transform to the root and keeps that there; a
    // node pass places them relative to the rendered node and leaves their own alone.
    bool keepsToRoot;
};

// The pass of a World, rendered as such or as a node: the World is the root of its tree, so
// its own transform, alpha factor and rendering flag do not enter, as for any root.
PassStart worldStart()
{
    return PassStart{Transform(), 1.0f, true, true};
}

// The pass of any other node: it starts from its own values alone, whatever tree it sits in
// and whatever an earlier pass left on it.
PassStart nodeStart(Node& node)
{
    return PassStart{node.updateCompositeTransform(), node.getAlphaFactor(), node.isRenderingEnabled(), false};
}

void queueSubmeshes(const boost::shared_ptr<Node>& node, const Transform& placement)
{
    Mesh* mesh = dynamic_cast<Mesh*>(node.get());
    if (mesh == nullptr)
        return;
    std::vector<Transform>& placements = meshPlacements();
    const unsigned index = unsigned(placements.size());
    placements.push_back(placement);
    for (int i = 0; i < mesh->getSubmeshCount(); ++i)
        queueAppearance(mesh->getAppearance(i), node, index);
}

// Depth first, children in index order, without recursion: a tree of any depth is collected.
void collectScene(const boost::shared_ptr<Node>& start, const PassStart& from)
{
    struct Pending {
        boost::shared_ptr<Node> node;
        Transform parentPlacement;
        float parentAlphaFactor;
        bool parentRenderingEnabled;
    };
    std::vector<Pending> pending;
    const auto queueChildren = [&pending](Node& parent, const Transform& placement) {
        for (int i = parent.getChildCount() - 1; i >= 0; --i)
            pending.push_back(Pending{parent.getChild(i), placement, parent.getInheritedAlphaFactor(),
                                      parent.isInheritedRenderingEnabled()});
    };

    meshPlacements().clear();
    start->setInheritedAlphaFactor(from.alphaFactor);
    start->setInheritedRenderingEnabled(from.renderingEnabled);
    queueSubmeshes(start, from.placement);
    queueChildren(*start, from.placement);
    Transform placement;
    while (!pending.empty()) {
        const Pending next = std::move(pending.back());
        pending.pop_back();
        Node& node = *next.node;
        if (from.keepsToRoot) {
            placement.set(node.refreshToRootTransform(next.parentPlacement));
        } else {
            placement.set(next.parentPlacement);
            placement.postMultiply(node.updateCompositeTransform());
        }
        node.setInheritedAlphaFactor(node.getAlphaFactor() * next.parentAlphaFactor);
        node.setInheritedRenderingEnabled(next.parentRenderingEnabled && node.isRenderingEnabled());
        queueSubmeshes(next.node, placement);
        queueChildren(node, placement);
    }
}

}

void clearRenderLayers()
{
    for (RenderLayer& layer : s_renderLayers)
        layer.clear();
}

bool isInScope(const Node& node, int scope)
{
    return (node.getScope() & scope) != 0;
}

bool isOpaqueAppearance(const Appearance& appearance)
{
    const boost::shared_ptr<CompositingMode>& mode = appearance.getCompositingMode();
    return !mode || mode->getBlending() == CompositingMode::REPLACE;
}

// The mesh is queued with the appearance: a pass draws only the meshes it collected.
void queueAppearance(const boost::shared_ptr<Appearance>& appearance, const boost::shared_ptr<Node>& node,
                     unsigned placement)
{
    if (!appearance)
        return;
    const int index = 2 * appearance->getLayer() + 126 + (isOpaqueAppearance(*appearance) ? 0 : 1);
    s_renderLayers[index].add(appearance, dynamic_cast<Mesh*>(node.get()), placement);
}

void syncWorldLights(Graphics3D& g3d, const std::vector<boost::shared_ptr<Light>>& lights)
{
    g3d.resetLights();
    for (const auto& light : lights) {
        if (!light->isRenderingEnabled())
            continue;
        Transform toRoot;
        light->getToRootTransform(toRoot);
        g3d.addLight(light, &toRoot);
    }
}

void drawWorld(Graphics3D& g3d, const boost::shared_ptr<World>& world)
{
    Transform toRoot;
    world->getToRootTransform(toRoot);
    drawScene(g3d, world, &toRoot);
}

void drawScene(Graphics3D& g3d, const boost::shared_ptr<Node>& node, const Transform* transform)
{
    const Transform& t = transform ? *transform : s_identityTransform;
    clearRenderLayers();
    collectScene(node, dynamic_cast<World*>(node.get()) ? worldStart() : nodeStart(*node));

    if (World* world = dynamic_cast<World*>(node.get())) {
        const boost::shared_ptr<Background> background = world->getBackground();
        const boost::shared_ptr<Camera> camera = world->getActiveCamera();
        if (!camera)
            throw std::runtime_error("Graphics3D.render(world) -- World has null active camera.");
        if (camera->getRoot() != node)
            throw std::runtime_error(
                "Graphics3D.render(world) -- World has active camera that is not decendent of World.");
        g3d.clear(background);
        Transform view;
        camera->getTransformTo(node, view);
        view.invert();
        camera->setViewTransform(view);
        g3d.setCameraView(camera, view);
        syncWorldLights(g3d, world->getLights());
    }

    const boost::shared_ptr<Camera> camera = g3d.getCamera(nullptr);
    loadCameraMatrices(g3d, *camera, g3d.getViewTransform());
    const int cameraScope = camera->getScope();
    ScopedMatrix sceneMatrix(GL_MODELVIEW, t);
    Transform lightSpace(g3d.getViewTransform());
    lightSpace.postMultiply(t);
    noteLightSpace(lightSpace);
    for (RenderLayer& layer : s_renderLayers) {
        while (const boost::shared_ptr<Appearance> appearance = layer.next().lock()) {
            applyAppearance(g3d, appearance);
            // The meshes of this tree that use it, not every user it has: a pooled mesh out of
            // the tree, or one of another World, is not drawn, and costs this frame nothing.
            const RenderLayer::MeshRange meshes = layer.meshesOf(*appearance);
            for (auto it = meshes.first; it != meshes.second; ++it) {
                Mesh& mesh = *it->mesh;
                if (!isInScope(mesh, cameraScope) || !mesh.isInheritedRenderingEnabled())
                    continue;
                applyLightScope(g3d, mesh.getScope());
                ScopedMatrix meshMatrix(GL_MODELVIEW, meshPlacements()[it->placement]);
                drawMesh(appearance, mesh);
            }
        }
        layer.clear();
    }
}

}
