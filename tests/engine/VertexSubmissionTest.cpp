// Turning vertex buffers and strips into draw calls: client arrays, scale and bias, colours
// and the alpha factor, texture units, strips, and the immediate form of Graphics3D::render.
#include "ExactThrow.h"
#include "GlCallCounter.h"
#include "GlContext.h"
#include "TestScenes.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/VertexArray.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ombrix_m3g;
using ombrix_test::BoundTarget;
using ombrix_test::pixelIs;
namespace glCalls = ombrix_test::glCalls;

using ombrix_test::glCalls::draws;
using ombrix_test::window;

namespace {

const char* const NO_POSITIONS = "renderVertexBuffers called with invalid vertex data";
const char* const OVER_READ = "Graphics3D.render -- triangle strip index beyond the vertex arrays";



// Reads one integer GL state value, preset to -1 so that a query which writes nothing shows as -1
// rather than as stack garbage.
GLint integer(GLenum query)
{
    GLint value = -1;
    glGetIntegerv(query, &value);
    return value;
}

// Reads a client array pointer, preset to null so that a failed query cannot match a real array's
// data.
const void* pointer(GLenum query)
{
    void* value = nullptr;
    glGetPointerv(query, &value);
    return value;
}

// Builds a VertexArray of 1-byte components; values must hold vertices x components entries, for
// example 12 for four 3-component positions.
boost::shared_ptr<VertexArray> bytes(int vertices, int components, const std::vector<int8_t>& values)
{
    auto array = VertexArray::create(vertices, components, 1);
    array->set(0, vertices, values.data());
    return array;
}

// The 2-byte counterpart of bytes, used for 16-bit positions, normals and texture coordinates.
boost::shared_ptr<VertexArray> shorts(int vertices, int components, const std::vector<int16_t>& values)
{
    auto array = VertexArray::create(vertices, components, 2);
    array->set(0, vertices, values.data());
    return array;
}

// The same colour for every one of n vertices, 4 components.
boost::shared_ptr<VertexArray> colours(int n, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Each unsigned byte is stored through int8_t, so 255 becomes -1 and 200 becomes -56 with the
    // bit pattern kept; the array reads them back as the original colour bytes.
    std::vector<int8_t> values;
    for (int i = 0; i < n; ++i)
        for (uint8_t c : {r, g, b, a})
            values.push_back(int8_t(c));
    return bytes(n, 4, values);
}

// Corners go in strip order (x0,y0), (x1,y0), (x0,y1), (x1,y1), all at z = 0, so one strip of four
// covers the rectangle with two triangles.
boost::shared_ptr<VertexArray> rectanglePositions(int x0, int y0, int x1, int y1)
{
    return shorts(4, 3,
                  {int16_t(x0), int16_t(y0), 0, int16_t(x1), int16_t(y0), 0, int16_t(x0), int16_t(y1), 0,
                   int16_t(x1), int16_t(y1), 0});
}

// Strips of consecutive vertices: first 10 with lengths {4, 3} gives vertices 10 to 13, then 14 to
// 16.
boost::shared_ptr<TriangleStripArray> implicitStrips(int first, std::vector<int> lengths)
{
    return TriangleStripArray::create(first, lengths.data(), int(lengths.size()));
}

// The indices are split by the lengths in order, so {10, ..., 16} with {4, 3} names the same
// vertices as the implicit form from 10.
boost::shared_ptr<TriangleStripArray> explicitStrips(std::vector<int> indices, std::vector<int> lengths)
{
    return TriangleStripArray::create(indices.data(), int(indices.size()), lengths.data(), int(lengths.size()));
}

// A 2 x 2 texture of one colour.
boost::shared_ptr<Texture2D> solidTexture(uint8_t r, uint8_t g, uint8_t b, int function)
{
    // Four RGB pixels, 12 bytes, all alike, so the sampled colour does not depend on the texture
    // coordinates.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), {r, g, b});
    auto texture = Texture2D::create(Image2D::create(Image2D::RGB, 2, 2, pixels.data()));
    texture->setBlending(function);
    return texture;
}

// A 4 x 4 texture whose columns are red, green, blue and white, drawn as it is.
boost::shared_ptr<Texture2D> columnTexture()
{
    // Every row repeats the same four columns, so the colour depends on s alone: s in [0, 0.25)
    // gives red, [0.25, 0.5) green, [0.5, 0.75) blue and [0.75, 1) white.
    const uint8_t columns[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::vector<uint8_t> pixels;
    for (int row = 0; row < 4; ++row)
        for (const auto& c : columns)
            pixels.insert(pixels.end(), c, c + 3);
    auto texture = Texture2D::create(Image2D::create(Image2D::RGB, 4, 4, pixels.data()));
    texture->setBlending(Texture2D::FUNC_REPLACE);
    return texture;
}

// Alpha blending over the black clear makes a drawn alpha visible as a grey level, so 0.5 alpha on
// white reads about 0x80.
boost::shared_ptr<Appearance> blendingAppearance()
{
    auto mode = CompositingMode::create();
    mode->setBlending(CompositingMode::ALPHA);
    auto appearance = Appearance::create();
    appearance->setCompositingMode(mode);
    return appearance;
}

// Lit, without any light on, a mesh with this material shows white with the diffuse alpha.
boost::shared_ptr<Material> whiteMaterial(bool tracking)
{
    // With ambient at 0, the visible white comes from the emissive colour, and the diffuse colour
    // contributes only its alpha of 0xFF.
    auto material = Material::create();
    material->setColor(Material::AMBIENT, 0);
    material->setDiffuseColor(int(0xFF000000));
    material->setEmissiveColor(0xFFFFFF);
    material->setVertexColorTrackingEnable(tracking);
    return material;
}

std::array<float, 4> floats(GLenum query)
{
    // Preset to -1 so that a missing write shows as a mismatch.
    std::array<float, 4> values = {-1, -1, -1, -1};
    glGetFloatv(query, values.data());
    return values;
}

// Checked after every draw: no client array may stay enabled, no texture matrix may stay pushed on
// any unit, and the modelview stack must be back at depth 1 in modelview mode.
void expectCleanClientState(int units)
{
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    // Client state is queried per unit through glClientActiveTexture and the matrix stack through
    // glActiveTexture, since each selector governs a different kind of state.
    for (int unit = 0; unit < units; ++unit) {
        glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << "unit " << unit;
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        EXPECT_EQ(integer(GL_TEXTURE_STACK_DEPTH), 1) << "unit " << unit;
    }
    // Both selectors go back to unit 0 so that later GL calls in the test address unit 0.
    glClientActiveTexture(GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1);
}

// Graphics3D is a single shared instance, so each test starts and ends with no target, no lights
// and no camera, whatever an earlier test left behind.
class VertexSubmission : public ombrix_test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Returns before any GL call if the base setup failed fatally.
        if (HasFatalFailure())
            return;
        ombrix_test::resetRenderGlState();
        Graphics3D* g = Graphics3D::getInstance();
        g->releaseTarget();
        g->resetLights();
        g->setCamera(boost::shared_ptr<Camera>(), nullptr);
        // Counting starts from zero after the setup's own GL calls.
        glCalls::reset();
    }

    void TearDown() override
    {
        // Releasing the target first means the state reset afterwards does not touch a bound
        // target.
        Graphics3D* g = Graphics3D::getInstance();
        g->releaseTarget();
        g->resetLights();
        g->setCamera(boost::shared_ptr<Camera>(), nullptr);
        ombrix_test::resetRenderGlState();
    }

    // The camera of immediate rendering: parallel, at z = 10, window = world + 32. A bound
    // target is cleared too, its depth buffer included, as nothing else clears it.
    boost::shared_ptr<Camera> useCamera(Graphics3D& g, int scope = -1)
    {
        // A scope of -1 has every bit set, so by default the camera meets any render scope.
        if (g.getTarget() != nullptr)
            g.clear(boost::shared_ptr<Background>());
        auto camera = ombrix_test::makeOrthoCamera(32);
        camera->setScope(scope);
        Transform place;
        // Moving the camera to z = 10 leaves the test geometry at z = 0 ten units away from it.
        place.postTranslate(0, 0, 10);
        g.setCamera(camera, &place);
        return camera;
    }

    // A World with a parallel camera and one mesh.
    struct Scene {
        // render(world) draws through this World's own active camera, not through the one set on
        // Graphics3D by useCamera.
        boost::shared_ptr<World> world = World::create();
        boost::shared_ptr<Mesh> mesh;
        Scene(const boost::shared_ptr<VertexBuffer>& vertices, const boost::shared_ptr<IndexBuffer>& strips,
              const boost::shared_ptr<Appearance>& appearance)
            : mesh(Mesh::create(vertices, strips, appearance))
        {
            auto camera = ombrix_test::makeOrthoCamera(32);
            world->addChild(camera);
            world->setActiveCamera(camera);
            world->addChild(mesh);
        }
    };
};

} // namespace

// ---- client arrays and texture units ----

TEST_F(VertexSubmission, ADrawLeavesNoClientArrayEnabledAndNoTextureMatrixPushedOnAnyUnit)
{
    // Two units are in play here, and the checks below look at units 0 and 1.
    ombrix_test::TextureUnitLimit limit(2);
    // Unit 0 replaces with red, unit 1 modulates with grey: dark red shows that both took part.
    auto appearance = Appearance::create();
    // Red replaced, then modulated by grey 128, gives 255 x 128 / 255 = 128 in red and nothing
    // else, that is 0x800000.
    appearance->setTexture(0, solidTexture(255, 0, 0, Texture2D::FUNC_REPLACE));
    appearance->setTexture(1, solidTexture(128, 128, 128, Texture2D::FUNC_MODULATE));
    auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    ombrix_test::addRectangleNormals(*vertices);
    vertices->setColors(colours(4, 255, 255, 255, 255));
    ombrix_test::addRectangleTexCoords(*vertices, 0);
    ombrix_test::addRectangleTexCoords(*vertices, 1);
    auto strips = ombrix_test::makeQuadStrip();
    Scene scene(vertices, strips, appearance);

    // A different scale on each unit makes each unit's matrix recognisable after the draw: m[0] is
    // the s scale and m[1] must stay 0.
    const float unitScale[2] = {2, 3};
    const std::function<void(Graphics3D&)> renders[] = {
        [&](Graphics3D& g) { g.render(vertices, strips, appearance, nullptr); },
        [&](Graphics3D& g) { g.render(scene.world); },
    };
    // Both paths draw the same buffers and appearance, so any difference in leftover state comes
    // from the path taken.
    for (int path = 0; path < 2; ++path) {
        SCOPED_TRACE(path == 0 ? "immediate" : "scene");
        BoundTarget target;
        useCamera(target.g3d());
        // Known texture matrices on both units, to be found again after the draw.
        for (int unit = 0; unit < 2; ++unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glScalef(unitScale[unit], unitScale[unit], 1);
        }
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_MODELVIEW);
        // Counting restarts here, so draws() sees only the render itself; one strip gives one
        // draw.
        glCalls::reset();
        renders[path](target.g3d());
        EXPECT_EQ(draws(), 1);
        EXPECT_TRUE(pixelIs(32, 32, 0x800000, 2));
        expectCleanClientState(2);
        for (int unit = 0; unit < 2; ++unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            std::array<float, 16> m;
            glGetFloatv(GL_TEXTURE_MATRIX, m.data());
            // The matrix loaded before the draw is found again, so the draw restored each unit's
            // texture matrix after setting its own.
            EXPECT_EQ(m[0], unitScale[unit]) << "unit " << unit;
            EXPECT_EQ(m[1], 0.0f) << "unit " << unit;
        }
        glActiveTexture(GL_TEXTURE0);
    }
}

TEST_F(VertexSubmission, TheTextureLoopStopsAtTheVertexBuffersOwnTextureTable)
{
    // Made under a limit of one unit: a table of one unit, and one of none.
    auto oneUnit = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    ombrix_test::addRectangleTexCoords(*oneUnit, 0);
    auto noUnit = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    // These counts are checked before the limit of two is set, so the buffers' texture tables
    // really are shorter than the appearance's two textures.
    ASSERT_EQ(oneUnit->getTexCoordUnitCount(), 1);
    ASSERT_EQ(noUnit->getTexCoordUnitCount(), 0);

    ombrix_test::TextureUnitLimit limit(2);
    auto appearance = Appearance::create();
    // Both textures are solid and unit 1 modulates by white, so red shows whatever coordinates
    // each unit reads; what the test checks is the absence of a throw, a single draw and clean
    // state.
    appearance->setTexture(0, solidTexture(255, 0, 0, Texture2D::FUNC_REPLACE));
    appearance->setTexture(1, solidTexture(255, 255, 255, Texture2D::FUNC_MODULATE));
    BoundTarget target;
    useCamera(target.g3d());
    for (const auto& vertices : {oneUnit, noUnit}) {
        SCOPED_TRACE(vertices == oneUnit ? "one unit" : "no unit");
        glCalls::reset();
        EXPECT_NO_THROW(target.g3d().render(vertices, ombrix_test::makeQuadStrip(), appearance, nullptr));
        EXPECT_EQ(draws(), 1);
        EXPECT_TRUE(pixelIs(32, 32, 0xFF0000));
        expectCleanClientState(2);
    }
}

TEST_F(VertexSubmission, AStripReachingPastAnEnabledArrayDrawsNothingAndThrows)
{
    struct Case {
        const char* what;
        std::function<boost::shared_ptr<VertexBuffer>()> vertices;
        boost::shared_ptr<IndexBuffer> strips;
        bool textured;
        bool throws;
    };
    // Four positions, indices 0 to 3.
    const auto rectangle = [] { return ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0); };
    // Arrays of three vertices given before the four positions, which the buffer accepts.
    const auto shortArrayFirst = [](std::function<void(VertexBuffer&)> give) {
        return [give] {
            auto vertices = VertexBuffer::create();
            give(*vertices);
            vertices->setPositions(rectanglePositions(-16, -16, 16, 16), 1.0f, nullptr);
            return vertices;
        };
    };
    // Worked cases: from 2 with length 3 reads vertices 2, 3 and 4, and 4 is past the positions;
    // {3, 3} reads 0 to 2, then 3 to 5; three colours under a strip of four miss vertex 3. Texture
    // coordinates on a unit without a texture are not enabled, so their length does not matter.
    const Case cases[] = {
        {"a strip past the positions", rectangle, implicitStrips(0, {5}), false, true},
        {"a strip from 2 of length 3", rectangle, implicitStrips(2, {3}), false, true},
        {"a second strip past the positions", rectangle, implicitStrips(0, {3, 3}), false, true},
        {"an explicit index past the positions", rectangle, explicitStrips({0, 1, 4}, {3}), false, true},
        {"colours of three vertices",
         shortArrayFirst([](VertexBuffer& v) { v.setColors(colours(3, 255, 255, 255, 255)); }),
         implicitStrips(0, {4}), false, true},
        {"normals of three vertices",
         shortArrayFirst([](VertexBuffer& v) { v.setNormals(bytes(3, 3, {0, 0, 127, 0, 0, 127, 0, 0, 127})); }),
         implicitStrips(0, {4}), false, true},
        {"texture coordinates of three vertices, textured",
         shortArrayFirst([](VertexBuffer& v) { v.setTexCoords(0, bytes(3, 2, {0, 0, 1, 0, 0, 1}), 1, nullptr); }),
         implicitStrips(0, {4}), true, true},
        {"texture coordinates of three vertices, not textured",
         shortArrayFirst([](VertexBuffer& v) { v.setTexCoords(0, bytes(3, 2, {0, 0, 1, 0, 0, 1}), 1, nullptr); }),
         implicitStrips(0, {4}), false, false},
        {"colours of three vertices, a strip over them",
         shortArrayFirst([](VertexBuffer& v) { v.setColors(colours(3, 255, 255, 255, 255)); }),
         implicitStrips(0, {3}), false, false},
        {"exactly the four vertices", rectangle, implicitStrips(0, {4}), false, false},
        {"explicit indices within", rectangle, explicitStrips({3, 2, 1, 0}, {4}), false, false},
    };
    BoundTarget target;
    useCamera(target.g3d());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto appearance = Appearance::create();
        // Only with a texture on unit 0 is that unit's coordinate array enabled and checked
        // against the strips.
        if (c.textured)
            appearance->setTexture(0, solidTexture(255, 255, 255, Texture2D::FUNC_MODULATE));
        auto vertices = c.vertices();
        glCalls::reset();
        if (c.throws) {
            EXPECT_THROW_EXACT(target.g3d().render(vertices, c.strips, appearance, nullptr), std::runtime_error,
                               OVER_READ);
            // No draw call is made when the check fails, so it runs before anything is drawn.
            EXPECT_EQ(draws(), 0);
        } else {
            EXPECT_NO_THROW(target.g3d().render(vertices, c.strips, appearance, nullptr));
            EXPECT_GE(draws(), 1);
        }
        // The client state is clean even after a throw.
        expectCleanClientState(1);
    }
}

TEST_F(VertexSubmission, AVertexBufferWithoutPositionsThrowsAndLeavesTheVertexArrayDisabled)
{
    auto vertices = VertexBuffer::create();
    auto strips = ombrix_test::makeQuadStrip();
    auto appearance = Appearance::create();
    Scene scene(vertices, strips, appearance);
    BoundTarget target;
    useCamera(target.g3d());
    const std::function<void()> renders[] = {
        [&] { target.g3d().render(vertices, strips, appearance, nullptr); },
        [&] { target.g3d().render(scene.world); },
    };
    for (int path = 0; path < 2; ++path) {
        SCOPED_TRACE(path == 0 ? "immediate" : "scene");
        // The vertex array is enabled beforehand, so the clean state seen afterwards shows that
        // render disabled it even while throwing.
        glEnableClientState(GL_VERTEX_ARRAY);
        glCalls::reset();
        EXPECT_THROW_EXACT(renders[path](), std::runtime_error, NO_POSITIONS);
        EXPECT_EQ(draws(), 0);
        expectCleanClientState(1);
    }
}

// ---- arrays as OpenGL ES receives them ----

TEST_F(VertexSubmission, ArraysArePassedInTheirStoredForm)
{
    struct Case {
        const char* what;
        std::function<void(VertexBuffer&)> give;
        // Normals always have three components in OpenGL ES, so they have no size query.
        GLenum sizeQuery; // 0: the array has no size
        GLenum typeQuery, pointerQuery;
        GLint size;
        GLenum type;
        std::function<const void*(const VertexBuffer&)> data;
    };
    const auto positions8 = bytes(4, 3, {-16, -16, 0, 16, -16, 0, -16, 16, 0, 16, 16, 0});
    // The 16-bit case gives nothing, because the rectangle's own positions are expected as
    // GL_SHORT. Three-component colours are passed as their 4-component RGBA copy, because the
    // OpenGL ES colour array takes four components.
    const Case cases[] = {
        {"8-bit positions", [&](VertexBuffer& v) { v.setPositions(positions8, 1, nullptr); }, GL_VERTEX_ARRAY_SIZE,
         GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_POINTER, 3, GL_BYTE,
         [](const VertexBuffer& v) { return v.getPositions(nullptr)->data(); }},
        {"16-bit positions", [](VertexBuffer&) {}, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
         GL_VERTEX_ARRAY_POINTER, 3, GL_SHORT, [](const VertexBuffer& v) { return v.getPositions(nullptr)->data(); }},
        {"8-bit normals", [](VertexBuffer& v) { ombrix_test::addRectangleNormals(v); }, 0, GL_NORMAL_ARRAY_TYPE,
         GL_NORMAL_ARRAY_POINTER, 0, GL_BYTE,
         [](const VertexBuffer& v) { return v.getNormals()->data(); }},
        {"16-bit normals", [](VertexBuffer& v) { v.setNormals(shorts(4, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1})); },
         0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_POINTER, 0, GL_SHORT,
         [](const VertexBuffer& v) { return v.getNormals()->data(); }},
        {"4-component colours", [](VertexBuffer& v) { v.setColors(colours(4, 1, 2, 3, 4)); }, GL_COLOR_ARRAY_SIZE,
         GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_POINTER, 4, GL_UNSIGNED_BYTE,
         [](const VertexBuffer& v) { return v.getColors()->data(); }},
        {"3-component colours, from their RGBA copy",
         [](VertexBuffer& v) { v.setColors(bytes(4, 3, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3})); },
         GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_POINTER, 4, GL_UNSIGNED_BYTE,
         [](const VertexBuffer& v) { return static_cast<const void*>(v.getColors()->getRGBAColors()); }},
        {"2-component 8-bit texture coordinates", [](VertexBuffer& v) { ombrix_test::addRectangleTexCoords(v, 0); },
         GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_POINTER, 2, GL_BYTE,
         [](const VertexBuffer& v) { return v.getTexCoords(0, nullptr)->data(); }},
        {"3-component 16-bit texture coordinates",
         [](VertexBuffer& v) { v.setTexCoords(0, shorts(4, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}), 1, nullptr); },
         GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_POINTER, 3, GL_SHORT,
         [](const VertexBuffer& v) { return v.getTexCoords(0, nullptr)->data(); }},
    };
    auto appearance = Appearance::create();
    // A texture on unit 0 makes its coordinate array take part in the draw.
    appearance->setTexture(0, solidTexture(255, 255, 255, Texture2D::FUNC_MODULATE));
    BoundTarget target;
    useCamera(target.g3d());
    // Zeros of type GL_FLOAT, a type no case expects, so a match after the draw can only come from
    // the draw's own pointer.
    const float elsewhere[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
        c.give(*vertices);
        // Pointers left elsewhere, in another form; a draw's arrays stay pointed at afterwards.
        glVertexPointer(2, GL_FLOAT, 0, elsewhere);
        glNormalPointer(GL_FLOAT, 0, elsewhere);
        glColorPointer(4, GL_FLOAT, 0, elsewhere);
        glTexCoordPointer(4, GL_FLOAT, 0, elsewhere);
        target.g3d().render(vertices, ombrix_test::makeQuadStrip(), appearance, nullptr);
        // Pointer, type and size remain queryable after the arrays are disabled, so the checks run
        // after render returns.
        if (c.sizeQuery != 0) {
            EXPECT_EQ(integer(c.sizeQuery), c.size);
        }
        EXPECT_EQ(GLenum(integer(c.typeQuery)), c.type);
        EXPECT_EQ(pointer(c.pointerQuery), c.data(*vertices));
    }
}

TEST_F(VertexSubmission, PositionsAreScaledThenBiased)
{
    auto vertices = VertexBuffer::create();
    const float bias[3] = {8, 0, 0};
    // Scale first: x = -8 x 2 + 8 = -8 to 8 x 2 + 8 = 24. Bias first would give (-8 + 8) x 2 = 0
    // to 32, leaving window(-6) black.
    vertices->setPositions(bytes(4, 3, {-8, -8, 0, 8, -8, 0, -8, 8, 0, 8, 8, 0}), 2.0f, bias);
    BoundTarget target;
    useCamera(target.g3d());
    target.g3d().render(vertices, ombrix_test::makeQuadStrip(), Appearance::create(), nullptr);
    // x from -16 + 8 to 16 + 8, y from -16 to 16.
    EXPECT_TRUE(pixelIs(window(-6), 32, 0xFFFFFF));
    EXPECT_TRUE(pixelIs(window(22), window(14), 0xFFFFFF));
    EXPECT_TRUE(pixelIs(window(-10), 32, 0x000000));
    EXPECT_TRUE(pixelIs(window(26), 32, 0x000000));
    EXPECT_TRUE(pixelIs(32, window(18), 0x000000));
}

TEST_F(VertexSubmission, TextureCoordinatesAreScaledAndBiasedBeforeTheTextureTransform)
{
    // Every vertex has the coordinate (1, 0); the column sampled tells the final s.
    struct Case {
        const char* what;
        bool wide;         // 16-bit values
        int components;
        float scale;
        bool hasBias;
        float biasS;
        float textureScale;
        float textureShift;
        uint32_t shown;
    };
    // Traces: 1 x 0.375 is green; 1 x 0.125 + 0.5 = 0.625 is blue, while bias before scale would
    // give 0.1875, red; 2 x (0.0625 + 0.25) = 0.625 is blue; 0.375 + 0.5 = 0.875 is white; 1 -
    // 0.875 = 0.125 is red.
    const Case cases[] = {
        {"scaled: 0.375", false, 2, 0.375f, false, 0, 1, 0, 0x00FF00},
        {"scaled then biased: 0.125 + 0.5", false, 2, 0.125f, true, 0.5f, 1, 0, 0x0000FF},
        {"then the texture scale: 2 x (0.0625 + 0.25)", false, 2, 0.0625f, true, 0.25f, 2, 0, 0x0000FF},
        {"then the texture translation: 0.375 + 0.5", false, 2, 0.375f, false, 0, 1, 0.5f, 0xFFFFFF},
        {"16-bit, 3 components: 0.375", true, 3, 0.375f, false, 0, 1, 0, 0x00FF00},
        {"unscaled, biased: 1 - 0.875", false, 2, 1.0f, true, -0.875f, 1, 0, 0xFF0000},
    };
    BoundTarget target;
    useCamera(target.g3d());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto texture = columnTexture();
        texture->setScale(c.textureScale, 1, 1);
        texture->setTranslation(c.textureShift, 0, 0);
        auto appearance = Appearance::create();
        appearance->setTexture(0, texture);
        auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
        std::vector<int16_t> coords;
        for (int i = 0; i < 4; ++i) {
            coords.push_back(1);
            coords.push_back(0);
            if (c.components == 3)
                coords.push_back(0);
        }
        // The same values as 8-bit entries, for the narrow cases.
        std::vector<int8_t> narrow(coords.begin(), coords.end());
        const float bias[3] = {c.biasS, 0, 0};
        vertices->setTexCoords(0, c.wide ? shorts(4, c.components, coords) : bytes(4, c.components, narrow), c.scale,
                               c.hasBias ? bias : nullptr);
        // Whatever the unit's texture matrix held before does not enter.
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        // If this translation leaked into the draw, 0.375 would become 0.625 and the first case
        // would show blue instead of green.
        glTranslatef(0.25f, 0, 0);
        glMatrixMode(GL_MODELVIEW);
        target.g3d().render(vertices, ombrix_test::makeQuadStrip(), appearance, nullptr);
        EXPECT_TRUE(pixelIs(32, 32, c.shown));
        // The size query reads the client-active unit, so unit 0 is selected first; the array's
        // own 2 or 3 components are expected.
        glClientActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(integer(GL_TEXTURE_COORD_ARRAY_SIZE), c.components);
    }
}

// ---- strips ----

TEST_F(VertexSubmission, EachStripIsOneDrawCallFromItsOwnFirstVertex)
{
    // Vertices 0 to 9 cover the top; 10 to 13 a rectangle at the bottom left, 14 to 16 a
    // triangle at the bottom right.
    std::vector<int16_t> values;
    const int16_t top[4][2] = {{-28, 8}, {28, 8}, {-28, 28}, {28, 28}};
    // The top vertices cycle through the four corners, and no strip here uses them; if a strip
    // started at vertex 0 instead of its own first vertex, the top would turn white and the check
    // at window(18) would fail.
    for (int i = 0; i < 10; ++i)
        values.insert(values.end(), {top[i % 4][0], top[i % 4][1], 0});
    const int16_t bottom[7][2] = {{-28, -28}, {-8, -28}, {-28, -8}, {-8, -8}, {8, -28}, {28, -28}, {8, -8}};
    for (const auto& v : bottom)
        values.insert(values.end(), {v[0], v[1], 0});
    auto vertices = VertexBuffer::create();
    vertices->setPositions(shorts(17, 3, values), 1.0f, nullptr);

    struct Case {
        const char* what;
        boost::shared_ptr<IndexBuffer> strips;
        const char* call;
    };
    const Case cases[] = {
        {"implicit, from 10", implicitStrips(10, {4, 3}), "glDrawArrays"},
        {"explicit", explicitStrips({10, 11, 12, 13, 14, 15, 16}, {4, 3}), "glDrawElements"},
    };
    BoundTarget target;
    useCamera(target.g3d());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto background = Background::create();
        // Clearing between cases means white pixels can only come from the current case's draw.
        target.g3d().clear(background);
        glCalls::reset();
        target.g3d().render(vertices, c.strips, Appearance::create(), nullptr);
        // Two strips make two calls of the expected kind, glDrawArrays for implicit strips and
        // glDrawElements for explicit ones, and no other draw.
        EXPECT_EQ(glCalls::count(c.call), 2);
        EXPECT_EQ(draws(), 2);
        EXPECT_TRUE(pixelIs(window(-18), window(-18), 0xFFFFFF));
        EXPECT_TRUE(pixelIs(window(12), window(-24), 0xFFFFFF));
        // The triangle (8,-28), (28,-28), (8,-8) lies where x + y <= 0; (24,-12) gives 12, outside
        // it, while (12,-24) gives -12, inside.
        EXPECT_TRUE(pixelIs(window(24), window(-12), 0x000000)); // beside the triangle
        EXPECT_TRUE(pixelIs(32, window(18), 0x000000));
    }
}

// ---- colours and the alpha factor ----

TEST_F(VertexSubmission, WithoutColoursTheDefaultColourAlphaIsScaledWhenNoMaterialIsApplied)
{
    struct Case {
        int alpha;
        float factor;
        bool material;
        int sent;
    };
    // Traces: 200 x 0.5 = 100; 201 x 0.5 = 100.5 is cut to 100; 200 x 0.998 = 199.6 gives 199; at
    // 0.999 the alpha is sent unscaled where 199.8 would otherwise give 199; 255 x 0.25 = 63.75
    // gives 63. With a Material the vertex alpha is not scaled.
    const Case cases[] = {
        {200, 0.5f, false, 100},
        {201, 0.5f, false, 100}, // truncated
        {200, 0.998f, false, 199},
        {200, 0.999f, false, 200},
        {255, 0.999f, false, 255},
        {200, 1.0f, false, 200},
        {255, 0.25f, false, 63},
        {200, 0.0f, false, 0},
        {200, 0.5f, true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha) + " x " + std::to_string(c.factor) +
                     (c.material ? " with a Material" : ""));
        auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
        vertices->setDefaultColor((c.alpha << 24) | 0x123456);
        auto appearance = Appearance::create();
        if (c.material)
            appearance->setMaterial(whiteMaterial(false));
        Scene scene(vertices, ombrix_test::makeQuadStrip(), appearance);
        scene.mesh->setAlphaFactor(c.factor);
        BoundTarget target;
        target.g3d().render(scene.world);
        // The current colour is read after the draw, so it still holds what the draw sent; only
        // its alpha is scaled.
        const auto colour = floats(GL_CURRENT_COLOR);
        EXPECT_EQ(int(colour[3] * 255.0f + 0.5f), c.sent);
        EXPECT_EQ(int(colour[0] * 255.0f + 0.5f), 0x12);
        EXPECT_EQ(int(colour[1] * 255.0f + 0.5f), 0x34);
        EXPECT_EQ(int(colour[2] * 255.0f + 0.5f), 0x56);
        // The stored default colour is left unscaled.
        EXPECT_EQ(vertices->getDefaultColor(), (c.alpha << 24) | 0x123456);
    }
}

TEST_F(VertexSubmission, ANonTrackingMaterialSendsItsDiffuseAlphaScaledAndKeepsItsOwn)
{
    // Blended over black, white lit with diffuse alpha a shows as grey a.
    struct Case {
        bool tracking;
        float factor;
        int grey;
    };
    // White over black with alpha 255 x 0.5 = 127.5 is expected as 128, and 255 x 0.25 = 63.75 as
    // 64.
    const Case cases[] = {
        {false, 1.0f, 255}, {false, 0.5f, 128}, {false, 0.25f, 64},
        {true, 0.5f, 128}, // the diffuse colour is the vertices', whose alpha carries the factor
    };
    // Filled in by the first case at factor 1 and used by the later ones, so that case must stay
    // first.
    int unscaledMaterialCalls = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tracking ? "tracking" : "not tracking") + ", factor " + std::to_string(c.factor));
        auto material = whiteMaterial(c.tracking);
        auto appearance = blendingAppearance();
        appearance->setMaterial(material);
        Scene scene(ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0), ombrix_test::makeQuadStrip(),
                    appearance);
        scene.mesh->setAlphaFactor(c.factor);
        BoundTarget target;
        glCalls::reset();
        target.g3d().render(scene.world);
        EXPECT_TRUE(pixelIs(32, 32, uint32_t(c.grey) * 0x010101, 1));
        // The Material's own diffuse colour keeps its full alpha; the scaled value is only sent to
        // GL.
        EXPECT_EQ(material->getColor(Material::DIFFUSE), int(0xFF000000));
        EXPECT_EQ(material->getDiffuseRGBA()[3], 1.0f);
        std::array<float, 4> diffuse = {-1, -1, -1, -1};
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
        if (!c.tracking) {
            EXPECT_EQ(diffuse[3], 1.0f); // put back after the draw
            if (c.factor == 1.0f)
                unscaledMaterialCalls = glCalls::count("glMaterialfv");
            else
                EXPECT_EQ(glCalls::count("glMaterialfv"), unscaledMaterialCalls + 2); // scaled, then put back
        }
    }

    // At 0.999 nothing is scaled.
    auto material = whiteMaterial(false);
    auto appearance = blendingAppearance();
    appearance->setMaterial(material);
    Scene scene(ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0), ombrix_test::makeQuadStrip(), appearance);
    scene.mesh->setAlphaFactor(0.999f);
    BoundTarget target;
    glCalls::reset();
    target.g3d().render(scene.world);
    // At 0.999 the call count equals the unscaled one, so no scaled diffuse is sent and put back.
    EXPECT_EQ(glCalls::count("glMaterialfv"), unscaledMaterialCalls);
}

TEST_F(VertexSubmission, FourComponentColoursAreDrawnFromAnAlphaScaledCopyThatFollowsFactorAndColours)
{
    auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    // Alpha 200 over black with factor 0.5 gives 255 x 200 / 255 x 0.5 = 100, that is 0x64 in each
    // channel.
    auto colourArray = colours(4, 255, 255, 255, 200);
    vertices->setColors(colourArray);
    Scene scene(vertices, ombrix_test::makeQuadStrip(), blendingAppearance());
    BoundTarget target;
    // Drawn over the black clear with SRC_ALPHA, ONE_MINUS_SRC_ALPHA: colour x alpha x factor.
    struct Step {
        const char* what;
        float factor;
        std::function<void()> change;
        uint32_t expected;
    };
    auto allVertices = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<int8_t> values;
        for (int i = 0; i < 4; ++i)
            for (uint8_t c : {r, g, b, a})
                values.push_back(int8_t(c));
        return values;
    };
    // The order matters: each step changes one input to the scaled copy, namely the factor up and
    // back, the array's contents, a different array, and the first array again with new contents,
    // so a copy kept across any of these would show the previous colour.
    const Step steps[] = {
        {"factor 0.5", 0.5f, nullptr, 0x646464},
        {"factor 1", 1.0f, nullptr, 0xC8C8C8},
        {"factor 0.5 again", 0.5f, nullptr, 0x646464},
        {"alpha set to 100", 0.5f,
         [&] { colourArray->set(0, 4, allVertices(255, 255, 255, 100).data()); }, 0x323232},
        {"colour set to red", 0.5f,
         [&] { colourArray->set(0, 4, allVertices(255, 0, 0, 200).data()); }, 0x640000},
        {"a new array of the same size", 0.5f,
         [&] { vertices->setColors(colours(4, 0, 255, 0, 200)); }, 0x006400},
        {"the first array again, its colour changed meanwhile", 0.5f,
         [&] {
             colourArray->set(0, 4, allVertices(0, 0, 255, 200).data());
             vertices->setColors(colourArray);
         },
         0x000064},
        {"factor 0.999", 0.999f, nullptr, 0x0000C8},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.change)
            s.change();
        scene.mesh->setAlphaFactor(s.factor);
        target.g3d().render(scene.world);
        EXPECT_TRUE(pixelIs(32, 32, s.expected, 1));
    }
    // The buffer's own colours are never scaled.
    int8_t values[16];
    colourArray->get(0, 4, values);
    // The last write set alpha 200, so scaling written back into the array would show here as 100.
    EXPECT_EQ(uint8_t(values[3]), 200);
}

TEST_F(VertexSubmission, ThreeComponentColoursAreOpaqueWhateverTheAlphaFactor)
{
    auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    // -1 bytes are 255 in each channel, white.
    vertices->setColors(bytes(4, 3, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    for (bool material : {false, true}) {
        SCOPED_TRACE(material ? "tracking Material" : "no Material");
        auto appearance = blendingAppearance();
        if (material)
            appearance->setMaterial(whiteMaterial(true));
        Scene scene(vertices, ombrix_test::makeQuadStrip(), appearance);
        // With three components the colour is drawn opaque, so white covers the black fully even
        // at factor 0.5.
        scene.mesh->setAlphaFactor(0.5f);
        BoundTarget target;
        target.g3d().render(scene.world);
        EXPECT_TRUE(pixelIs(32, 32, 0xFFFFFF));
    }
}

// ---- immediate rendering ----

TEST_F(VertexSubmission, ImmediateRenderChecksItsArgumentsThenTheTargetThenTheCamera)
{
    Graphics3D& g = *Graphics3D::getInstance();
    auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    auto strips = ombrix_test::makeQuadStrip();
    auto appearance = Appearance::create();
    const boost::shared_ptr<VertexBuffer> noVertices;
    const boost::shared_ptr<IndexBuffer> noStrips;
    const boost::shared_ptr<Appearance> noAppearance;
    // The vertex buffer is checked first, even when the strips and the appearance are null as
    // well.
    EXPECT_THROW_EXACT(g.render(noVertices, strips, appearance, nullptr), std::invalid_argument,
                       "Render called with invalid vertex buffer");
    EXPECT_THROW_EXACT(g.render(noVertices, noStrips, noAppearance, nullptr, 1), std::invalid_argument,
                       "Render called with invalid vertex buffer");
    EXPECT_THROW_EXACT(g.render(vertices, noStrips, appearance, nullptr), std::invalid_argument,
                       "Render called with invalid index buffer");
    EXPECT_THROW_EXACT(g.render(vertices, strips, noAppearance, nullptr, 1), std::invalid_argument,
                       "Render called with invalid appearance");
    // A camera without a target gives the target error, and below a target without a camera gives
    // the camera error, so the target is checked before the camera.
    useCamera(g);
    EXPECT_THROW_EXACT(g.render(vertices, strips, appearance, nullptr), std::runtime_error,
                       "no rendering target currently defined");
    g.setCamera(boost::shared_ptr<Camera>(), nullptr);
    BoundTarget target;
    glCalls::reset();
    EXPECT_THROW_EXACT(g.render(vertices, strips, appearance, nullptr, 0), std::runtime_error,
                       "Render called when no currentCamera defined.");
    // No GL call at all is made before the camera check fails.
    EXPECT_EQ(glCalls::total(), 0);
}

TEST_F(VertexSubmission, ImmediateRenderDrawsOnlyWhenTheScopeMeetsTheCameras)
{
    struct Case {
        int scope;
        int cameraScope;
        bool drawn;
    };
    // A draw takes place only when scope & camera scope is non-zero: 0x2 & 0x4 = 0 is skipped, 0x2
    // & 0x6 = 0x2 is drawn, 0 meets nothing even with -1, and -1 meets 0x10.
    const Case cases[] = {
        {0x2, 0x4, false}, {0x2, 0x6, true}, {0, -1, false}, {-1, 0x10, true}, {0x10, 0, false},
    };
    auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    vertices->setDefaultColor(int(0xFFFF0000));
    auto strips = ombrix_test::makeQuadStrip();
    auto appearance = Appearance::create();
    BoundTarget target;
    for (const Case& c : cases) {
        SCOPED_TRACE("scope " + std::to_string(c.scope) + ", camera scope " + std::to_string(c.cameraScope));
        target.g3d().clear(boost::shared_ptr<Background>());
        useCamera(target.g3d(), c.cameraScope);
        glCalls::reset();
        EXPECT_NO_THROW(target.g3d().render(vertices, strips, appearance, nullptr, c.scope));
        EXPECT_EQ(draws(), c.drawn ? 1 : 0);
        if (!c.drawn) {
            // A skipped render makes no GL call at all, not even one for state.
            EXPECT_EQ(glCalls::total(), 0);
        }
        EXPECT_TRUE(pixelIs(32, 32, c.drawn ? 0xFF0000 : 0x000000));
    }
    // Without a scope: every bit.
    target.g3d().clear(boost::shared_ptr<Background>());
    // A single high bit still meets the default scope.
    useCamera(target.g3d(), 0x40000000);
    target.g3d().render(vertices, strips, appearance, nullptr);
    EXPECT_TRUE(pixelIs(32, 32, 0xFF0000));
}

TEST_F(VertexSubmission, ImmediateRenderPlacesTheSubmeshByTheTransformWithoutAlphaFactor)
{
    auto vertices = ombrix_test::makeRectangleVertices(-4, -4, 4, 4, 0);
    // The alpha 0x80 is sent as it is, since immediate rendering applies no alpha factor.
    vertices->setDefaultColor(0x80FFFFFF);
    BoundTarget target;
    useCamera(target.g3d());
    Transform shift;
    // The 8 x 8 square moves from the centre to (-16, 12), leaving the centre black.
    shift.postTranslate(-16, 12, 0);
    target.g3d().render(vertices, ombrix_test::makeQuadStrip(), Appearance::create(), &shift);
    EXPECT_TRUE(pixelIs(window(-16), window(12), 0xFFFFFF));
    EXPECT_TRUE(pixelIs(32, 32, 0x000000));
    EXPECT_EQ(int(floats(GL_CURRENT_COLOR)[3] * 255.0f + 0.5f), 0x80);
    expectCleanClientState(1);

    // Without a transform the same square lands on the centre.
    target.g3d().render(vertices, ombrix_test::makeQuadStrip(), Appearance::create(), nullptr);
    EXPECT_TRUE(pixelIs(32, 32, 0xFFFFFF));
}

TEST_F(VertexSubmission, ImmediateRenderAppliesTheLightsByScopeOnlyWithAMaterial)
{
    auto vertices = ombrix_test::makeRectangleVertices(-16, -16, 16, 16, 0);
    ombrix_test::addRectangleNormals(*vertices);
    auto strips = ombrix_test::makeQuadStrip();
    auto lit = Appearance::create();
    lit->setMaterial(Material::create());
    auto unlit = Appearance::create();
    auto light = Light::create();
    // This light meets render scope 0x3 (0x1 & 0x3 = 1) but not 0x2.
    light->setScope(0x1);
    BoundTarget target;
    useCamera(target.g3d());
    target.g3d().addLight(light, nullptr);

    target.g3d().render(vertices, strips, lit, nullptr, 0x2);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    target.g3d().render(vertices, strips, lit, nullptr, 0x3);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    // Without a Material the lights are not touched, so GL_LIGHT0 stays as the previous render
    // left it.
    target.g3d().render(vertices, strips, unlit, nullptr, 0x2); // no Material: left as it was
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    target.g3d().render(vertices, strips, lit, nullptr, 0x2);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}
