/*
 * Checks CameraController through its row-major matrix. Helpers read the 16 values, place the
 * camera at a translation and compare element by element within 1e-5. The cases cover the
 * defaults, pitch clamped only at update, yaw before pitch, moves along the turned axes, fixed
 * height, the attach lock and what reset restores.
 */
#include "handscene/CameraController.h"

#include "ombrix_m3g/Group.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using handscene::CameraController;

namespace {

// get fills rows, so elements 3, 7 and 11 are the translation.
typedef std::array<float, 16> RowMajor;

RowMajor rowsOf(const ombrix_m3g::Transform& t)
{
    RowMajor m;
    t.get(m.data());
    return m;
}

void expectMatrixNear(const RowMajor& expected, const ombrix_m3g::Transform& actual)
{
    const RowMajor m = rowsOf(actual);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], m[i], 1e-5f) << "element " << i;
}

void placeAt(CameraController& camera, float x, float y, float z)
{
    // An identity rotation with only the translation set.
    const RowMajor m = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
    camera.set(m.data());
}

std::array<float, 3> translationOf(const ombrix_m3g::Transform& t)
{
    const RowMajor m = rowsOf(t);
    return {m[3], m[7], m[11]};
}

// The matrix entries expected once pitch sits at the 85-degree clamp.
const float SIN_85 = float(std::sin(85.0 * M_PI / 180.0));
const float COS_85 = float(std::cos(85.0 * M_PI / 180.0));

// At the origin, unturned, with the default speeds, free and unattached.
void expectStartingState(const CameraController& camera)
{
    EXPECT_TRUE(camera.isIdentity());
    EXPECT_EQ(0.0f, camera.getPitch());
    EXPECT_EQ(0.0f, camera.getYaw());
    EXPECT_EQ(1.0f, camera.getMoveSpeed());
    EXPECT_FLOAT_EQ(0.1f, camera.getTurnSpeed());
    EXPECT_FALSE(camera.isLocked());
    EXPECT_FALSE(camera.getTarget());
    EXPECT_FALSE(camera.isFixedHeightEnabled());
}

}

TEST(CameraController, StartsAtTheOriginWithDefaultSpeeds)
{
    CameraController camera;
    expectStartingState(camera);
}

TEST(CameraController, PitchIsClampedAtTheNextUpdateNotBefore)
{
    struct Case {
        float turn;
        float before;
        float after;
    };
    // With the default turn speed of 0.1, a turn of 1000 becomes 100 and is clamped to 85. A turn
    // of 500 becomes 50, which is inside the limit.
    for (const Case c : {Case{1000, 100, 85}, Case{-1000, -100, -85}, Case{500, 50, 50}}) {
        CameraController camera;
        camera.addPitch(c.turn);
        EXPECT_FLOAT_EQ(c.before, camera.getPitch());
        ombrix_m3g::Transform out;
        camera.update(out);
        EXPECT_FLOAT_EQ(c.after, camera.getPitch());
    }

    CameraController camera;
    camera.addPitch(1000);
    ombrix_m3g::Transform out;
    camera.update(out);
    // A rotation about X by 85 degrees: row 1 is (0, cos, -sin) and row 2 is (0, sin, cos).
    expectMatrixNear({1, 0, 0, 0, 0, COS_85, -SIN_85, 0, 0, SIN_85, COS_85, 0, 0, 0, 0, 1}, out);
}

TEST(CameraController, UpdateKeepsTheTranslationAndTurnsByYawThenPitch)
{
    CameraController camera;
    placeAt(camera, 1, 2, 3);
    // 900 times 0.1 is 90 degrees.
    camera.addYaw(900); // 90 degrees
    ombrix_m3g::Transform out;
    EXPECT_EQ(&camera, &camera.update(out));
    // A rotation about Y by 90 degrees, with rows (0, 0, 1) and (-1, 0, 0), while the translation
    // 1, 2, 3 is kept.
    const RowMajor yawed = {0, 0, 1, 1, 0, 1, 0, 2, -1, 0, 0, 3, 0, 0, 0, 1};
    expectMatrixNear(yawed, out);
    expectMatrixNear(yawed, camera);

    // Yaw about the world's Y, then pitch about the turned X: the X axis stays level.
    camera.addPitch(900);
    camera.update(out);
    const RowMajor m = rowsOf(out);
    // Column 0 has no Y component and points to -Z. m[5] is cos 85 because the added 90 degrees
    // was clamped.
    EXPECT_NEAR(0.0f, m[4], 1e-5f);
    EXPECT_NEAR(-1.0f, m[8], 1e-5f);
    EXPECT_NEAR(COS_85, m[5], 1e-5f);
}

TEST(CameraController, MovesAlongItsOwnAxes)
{
    CameraController camera;
    // Unturned, forward is -Z and strafe is +X, each scaled by the move speed of 1.
    camera.moveForward(2);
    EXPECT_EQ((std::array<float, 3>{0, 0, -2}), translationOf(camera));
    camera.strafe(3);
    EXPECT_EQ((std::array<float, 3>{3, 0, -2}), translationOf(camera));

    // Turned left by 90 degrees, forward is -X and the right-hand side is -Z.
    CameraController turned;
    turned.addYaw(900);
    ombrix_m3g::Transform out;
    turned.update(out);
    // After update, moves use the yawed columns: forward 1 gives x -1, and strafe 1 then gives z
    // -1.
    turned.moveForward(1);
    std::array<float, 3> t = translationOf(turned);
    EXPECT_NEAR(-1.0f, t[0], 1e-5f);
    EXPECT_NEAR(0.0f, t[2], 1e-5f);
    turned.strafe(1);
    t = translationOf(turned);
    EXPECT_NEAR(-1.0f, t[0], 1e-5f);
    EXPECT_NEAR(-1.0f, t[2], 1e-5f);

    CameraController fast;
    fast.setMoveSpeed(4);
    // With speed 4, forward 0.5 gives z -2 and strafe -1 gives x -4.
    fast.moveForward(0.5f);
    fast.strafe(-1);
    EXPECT_EQ((std::array<float, 3>{-4, 0, -2}), translationOf(fast));
}

TEST(CameraController, FixedHeightPinsYAtUpdate)
{
    CameraController camera;
    placeAt(camera, 1, 2, 3);
    camera.setFixedHeight(true, 7);
    // Setting the height moves nothing at once; only update writes 7 into y.
    EXPECT_EQ((std::array<float, 3>{1, 2, 3}), translationOf(camera));
    ombrix_m3g::Transform out;
    camera.update(out);
    EXPECT_EQ((std::array<float, 3>{1, 7, 3}), translationOf(out));
}

TEST(CameraController, AttachedControllerIgnoresEveryChange)
{
    CameraController camera;
    const auto node = ombrix_m3g::Group::create();
    camera.attachTo(node);
    EXPECT_TRUE(camera.isLocked());
    EXPECT_EQ(node, camera.getTarget());

    camera.moveForward(1);
    camera.strafe(1);
    camera.addPitch(1000);
    camera.addYaw(1000);
    ombrix_m3g::Transform out;
    // The translation in out reveals any write, because a locked update must leave out untouched.
    out.postTranslate(5, 5, 5);
    const RowMajor before = rowsOf(out);
    camera.update(out);
    EXPECT_EQ(before, rowsOf(out));
    EXPECT_TRUE(camera.isIdentity());
    EXPECT_EQ(0.0f, camera.getPitch());
    EXPECT_EQ(0.0f, camera.getYaw());

    camera.detach();
    EXPECT_FALSE(camera.isLocked());
    EXPECT_FALSE(camera.getTarget());
    camera.moveForward(1);
    EXPECT_EQ((std::array<float, 3>{0, 0, -1}), translationOf(camera));
}

TEST(CameraController, AttachingAnEmptyNodeChangesNothing)
{
    CameraController camera;
    camera.attachTo(boost::shared_ptr<ombrix_m3g::Node>());
    EXPECT_FALSE(camera.isLocked());

    const auto node = ombrix_m3g::Group::create();
    camera.attachTo(node);
    // An empty node neither detaches the held target nor lifts the lock.
    camera.attachTo(boost::shared_ptr<ombrix_m3g::Node>());
    EXPECT_TRUE(camera.isLocked());
    EXPECT_EQ(node, camera.getTarget());
}

TEST(CameraController, ResetRestoresEveryDefaultAndReleasesTheTarget)
{
    CameraController camera;
    camera.setMoveSpeed(3);
    camera.setTurnSpeed(2);
    camera.addYaw(10);
    camera.moveForward(1);
    camera.setFixedHeight(true, 4);
    const auto node = ombrix_m3g::Group::create();
    camera.attachTo(node);

    camera.reset();
    expectStartingState(camera);
    EXPECT_EQ(0.0f, camera.getFixedHeight());
    // A use count of 1 shows that reset released the controller's reference to the node.
    EXPECT_EQ(1, node.use_count());
}
