/*
 * Builds a synthetic M3G scene from a SceneShape. generateScene calls meshBlock once per mesh,
 * then adds the shared objects, passing every record through one SceneWriter. SceneWriter hands
 * out object indices in write order, starting after the header, and cuts the record stream into
 * sections of objectsPerSection records. Callers keep each index that add returns and use it for
 * later references, so every reference points at an object written earlier, and the world comes
 * last. generatedObjectCount predicts the total from the same per-mesh and trailing counts.
 */
#include "GeneratedScene.h"
#include "ObjectEncoders.h"

namespace ombrix_writer {

namespace {

// The records meshBlock adds for each mesh: four vertex arrays, the vertex buffer, strip, image,
// texture, material, polygon mode, compositing mode, fog, appearance, keyframe sequence,
// controller, track and the mesh itself.
const int OBJECTS_PER_MESH = 17;
const int OBJECTS_AFTER_MESHES = 10; // morphing mesh, bone, skeleton, skinned mesh, camera,
                                     // light, background, group, world, and the sprite's place

// Appends records to sections of a bounded size and hands out their ObjectIndex values.
class SceneWriter {
public:
    // Keeps a reference to the shape, so the writer must not outlive it.
    explicit SceneWriter(const SceneShape& shape) : m_shape(shape) {}

    template <class Fields>
    uint32_t add(uint8_t type, const Fields& fields)
    {
        // A section is closed only when the next record would overflow it, so every section but
        // the last holds exactly objectsPerSection records; indices keep counting across sections.
        if (int(m_current.objects.size()) == m_shape.objectsPerSection)
            flush();
        m_current.objects.push_back(record(type, fields));
        return m_nextIndex++;
    }

    M3gFile finish()
    {
        // Writes out the partly filled last section; an empty one is dropped rather than written.
        flush();
        return std::move(m_file);
    }

private:
    void flush()
    {
        if (m_current.objects.empty())
            return;
        // Scheme 1 makes encodeSection deflate the section's objects; 0 stores them.
        m_current.scheme = m_shape.compressed ? 1 : 0;
        m_file.sections.push_back(std::move(m_current));
        m_current = Section();
    }

    const SceneShape& m_shape;
    M3gFile m_file;
    Section m_current;
    uint32_t m_nextIndex = 2; // 0 is none, 1 the header
};

// Writes one array of vertices x componentCount values, asking value for each in vertex-major
// order, and returns its index; vertexCount is kept in 16 bits.
uint32_t vertexArray(SceneWriter& w, int vertices, uint8_t componentSize, uint8_t componentCount,
                     int (*value)(int vertex, int component))
{
    VertexArrayFields f;
    f.componentSize = componentSize;
    f.componentCount = componentCount;
    f.vertexCount = uint16_t(vertices);
    f.values.reserve(size_t(vertices) * componentCount);
    for (int v = 0; v < vertices; ++v)
        for (int c = 0; c < componentCount; ++c)
            f.values.push_back(value(v, c));
    return w.add(20, f);
}

// A zig-zag strip of quads along x with a noisy height: vertex-like data that deflates about
// 2:1, as real meshes do.
int noise(int v, int salt)
{
    // Mixes vertex and salt into a hash and keeps the low 10 bits, so the result is always 0..1023
    // and each salt gives a separate channel.
    uint32_t h = uint32_t(v) * 2654435761u + uint32_t(salt) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return int(h & 0x3FF);
}
// x steps by 16 every second vertex from -8000, y alternates between a low row and one 2048 higher
// plus noise, and z is noise centred on 0 (-512..511). For v = 3, x = -7984 and y = 2048 + noise.
// With 4000 vertices x tops out at 23984, inside 16 bits.
int position(int v, int c)
{
    switch (c) {
    case 0:
        return (v / 2) * 16 - 8000;
    case 1:
        return (v % 2) * 2048 + noise(v, 1);
    default:
        return noise(v, 2) - 512;
    }
}
int normal(int, int c) { return c == 2 ? 127 : 0; }
// Alpha is always 255; each colour channel takes the low byte of noise with its own salt.
int colour(int v, int c) { return c == 3 ? 255 : noise(v, c + 3) & 0xFF; }
// Vertices 0..3 get (0,0), (0,1), (1,0), (1,1), repeating every four vertices along the strip.
int texCoord(int v, int c) { return c == 0 ? (v / 2) % 2 : v % 2; }

// Three bytes per pixel; byte i holds column*5 + row*3 + channel*40 + seed, wrapped to 8 bits, so
// pixel (0,0) starts at seed.
Bytes imagePixels(int size, int seed)
{
    Bytes pixels(size_t(size) * size * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i / 3 % size) * 5 + (i / 3 / size) * 3 + (i % 3) * 40 + seed);
    return pixels;
}

// Writes one mesh's 17 records and returns the mesh's index, also handing back its vertex buffer,
// appearance and image for the shared objects generateScene adds.
uint32_t meshBlock(SceneWriter& w, const SceneShape& shape, int m, uint32_t* vertexBufferOut,
                   uint32_t* appearanceOut, uint32_t* imageOut)
{
    const int n = shape.verticesPerMesh;
    VertexBufferFields vb;
    vb.defaultColor = 0xFF808080;
    vb.positions = vertexArray(w, n, 2, 3, position);
    vb.positionScale = 0.01f;
    // Lays meshes out in rows of 50 along y, one unit further back in z for each row: mesh 123
    // gets bias (0, 23, -2).
    vb.positionBias = {0.0f, float(m % 50), -float(m / 50)};
    vb.normals = vertexArray(w, n, 1, 3, normal);
    vb.colors = vertexArray(w, n, 1, 4, colour);
    TexCoordEntry tex;
    tex.array = vertexArray(w, n, 2, 2, texCoord);
    vb.texCoords = {tex};
    *vertexBufferOut = w.add(21, vb);

    TriangleStripArrayFields strip;
    strip.stripLengths = {uint32_t(n)};
    const uint32_t stripIndex = w.add(11, strip);

    Image2DFields image;
    image.width = uint32_t(shape.imageSize);
    image.height = uint32_t(shape.imageSize);
    // Even meshes carry direct RGB pixels. Odd ones get a 48-byte palette from imagePixels(4, m),
    // that is 16 three-byte entries, with indices cycling through 0..15 so each stays inside it.
    if (m % 2 == 0) {
        image.pixels = imagePixels(shape.imageSize, m);
    } else {
        // Palettised: a short palette and one index per pixel.
        image.palette = imagePixels(4, m);
        image.pixels.assign(size_t(shape.imageSize) * shape.imageSize, 0);
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = uint8_t(i % 16);
    }
    *imageOut = w.add(10, image);
    Texture2DFields texture;
    texture.image = *imageOut;
    texture.blendColor = 0x204060;

    AppearanceFields appearance;
    appearance.textures = {w.add(17, texture)};
    MaterialFields material;
    material.shininess = float(m % 100);
    material.vertexColorTrackingEnabled = m % 3 == 0;
    appearance.material = w.add(13, material);
    PolygonModeFields polygonMode;
    polygonMode.culling = uint8_t(160 + m % 3);
    appearance.polygonMode = w.add(8, polygonMode);
    CompositingModeFields compositing;
    compositing.blending = uint8_t(64 + m % 5);
    appearance.compositingMode = w.add(6, compositing);
    FogFields fog;
    // The fog encoder writes near and far distances for mode 81 and only the density for 80, so
    // even and odd meshes use both layouts; farDistance and density are set for both.
    fog.mode = m % 2 == 0 ? 81 : 80;
    fog.farDistance = 50;
    fog.density = 0.25f;
    appearance.fog = w.add(7, fog);
    appearance.layer = uint8_t(m % 4);
    *appearanceOut = w.add(3, appearance);

    KeyframeSequenceFields sequence;
    sequence.repeatMode = 193; // LOOP
    sequence.duration = 4000;
    sequence.validRangeLast = 3;
    sequence.times = {0, 1000, 2000, 3000};
    // Four keyframes of three components: the encoder derives componentCount 3 from the first
    // value and keyframeCount 4 from times.
    sequence.values = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, float(m % 7)}};
    AnimationTrackFields track;
    track.keyframeSequence = w.add(19, sequence);
    AnimationControllerFields controller;
    controller.speed = 1.0f + float(m % 3);
    track.animationController = w.add(1, controller);
    track.propertyID = 275; // TRANSLATION

    MeshFields mesh;
    mesh.animationTracks = {w.add(2, track)};
    mesh.userID = uint32_t(1000 + m);
    mesh.vertexBuffer = *vertexBufferOut;
    mesh.submeshes = {{stripIndex, *appearanceOut}};
    return w.add(14, mesh);
}

}

int generatedObjectCount(const SceneShape& shape)
{
    // The default shape gives 2 x 17 + 10 = 44 objects and the large shape 550 x 17 + 10 = 9360;
    // the header object is not counted.
    return shape.meshes * OBJECTS_PER_MESH + OBJECTS_AFTER_MESHES - (shape.sprite ? 0 : 1);
}

M3gFile generateScene(const SceneShape& shape)
{
    SceneWriter w(shape);
    std::vector<uint32_t> groupChildren;
    // With zero meshes these all stay 0, the none index, and the morphing, skinned and sprite
    // objects reference it.
    uint32_t firstVertices = 0, lastVertices = 0, firstAppearance = 0, firstImage = 0, firstStrip = 0;
    for (int m = 0; m < shape.meshes; ++m) {
        uint32_t vertices, appearance, image;
        groupChildren.push_back(meshBlock(w, shape, m, &vertices, &appearance, &image));
        if (m == 0) {
            firstVertices = vertices;
            firstAppearance = appearance;
            firstImage = image;
            // The strip is added right after the vertex buffer and indices never skip, so its
            // index is one more.
            firstStrip = vertices + 1;
        }
        lastVertices = vertices;
    }

    MorphingMeshFields morphing;
    morphing.vertexBuffer = firstVertices;
    morphing.submeshes = {{firstStrip, firstAppearance}};
    // Morphs the first mesh's buffer half-way toward the last mesh's; with a single mesh it
    // targets its own buffer.
    morphing.targets = {{lastVertices, 0.5f}};
    groupChildren.push_back(w.add(15, morphing));

    GroupFields bone;
    bone.componentTransform = ComponentTransform();
    bone.componentTransform->translation = {1, 2, 3};
    const uint32_t boneIndex = w.add(9, bone);
    GroupFields skeleton;
    skeleton.children = {boneIndex};
    SkinnedMeshFields skinned;
    skinned.vertexBuffer = firstVertices;
    skinned.submeshes = {{firstStrip, firstAppearance}};
    skinned.skeleton = w.add(9, skeleton);
    // A single bone transform covering every vertex of the first buffer with weight 1.
    skinned.transforms = {{boneIndex, 0, uint32_t(shape.verticesPerMesh), 1}};
    groupChildren.push_back(w.add(16, skinned));

    if (shape.sprite) {
        Sprite3DFields sprite;
        sprite.image = firstImage;
        sprite.appearance = firstAppearance;
        sprite.isScaled = true;
        sprite.cropWidth = shape.imageSize;
        sprite.cropHeight = shape.imageSize;
        groupChildren.push_back(w.add(18, sprite));
    }

    CameraFields camera;
    camera.projectionType = 50; // PERSPECTIVE
    camera.componentTransform = ComponentTransform();
    camera.componentTransform->translation = {0, 0, 20};
    // The camera is kept out of groupChildren; it becomes a direct child of the world next to the
    // group.
    const uint32_t cameraIndex = w.add(5, camera);
    LightFields light;
    light.mode = 130; // OMNI
    light.intensity = 2;
    groupChildren.push_back(w.add(12, light));
    BackgroundFields background;
    background.color = 0xFF102030;
    background.image = firstImage;

    const uint32_t backgroundIndex = w.add(4, background);
    GroupFields group;
    group.children = groupChildren;
    WorldFields world;
    // The group is added just before the world, so both children already have indices when the
    // world is written as the file's last object.
    world.children = {w.add(9, group), cameraIndex};
    world.activeCamera = cameraIndex;
    world.background = backgroundIndex;
    world.userParameters = {{1, {'s', 'c', 'e', 'n', 'e'}}};
    w.add(22, world);
    return w.finish();
}

SceneShape largeSceneShape()
{
    SceneShape shape;
    shape.meshes = 550;
    shape.verticesPerMesh = 4000;
    shape.imageSize = 64;
    // 9360 records at 170 per section make 55 full sections and one of 10.
    shape.objectsPerSection = 170;
    return shape;
}

}
