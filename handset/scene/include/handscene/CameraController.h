#ifndef HANDSCENE_CAMERACONTROLLER_H
#define HANDSCENE_CAMERACONTROLLER_H

#include "ombrix_m3g/Transform.h"

#include <boost/shared_ptr.hpp>

namespace ombrix_m3g {
class Node;
}

namespace handscene {

// A first-person camera: the controller's own matrix is the camera transform, rebuilt at each
// update from its translation, a yaw about Y and a pitch about X. While a node is attached
// the controller is locked and ignores every change.
class CameraController : public ombrix_m3g::Transform {
public:
    static constexpr float MAX_PITCH = 85.0f;

    CameraController();

    void reset();
    // Clamps the pitch, rebuilds the matrix and copies it into out; does nothing while locked.
    CameraController& update(ombrix_m3g::Transform& out);

    // A positive amount moves along the camera's -Z axis.
    void moveForward(float amount);
    // A positive amount moves along the camera's X axis.
    void strafe(float amount);
    // Degrees scaled by the turn speed; the pitch is clamped only at the next update.
    void addPitch(float amount);
    void addYaw(float amount);

    // An empty node is ignored.
    void attachTo(const boost::shared_ptr<ombrix_m3g::Node>& node);
    void detach();

    void setMoveSpeed(float speed) { m_moveSpeed = speed; }
    void setTurnSpeed(float speed) { m_turnSpeed = speed; }
    // Pins the Y of the translation at each update.
    void setFixedHeight(bool enabled, float height);

    float getPitch() const { return m_pitch; }
    float getYaw() const { return m_yaw; }
    float getMoveSpeed() const { return m_moveSpeed; }
    float getTurnSpeed() const { return m_turnSpeed; }
    bool isLocked() const { return m_locked; }
    const boost::shared_ptr<ombrix_m3g::Node>& getTarget() const { return m_target; }
    bool isFixedHeightEnabled() const { return m_fixedHeightEnabled; }
    float getFixedHeight() const { return m_fixedHeight; }

private:
    // Adds amount times a column of the rotation (0 = X axis, 2 = Z axis) to the translation.
    void translateAlongColumn(int column, float amount);

    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    float m_moveSpeed = 1.0f;
    float m_turnSpeed = 0.1f;
    bool m_locked = false;
    boost::shared_ptr<ombrix_m3g::Node> m_target; // held, never read
    bool m_fixedHeightEnabled = false;
    float m_fixedHeight = 0.0f;
};

}

#endif
