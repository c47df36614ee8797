// Writes the scene of the Java conformance program into a directory:
//   red.png, green.jpg   flat-coloured images, referenced from the scene file by their full path
//   conformance.m3g      a World (user ID 100) seen by a parallel camera (10) that shows
//                        x -4/3..4/3 and y -1..1 from z = 10, with an ambient light (11), a
//                        background (12) and two textured squares in the top row: mesh 1 with
//                        the PNG around (-1.0, 0.6), mesh 2 with the JPEG around (-0.4, 0.6);
//                        besides, a skeleton Group (200) outside the World whose bone (201) moves
//                        from x 0 to x 0.6 over the first second of animation.
// Usage: m3g_write_conformance_scene DIRECTORY
#include "ImageFiles.h"
#include "SceneBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace ombrix_test;
using namespace ombrix_writer;

namespace {

// A textured square in the z = 0 plane, its corners in tenths: x0..x1, y0..y1.
uint32_t texturedSquare(SceneBuilder& b, int x0, int y0, int x1, int y1, uint32_t image, uint32_t userID)
{
    VertexArrayFields positions;
    positions.componentSize = 2;
    positions.componentCount = 3;
    positions.vertexCount = 4;
    positions.values = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    VertexArrayFields texCoords;
    texCoords.componentSize = 1;
    texCoords.componentCount = 2;
    texCoords.vertexCount = 4;
    texCoords.values = {0, 1, 1, 1, 0, 0, 1, 0};
    VertexBufferFields vertices;
    vertices.positions = b.add(VERTEX_ARRAY, positions);
    vertices.positionScale = 0.1f;
    vertices.texCoords = {TexCoordEntry{b.add(VERTEX_ARRAY, texCoords), {0, 0, 0}, 1}};
    Texture2DFields texture;
    texture.image = image;
    texture.blending = 228; // FUNC_REPLACE: the image's colour as it is
    AppearanceFields appearance;
    appearance.textures = {b.add(TEXTURE2D, texture)};
    TriangleStripArrayFields strip;
    strip.stripLengths = {4};
    MeshFields mesh;
    mesh.vertexBuffer = b.add(VERTEX_BUFFER, vertices);
    mesh.submeshes = {Submesh{b.add(TRIANGLE_STRIP_ARRAY, strip), b.add(APPEARANCE, appearance)}};
    mesh.userID = userID;
    return b.add(MESH, mesh);
}

uint32_t movingBone(SceneBuilder& b)
{
    KeyframeSequenceFields move;
    move.interpolation = 176; // LINEAR
    move.duration = 1000;
    move.validRangeLast = 1;
    move.times = {0, 1000};
    move.values = {{0, 0, 0}, {0.6f, 0, 0}};
    AnimationTrackFields track;
    track.keyframeSequence = b.add(KEYFRAME_SEQUENCE, move);
    track.animationController = b.add(ANIMATION_CONTROLLER, AnimationControllerFields());
    track.propertyID = 275; // TRANSLATION
    GroupFields bone;
    bone.userID = 201;
    bone.componentTransform = ComponentTransform();
    bone.animationTracks = {b.add(ANIMATION_TRACK, track)};
    return b.add(GROUP, bone);
}

M3gFile conformanceScene(const std::string& directory)
{
    SceneBuilder b;
    const uint32_t png = b.addExternal(directory + "/red.png");
    const uint32_t jpeg = b.addExternal(directory + "/green.jpg");
    CameraFields camera;
    camera.projectionType = 49; // PARALLEL
    camera.projectionParams = {2, 640.0f / 480.0f, 1, 100};
    camera.componentTransform = ComponentTransform{{0, 0, 10}, {1, 1, 1}, 0, {0, 0, 1}};
    camera.userID = 10;
    LightFields ambient;
    ambient.mode = 128; // AMBIENT
    ambient.color = 0xFFFFFF;
    ambient.userID = 11;
    BackgroundFields background;
    background.color = 0xFF102040;
    background.userID = 12;

    WorldFields world;
    world.children = {b.add(CAMERA, camera), b.add(LIGHT, ambient), texturedSquare(b, -12, 3, -8, 9, png, 1),
                      texturedSquare(b, -6, 3, -2, 9, jpeg, 2)};
    world.activeCamera = world.children[0];
    world.background = b.add(BACKGROUND, background);
    world.userID = 100;
    b.add(WORLD, world);

    GroupFields skeleton;
    skeleton.children = {movingBone(b)};
    skeleton.userID = 200;
    b.add(GROUP, skeleton);
    return b.file();
}

Bytes flatRows(int pixels, std::initializer_list<uint8_t> colour)
{
    Bytes rows;
    for (int i = 0; i < pixels; ++i)
        rows.insert(rows.end(), colour);
    return rows;
}

bool write(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return bool(out);
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    PngImage png;
    png.width = png.height = 4;
    png.rows = flatRows(16, {255, 0, 0});
    JpegImage jpeg;
    jpeg.width = jpeg.height = 8;
    jpeg.pixels = flatRows(64, {0, 255, 0});
    const bool written = write(directory + "/red.png", writePng(png)) && write(directory + "/green.jpg", writeJpeg(jpeg))
        && write(directory + "/conformance.m3g", conformanceScene(directory).bytes());
    return written ? 0 : 1;
}
