/*
 * Keeps a camera's projection as a 4x4 column-major matrix, together with its type and, for
 * PARALLEL and PERSPECTIVE, the four parameters it was built from. setParallel and setPerspective
 * validate their arguments and fill the matrix. setGeneric copies a matrix in, and getProjection
 * hands it back in row order. When the scene root changes, rootChanging moves the camera's
 * registration from an old World to a new one. load reads either a full matrix or the parameters
 * and reuses the setters.
 */
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/World.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

#ifdef OMBRIX_M3G_DESKTOP
typedef double PerspectiveReal; // the desktop computes the perspective matrix in double
const char* const NEAR_MESSAGE = "Camera.setPerspective - near argument must be >= 0.0";
const char* const FAR_MESSAGE = "Camera.setPerspective - far argument must be >= 0.0";
#else
typedef float PerspectiveReal;
const char* const NEAR_MESSAGE = "Camera.setPerspective - nearDist argument must be >= 0.0";
const char* const FAR_MESSAGE = "Camera.setPerspective - farDist argument must be >= 0.0";
#endif

const char* projectionTypeName(int type)
{
    switch (type) {
    case Camera::GENERIC:
        return "GENERIC";
    case Camera::PARALLEL:
        return "PARALLEL";
    case Camera::PERSPECTIVE:
        return "PERSPECTIVE";
    }
    return "UNKNOWN";
}

}

Camera::Camera()
{
    // The matrix is identity from construction, before init runs.
    std::copy(s_identityMatrix, s_identityMatrix + 16, m_projection);
}

Camera::~Camera() {}

boost::shared_ptr<Camera> Camera::create()
{
    boost::shared_ptr<Camera> camera(new Camera);
    camera->init();
    return camera;
}

void Camera::init()
{
    Node::init();
    m_projectionType = GENERIC;
    std::copy(s_identityMatrix, s_identityMatrix + 16, m_projection);
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Camera::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Camera", shared_from_this());
}
#endif

void Camera::resetToDefaults()
{
    Node::resetToDefaults();
    // Only the type resets; the matrix and parameters keep their values.
    m_projectionType = GENERIC;
}

void Camera::rootChanging(const boost::shared_ptr<Node>& newRoot)
{
    // The World is given the shared pointer that already owns this camera.
    const boost::shared_ptr<Camera> self = boost::static_pointer_cast<Camera>(shared_from_this());
    // getRoot is taken as the old root and newRoot as the new one; either one that is not a World
    // is skipped.
    if (World* oldWorld = dynamic_cast<World*>(getRoot().get()))
        oldWorld->removeCamera(self);
    if (World* newWorld = dynamic_cast<World*>(newRoot.get()))
        newWorld->addCamera(self);
}

void Camera::setParallel(float height, float aspectRatio, float near, float far)
{
    if (height <= 0.0f)
        throw std::invalid_argument("Camera.setParallel - fovy argument must be >= 0.0");
    if (aspectRatio <= 0.0f)
        throw std::invalid_argument("Camera.setParallel - aspectRatio argument must be >= 0.0");
    // Switching from another type resets to identity first, which clears entries such as the -1 a
    // perspective matrix puts at index 11.
    if (m_projectionType != PARALLEL)
        std::copy(s_identityMatrix, s_identityMatrix + 16, m_projection);
    m_projectionType = PARALLEL;
    m_projectionParams[0] = height;
    m_projectionParams[1] = aspectRatio;
    m_projectionParams[2] = near;
    m_projectionParams[3] = far;
    // Example: height 2, aspect 1.5, near 1, far 11 give m[0] = 2/3, m[5] = 1, m[10] = -0.2 and
    // m[14] = -1.2.
    const float depth = far - near;
    // The width is aspectRatio times height, so 2 over it scales x.
    m_projection[0] = 2.0f / (aspectRatio * height);
    m_projection[5] = 2.0f / height;
    m_projection[10] = -2.0f / depth;
    m_projection[14] = -(near + far) / depth;
    m_projection[15] = 1.0f;
}

void Camera::setPerspective(float fovy, float aspectRatio, float near, float far)
{
    // The checks run in this order, so the first failure decides the message: fovy upper bound,
    // fovy lower bound, near, aspect, then near against far.
    if (fovy >= 180.0f)
        throw std::invalid_argument("Camera.setPerspective - fovy argument must be less than 180 degrees");
    if (fovy <= 0.0f)
        throw std::invalid_argument("Camera.setPerspective - fovy argument must be >= 0.0");
    if (near <= 0.0f)
        throw std::invalid_argument(NEAR_MESSAGE);
    if (aspectRatio <= 0.0f)
        throw std::invalid_argument("Camera.setPerspective - aspectRatio argument must be >= 0.0");
    // Equal near and far also throw, which keeps d below non-zero.
    if (near >= far)
        throw std::invalid_argument(FAR_MESSAGE);
    m_projectionType = PERSPECTIVE;
    m_projectionParams[0] = fovy;
    m_projectionParams[1] = aspectRatio;
    m_projectionParams[2] = near;
    m_projectionParams[3] = far;
    std::copy(s_identityMatrix, s_identityMatrix + 16, m_projection);
    // t is the tangent of half the vertical field of view; e.g. fovy 90 gives t 1, so with aspect
    // 1, near 1 and far 3 the matrix gets m[0] = m[5] = 1, m[10] = -2 and m[14] = -3.
    const PerspectiveReal t = std::tan(PerspectiveReal(degreesToRadians(fovy / 2.0f)));
    const PerspectiveReal n = near;
    const PerspectiveReal f = far;
    const PerspectiveReal d = f - n;
    m_projection[0] = float(1 / (aspectRatio * t));
    m_projection[5] = float(1 / t);
    m_projection[10] = float(-(n + f) / d);
    m_projection[14] = float(-2 * n * f / d);
    // In column-major storage index 11 is row 3, column 2, which feeds -z into w; 15 drops the
    // identity's 1.
    m_projection[11] = -1.0f;
    m_projection[15] = 0.0f;
}

void Camera::setGeneric(const Transform& matrix)
{
    // Copied in the order Transform::getMatrix stores it, with no reordering.
    std::copy(matrix.getMatrix(), matrix.getMatrix() + 16, m_projection);
    // The parameters are left as they were; getProjectionParams ignores them for GENERIC.
    m_projectionType = GENERIC;
}

int Camera::getProjection(Transform& out) const
{
    // The stored matrix is column-major; Transform::set takes rows.
    float rows[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r * 4 + c] = m_projection[c * 4 + r];
    out.set(rows);
    return m_projectionType;
}

int Camera::getProjectionParams(float* params) const
{
    // For GENERIC, or a null pointer, params is untouched and only the type is returned.
    if (params != nullptr && m_projectionType != GENERIC)
        std::copy(m_projectionParams, m_projectionParams + 4, params);
    return m_projectionType;
}

boost::shared_ptr<Object3D> Camera::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = Camera::create();
    Node::duplicateImpl(target);
    if (Camera* copy = dynamic_cast<Camera*>(target.get())) {
        copy->m_projectionType = m_projectionType;
        std::copy(m_projection, m_projection + 16, copy->m_projection);
        std::copy(m_projectionParams, m_projectionParams + 4, copy->m_projectionParams);
        copy->m_viewTransform.set(m_viewTransform);
    }
    return target;
}

void Camera::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Node::load(stream, objects);
    // Starting from GENERIC means a type byte matching none of the three leaves the camera
    // GENERIC, with its parameters read but unused.
    m_projectionType = GENERIC;
    const uint8_t type = stream.readByte();
    // A GENERIC camera stores a full matrix in row order, transposed here into column-major
    // storage, with no parameters after it.
    if (type == GENERIC) {
        float rows[16];
        stream.readMatrix(rows);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m_projection[c * 4 + r] = rows[r * 4 + c];
        return;
    }
    float params[4];
    for (float& p : params)
        p = stream.readFloat32();
    // The setters validate, so a bad parameter in the file throws.
    if (type == PARALLEL)
        setParallel(params[0], params[1], params[2], params[3]);
    else if (type == PERSPECTIVE)
        setPerspective(params[0], params[1], params[2], params[3]);
}

void Camera::print()
{
    Node::print();
    printLine("Camera Object");
    printLine("=============");
    printField("%s %s", "ProjectionType:", projectionTypeName(m_projectionType));
    printField("ProjectionMatrix:");
    // Each line prints four consecutive stored entries, which is one column of the column-major
    // matrix.
    for (int k = 0; k < 4; ++k)
        printField("%8.4f %8.4f %8.4f %8.4f", m_projection[4 * k], m_projection[4 * k + 1], m_projection[4 * k + 2],
                   m_projection[4 * k + 3]);
}

}
