// Graphics3D natives called directly, with engine objects made in C++, for what the Java
// classes of this library cannot reach yet (transforms) or hide behind their own checks.
#include "EmbeddedJvm.h"

#include "javax_microedition_m3g_Graphics3D.h"

#include "GlContext.h"
#include "Handles.h"
#include "TestScenes.h"

#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

using namespace scenebridge;
using namespace ombrix_m3g;
using scenebridge_test::jvmEnv;
using scenebridge_test::takeJavaException;

namespace {

class Graphics3DNatives : public ::testing::Test {
protected:
    JNIEnv* env = jvmEnv();
    jlong g = pointerToHandle(Graphics3D::getInstance());
    std::vector<jlong> cells;

    jlong handleFor(const boost::shared_ptr<Object3D>& object)
    {
        cells.push_back(newObjectHandle(object));
        return cells.back();
    }

    void TearDown() override
    {
        Graphics3D::getInstance()->setCamera(boost::shared_ptr<Camera>(), nullptr);
        Graphics3D::getInstance()->resetLights();
        for (jlong cell : cells)
            delete handleToPointer<ObjectHandle>(cell);
        EXPECT_EQ("", takeJavaException(env));
    }
};

// A change of the camera or lights first makes room for the Java object's links to them. In
// this VM, without the library's classes, that fails, and the engine is left as it was.
TEST_F(Graphics3DNatives, CameraAndLightChangesStopBeforeTheEngineWithoutRoomForTheirLinks)
{
    const jlong camera = handleFor(Camera::create());
    Java_javax_microedition_m3g_Graphics3D_setCameraN(env, nullptr, g, camera, 0);
    EXPECT_EQ("java.lang.NoClassDefFoundError: javax/microedition/m3g/Graphics3D", takeJavaException(env));
    EXPECT_EQ(nullptr, Graphics3D::getInstance()->getCamera(nullptr)) << "the old camera stays";
    EXPECT_EQ(0, Java_javax_microedition_m3g_Graphics3D_addLightN(env, nullptr, g, handleFor(Light::create()), 0));
    EXPECT_EQ("java.lang.NoClassDefFoundError: javax/microedition/m3g/Graphics3D", takeJavaException(env));
    EXPECT_EQ(0, Graphics3D::getInstance()->getLightCount());
}

TEST_F(Graphics3DNatives, CameraTransformIsWrittenBack)
{
    auto camera = Camera::create();
    Transform placed;
    placed.postTranslate(1, 2, 3);
    Graphics3D::getInstance()->setCamera(camera, &placed);
    Transform back;
    jobject peer = Java_javax_microedition_m3g_Graphics3D_getCameraN(env, nullptr, g, pointerToHandle(&back));
    EXPECT_EQ("java.lang.NoClassDefFoundError: javax/microedition/m3g/Camera", takeJavaException(env))
        << "no Java classes on this VM's class path: the peer cannot be made, and the native stops";
    EXPECT_EQ(nullptr, peer);
    float m[16];
    back.get(m);
    EXPECT_FLOAT_EQ(1, m[3]);
    EXPECT_FLOAT_EQ(3, m[11]);
}

// The order of the render clauses: a singular camera is an arithmetic failure, a missing camera
// a state failure.
TEST_F(Graphics3DNatives, RenderClauses)
{
    ombrix_test::glContext();
    ombrix_test::BoundTarget target;
    auto world = World::create();
    auto camera = Camera::create();
    world->addChild(camera);
    const jlong worldHandle = handleFor(world);
    Java_javax_microedition_m3g_Graphics3D_renderN__JJ(env, nullptr, g, worldHandle);
    EXPECT_EQ("java.lang.IllegalStateException", takeJavaException(env).substr(0, 31));
    world->setActiveCamera(camera);
    camera->setScale(0, 0, 0);
    Java_javax_microedition_m3g_Graphics3D_renderN__JJ(env, nullptr, g, worldHandle);
    EXPECT_EQ("java.lang.ArithmeticException", takeJavaException(env).substr(0, 29));
    Java_javax_microedition_m3g_Graphics3D_renderN__JJ(env, nullptr, g, handleFor(camera));
    EXPECT_EQ("java.lang.IllegalArgumentException: Graphics3D.render(world) -- world is null ", takeJavaException(env))
        << "a handle of another class is no world";
}

}
