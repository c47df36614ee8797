/*
 * Tests the Transformable part of the M3G scene library: orientation, scale, translation, the
 * general matrix, the cached composite, change notification, duplicate, load from encoded fields
 * and print. Matrices are handled as 16-float row arrays through small helpers, and expected
 * composites are built independently by post-multiplying plain Transforms in the order T, R, S, M.
 * poisonCache overwrites the cached composite with sentinel values so a test can tell a cached
 * result from a rebuilt one. Load tests encode TransformableFields into bytes and feed them
 * through a stream. Most tests are table-driven, with SCOPED_TRACE naming the failing case.
 */
#include <gtest/gtest.h>

#include "ExactThrow.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "StreamOverBytes.h"
#include "TestObjects.h"

#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/Transformable.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using ombrix_m3g::Group;
using ombrix_m3g::Transform;
using ombrix_m3g::Transformable;
using ombrix_writer::ComponentTransform;
using ombrix_test::TestTransformable;
using ombrix_writer::TransformableFields;

namespace {

// A 4x4 matrix row by row, the layout Transform::set and get exchange and the order print writes
// GeneralTransform in.
typedef std::array<float, 16> Rows;
typedef std::array<float, 4> Vec4;
typedef std::array<float, 3> Vec3;

// Messages the thrown exceptions are expected to carry, trailing spaces included.
const char* const ZERO_AXIS_SET = "setOrientation called with zero length rotation vector. ";
const char* const ZERO_AXIS_PRE = "preRotate called with zero length rotation vector. ";
const char* const ZERO_AXIS_POST = "postRotate called with zero length rotation vector. ";
const char* const NON_AFFINE = "Non-affine transform applied to Node";
const char* const NULL_RESULT = "called with null object to receive result";
const char* const NULL_ORIENTATION = "getOrientation called with a null vector to return the result. ";

const Rows IDENTITY_ROWS = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Non-symmetric, affine, with a translation column: catches transposed or reordered copies.
const Rows GENERAL_ROWS = {1, 2, 3, 4, 5, -6, 7, 8, 0.5f, 10, 11, -12, 0, 0, 0, 1};
// Bottom row (0, 0, 0.5, 1): a projection, which only a non-node may carry.
const Rows PROJECTIVE_ROWS = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1};
// Cannot come out of any composition the tests make.
const Rows SENTINEL_ROWS = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

// A Transform filled through set keeps its values but not the identity flag: given IDENTITY_ROWS
// it still reports isIdentity false, while a default-constructed Transform reports true.
Transform fromRows(const Rows& rows)
{
    Transform t;
    t.set(rows.data());
    return t;
}

Rows rowsOf(const Transform& t)
{
    Rows rows;
    t.get(rows.data());
    return rows;
}

// getCompositeTransform rebuilds the composite if it is stale and otherwise returns the cached
// one, which is why poisoned caches show through this helper.
Rows compositeOf(Transformable& t)
{
    Transform out;
    t.getCompositeTransform(out);
    return rowsOf(out);
}

// The four floats are the angle in degrees followed by the axis.
Vec4 orientationOf(const Transformable& t)
{
    Vec4 out;
    t.getOrientation(out.data());
    return out;
}

Vec3 scaleOf(const Transformable& t)
{
    Vec3 out;
    t.getScale(out.data());
    return out;
}

Vec3 translationOf(const Transformable& t)
{
    Vec3 out;
    t.getTranslation(out.data());
    return out;
}

// transform(4, ...) maps one 4-vector in place. Giving w = 1 lets translation act, so a composite
// of Rz(90) takes (1, 0, 0, 1) to (0, 1, 0, 1).
Vec4 apply(const Transform& t, Vec4 v)
{
    t.transform(4, v.data());
    return v;
}

// The check is written as !(difference <= tolerance) so that a NaN on either side fails instead of
// passing. On failure both whole arrays are printed after the first differing element.
template <size_t N>
::testing::AssertionResult near(const std::array<float, N>& actual, const std::array<float, N>& expected,
                                float tolerance = 1e-5f)
{
    for (size_t i = 0; i < N; ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "element " << i << " is " << actual[i] << ", expected " << expected[i] << "\n  actual:  ";
            for (float v : actual)
                failure << v << ' ';
            failure << "\n  expected: ";
            for (float v : expected)
                failure << v << ' ';
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

// T x R x S x M composed step by step, without the class under test.
Transform composed(const Vec3& t, float angle, const Vec3& axis, const Vec3& s, const Transform& m)
{
    // Each post-call multiplies on the right, giving T x R x S x M, so on a point M acts first and
    // T last.
    Transform out;
    out.postTranslate(t[0], t[1], t[2]);
    // A zero angle skips the rotation, because the axis then may be zero.
    if (angle != 0.0f)
        out.postRotate(angle, axis[0], axis[1], axis[2]);
    out.postScale(s[0], s[1], s[2]);
    out.postMultiply(m);
    return out;
}

// Overwrites the cached composite behind the object's back: only a rebuild brings the real
// value back, so whatever still shows the sentinel was served from the cache.
void poisonCache(Transformable& t)
{
    // updateCompositeTransform builds the cache if needed and returns a const reference to it, and
    // the sentinel is written through that reference. Call this after every step whose result
    // should be replaced.
    const_cast<Transform&>(t.updateCompositeTransform()).set(SENTINEL_ROWS.data());
}

struct Setter {
    const char* name;
    // Called on fresh objects and on poisoned ones, so it must not depend on prior state.
    std::function<void(Transformable&)> call;
};

// Every operation that changes the local transformation, including calls that change no value.
const std::vector<Setter>& setters()
{
    static const std::vector<Setter> list = {
        {"setOrientation", [](Transformable& t) { t.setOrientation(30, 1, 0, 0); }},
        {"setOrientation to none", [](Transformable& t) { t.setOrientation(0, 0, 0, 0); }},
        {"preRotate", [](Transformable& t) { t.preRotate(45, 0, 1, 0); }},
        {"preRotate by nothing", [](Transformable& t) { t.preRotate(0, 0, 0, 0); }},
        {"postRotate", [](Transformable& t) { t.postRotate(-60, 0, 0, 3); }},
        {"postRotate by nothing", [](Transformable& t) { t.postRotate(0, 1, 0, 0); }},
        {"setScale", [](Transformable& t) { t.setScale(2, 3, 4); }},
        {"setScale to the same", [](Transformable& t) { t.setScale(1, 1, 1); }},
        {"scale", [](Transformable& t) { t.scale(0.5f, 2, -1); }},
        {"scale by one", [](Transformable& t) { t.scale(1, 1, 1); }},
        {"setTranslation", [](Transformable& t) { t.setTranslation(1, 2, 3); }},
        {"translate", [](Transformable& t) { t.translate(-1, 0, 5); }},
        {"translate by nothing", [](Transformable& t) { t.translate(0, 0, 0); }},
        {"setTransform", [](Transformable& t) { t.setTransform(fromRows(GENERAL_ROWS)); }},
        {"setTransform identity", [](Transformable& t) { t.setTransform(Transform()); }},
    };
    return list;
}

ombrix_m3g::ObjectList fileObjects()
{
    return ombrix_m3g::ObjectList(2); // the null entry and the header's
}

ombrix_writer::Bytes encoded(const TransformableFields& fields)
{
    // encode writes the fields in the layout Transformable::load reads.
    ombrix_writer::FieldWriter w;
    encode(w, fields);
    return w.bytes();
}

void load(Transformable& target, const TransformableFields& fields)
{
    // The byte buffer must outlive the stream, so both live in StreamOverBytes for the whole load.
    ombrix_test::StreamOverBytes s(encoded(fields));
    target.load(s.stream, fileObjects());
}

ComponentTransform component(const Vec3& translation, const Vec3& scale, float angle, const Vec3& axis)
{
    ComponentTransform c;
    c.translation = translation;
    c.scale = scale;
    c.orientationAngle = angle;
    c.orientationAxis = axis;
    return c;
}

std::string printed(ombrix_m3g::Object3D& object)
{
    // Capture starts here and covers print; anything written to stderr fails the calling test.
    ombrix_test::OutputCapture capture;
    object.print();
    EXPECT_EQ("", capture.err());
    return capture.out();
}

// The printed text from the class's own header on, after checking that what comes before it
// is exactly the Object3D part.
std::string ownPart(Transformable& object)
{
    // A bare TestObject with the same user ID prints the expected Object3D prefix. The header must
    // start exactly where that prefix ends.
    const std::string all = printed(object);
    auto base = ombrix_test::TestObject::create();
    base->setUserID(object.getUserID());
    const std::string basePart = printed(*base);
    const size_t header = all.find("Transformable Object\n");
    EXPECT_EQ(basePart.size(), header) << all;
    // With no header the whole text is returned, so the caller's comparison shows what was
    // printed.
    if (header == std::string::npos)
        return all;
    EXPECT_EQ(basePart, all.substr(0, header));
    return all.substr(header);
}

} // namespace

TEST(TransformableTest, InitialStateIsTheIdentity)
{
    auto t = TestTransformable::create();
    EXPECT_EQ(scaleOf(*t), (Vec3{1, 1, 1}));
    EXPECT_EQ(translationOf(*t), (Vec3{0, 0, 0}));
    EXPECT_EQ(orientationOf(*t), (Vec4{0, 0, 0, 0}));
    // A new object starts marked as changed.
    EXPECT_TRUE(t->isTransformChanged());

    // The targets are preset to GENERAL_ROWS, so the checks below prove the getters overwrite
    // every element.
    Transform m = fromRows(GENERAL_ROWS);
    t->getTransform(m);
    EXPECT_EQ(rowsOf(m), IDENTITY_ROWS);
    EXPECT_TRUE(m.isIdentity());

    Transform composite = fromRows(GENERAL_ROWS);
    t->getCompositeTransform(composite);
    EXPECT_EQ(rowsOf(composite), IDENTITY_ROWS);
    EXPECT_TRUE(composite.isIdentity());
}

TEST(TransformableTest, SetOrientationKeepsTheAxisAsGivenAndRotatesAboutItsDirection)
{
    const struct {
        float angle;
        Vec3 axis;
        Vec4 orientation; // as getOrientation reports it
    } cases[] = {
        {90, {0, 0, 2}, {90, 0, 0, 2}}, // not normalised
        {-90, {0, 0, 1}, {90, 0, 0, -1}},
        {30, {0, 3, 4}, {30, 0, 3, 4}},
        {180, {1, 0, 0}, {180, 1, 0, 0}},
        {0, {1, 0, 0}, {0, 0, 0, 0}}, // no rotation has no axis
        {0, {0, 0, 0}, {0, 0, 0, 0}},
        {-0.0f, {0, 0, 0}, {0, 0, 0, 0}}, // negative zero is zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angle << " about " << c.axis[0] << ' ' << c.axis[1] << ' ' << c.axis[2]);
        auto t = TestTransformable::create();
        // A prior orientation ensures the zero-angle cases clear it to all zeros instead of just
        // keeping the initial state.
        t->setOrientation(45, 1, 0, 0);
        t->setOrientation(c.angle, c.axis[0], c.axis[1], c.axis[2]);
        // The axis comes back with the length it was given. A negative angle comes back as a
        // positive angle about the negated axis: -90 about z reads as 90 about (0, 0, -1).
        EXPECT_TRUE(near(orientationOf(*t), c.orientation, 1e-4f));
        Transform expected;
        if (c.angle != 0.0f)
            expected.postRotate(c.angle, c.axis[0], c.axis[1], c.axis[2]);
        // The composite must equal a plain Transform rotated with the same arguments.
        EXPECT_TRUE(near(compositeOf(*t), rowsOf(expected)));
    }
}

TEST(TransformableTest, AxisLengthDoesNotScaleTheComposite)
{
    auto t = TestTransformable::create();
    // An axis of length 2 must still give a pure rotation. The x axis goes to y, y goes to -x and
    // z stays unit length, so no scaling leaks in.
    t->setOrientation(90, 0, 0, 2);
    const Transform& composite = t->updateCompositeTransform();
    EXPECT_TRUE(near(apply(composite, {1, 0, 0, 1}), {0, 1, 0, 1}));
    EXPECT_TRUE(near(apply(composite, {0, 1, 0, 1}), {-1, 0, 0, 1}));
    EXPECT_TRUE(near(apply(composite, {0, 0, 1, 1}), {0, 0, 1, 1}));
}

TEST(TransformableTest, ZeroAxisWithAnAngleIsRefusedAndChangesNothing)
{
    const struct {
        const char* message;
        std::function<void(Transformable&, float)> call;
    } operations[] = {
        {ZERO_AXIS_SET, [](Transformable& t, float angle) { t.setOrientation(angle, 0, 0, 0); }},
        {ZERO_AXIS_PRE, [](Transformable& t, float angle) { t.preRotate(angle, 0, 0, 0); }},
        {ZERO_AXIS_POST, [](Transformable& t, float angle) { t.postRotate(angle, 0, 0, 0); }},
    };
    for (const auto& op : operations) {
        // Tiny (1e-30) and full-turn (360) angles are refused too: only an angle of exactly zero
        // excuses a zero axis.
        for (float angle : {30.0f, -30.0f, 1e-30f, 360.0f}) {
            SCOPED_TRACE(::testing::Message() << op.message << angle);
            auto t = TestTransformable::create();
            // Scale and orientation are set before poisoning, so any partial write or cache
            // invalidation by the refused call would show.
            t->setScale(2, 2, 2);
            t->setOrientation(45, 1, 0, 0);
            const Vec4 orientation = orientationOf(*t);
            poisonCache(*t);
            t->setTransformChanged(false);
            t->transformChangedCalls = 0;

            EXPECT_THROW_EXACT(op.call(*t, angle), std::invalid_argument, op.message);
            EXPECT_EQ(orientationOf(*t), orientation);
            EXPECT_EQ(scaleOf(*t), (Vec3{2, 2, 2}));
            EXPECT_EQ(t->transformChangedCalls, 0);
            EXPECT_FALSE(t->isTransformChanged());
            // Still the sentinel, so the refused call left the cache marked as valid.
            EXPECT_EQ(rowsOf(t->updateCompositeTransform()), SENTINEL_ROWS); // not even marked for rebuild
        }
    }
}

// An angle of zero with a zero axis is accepted as a no-op on both sides of the orientation.
TEST(TransformableTest, RotatingByNothingKeepsTheOrientation)
{
    for (bool pre : {true, false}) {
        SCOPED_TRACE(pre ? "preRotate" : "postRotate");
        auto t = TestTransformable::create();
        t->setOrientation(45, 1, 0, 0);
        const Rows composite = compositeOf(*t);
        if (pre)
            t->preRotate(0, 0, 0, 0);
        else
            t->postRotate(0, 0, 0, 0);
        EXPECT_TRUE(near(orientationOf(*t), {45, 1, 0, 0}, 1e-4f));
        EXPECT_TRUE(near(compositeOf(*t), composite));
    }
}

TEST(TransformableTest, PreAndPostRotateComposeOnOppositeSides)
{
    // Rz(90) then Rx(90) do not commute: Rz x Rx is 120 degrees about (1, 1, 1), Rx x Rz about (1, -1, 1).
    const float k = 1.0f / std::sqrt(3.0f);
    // zx is Rz x Rx, the product postRotate gives. xz is Rx x Rz, the product preRotate gives.
    Transform zx;
    zx.postRotate(90, 0, 0, 1);
    zx.postRotate(90, 1, 0, 0);
    Transform xz;
    xz.postRotate(90, 1, 0, 0);
    xz.postRotate(90, 0, 0, 1);
    // Guards the test itself: if the two products were close, it could not tell pre from post.
    ASSERT_FALSE(near(rowsOf(zx), rowsOf(xz), 0.1f));

    auto post = TestTransformable::create();
    post->setOrientation(90, 0, 0, 1);
    post->postRotate(90, 1, 0, 0);
    EXPECT_TRUE(near(compositeOf(*post), rowsOf(zx)));
    // The reported axis is unit length here, because both input axes were, and k is 1 / sqrt(3).
    EXPECT_TRUE(near(orientationOf(*post), {120, k, k, k}, 1e-4f));

    auto pre = TestTransformable::create();
    pre->setOrientation(90, 0, 0, 1);
    pre->preRotate(90, 1, 0, 0);
    EXPECT_TRUE(near(compositeOf(*pre), rowsOf(xz)));
    EXPECT_TRUE(near(orientationOf(*pre), {120, k, -k, k}, 1e-4f));
}

TEST(TransformableTest, RotationsAccumulateInTheQuaternion)
{
    // All three turns share one axis, so their order does not matter: 30 + 30 + 30 gives 90 about
    // z.
    auto t = TestTransformable::create();
    t->postRotate(30, 0, 0, 1);
    t->postRotate(30, 0, 0, 1);
    t->preRotate(30, 0, 0, 1);
    EXPECT_TRUE(near(orientationOf(*t), {90, 0, 0, 1}, 1e-4f));
    EXPECT_TRUE(near(apply(t->updateCompositeTransform(), {1, 0, 0, 1}), {0, 1, 0, 1}));

    // A rotation's axis length is carried into the derived axis, as setOrientation keeps it.
    auto u = TestTransformable::create();
    // Starting from no rotation, the axis (0, 0, 2) is reported back with its length of 2, and the
    // z axis still maps to itself without scaling.
    u->postRotate(90, 0, 0, 2);
    EXPECT_TRUE(near(orientationOf(*u), {90, 0, 0, 2}, 1e-4f));
    EXPECT_TRUE(near(apply(u->updateCompositeTransform(), {0, 0, 1, 1}), {0, 0, 1, 1}));
}

TEST(TransformableTest, ScaleMultipliesAndTranslateAdds)
{
    auto t = TestTransformable::create();
    // scale multiplies per axis: (2, 3, 4) x (0.5, 2, -1) = (1, 6, -4), then x (3, 0.5, 0.25) =
    // (3, 3, -1). setScale replaces the values. Every value is exact in float, so EXPECT_EQ is
    // used.
    t->setScale(2, 3, 4);
    t->scale(0.5f, 2, -1);
    EXPECT_EQ(scaleOf(*t), (Vec3{1, 6, -4}));
    t->scale(3, 0.5f, 0.25f);
    EXPECT_EQ(scaleOf(*t), (Vec3{3, 3, -1}));
    t->setScale(5, 6, 7);
    EXPECT_EQ(scaleOf(*t), (Vec3{5, 6, 7}));

    // translate adds: (1, 2, 3) + (-1, 0.5, 10) = (0, 2.5, 13), then + (4, -2.5, 0) = (4, 0, 13).
    t->setTranslation(1, 2, 3);
    t->translate(-1, 0.5f, 10);
    EXPECT_EQ(translationOf(*t), (Vec3{0, 2.5f, 13}));
    t->translate(4, -2.5f, 0);
    EXPECT_EQ(translationOf(*t), (Vec3{4, 0, 13}));
    t->setTranslation(-1, -2, -3);
    EXPECT_EQ(translationOf(*t), (Vec3{-1, -2, -3}));
}

TEST(TransformableTest, GettersRefuseANullOutput)
{
    auto t = TestTransformable::create();
    EXPECT_THROW_EXACT(t->getScale(nullptr), std::invalid_argument, NULL_RESULT);
    EXPECT_THROW_EXACT(t->getTranslation(nullptr), std::invalid_argument, NULL_RESULT);
    // getOrientation's message differs from the shared one used by the other two getters.
    EXPECT_THROW_EXACT(t->getOrientation(nullptr), std::invalid_argument, NULL_ORIENTATION);
}

TEST(TransformableTest, NodesTakeOnlyAffineMatricesOtherTransformablesAnything)
{
    // Group stands for a node and TestTransformable for a non-node. For a node the bottom row must
    // be exactly 0 0 0 1. Negative zeros count as zero, but even 1e-30 in the last row does not.
    const struct {
        const char* name;
        Rows rows;
        bool affine;
    } cases[] = {
        {"identity values", IDENTITY_ROWS, true},
        {"general affine with translation", GENERAL_ROWS, true},
        {"negative zeros in the bottom row", {1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9, -0.0f, -0.0f, -0.0f, 1}, true},
        {"bottom row 0 0 0.5 1", PROJECTIVE_ROWS, false},
        {"bottom row 1 0 0 1", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}, false},
        {"bottom row 0 1 0 1", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}, false},
        {"bottom row 0 0 0 2", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}, false},
        {"bottom row all zero", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, false},
        {"tiny projective term", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1e-30f, 1}, false},
    };
    // The "before" matrix and the cleared changed flag let a refused call be shown to leave both
    // untouched.
    const Rows before = {2, 0, 0, 1, 0, 2, 0, 1, 0, 0, 2, 1, 0, 0, 0, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);

        auto group = Group::create();
        group->setTransform(fromRows(before));
        group->setTransformChanged(false);
        if (c.affine) {
            EXPECT_NO_THROW(group->setTransform(fromRows(c.rows)));
            Transform m;
            group->getTransform(m);
            EXPECT_EQ(rowsOf(m), c.rows);
            // An accepted matrix marks the group as changed.
            EXPECT_TRUE(group->isTransformChanged());
        } else {
            EXPECT_THROW_EXACT(group->setTransform(fromRows(c.rows)), std::invalid_argument, NON_AFFINE);
            Transform m;
            group->getTransform(m);
            EXPECT_EQ(rowsOf(m), before);
            EXPECT_FALSE(group->isTransformChanged());
        }

        auto texture = TestTransformable::create();
        // The non-node accepts and stores every case, projective ones included.
        EXPECT_NO_THROW(texture->setTransform(fromRows(c.rows)));
        Transform m;
        texture->getTransform(m);
        EXPECT_EQ(rowsOf(m), c.rows);
    }
}

TEST(TransformableTest, SetTransformCopiesTheMatrixAndItsIdentityFlag)
{
    auto t = TestTransformable::create();

    // From an identity M to a general one: the composite must not skip M as if still identity.
    t->setTransform(fromRows(GENERAL_ROWS));
    Transform m;
    t->getTransform(m);
    EXPECT_EQ(rowsOf(m), GENERAL_ROWS);
    EXPECT_FALSE(m.isIdentity());
    EXPECT_EQ(compositeOf(*t), GENERAL_ROWS);

    t->setTransform(Transform());
    t->getTransform(m);
    EXPECT_EQ(rowsOf(m), IDENTITY_ROWS);
    EXPECT_TRUE(m.isIdentity());
    EXPECT_EQ(compositeOf(*t), IDENTITY_ROWS);

    // Identity values without the flag keep no flag: it is copied, not recomputed.
    t->setTransform(fromRows(IDENTITY_ROWS));
    t->getTransform(m);
    EXPECT_EQ(rowsOf(m), IDENTITY_ROWS);
    EXPECT_FALSE(m.isIdentity());

    // The object keeps its own copy.
    Transform source = fromRows(GENERAL_ROWS);
    // Changing the source afterwards must not reach the stored matrix.
    t->setTransform(source);
    source.setIdentity();
    t->getTransform(m);
    EXPECT_EQ(rowsOf(m), GENERAL_ROWS);
}

TEST(TransformableTest, CompositeIsTranslationRotationScaleThenGeneral)
{
    auto t = TestTransformable::create();
    t->setTranslation(1, 0, 0);
    t->setOrientation(90, 0, 0, 1);
    t->setScale(2, 2, 2);
    // Traced for (1, 0, 0): scale by 2 gives (2, 0, 0), rotating 90 about z gives (0, 2, 0), and
    // translating by (1, 0, 0) gives (1, 2, 0).
    EXPECT_TRUE(near(apply(t->updateCompositeTransform(), {1, 0, 0, 1}), {1, 2, 0, 1}));
    EXPECT_TRUE(near(compositeOf(*t), rowsOf(composed({1, 0, 0}, 90, {0, 0, 1}, {2, 2, 2}, Transform()))));

    // Every factor distinct and non-commuting, with a projective M (allowed off a node).
    const Rows m = {0, 1, 0, 2, -1, 0, 0.5f, 0, 0, 0, 3, -1, 0.25f, 0, 0.5f, 1};
    t->setTranslation(1, -2, 3);
    t->setOrientation(30, 1, 1, 0);
    t->setScale(2, 0.5f, -1);
    t->setTransform(fromRows(m));
    const Transform expected = composed({1, -2, 3}, 30, {1, 1, 0}, {2, 0.5f, -1}, fromRows(m));
    EXPECT_TRUE(near(compositeOf(*t), rowsOf(expected)));
    // Reordering any two factors would move this point.
    EXPECT_TRUE(near(apply(t->updateCompositeTransform(), {1, 2, 3, 1}), apply(expected, {1, 2, 3, 1}), 1e-4f));
}

TEST(TransformableTest, CompositeIsCachedUntilTheNextChange)
{
    auto t = TestTransformable::create();
    t->setTranslation(1, 2, 3);
    // The address is kept to prove later calls return the same cached object.
    const Transform* first = &t->updateCompositeTransform();
    poisonCache(*t);
    t->setTransformChanged(false);
    t->transformChangedCalls = 0;

    // With nothing changed, updateCompositeTransform and getCompositeTransform keep serving the
    // sentinel and send no change notice.
    EXPECT_EQ(&t->updateCompositeTransform(), first);
    EXPECT_EQ(rowsOf(t->updateCompositeTransform()), SENTINEL_ROWS);
    EXPECT_EQ(compositeOf(*t), SENTINEL_ROWS);
    EXPECT_EQ(compositeOf(*t), SENTINEL_ROWS);
    EXPECT_EQ(t->transformChangedCalls, 0);
    EXPECT_FALSE(t->isTransformChanged());
}

TEST(TransformableTest, EverySetterInvalidatesTheCachedComposite)
{
    // The poisoned object must end up with the same composite as a fresh object given the same
    // call. If it does not, the setter left the stale cache marked as valid.
    for (const Setter& setter : setters()) {
        SCOPED_TRACE(setter.name);
        auto poisoned = TestTransformable::create();
        poisonCache(*poisoned);
        setter.call(*poisoned);

        auto fresh = TestTransformable::create();
        setter.call(*fresh);
        EXPECT_EQ(compositeOf(*poisoned), compositeOf(*fresh));
    }
}

TEST(TransformableTest, EverySetterReportsTheChangeOnce)
{
    // Each setter, no-op ones included, must raise transformChangedCalls by exactly one and set
    // the changed flag.
    for (const Setter& setter : setters()) {
        SCOPED_TRACE(setter.name);
        auto t = TestTransformable::create();
        t->setTransformChanged(false);
        t->transformChangedCalls = 0;
        setter.call(*t);
        EXPECT_EQ(t->transformChangedCalls, 1);
        EXPECT_TRUE(t->isTransformChanged());
    }
}

TEST(TransformableTest, GettersChangeNothing)
{
    auto t = TestTransformable::create();
    t->setTranslation(1, 2, 3);
    t->setOrientation(20, 0, 1, 0);
    t->setTransform(fromRows(GENERAL_ROWS));
    t->setTransformChanged(false);
    t->transformChangedCalls = 0;

    // Four floats fit every getter, orientation included, so one buffer serves them all.
    float out[4];
    Transform m;
    t->getScale(out);
    t->getTranslation(out);
    t->getOrientation(out);
    t->getTransform(m);
    t->getCompositeTransform(m); // rebuilds the cache
    t->updateCompositeTransform();
    // Rebuilding the cache inside getCompositeTransform must not count as a change.
    EXPECT_EQ(t->transformChangedCalls, 0);
    EXPECT_FALSE(t->isTransformChanged());
    EXPECT_EQ(translationOf(*t), (Vec3{1, 2, 3}));
    EXPECT_TRUE(near(orientationOf(*t), {20, 0, 1, 0}, 1e-4f));
}

TEST(TransformableTest, DuplicateCopiesEveryComponent)
{
    auto source = TestTransformable::create();
    source->setUserID(12);
    source->setScale(2, 3, 4);
    source->setTranslation(-1, 5, 0.5f);
    source->setTransform(fromRows(GENERAL_ROWS));
    // Set after the matrix so that the orientation is the last change. Its axis of length 2 tests
    // that the copy keeps the axis as stored.
    source->setOrientation(90, 0, 0, 2); // axis kept unnormalised: its copy shows in getOrientation
    // The composite is built before duplicating so the copy's cache state is exercised as well.
    source->updateCompositeTransform();

    auto copy = boost::dynamic_pointer_cast<TestTransformable>(source->duplicate());
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->getUserID(), 12);
    EXPECT_EQ(scaleOf(*copy), scaleOf(*source));
    EXPECT_EQ(translationOf(*copy), translationOf(*source));
    EXPECT_EQ(orientationOf(*copy), orientationOf(*source));
    Transform m;
    copy->getTransform(m);
    EXPECT_EQ(rowsOf(m), GENERAL_ROWS);
    EXPECT_FALSE(m.isIdentity());
    EXPECT_EQ(compositeOf(*copy), compositeOf(*source));
    // The copy starts marked as changed.
    EXPECT_TRUE(copy->isTransformChanged());

    // Same quaternion: a further rotation lands both on the same orientation.
    source->postRotate(90, 1, 0, 0);
    copy->postRotate(90, 1, 0, 0);
    EXPECT_EQ(orientationOf(*copy), orientationOf(*source));
    EXPECT_EQ(compositeOf(*copy), compositeOf(*source));

    // An identity M keeps its flag in the copy.
    auto plain = TestTransformable::create();
    auto plainCopy = boost::dynamic_pointer_cast<TestTransformable>(plain->duplicate());
    ASSERT_TRUE(plainCopy);
    plainCopy->getTransform(m);
    EXPECT_TRUE(m.isIdentity());
}

TEST(TransformableTest, DuplicateCopiesAngleAndAxisAsDerivedByRotations)
{
    auto source = TestTransformable::create();
    source->setOrientation(90, 0, 0, 1);
    source->preRotate(90, 1, 0, 0);
    auto copy = boost::dynamic_pointer_cast<TestTransformable>(source->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(orientationOf(*copy), orientationOf(*source));
    EXPECT_EQ(compositeOf(*copy), compositeOf(*source));
}

TEST(TransformableTest, LoadReadsTheComponentAndGeneralTransforms)
{
    // A diagonal scale with a translation column, which is affine and so valid for any
    // Transformable.
    const Rows m = {1, 0, 0, 4, 0, 2, 0, 5, 0, 0, 3, 6, 0, 0, 0, 1};
    const struct {
        const char* name;
        bool component;
        bool general;
    } cases[] = {
        {"neither", false, false},
        {"component only", true, false},
        {"general only", false, true},
        {"both", true, true},
    };
    // All four presence combinations. Absent parts keep their defaults: zero translation, unit
    // scale, no rotation and an identity M.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransformableFields fields;
        fields.userID = 33;
        if (c.component)
            fields.componentTransform = component({1, 2, 3}, {2, 3, 4}, 90, {0, 0, 2});
        if (c.general)
            fields.generalTransform = m;

        auto t = TestTransformable::create();
        load(*t, fields);
        EXPECT_EQ(t->getUserID(), 33);
        EXPECT_EQ(translationOf(*t), (c.component ? Vec3{1, 2, 3} : Vec3{0, 0, 0}));
        EXPECT_EQ(scaleOf(*t), (c.component ? Vec3{2, 3, 4} : Vec3{1, 1, 1}));
        // The stored axis (0, 0, 2) is reported back unnormalised.
        EXPECT_TRUE(near(orientationOf(*t), (c.component ? Vec4{90, 0, 0, 2} : Vec4{0, 0, 0, 0}), 1e-4f));
        Transform general;
        t->getTransform(general);
        EXPECT_EQ(rowsOf(general), c.general ? m : IDENTITY_ROWS);

        // The unit axis (0, 0, 1) gives the same rotation as (0, 0, 2), since axis length does not
        // scale the composite.
        const Transform expected = c.component ? composed({1, 2, 3}, 90, {0, 0, 1}, {2, 3, 4}, general) : general;
        EXPECT_TRUE(near(compositeOf(*t), rowsOf(expected)));
    }
}

TEST(TransformableTest, LoadResetsTheComponentsAndFlagsFirst)
{
    auto t = TestTransformable::create();
    // Every component is set away from its default, and the cache is poisoned and the flag
    // cleared, so load's reset shows on each of them.
    t->setScale(5, 5, 5);
    t->setTranslation(1, 1, 1);
    t->setOrientation(45, 1, 0, 0);
    t->setTransform(fromRows(GENERAL_ROWS));
    poisonCache(*t);
    t->setTransformChanged(false);

    // Loading empty fields resets scale, translation and orientation and marks the object as
    // changed.
    load(*t, TransformableFields());
    EXPECT_EQ(scaleOf(*t), (Vec3{1, 1, 1}));
    EXPECT_EQ(translationOf(*t), (Vec3{0, 0, 0}));
    EXPECT_EQ(orientationOf(*t), (Vec4{0, 0, 0, 0}));
    EXPECT_TRUE(t->isTransformChanged());
    // The general matrix is not among the fields reset.
    Transform m;
    t->getTransform(m);
    EXPECT_EQ(rowsOf(m), GENERAL_ROWS);
    EXPECT_EQ(compositeOf(*t), GENERAL_ROWS); // rebuilt, not the stale cache

    // The quaternion was reset too: a rotation now starts from none.
    t->postRotate(90, 0, 0, 1);
    EXPECT_TRUE(near(orientationOf(*t), {90, 0, 0, 1}, 1e-4f));
}

TEST(TransformableTest, LoadAcceptsAZeroAxisWithoutAngle)
{
    TransformableFields fields;
    fields.componentTransform = component({0, 0, 0}, {1, 1, 1}, 0, {0, 0, 0});
    auto t = TestTransformable::create();
    EXPECT_NO_THROW(load(*t, fields));
    EXPECT_EQ(orientationOf(*t), (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(compositeOf(*t), IDENTITY_ROWS);
}

TEST(TransformableTest, LoadRefusesAZeroAxisWithAnAngle)
{
    TransformableFields fields;
    fields.componentTransform = component({1, 2, 3}, {1, 1, 1}, 30, {0, 0, 0});
    auto t = TestTransformable::create();
    ombrix_test::StreamOverBytes s(encoded(fields));
    // load reports a zero axis with an angle using setOrientation's own message.
    EXPECT_THROW_EXACT(t->load(s.stream, fileObjects()), std::invalid_argument, ZERO_AXIS_SET);
}

TEST(TransformableTest, LoadRefusesANonAffineMatrixOnlyOnANode)
{
    TransformableFields fields;
    fields.generalTransform = PROJECTIVE_ROWS;

    auto group = Group::create();
    ombrix_test::StreamOverBytes s(encoded(fields));
    // Calls the Transformable part of load directly on the group, which refuses the projective
    // matrix as a node.
    EXPECT_THROW_EXACT(group->Transformable::load(s.stream, fileObjects()), std::invalid_argument, NON_AFFINE);

    auto texture = TestTransformable::create();
    // The non-node stores the same projective matrix as given.
    load(*texture, fields);
    Transform m;
    texture->getTransform(m);
    EXPECT_EQ(rowsOf(m), PROJECTIVE_ROWS);

    // An affine matrix loads into a node.
    fields.generalTransform = GENERAL_ROWS;
    ombrix_test::StreamOverBytes affine(encoded(fields));
    // The same group object then accepts an affine matrix.
    EXPECT_NO_THROW(group->Transformable::load(affine.stream, fileObjects()));
    group->getTransform(m);
    EXPECT_EQ(rowsOf(m), GENERAL_ROWS);
}

TEST(TransformableTest, PrintWritesTheComponentsAndTheGeneralMatrixByRows)
{
    auto t = TestTransformable::create();
    t->setUserID(7);
    t->setTranslation(1, -2.5f, 100);
    t->setScale(2, 1, 0.5f);
    t->setOrientation(45, 0, 0, 2);
    t->setTransform(fromRows(GENERAL_ROWS));
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(ownPart(*t), "Transformable Object\n"
                           "====================\n"
                           "Translation: [  1.0000  -2.5000 100.0000]\n"
                           "Scale:       [  2.0000   1.0000   0.5000]\n"
                           "OrientationAngle: 45.000000\n"
                           "OrientationAxis:  [  0.0000   0.0000   2.0000]\n"
                           "\n"
                           "GeneralTransform\n"
                           "  1.0000   2.0000   3.0000   4.0000\n"
                           "  5.0000  -6.0000   7.0000   8.0000\n"
                           "  0.5000  10.0000  11.0000 -12.0000\n"
                           "  0.0000   0.0000   0.0000   1.0000\n");
#else
    EXPECT_EQ(ownPart(*t), "Transformable Object\n"
                           "====================\n" +
                               std::string(9, '\n'));
#endif
}

TEST(TransformableTest, PrintCutsAnOverlongLineToTheLineBuffer)
{
    auto t = TestTransformable::create();
    // At %8.4f, 1e30 needs far more than eight characters, making the translation line overlong.
    t->setTranslation(1e30f, -1e30f, 1e30f);
    const std::string text = ownPart(*t);
#ifdef OMBRIX_M3G_DESKTOP
    char whole[512];
    // The expected line is formatted the same way and then cut to 84 characters, where print
    // truncates it. The rest of the output must continue normally with the scale line.
    const int length = std::snprintf(whole, sizeof whole, "Translation: [%8.4f %8.4f %8.4f]", double(1e30f),
                                     double(-1e30f), double(1e30f));
    // Ensures the full line really exceeds 84 characters, so that a cut actually happens.
    ASSERT_GT(length, 84);
    const std::string expected = "Transformable Object\n"
                                 "====================\n" +
                                 std::string(whole, 84) + "\n" + "Scale:       [  1.0000   1.0000   1.0000]\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
#else
    // Without printing support the output is the same header and empty lines as for any values.
    EXPECT_EQ(text, "Transformable Object\n"
                    "====================\n" +
                        std::string(9, '\n'));
#endif
}
