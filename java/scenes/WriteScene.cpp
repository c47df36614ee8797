// Writes the M3G scenes that come with the Java side, with the project's own M3G writer:
//   viewer  a textured, lit cube turning under keyframe animation, for the viewer
//   quad    a red square on a dark blue background seen by a parallel camera, for the tests
//   crowd   a World of 3000 empty Groups, for the tests of many objects
//   depth   the quad scene's view of a near red square drawn before a far green one
//   large   the load benchmarks' generated scene of every object type, about 20 MB
//   groups  a World of 20,000 Groups after 16 images, for loading beside busy threads
// Usage: m3g_write_scene NAME FILE
#include "GeneratedScene.h"
#include "SceneBuilder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace ombrix_writer;

namespace {

// One face of the unit cube as four corners in strip order, seen from outside.
struct Face {
    int corner[4][3];
    int normal[3];
};

const Face CUBE_FACES[6] = {
    {{{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}, {0, 0, 127}},
    {{{1, -1, -1}, {-1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {0, 0, -127}},
    {{{1, -1, 1}, {1, -1, -1}, {1, 1, 1}, {1, 1, -1}}, {127, 0, 0}},
    {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}}, {-127, 0, 0}},
    {{{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}, {0, 127, 0}},
    {{{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}}, {0, -127, 0}},
};

// An orientation key: angle in degrees about a unit axis, as the quaternion (x, y, z, w).
std::vector<float> quaternion(float degrees, float ax, float ay, float az)
{
    const float half = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(half);
    return {ax * s, ay * s, az * s, std::cos(half)};
}

M3gFile viewerScene()
{
    SceneBuilder b;
    Image2DFields image;
    image.format = 99; // RGB
    image.width = 8;
    image.height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool light = (x + y) % 2 == 0;
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(light ? 250 : 200), uint8_t(light ? 200 : 40), uint8_t(light ? 60 : 40)});
        }
    Texture2DFields texture;
    texture.image = b.add(IMAGE2D, image);
    texture.blending = 227; // FUNC_MODULATE
    MaterialFields material;
    material.ambientColor = 0x404040;
    material.diffuseColor = 0xFFFFFFFF;
    AppearanceFields appearance;
    appearance.textures = {b.add(TEXTURE2D, texture)};
    appearance.material = b.add(MATERIAL, material);

    VertexArrayFields positions, normals, texCoords;
    positions.componentSize = 2;
    positions.componentCount = 3;
    normals.componentSize = 1;
    normals.componentCount = 3;
    texCoords.componentSize = 1;
    texCoords.componentCount = 2;
    const int uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (const Face& face : CUBE_FACES)
        for (int c = 0; c < 4; ++c) {
            positions.values.insert(positions.values.end(), face.corner[c], face.corner[c] + 3);
            normals.values.insert(normals.values.end(), face.normal, face.normal + 3);
            texCoords.values.insert(texCoords.values.end(), uv[c], uv[c] + 2);
        }
    positions.vertexCount = normals.vertexCount = texCoords.vertexCount = 24;
    VertexBufferFields vertices;
    vertices.positions = b.add(VERTEX_ARRAY, positions);
    vertices.normals = b.add(VERTEX_ARRAY, normals);
    vertices.texCoords = {TexCoordEntry{b.add(VERTEX_ARRAY, texCoords), {0, 0, 0}, 1}};
    TriangleStripArrayFields strips;
    strips.stripLengths = {4, 4, 4, 4, 4, 4};

    // One turn every eight seconds about an axis tilted towards the camera, so that the
    // turning shows every face (about a diagonal the cube would only wobble).
    KeyframeSequenceFields turn;
    turn.interpolation = 177; // SLERP
    turn.repeatMode = 193;    // LOOP
    turn.duration = 8000;
    turn.validRangeLast = 4;
    const float length = std::sqrt(0.2f * 0.2f + 1.0f + 0.5f * 0.5f);
    for (int k = 0; k <= 4; ++k) {
        turn.times.push_back(uint32_t(k * 2000));
        turn.values.push_back(quaternion(float(k * 90), 0.2f / length, 1.0f / length, 0.5f / length));
    }
    AnimationControllerFields controller;
    AnimationTrackFields track;
    track.keyframeSequence = b.add(KEYFRAME_SEQUENCE, turn);
    track.animationController = b.add(ANIMATION_CONTROLLER, controller);
    track.propertyID = 268; // ORIENTATION

    MeshFields cube;
    cube.vertexBuffer = b.add(VERTEX_BUFFER, vertices);
    cube.submeshes = {Submesh{b.add(TRIANGLE_STRIP_ARRAY, strips), b.add(APPEARANCE, appearance)}};
    cube.animationTracks = {b.add(ANIMATION_TRACK, track)};
    cube.userID = 1;

    LightFields sun;
    sun.mode = 129; // DIRECTIONAL, shining down its -z axis from upper left
    sun.componentTransform = ComponentTransform{{0, 0, 0}, {1, 1, 1}, -40, {1, -1, 0}};
    LightFields ambient;
    ambient.mode = 128; // AMBIENT
    ambient.color = 0x606060;
    CameraFields camera;
    camera.projectionType = 50; // PERSPECTIVE
    camera.projectionParams = {60, 640.0f / 480.0f, 0.5f, 50};
    camera.componentTransform = ComponentTransform{{0, 0, 5}, {1, 1, 1}, 0, {0, 0, 1}};
    BackgroundFields background;
    background.color = 0xFF203048;

    WorldFields world;
    world.children = {b.add(CAMERA, camera), b.add(LIGHT, sun), b.add(LIGHT, ambient), b.add(MESH, cube)};
    world.activeCamera = world.children[0];
    world.background = b.add(BACKGROUND, background);
    world.userID = 100;
    b.add(WORLD, world);
    return b.file(true);
}

M3gFile quadScene()
{
    SceneBuilder b;
    CameraFields camera;
    camera.projectionType = 49; // PARALLEL: sees -1..1 across the height
    camera.projectionParams = {2, 1, 1, 100};
    camera.componentTransform = ComponentTransform{{0, 0, 10}, {1, 1, 1}, 0, {0, 0, 1}};
    camera.userID = 10;
    BackgroundFields background;
    background.color = 0xFF102040;
    background.userParameters = {{7, Bytes{0x68, 0x69}}};
    VertexArrayFields positions;
    positions.componentSize = 2;
    positions.componentCount = 3;
    positions.vertexCount = 4;
    positions.values = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    VertexBufferFields vertices;
    vertices.defaultColor = 0xFFFF0000;
    vertices.positions = b.add(VERTEX_ARRAY, positions);
    vertices.positionScale = 0.5f; // the middle half of the view
    TriangleStripArrayFields strip;
    strip.stripLengths = {4};
    MeshFields square;
    square.vertexBuffer = b.add(VERTEX_BUFFER, vertices);
    square.submeshes = {Submesh{b.add(TRIANGLE_STRIP_ARRAY, strip), b.add(APPEARANCE, AppearanceFields())}};
    square.userID = 20;
    WorldFields world;
    world.children = {b.add(CAMERA, camera), b.add(MESH, square)};
    world.activeCamera = world.children[0];
    world.background = b.add(BACKGROUND, background);
    world.userID = 30;
    b.add(WORLD, world);
    return b.file(false);
}

// A square of half-size 0.5 at depth z in a flat colour, with an appearance of its own.
MeshFields square(SceneBuilder& b, int z, uint32_t argb)
{
    VertexArrayFields positions;
    positions.componentSize = 2;
    positions.componentCount = 3;
    positions.vertexCount = 4;
    positions.values = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
    VertexBufferFields vertices;
    vertices.defaultColor = argb;
    vertices.positions = b.add(VERTEX_ARRAY, positions);
    vertices.positionScale = 0.5f;
    TriangleStripArrayFields strip;
    strip.stripLengths = {4};
    MeshFields mesh;
    mesh.vertexBuffer = b.add(VERTEX_BUFFER, vertices);
    mesh.submeshes = {Submesh{b.add(TRIANGLE_STRIP_ARRAY, strip), b.add(APPEARANCE, AppearanceFields())}};
    return mesh;
}

// Drawn in child order, the far square would cover the near one without a depth buffer.
M3gFile depthScene()
{
    SceneBuilder b;
    CameraFields camera;
    camera.projectionType = 49; // PARALLEL
    camera.projectionParams = {2, 1, 1, 100};
    camera.componentTransform = ComponentTransform{{0, 0, 10}, {1, 1, 1}, 0, {0, 0, 1}};
    BackgroundFields background;
    background.color = 0xFF102040;
    WorldFields world;
    world.children = {b.add(CAMERA, camera), b.add(MESH, square(b, 2, 0xFFFF0000)), b.add(MESH, square(b, -2, 0xFF00FF00))};
    world.activeCamera = world.children[0];
    world.background = b.add(BACKGROUND, background);
    b.add(WORLD, world);
    return b.file(false);
}

// A World of `groups` groups, each with its user ID, after `images` 64 x 64 RGB images.
M3gFile crowdScene(int groups, int images)
{
    SceneBuilder b;
    for (int i = 0; i < images; ++i) {
        Image2DFields image;
        image.width = image.height = 64;
        image.pixels.assign(64 * 64 * 3, uint8_t(i * 16));
        b.add(IMAGE2D, image);
    }
    WorldFields world;
    for (int i = 0; i < groups; ++i) {
        GroupFields group;
        group.userID = uint32_t(i + 1);
        world.children.push_back(b.add(GROUP, group));
    }
    b.add(WORLD, world);
    return b.file(true);
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s viewer|quad|crowd|depth|large|groups FILE\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    M3gFile file;
    if (name == "viewer") {
        file = viewerScene();
    } else if (name == "quad") {
        file = quadScene();
    } else if (name == "crowd") {
        file = crowdScene(3000, 0);
    } else if (name == "groups") {
        file = crowdScene(20000, 16);
    } else if (name == "depth") {
        file = depthScene();
    } else if (name == "large") {
        file = generateScene(largeSceneShape());
    } else {
        std::fprintf(stderr, "unknown scene \"%s\"\n", name.c_str());
        return 2;
    }
    const Bytes bytes = file.bytes();
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
