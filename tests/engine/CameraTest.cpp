/*
 * Google Test cases for the engine's Camera: its three projection kinds (generic matrix, parallel
 * and perspective), the argument checks in setPerspective and setParallel, duplication, loading
 * from object records, printing and, on desktop builds, the Java peer. Small helpers read a
 * camera's whole projection state at once. stateOf pairs the type and parameters from
 * getProjectionParams with the stored matrix from projectionOf, so a single equality check shows
 * whether a call changed anything. Matrices appear in two layouts: fromRows and Transform::get use
 * rows, while projectionOf returns the stored column-major array, whose groups of four entries are
 * also what print writes line by line. Loading tests build records with the writer helpers, pass
 * them to loadObjects and inspect the resulting object list. Expected messages and printed text
 * depend on whether OMBRIX_M3G_DESKTOP is defined.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Print.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using ombrix_m3g::Camera;
using ombrix_m3g::Group;
using ombrix_m3g::Transform;
using ombrix_writer::CameraFields;
using ombrix_writer::cameraRecord;
using ombrix_test::loadObjects;

namespace {

// Sixteen floats in whichever layout produced them: projectionOf gives column-major order, while
// fromRows and Transform::get use row-major order.
typedef std::array<float, 16> Matrix16;
// The four projection parameters in the order the setters take them: fovy or height, aspect ratio,
// near, far.
typedef std::array<float, 4> Params;

// The identity is symmetric, so it reads the same in both layouts.
const Matrix16 IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A value getProjectionParams must never write.
const float UNTOUCHED = -777.0f;

// The projection as stored: column-major, index as OpenGL ES loads it.
Matrix16 projectionOf(const Camera& camera)
{
    // getMatrix exposes the stored array, so copying its 16 entries gives column-major order; for
    // example, m[14] is the entry in row 2, column 3.
    Transform t;
    camera.getProjection(t);
    Matrix16 m;
    std::copy(t.getMatrix(), t.getMatrix() + 16, m.begin());
    return m;
}

Transform fromRows(const Matrix16& rows)
{
    // Transform::set reads row-major values; the load and print tests show these rows coming back
    // transposed from projectionOf.
    Transform t;
    t.set(rows.data());
    return t;
}

// Everything a projection call may change, as the camera reports it.
struct Projection {
    // The projection kind, as returned by getProjectionParams.
    int type;
    // Holds UNTOUCHED in every slot the camera did not write.
    Params params;
    Matrix16 matrix;
    // Floats are compared exactly, so states must be bit-identical to count as equal.
    bool operator==(const Projection& o) const { return type == o.type && params == o.params && matrix == o.matrix; }
};

Projection stateOf(const Camera& camera)
{
    // Seeding the parameters with UNTOUCHED lets a generic camera, which writes none, be told
    // apart from one that wrote values.
    Projection p{0, {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}, {}};
    p.type = camera.getProjectionParams(p.params.data());
    p.matrix = projectionOf(camera);
    return p;
}

std::string printed(ombrix_m3g::Object3D& object)
{
    // The capture records print's normal and error output while it lives; any error text fails the
    // test.
    ombrix_test::OutputCapture capture;
    object.print();
    EXPECT_EQ("", capture.err());
    return capture.out();
}

// The camera's own lines, after the Node part.
std::string cameraPart(Camera& camera)
{
    const std::string all = printed(camera);
    // The full print starts with the Object3D part at offset 0 and has the Node part before the
    // Camera part. If the Camera header is missing, the whole text is returned so the caller's
    // comparison shows what went wrong.
    EXPECT_EQ(0u, all.find("OBJECT_3D\n")) << all;
    const size_t node = all.find("Node Object\n");
    const size_t own = all.find("Camera Object\n");
    EXPECT_NE(std::string::npos, node);
    EXPECT_LT(node, own);
    return own == std::string::npos ? all : all.substr(own);
}

// The perspective entries m[0], m[5], m[10], m[14], computed in the given precision.
template <class Real>
std::array<float, 4> perspectiveIn(float fovy, float aspectRatio, float near, float far)
{
    // The half angle is taken in float and converted from degrees to radians in double; tan and
    // everything after it run in Real. For fovy 90 this gives tan(pi/4) = 1.
    const Real t = std::tan(Real(double(fovy / 2.0f) * 0.017453292519943295));
    const Real n = near;
    const Real f = far;
    const Real d = f - n;
    // Each entry is rounded to float only at the end. For 90, 1, 1, 101 the results are m[0] =
    // 1/(1*1) = 1, m[5] = 1, m[10] = -102/100 = -1.02 and m[14] = -2*1*101/100 = -2.02.
    return {float(1 / (aspectRatio * t)), float(1 / t), float(-(n + f) / d), float(-2 * n * f / d)};
}

#ifdef OMBRIX_M3G_DESKTOP
// Only the near and far messages name their parameter differently between builds; the remaining
// messages are shared.
const char* const NEAR_MESSAGE = "Camera.setPerspective - near argument must be >= 0.0";
const char* const FAR_MESSAGE = "Camera.setPerspective - far argument must be >= 0.0";
#else
const char* const NEAR_MESSAGE = "Camera.setPerspective - nearDist argument must be >= 0.0";
const char* const FAR_MESSAGE = "Camera.setPerspective - farDist argument must be >= 0.0";
#endif
const char* const FOVY_180_MESSAGE = "Camera.setPerspective - fovy argument must be less than 180 degrees";
const char* const FOVY_MESSAGE = "Camera.setPerspective - fovy argument must be >= 0.0";
const char* const ASPECT_MESSAGE = "Camera.setPerspective - aspectRatio argument must be >= 0.0";
const char* const HEIGHT_MESSAGE = "Camera.setParallel - fovy argument must be >= 0.0";
const char* const PARALLEL_ASPECT_MESSAGE = "Camera.setParallel - aspectRatio argument must be >= 0.0";

// Cameras in each projection state, for the checks that must leave the state alone.
std::vector<std::pair<const char*, boost::shared_ptr<Camera>>> camerasInEveryState()
{
    // There is one camera per projection kind, each with non-default state, so a failed setter
    // that reset or altered anything would be noticed. The generic matrix has no zero entries.
    auto generic = Camera::create();
    generic->setGeneric(fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    auto parallel = Camera::create();
    parallel->setParallel(4, 2, 1, 5);
    auto perspective = Camera::create();
    perspective->setPerspective(60, 1.5f, 0.5f, 50);
    return {{"generic", generic}, {"parallel", parallel}, {"perspective", perspective}};
}

} // namespace

TEST(Camera, StartsGenericWithTheIdentity)
{
    auto camera = Camera::create();
    Projection p = stateOf(*camera);
    EXPECT_EQ(p.type, Camera::GENERIC);
    EXPECT_EQ(p.params, (Params{UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}));
    EXPECT_EQ(p.matrix, IDENTITY);
    // A null array is accepted, and the type is still returned.
    EXPECT_EQ(camera->getProjectionParams(nullptr), Camera::GENERIC);
    EXPECT_TRUE(camera->getViewTransform().isIdentity());
    // With no parent, getRoot returns the camera itself.
    EXPECT_EQ(camera->getRoot(), camera);
}

TEST(Camera, ParallelMatrix)
{
    struct Case {
        Params args;
        Matrix16 expected;
    };
    // The parallel entries are m[0] = 2/(height*aspect), m[5] = 2/height, m[10] = -2/(far-near),
    // m[14] = -(far+near)/(far-near) and m[15] = 1. For 4, 2, 1, 5 that gives 2/8 = 0.25, 2/4 =
    // 0.5, -2/4 = -0.5 and -6/4 = -1.5. In the third case far-near is -10, so m[10] is 0.2 and
    // m[14] is 1.
    const Case cases[] = {
        {{2, 1, 0, 10}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.2f, 0, 0, 0, -1, 1}},
        {{4, 2, 1, 5}, {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, -1.5f, 1}},
        // near and far are not checked: reversed depth just flips the signs
        {{1, 0.5f, 10, 0}, {4, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.2f, 0, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args[0] << " " << c.args[1] << " " << c.args[2] << " " << c.args[3]);
        auto camera = Camera::create();
        camera->setParallel(c.args[0], c.args[1], c.args[2], c.args[3]);
        const Projection p = stateOf(*camera);
        EXPECT_EQ(p.type, Camera::PARALLEL);
        // The parameters come back exactly as passed, including the reversed near and far.
        EXPECT_EQ(p.params, c.args);
        // EXPECT_FLOAT_EQ allows a few ulps, since this test does not fix the engine's rounding
        // order.
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(p.matrix[size_t(i)], c.expected[size_t(i)]) << "m[" << i << "]";
    }
}

TEST(Camera, PerspectiveMatrixOfARightAngle)
{
    auto camera = Camera::create();
    camera->setPerspective(90, 1, 1, 101);
    const Projection p = stateOf(*camera);
    EXPECT_EQ(p.type, Camera::PERSPECTIVE);
    EXPECT_EQ(p.params, (Params{90, 1, 1, 101}));
    // In column-major order, m[11] is the -1 in row 3, column 2 that copies -z into w, and m[14]
    // is the depth offset.
    const Matrix16 expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02f, -1, 0, 0, -2.02f, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(p.matrix[size_t(i)], expected[size_t(i)]) << "m[" << i << "]";
    // These two entries are compared exactly, not within ulps, because the w row must be exactly
    // (0, 0, -1, 0).
    EXPECT_EQ(p.matrix[11], -1.0f);
    EXPECT_EQ(p.matrix[15], 0.0f);
}

TEST(Camera, PerspectiveIsComputedInTheBuildsPrecision)
{
    // Read at run time, so that the reference goes through the same tan as the engine
    // instead of one folded by the compiler.
    volatile float inputs[4] = {60, 1.5f, 0.1f, 1000};
    const float fovy = inputs[0], aspect = inputs[1], near = inputs[2], far = inputs[3];
    // At these inputs the float and double paths round m[5] and m[10] differently, as the asserts
    // confirm, so the engine's result can match only one of them.
    const std::array<float, 4> inDouble = perspectiveIn<double>(fovy, aspect, near, far);
    const std::array<float, 4> inFloat = perspectiveIn<float>(fovy, aspect, near, far);
    // This case tells the two precisions apart.
    ASSERT_NE(inDouble[1], inFloat[1]);
    ASSERT_NE(inDouble[2], inFloat[2]);

    auto camera = Camera::create();
    camera->setPerspective(fovy, aspect, near, far);
    const Matrix16 m = projectionOf(*camera);
    const std::array<float, 4> actual = {m[0], m[5], m[10], m[14]};
#ifdef OMBRIX_M3G_DESKTOP
    // Desktop builds must match the double path bit for bit; other builds must match the float
    // path.
    EXPECT_EQ(actual, inDouble);
#else
    EXPECT_EQ(actual, inFloat);
#endif
    // tan 30 degrees = 1 / sqrt(3)
    EXPECT_NEAR(m[0], std::sqrt(3.0) / 1.5, 1e-6);
    EXPECT_NEAR(m[5], std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(m[10], -1000.1 / 999.9, 1e-6);
    EXPECT_NEAR(m[14], -200.0 / 999.9, 1e-6);
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(m[15], 0.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(m[size_t(i)], 0.0f) << "m[" << i << "]";
}

TEST(Camera, SetPerspectiveChecksInOrderAndChangesNothingOnFailure)
{
    struct Case {
        Params args; // fovy, aspectRatio, near, far
        const char* message;
    };
    // Cases with several bad arguments pin the order of the checks: fovy at least 180, then fovy
    // not above 0, then near not above 0, then aspect not above 0, then far not above near. Zero
    // is rejected for fovy, near and aspect.
    const Case cases[] = {
        {{180, 1, 1, 2}, FOVY_180_MESSAGE},
        {{180, 0, 0, 0}, FOVY_180_MESSAGE}, // the fovy bound comes before everything
        {{1000, -1, -1, -2}, FOVY_180_MESSAGE},
        {{0, 0, 0, 0}, FOVY_MESSAGE},
        {{-10, 1, 1, 2}, FOVY_MESSAGE},
        {{60, 0, 0, 0}, NEAR_MESSAGE}, // near before the aspect ratio
        {{60, 1, -1, 2}, NEAR_MESSAGE},
        {{60, 1, 0, 2}, NEAR_MESSAGE},
        {{60, 0, 1, 1}, ASPECT_MESSAGE}, // the aspect ratio before far
        {{60, -2, 1, 2}, ASPECT_MESSAGE},
        {{60, 1, 1, 1}, FAR_MESSAGE},
        {{60, 1, 2, 1}, FAR_MESSAGE},
    };
    // Every start state is tried. After each throw, the type, parameters and matrix must equal
    // their earlier values, so all validation has to finish before any field is written.
    for (const auto& start : camerasInEveryState()) {
        Camera& camera = *start.second;
        const Projection before = stateOf(camera);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << start.first << ": " << c.args[0] << " " << c.args[1] << " "
                                            << c.args[2] << " " << c.args[3]);
            EXPECT_THROW_EXACT(camera.setPerspective(c.args[0], c.args[1], c.args[2], c.args[3]),
                               std::invalid_argument, c.message);
            EXPECT_TRUE(stateOf(camera) == before);
        }
    }
    // Just inside the bounds.
    auto camera = Camera::create();
    // The bounds themselves fail, while values just inside them (179.9 degrees and tiny positive
    // numbers with far above near) are accepted.
    camera->setPerspective(179.9f, 1e-6f, 1e-6f, 2e-6f);
    EXPECT_EQ(camera->getProjectionParams(nullptr), Camera::PERSPECTIVE);
}

TEST(Camera, SetParallelChecksHeightThenAspectAndChangesNothingOnFailure)
{
    struct Case {
        Params args; // height, aspectRatio, near, far
        const char* message;
    };
    // Only height and aspect are checked, height first; near and far pass unchecked, as the
    // reversed case in ParallelMatrix shows.
    const Case cases[] = {
        {{0, 1, 0, 1}, HEIGHT_MESSAGE},
        {{-1, 0, 0, 0}, HEIGHT_MESSAGE}, // height before the aspect ratio
        {{1, 0, 0, 1}, PARALLEL_ASPECT_MESSAGE},
        {{1, -3, 5, 1}, PARALLEL_ASPECT_MESSAGE},
    };
    for (const auto& start : camerasInEveryState()) {
        Camera& camera = *start.second;
        const Projection before = stateOf(camera);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << start.first << ": " << c.args[0] << " " << c.args[1] << " "
                                            << c.args[2] << " " << c.args[3]);
            EXPECT_THROW_EXACT(camera.setParallel(c.args[0], c.args[1], c.args[2], c.args[3]), std::invalid_argument,
                               c.message);
            EXPECT_TRUE(stateOf(camera) == before);
        }
    }
}

TEST(Camera, ProjectionStartsFromTheIdentityWhenTheTypeChanges)
{
    auto camera = Camera::create();
    camera->setPerspective(90, 1, 1, 101);
    camera->setParallel(2, 1, 0, 10);
    Matrix16 m = projectionOf(*camera);
    // The earlier perspective matrix had -1 at m[11] and 0 at m[15]. setParallel must restore 0
    // and 1 there, so each setter starts from the identity instead of editing the previous matrix.
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m, (Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.2f, 0, 0, 0, -1, 1}));

    // From a full generic matrix neither kind keeps a stray entry.
    const Matrix16 full = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The full generic matrix has no zeros, so any entry the new kind fails to overwrite would
    // show up as a leftover.
    camera->setGeneric(fromRows(full));
    camera->setParallel(2, 1, 0, 10);
    EXPECT_EQ(projectionOf(*camera), (Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.2f, 0, 0, 0, -1, 1}));
    camera->setGeneric(fromRows(full));
    camera->setPerspective(90, 1, 1, 101);
    m = projectionOf(*camera);
    // These are all the indices off the diagonal except m[11] and m[14], which perspective writes.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(m[size_t(i)], 0.0f) << "m[" << i << "]";

    // Parallel to parallel: every entry is the new one.
    camera->setParallel(2, 1, 0, 10);
    // The expected matrix is the 4, 2, 1, 5 case from ParallelMatrix, with nothing left over from
    // the 2, 1, 0, 10 call.
    camera->setParallel(4, 2, 1, 5);
    EXPECT_EQ(projectionOf(*camera), (Matrix16{0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, -1.5f, 1}));
}

TEST(Camera, GetProjectionParamsReportsOnlyProjectionsBuiltFromParameters)
{
    auto camera = Camera::create();
    // The array is filled in the order fovy, aspect, near, far.
    camera->setPerspective(45, 2, 3, 4);
    Params params = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
    EXPECT_EQ(camera->getProjectionParams(params.data()), Camera::PERSPECTIVE);
    EXPECT_EQ(params, (Params{45, 2, 3, 4}));
    EXPECT_EQ(camera->getProjectionParams(nullptr), Camera::PERSPECTIVE);

    // Any setGeneric call, even with the identity, switches the type to GENERIC, and the array is
    // then left unwritten.
    camera->setGeneric(Transform());
    params = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
    EXPECT_EQ(camera->getProjectionParams(params.data()), Camera::GENERIC);
    EXPECT_EQ(params, (Params{UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}));

    // A negative near is accepted for parallel and reported back unchanged.
    camera->setParallel(7, 0.5f, -1, 1);
    EXPECT_EQ(camera->getProjectionParams(params.data()), Camera::PARALLEL);
    EXPECT_EQ(params, (Params{7, 0.5f, -1, 1}));
}

TEST(Camera, GetProjectionFillsAnOrdinaryTransform)
{
    auto camera = Camera::create();
    Transform out;
    ASSERT_TRUE(out.isIdentity());
    // Even the identity comes back as a matrix that was set.
    EXPECT_EQ(camera->getProjection(out), Camera::GENERIC);
    // The values are the identity, yet isIdentity is false, so here it follows how the matrix was
    // set rather than its entries.
    EXPECT_FALSE(out.isIdentity());

    camera->setPerspective(90, 1, 1, 101);
    out.setIdentity();
    EXPECT_EQ(camera->getProjection(out), Camera::PERSPECTIVE);
    EXPECT_FALSE(out.isIdentity());
    Matrix16 rows;
    out.get(rows.data());
    // Read row-major, the depth terms -1.02 and -2.02 sit in row 2 and the -1 in row 3, column 2.
    // These are the transposes of stored positions 10, 14 and 11.
    const Matrix16 expectedRows = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02f, -2.02f, 0, 0, -1, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(rows[size_t(i)], expectedRows[size_t(i)]) << "row-major " << i;

    // The near and far planes land on -1 and +1.
    float points[8] = {0, 0, -1, 1, 0, 0, -101, 1};
    // For the eye point at z = -1: z' = -1.02*(-1) - 2.02 = -1 and w' = 1. For z = -101: z' =
    // 103.02 - 2.02 = 101 and w' = 101. After the divide, near maps to -1 and far to +1.
    out.transform(8, points);
    EXPECT_FLOAT_EQ(points[2] / points[3], -1.0f);
    EXPECT_FLOAT_EQ(points[6] / points[7], 1.0f);

    // It inverts like the same matrix set by hand.
    Transform byHand = fromRows(rows);
    // Both inverses must be bit-identical, so getProjection leaves nothing in the transform that
    // alters invert.
    byHand.invert();
    out.invert();
    Matrix16 inverted;
    Matrix16 expectedInverse;
    out.get(inverted.data());
    byHand.get(expectedInverse.data());
    EXPECT_EQ(inverted, expectedInverse);
    // The first clip point, (0, 0, -1, 1), mapped back through the inverse lands again at depth
    // -1.
    float back[4] = {points[0], points[1], points[2], points[3]};
    out.transform(4, back);
    EXPECT_NEAR(back[2] / back[3], -1.0f, 1e-5f);
}

TEST(Camera, SetGenericTakesAnyMatrixAndKeepsItThroughAReset)
{
    auto camera = Camera::create();
    camera->setPerspective(60, 1, 1, 10);
    const float inf = std::numeric_limits<float>::infinity();
    const Matrix16 rows = {1, 2, 3, 4, 0, 0, 0, 0, -inf, 1e30f, 0, 0, 13, 14, 15, 16}; // singular, infinite
    // setGeneric rejects none of these values, and get returns them bit-exact in row order.
    camera->setGeneric(fromRows(rows));
    Projection p = stateOf(*camera);
    EXPECT_EQ(p.type, Camera::GENERIC);
    EXPECT_EQ(p.params, (Params{UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}));
    Transform out;
    camera->getProjection(out);
    Matrix16 back;
    out.get(back.data());
    EXPECT_EQ(back, rows);

    // A reset forgets how the matrix was made but not the matrix.
    camera->setPerspective(90, 1, 1, 101);
    const Matrix16 perspective = projectionOf(*camera);
    // Picking is disabled first so the reset can be seen to turn it back on.
    camera->setPickingEnable(false);
    camera->resetToDefaults();
    p = stateOf(*camera);
    EXPECT_EQ(p.type, Camera::GENERIC);
    EXPECT_EQ(p.params, (Params{UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}));
    EXPECT_EQ(p.matrix, perspective);
    EXPECT_TRUE(camera->isPickingEnabled());
}

TEST(Camera, DuplicateCopiesTheProjectionAndTheViewTransform)
{
    auto camera = Camera::create();
    camera->setUserID(12);
    camera->setTranslation(1, 2, 3);
    camera->setPerspective(50, 1.25f, 0.5f, 80);
    Transform view;
    view.postTranslate(4, 5, 6);
    view.postRotate(30, 0, 1, 0);
    camera->setViewTransform(view);

    // duplicate returns a base pointer; the cast confirms the result is a Camera, and the next
    // check confirms it is a separate object.
    auto copy = boost::dynamic_pointer_cast<Camera>(camera->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, camera);
    EXPECT_EQ(copy->getUserID(), 12);
    float translation[3];
    copy->getTranslation(translation);
    // Only z is checked, and it holds the 3 passed to setTranslation.
    EXPECT_EQ(translation[2], 3.0f);
    // The copy's type, parameters and stored matrix equal the original's exactly.
    EXPECT_TRUE(stateOf(*copy) == stateOf(*camera));
    Matrix16 copied;
    Matrix16 original;
    copy->getViewTransform().get(copied.data());
    view.get(original.data());
    EXPECT_EQ(copied, original);
    EXPECT_FALSE(copy->getViewTransform().isIdentity());

    // The copy is independent.
    camera->setParallel(1, 1, 0, 1);
    // The original's switch to parallel does not reach the copy.
    EXPECT_EQ(copy->getProjectionParams(nullptr), Camera::PERSPECTIVE);

    // A generic matrix is copied as it stands.
    auto generic = Camera::create();
    const Matrix16 rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    generic->setGeneric(fromRows(rows));
    auto genericCopy = boost::dynamic_pointer_cast<Camera>(generic->duplicate());
    ASSERT_TRUE(genericCopy);
    EXPECT_TRUE(stateOf(*genericCopy) == stateOf(*generic));
    // The generic camera's copy keeps the default identity view transform.
    EXPECT_TRUE(genericCopy->getViewTransform().isIdentity());
}

TEST(Camera, LoadsEachProjectionType)
{
    CameraFields generic;
    generic.userID = 31;
    generic.enablePicking = false;
    // The assertions below show that these three type bytes load as GENERIC, PARALLEL and
    // PERSPECTIVE.
    generic.projectionType = 48;
    generic.projectionMatrix = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}; // rows
    CameraFields parallel;
    parallel.projectionType = 49;
    parallel.projectionParams = {2, 1, 0, 10};
    CameraFields perspective;
    perspective.projectionType = 50;
    perspective.projectionParams = {90, 1, 1, 101};
    // The cameras load in record order at objects[1] through objects[3].
    const auto result = loadObjects({cameraRecord(generic), cameraRecord(parallel), cameraRecord(perspective)});
    ASSERT_EQ(result.objects.size(), 4u);

    auto g = boost::dynamic_pointer_cast<Camera>(result.objects[1]);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getUserID(), 31);
    EXPECT_FALSE(g->isPickingEnabled());
    EXPECT_EQ(g->getProjectionParams(nullptr), Camera::GENERIC);
    // Stored column-major: the file's rows become columns.
    EXPECT_EQ(projectionOf(*g), (Matrix16{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));

    auto p = boost::dynamic_pointer_cast<Camera>(result.objects[2]);
    ASSERT_TRUE(p);
    auto expectedParallel = Camera::create();
    expectedParallel->setParallel(2, 1, 0, 10);
    // The loaded cameras must equal, bit for bit, cameras built with the setters from the same
    // four values.
    EXPECT_TRUE(stateOf(*p) == stateOf(*expectedParallel));

    auto q = boost::dynamic_pointer_cast<Camera>(result.objects[3]);
    ASSERT_TRUE(q);
    auto expectedPerspective = Camera::create();
    expectedPerspective->setPerspective(90, 1, 1, 101);
    EXPECT_TRUE(stateOf(*q) == stateOf(*expectedPerspective));
}

TEST(Camera, LoadOfAnUnknownTypeReadsAndIgnoresFourValues)
{
    CameraFields unknown;
    unknown.projectionType = 51;
    // The type byte matches none of the three kinds; the assertions show the camera keeps its
    // default generic identity while its four values are still consumed.
    unknown.projectionParams = {90, 1, 1, 101};
    ombrix_writer::GroupFields after;
    after.userID = 77;
    // Child reference 2 resolves to the camera at objects[1], as the getChild check shows. If the
    // loader consumed the wrong number of values, this group record would be misread.
    after.children = {2};
    const auto result = loadObjects({cameraRecord(unknown), ombrix_writer::groupRecord(after)});
    ASSERT_EQ(result.objects.size(), 3u);
    auto camera = boost::dynamic_pointer_cast<Camera>(result.objects[1]);
    ASSERT_TRUE(camera);
    const Projection p = stateOf(*camera);
    EXPECT_EQ(p.type, Camera::GENERIC);
    EXPECT_EQ(p.params, (Params{UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}));
    EXPECT_EQ(p.matrix, IDENTITY);
    // The next object starts right after the four values.
    auto group = boost::dynamic_pointer_cast<Group>(result.objects[2]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getUserID(), 77);
    ASSERT_EQ(group->getChildCount(), 1);
    EXPECT_EQ(group->getChild(0), camera);
    // Loading the unknown type writes nothing to the error output.
    EXPECT_EQ("", result.err);
}

TEST(Camera, LoadFailures)
{
    // Builds camera fields with the given type byte and parameters, leaving every other field at
    // its default.
    auto withProjection = [](uint8_t type, Params params) {
        CameraFields c;
        c.projectionType = type;
        c.projectionParams = params;
        return c;
    };
    CameraFields trackIsAGroup;
    // Reference 2 names the group loaded before the camera, not an animation track.
    trackIsAGroup.animationTracks = {2};
    CameraFields trackOutOfRange;
    // Reference 3 points past the objects loaded so far.
    trackOutOfRange.animationTracks = {3};
    CameraFields alignedOutOfRange;
    alignedOutOfRange.alignment = ombrix_writer::Alignment{ombrix_writer::FILE_ORIGIN, ombrix_writer::FILE_NONE, 3, 0};
    CameraFields alignedToTheHeader;
    alignedToTheHeader.alignment = ombrix_writer::Alignment{ombrix_writer::FILE_NONE, ombrix_writer::FILE_ORIGIN, 0, 1};

    struct Case {
        const char* name;
        CameraFields camera;
        bool runtime; // else std::invalid_argument
        const char* message;
    };
    // Bad projection values surface as invalid_argument with the setters' own messages, so loading
    // checks them exactly as the setters do; bad references surface as runtime_error.
    const Case cases[] = {
        {"perspective fovy 180", withProjection(50, {180, 1, 1, 2}), false, FOVY_180_MESSAGE},
        {"perspective near 0", withProjection(50, {60, 1, 0, 2}), false, NEAR_MESSAGE},
        {"perspective near equals far", withProjection(50, {60, 1, 2, 2}), false, FAR_MESSAGE},
        {"parallel height 0", withProjection(49, {0, 1, 0, 2}), false, HEIGHT_MESSAGE},
        {"parallel aspect 0", withProjection(49, {1, 0, 0, 2}), false, PARALLEL_ASPECT_MESSAGE},
        {"track is a group", trackIsAGroup, true, "Object3D file load.. invalid AnimationTrack being set as attribute"},
        {"track out of range", trackOutOfRange, true, "Object3D file load.. invalid AnimationTrack refernece index"},
        {"alignment out of range", alignedOutOfRange, true, "Node: file loader... invalid zTarget reference index"},
        {"alignment to the header", alignedToTheHeader, true, "Node: file loader... invalid Y reference node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A default group is loaded first so that reference 2 resolves to an object.
        const std::vector<ombrix_writer::ObjectRecord> records = {ombrix_writer::groupRecord(ombrix_writer::GroupFields()),
                                                                cameraRecord(c.camera)};
        if (c.runtime)
            EXPECT_THROW_EXACT(loadObjects(records), std::runtime_error, c.message);
        else
            EXPECT_THROW_EXACT(loadObjects(records), std::invalid_argument, c.message);
    }
}

TEST(Camera, PrintWritesTypeAndStoredMatrix)
{
    auto camera = Camera::create();
    camera->setPerspective(90, 1, 1, 101);
#ifdef OMBRIX_M3G_DESKTOP
    // Each matrix line is four consecutive stored entries, so m[11] = -1 ends the third line and
    // m[14] = -2.02 is third on the fourth line. Each number uses %8.4f, followed by a single
    // space.
    EXPECT_EQ(cameraPart(*camera), "Camera Object\n"
                                   "=============\n"
                                   "ProjectionType: PERSPECTIVE\n"
                                   "ProjectionMatrix:\n"
                                   "  1.0000   0.0000   0.0000   0.0000\n"
                                   "  0.0000   1.0000   0.0000   0.0000\n"
                                   "  0.0000   0.0000  -1.0200  -1.0000\n"
                                   "  0.0000   0.0000  -2.0200   0.0000\n");
#else
    // Other builds keep the header and write six empty lines in place of the rest.
    EXPECT_EQ(cameraPart(*camera), "Camera Object\n=============\n" + std::string(6, '\n'));
#endif

    // Each printed line is four consecutive stored entries: a column of the matrix.
    camera->setGeneric(fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(cameraPart(*camera), "Camera Object\n"
                                   "=============\n"
                                   "ProjectionType: GENERIC\n"
                                   "ProjectionMatrix:\n"
                                   "  1.0000   5.0000   9.0000  13.0000\n"
                                   "  2.0000   6.0000  10.0000  14.0000\n"
                                   "  3.0000   7.0000  11.0000  15.0000\n"
                                   "  4.0000   8.0000  12.0000  16.0000\n");
#else
    EXPECT_EQ(cameraPart(*camera), "Camera Object\n=============\n" + std::string(6, '\n'));
#endif

    camera->setParallel(2, 1, 0, 10);
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(cameraPart(*camera), "Camera Object\n"
                                   "=============\n"
                                   "ProjectionType: PARALLEL\n"
                                   "ProjectionMatrix:\n"
                                   "  1.0000   0.0000   0.0000   0.0000\n"
                                   "  0.0000   1.0000   0.0000   0.0000\n"
                                   "  0.0000   0.0000  -0.2000   0.0000\n"
                                   "  0.0000   0.0000  -1.0000   1.0000\n");
#else
    EXPECT_EQ(cameraPart(*camera), "Camera Object\n=============\n" + std::string(6, '\n'));
#endif
}

TEST(Camera, PrintOfHugeEntriesIsCutToTheLineBuffer)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    auto camera = Camera::create();
    // The first column prints as the first matrix line.
    camera->setGeneric(fromRows({big, 0, 0, 0, -big, 1, 0, 0, 1e30f, 0, 1, 0, -inf, 0, 0, 1}));
    const std::string text = cameraPart(*camera);
#ifdef OMBRIX_M3G_DESKTOP
    std::vector<char> whole(1024);
    // The full line for these values runs past the print line buffer, as asserted below. The
    // engine's line must equal this text cut to PRINT_LINE_SIZE - 1 characters, which is how
    // snprintf truncates while leaving room for the terminator.
    const int length = std::snprintf(whole.data(), whole.size(), "%8.4f %8.4f %8.4f %8.4f", double(big), double(-big),
                                     double(1e30f), double(-inf));
    ASSERT_GT(length, ombrix_m3g::PRINT_LINE_SIZE);
    const std::string cut(whole.data(), size_t(ombrix_m3g::PRINT_LINE_SIZE - 1));
    EXPECT_EQ(text, "Camera Object\n"
                    "=============\n"
                    "ProjectionType: GENERIC\n"
                    "ProjectionMatrix:\n" +
                        cut + "\n" +
                        "  0.0000   1.0000   0.0000   0.0000\n"
                        "  0.0000   0.0000   1.0000   0.0000\n"
                        "  0.0000   0.0000   0.0000   1.0000\n");
    // Pins the buffer size so that the cut line is 84 characters long.
    EXPECT_EQ(cut.size(), 84u);
#else
    EXPECT_EQ(text, "Camera Object\n=============\n" + std::string(6, '\n'));
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(Camera, PeerIsOfTheCameraClass)
{
    // FakeJni records every JNI call made and every handle passed to a constructor; the Camera
    // class is the only class it knows.
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/Camera"};
    auto camera = Camera::create();
    // The use count before the peer exists shows, below, that the peer takes exactly one shared
    // reference.
    const long owners = camera.use_count();
    EXPECT_NE(camera->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // The constructor argument is an ObjectHandle holding a shared pointer to the camera; deleting
    // it below releases that reference.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, camera);
    EXPECT_EQ(camera.use_count(), owners + 1);
    delete cell;
    // The peer is made in this order: find the Camera class, look up its constructor taking one
    // long, create the object, then drop the local class reference.
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/Camera", "GetMethodID <init> (J)V",
                                                   "NewObject", "DeleteLocalRef"}));
}
#endif
