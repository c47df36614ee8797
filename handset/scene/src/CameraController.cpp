/*
 * Keeps a first-person camera in the Transform it derives from. Moves shift the matrix's
 * translation along its current rotated axes at once, while turns only change the pitch and yaw
 * angles. update then rebuilds the whole matrix from translation, yaw and pitch. attachTo sets a
 * lock that the moves, turns and update check; the speed and height setters, detach and reset
 * ignore it.
 */
#include "handscene/CameraController.h"

#include "ombrix_m3g/Node.h"

#include <algorithm>

namespace handscene {

CameraController::CameraController()
{
    reset();
}

void CameraController::reset()
{
    setIdentity();
    m_pitch = 0.0f;
    m_yaw = 0.0f;
    m_moveSpeed = 1.0f;
    m_turnSpeed = 0.1f;
    m_locked = false;
    m_fixedHeightEnabled = false;
    m_fixedHeight = 0.0f;
    m_target.reset();
}

CameraController& CameraController::update(ombrix_m3g::Transform& out)
{
    if (m_locked)
        return *this;
    // Clamped here rather than in addPitch, so getPitch can read 100 until the next update turns
    // it into 85.
    m_pitch = std::clamp(m_pitch, -MAX_PITCH, MAX_PITCH);

    float m[16];
    get(m);
    // The matrix is row-major, so elements 3, 7 and 11 hold the translation.
    const float x = m[3];
    const float y = m_fixedHeightEnabled ? m_fixedHeight : m[7];
    const float z = m[11];

    // Translate, then yaw about world Y, then pitch about the turned X: this order keeps the
    // camera's X axis level.
    setIdentity();
    postTranslate(x, y, z);
    postRotate(m_yaw, 0.0f, 1.0f, 0.0f);
    postRotate(m_pitch, 1.0f, 0.0f, 0.0f);
    out = *this;
    return *this;
}

void CameraController::translateAlongColumn(int column, float amount)
{
    float m[16];
    get(m);
    // Column 2 is the rotated Z axis and column 0 the X axis. After a 90-degree yaw, column 2 is
    // (1, 0, 0), so moveForward(1) adds -1 to x.
    m[3] += amount * m[column];
    m[7] += amount * m[4 + column];
    m[11] += amount * m[8 + column];
    set(m);
}

void CameraController::moveForward(float amount)
{
    if (!m_locked)
        translateAlongColumn(2, -amount * m_moveSpeed);
}

void CameraController::strafe(float amount)
{
    if (!m_locked)
        translateAlongColumn(0, amount * m_moveSpeed);
}

void CameraController::addPitch(float amount)
{
    if (!m_locked)
        m_pitch += amount * m_turnSpeed;
}

void CameraController::addYaw(float amount)
{
    if (!m_locked)
        m_yaw += amount * m_turnSpeed;
}

void CameraController::attachTo(const boost::shared_ptr<ombrix_m3g::Node>& node)
{
    if (!node)
        return;
    m_target = node;
    m_locked = true;
}

void CameraController::detach()
{
    m_target.reset();
    m_locked = false;
}

void CameraController::setFixedHeight(bool enabled, float height)
{
    m_fixedHeightEnabled = enabled;
    m_fixedHeight = height;
}

}
