#ifndef OMBRIX_M3G_CAMERA_H
#define OMBRIX_M3G_CAMERA_H

#include "ombrix_m3g/Node.h"

namespace ombrix_m3g {

// The node that defines a projection; registers itself with the world at its root.
class Camera : public Node {
public:
    enum ProjectionType { GENERIC = 48, PARALLEL = 49, PERSPECTIVE = 50 };

    static boost::shared_ptr<Camera> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Camera() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    void resetToDefaults() override;

    void setParallel(float height, float aspectRatio, float near, float far);
    void setPerspective(float fovy, float aspectRatio, float near, float far);
    void setGeneric(const Transform& matrix);
    int getProjection(Transform& out) const;
    int getProjectionParams(float* params) const;

    // The inverse of the camera's transform to the root of the rendered world; the renderer's.
    const Transform& getViewTransform() const { return m_viewTransform; }
    void setViewTransform(const Transform& view) { m_viewTransform.set(view); }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Camera();
    void init();
    void rootChanging(const boost::shared_ptr<Node>& newRoot) override;

private:
    Transform m_viewTransform;
    float m_projection[16]; // column-major, as OpenGL ES loads it
    int m_projectionType = GENERIC;
    float m_projectionParams[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}

#endif
