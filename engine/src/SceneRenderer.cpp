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

void collectOne(const boost::shared_ptr<Node>& parent, const boost::shared_ptr<Node>& node)
{
    if (parent != node) {
        Transform parentToRoot;
        parent->getToRootTransform(parentToRoot);
        node->refreshToRootTransform(parentToRoot);
        node->setInheritedAlphaFactor(node->getAlphaFactor() * parent->getInheritedAlphaFactor());
        node->setInheritedRenderingEnabled(parent->isInheritedRenderingEnabled() && node->isRenderingEnabled());
    }
    if (Mesh* mesh = dynamic_cast<Mesh*>(node.get()))
        for (int i = 0; i < mesh->getSubmeshCount(); ++i)
            queueAppearance(mesh->getAppearance(i), node);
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
void queueAppearance(const boost::shared_ptr<Appearance>& appearance, const boost::shared_ptr<Node>& node)
{
    if (!appearance)
        return;
    const int index = 2 * appearance->getLayer() + 126 + (isOpaqueAppearance(*appearance) ? 0 : 1);
    s_renderLayers[index].add(appearance, dynamic_cast<Mesh*>(node.get()));
}

// Depth first, children in index order, without recursion: a tree of any depth is collected.
void collectNode(const boost::shared_ptr<Node>& parent, const boost::shared_ptr<Node>& node)
{
    std::vector<std::pair<boost::shared_ptr<Node>, boost::shared_ptr<Node>>> pending;
    pending.emplace_back(parent, node);
    while (!pending.empty()) {
        const std::pair<boost::shared_ptr<Node>, boost::shared_ptr<Node>> next = std::move(pending.back());
        pending.pop_back();
        collectOne(next.first, next.second);
        for (int i = next.second->getChildCount() - 1; i >= 0; --i)
            pending.emplace_back(next.second, next.second->getChild(i));
    }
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
    collectNode(node, node);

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
                Mesh& mesh = *it->second;
                if (!isInScope(mesh, cameraScope) || !mesh.isInheritedRenderingEnabled())
                    continue;
                applyLightScope(g3d, mesh.getScope());
                Transform meshToRoot;
                mesh.getToRootTransform(meshToRoot);
                ScopedMatrix meshMatrix(GL_MODELVIEW, meshToRoot);
                drawMesh(appearance, mesh);
            }
        }
        layer.clear();
    }
}

}
