#ifndef OMBRIX_M3G_WORLD_H
#define OMBRIX_M3G_WORLD_H

#include "ombrix_m3g/Group.h"

#include <vector>

namespace ombrix_m3g {

class Background;
class Camera;
class Light;

// The top-level group of a scene, always a root: carries the background, the active camera
// and registries of the cameras and lights in its tree, which those nodes keep up to date
// as they move between trees.
class World : public Group {
public:
    static boost::shared_ptr<World> create();

    void listReferences(ReferenceList& list) override;
#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~World() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    void setBackground(const boost::shared_ptr<Background>& background) { m_background = background; }
    const boost::shared_ptr<Background>& getBackground() const { return m_background; }
    void setActiveCamera(const boost::shared_ptr<Camera>& camera);
    const boost::shared_ptr<Camera>& getActiveCamera() const { return m_activeCamera; }

    void addCamera(const boost::shared_ptr<Camera>& camera);
    void removeCamera(const boost::shared_ptr<Camera>& camera);
    void addLight(const boost::shared_ptr<Light>& light);
    void removeLight(const boost::shared_ptr<Light>& light);
    const std::vector<boost::shared_ptr<Camera>>& getCameras() const { return m_cameras; }
    const std::vector<boost::shared_ptr<Light>>& getLights() const { return m_lights; }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    World();
    void init();

private:
    boost::shared_ptr<Camera> activeCameraOfCopy(const boost::shared_ptr<Node>& copy) const;

    boost::shared_ptr<Background> m_background;
    boost::shared_ptr<Camera> m_activeCamera;
    std::vector<boost::shared_ptr<Camera>> m_cameras;
    std::vector<boost::shared_ptr<Light>> m_lights;
};

}

#endif
