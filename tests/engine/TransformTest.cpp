/*
 * Exercises Transform, a 4x4 float matrix that takes and returns rows through set and get, stores
 * them column by column, and carries an identity flag next to the values. The helpers in the
 * anonymous namespace turn row arrays into Transforms and back, and compute reference products,
 * transposes and vectors in plain loops so that expected values never come from Transform itself.
 * Each test drives one operation (copying, postMultiply, postScale, postTranslate, postRotate,
 * postRotateQuat, invert, and the two transform overloads), then compares rows either within float
 * tolerance or bit for bit. Refused calls are checked for the exact exception type and message,
 * and for leaving both the matrix and the flag as they were.
 */
#include <gtest/gtest.h>

#include "ExactThrow.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/VertexArray.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

using ombrix_m3g::Transform;

namespace {

// Matrices in the tests are written row by row, the order Transform::set and get use.
using Rows = std::array<float, 16>;

// Serves both as an expected result and, through fromRows, as identity values whose flag is off,
// because set clears the flag whatever the values are.
const Rows kIdentity = {
    1, 0, 0, 0,
    0, 1, 0, 0,
    0, 0, 1, 0,
    0, 0, 0, 1,
};

// General, non-symmetric, with a non-trivial bottom row so that row 3 takes part everywhere.
const Rows kA = {
    2, -1, 0, 3,
    1, 4, -2, 0,
    0, 5, 1, -1,
    1, 0, 2, 1,
};

// Its bottom row is 0 0 0 1, and kA times kB differs from kB times kA, which the postMultiply test
// asserts before relying on it.
const Rows kB = {
    1, 2, 0, -1,
    0, 1, 3, 2,
    -2, 0, 1, 1,
    0, 0, 0, 1,
};

// Because this reads through get, callers always see rows in row order, whatever the storage order
// is.
Rows rowsOf(const Transform& t)
{
    Rows rows;
    t.get(rows.data());
    return rows;
}

// set always clears the identity flag, so fromRows(kIdentity) gives the unflagged identity that
// several cases use to tell the flag apart from the values.
Transform fromRows(const Rows& rows)
{
    Transform t;
    t.set(rows.data());
    return t;
}

// Reference product, kept independent of Transform's own storage and loops.
Rows multiply(const Rows& a, const Rows& b)
{
    Rows product{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Each element is summed in double and rounded once. For example, element (0,0) of kA
            // times kB is 2*1 + (-1)*0 + 0*(-2) + 3*0 = 2.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a[r * 4 + k]) * b[k * 4 + c];
            product[r * 4 + c] = static_cast<float>(sum);
        }
    return product;
}

// Element (r, c) moves to (c, r). For example, kA's 3 at index 3, which is (0,3), lands at index
// 12, which is (3,0).
Rows transposed(const Rows& m)
{
    Rows t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[c * 4 + r] = m[r * 4 + c];
    return t;
}

// The scale factors sit on the diagonal and w stays 1.
Rows scaleRows(float sx, float sy, float sz)
{
    return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1};
}

// The offsets go in the last column at indices 3, 7 and 11, the same places the
// rotate-then-translate test reads.
Rows translationRows(float tx, float ty, float tz)
{
    return {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
}

// EXPECT_FLOAT_EQ allows a difference of up to 4 ULPs. The message turns the flat index back into
// a position, so i = 6 reports (1, 2).
void expectRowsEq(const Rows& actual, const Rows& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "element (" << i / 4 << ", " << i % 4 << ")";
}

// This takes an absolute tolerance, for results that go through trigonometry or inversion, where a
// few ULPs are not enough.
void expectRowsNear(const Rows& actual, const Rows& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element (" << i / 4 << ", " << i % 4 << ")";
}

// Bitwise equality: used where an operation must not have touched the matrix at all.
void expectUnchanged(const Transform& t, const Rows& before)
{
    // EXPECT_EQ compares the floats exactly, so even a last-bit change from a needless
    // recomputation fails.
    const Rows after = rowsOf(t);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]) << "element (" << i / 4 << ", " << i % 4 << ")";
}

}

// --- construction, set, get -------------------------------------------------------------

TEST(TransformTest, DefaultIsFlaggedIdentity)
{
    // A default-constructed Transform must carry the flag and hold the identity both through get
    // and in its raw storage.
    const Transform t;
    EXPECT_TRUE(t.isIdentity());
    expectRowsEq(rowsOf(t), kIdentity);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t.getMatrix()[i], ombrix_m3g::s_identityMatrix[i]);
}

TEST(TransformTest, SetAndGetAreRowMajorOverColumnMajorStorage)
{
    // Every element is distinct, so a transposed or misplaced write shows up.
    const Rows rows = {
        1, 2, 3, 4,
        5, 6, 7, 8,
        9, 10, 11, 12,
        13, 14, 15, 16,
    };
    const Transform t = fromRows(rows);
    EXPECT_FALSE(t.isIdentity());
    expectUnchanged(t, rows);

    // Element (r, c) is stored at c*4 + r.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.getMatrix()[c * 4 + r], rows[r * 4 + c]) << "(" << r << ", " << c << ")";
}

// The flag stays off even for identity values, yet invert still runs on those values and gives the
// identity back.
TEST(TransformTest, SetFromIdentityArrayClearsFlagAndInvertStillGivesIdentity)
{
    Transform t;
    t.set(kIdentity.data());
    EXPECT_FALSE(t.isIdentity()) << "the flag is never recomputed from the values";

    EXPECT_NO_THROW(t.invert());
    expectRowsEq(rowsOf(t), kIdentity);
    EXPECT_FALSE(t.isIdentity());
}

TEST(TransformTest, SetIdentityRestoresMatrixAndFlag)
{
    Transform t = fromRows(kA);
    t.setIdentity();
    EXPECT_TRUE(t.isIdentity());
    expectUnchanged(t, kIdentity);
}

// A null pointer must throw before anything is written, whether the target holds general values or
// the flagged identity.
TEST(TransformTest, NullPointersAreRejectedWithoutChange)
{
    Transform t = fromRows(kA);
    EXPECT_THROW_EXACT(t.set(static_cast<const float*>(nullptr)), std::invalid_argument,
                       " Transform::set called with null pointer");
    EXPECT_THROW_EXACT(t.get(nullptr), std::invalid_argument, "Transform::get called with null pointer.");
    expectUnchanged(t, kA);
    EXPECT_FALSE(t.isIdentity());

    Transform identity;
    EXPECT_THROW_EXACT(identity.set(static_cast<const float*>(nullptr)), std::invalid_argument,
                       " Transform::set called with null pointer");
    EXPECT_TRUE(identity.isIdentity());
}

// The copy constructor, assignment and set(Transform) must each copy the values and the flag
// together.
TEST(TransformTest, CopiesTakeMatrixAndFlag)
{
    struct Case {
        const char* name;
        Transform source;
        bool flag;
    };
    // The middle case separates the flag from the values: a copy that recomputed the flag from the
    // values would set it there.
    const Case cases[] = {
        {"flagged identity", Transform(), true},
        {"identity values without the flag", fromRows(kIdentity), false},
        {"general", fromRows(kA), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows expected = rowsOf(c.source);

        const Transform constructed(c.source);
        EXPECT_EQ(constructed.isIdentity(), c.flag);
        expectUnchanged(constructed, expected);

        // Start the targets from the opposite flag so a missed copy shows.
        Transform assigned = c.flag ? fromRows(kB) : Transform();
        // Assignment has to clear a set flag or set a cleared one, not only copy the sixteen
        // values.
        assigned = c.source;
        EXPECT_EQ(assigned.isIdentity(), c.flag);
        expectUnchanged(assigned, expected);

        Transform setFrom = c.flag ? fromRows(kB) : Transform();
        // set from another Transform goes through the same check as assignment.
        setFrom.set(c.source);
        EXPECT_EQ(setFrom.isIdentity(), c.flag);
        expectUnchanged(setFrom, expected);
    }
}

// Assignment and set through a reference to the object itself must leave its values and flag as
// they were.
TEST(TransformTest, SelfAssignmentKeepsEverything)
{
    Transform t = fromRows(kA);
    Transform& alias = t;
    t = alias;
    t.set(alias);
    EXPECT_FALSE(t.isIdentity());
    expectUnchanged(t, kA);
}

// Transposing only swaps elements, so a second transpose gives back kA exactly and the flag is
// left alone.
TEST(TransformTest, TransposeSwapsInPlaceAndLeavesFlag)
{
    Transform t = fromRows(kA);
    t.transpose();
    EXPECT_FALSE(t.isIdentity());
    expectUnchanged(t, transposed(kA));
    t.transpose();
    expectUnchanged(t, kA);

    Transform identity;
    identity.transpose();
    EXPECT_TRUE(identity.isIdentity());
    expectUnchanged(identity, kIdentity);
}

// --- postMultiply -----------------------------------------------------------------------

TEST(TransformTest, PostMultiplyMultipliesFromTheRight)
{
    // The operands do not commute, so a product in the wrong order shows.
    ASSERT_NE(multiply(kA, kB), multiply(kB, kA));

    // postMultiply must leave this equal to this times other, with other on the right.
    Transform t = fromRows(kA);
    t.postMultiply(fromRows(kB));
    EXPECT_FALSE(t.isIdentity());
    expectRowsEq(rowsOf(t), multiply(kA, kB));

    Transform u = fromRows(kB);
    u.postMultiply(fromRows(kA));
    expectRowsEq(rowsOf(u), multiply(kB, kA));
}

TEST(TransformTest, PostMultiplyBySelfSquares)
{
    // Non-symmetric, so reading the operand while overwriting it gives a different result.
    Transform t = fromRows(kA);
    // The operand is the target itself, so the product has to be formed from the old values before
    // any of them are overwritten.
    t.postMultiply(t);
    expectRowsEq(rowsOf(t), multiply(kA, kA));
    EXPECT_FALSE(t.isIdentity());
}

// The four cases below fix how the flags combine: other flagged leaves this untouched; this
// flagged copies other's values and other's cleared flag; both flagged keep the flag; and
// unflagged identity values clear the flag.
TEST(TransformTest, PostMultiplyIdentityShortcuts)
{
    {
        SCOPED_TRACE("other flagged identity");
        Transform t = fromRows(kA);
        t.postMultiply(Transform());
        expectUnchanged(t, kA);
        EXPECT_FALSE(t.isIdentity());
    }
    {
        SCOPED_TRACE("this flagged identity");
        Transform t;
        t.postMultiply(fromRows(kB));
        expectUnchanged(t, kB);
        EXPECT_FALSE(t.isIdentity());
    }
    {
        SCOPED_TRACE("both flagged identity");
        Transform t;
        t.postMultiply(Transform());
        expectUnchanged(t, kIdentity);
        EXPECT_TRUE(t.isIdentity());
    }
    {
        SCOPED_TRACE("this flagged, other identity values without the flag");
        Transform t;
        t.postMultiply(fromRows(kIdentity));
        expectUnchanged(t, kIdentity);
        EXPECT_FALSE(t.isIdentity());
    }
}

// --- postScale --------------------------------------------------------------------------

TEST(TransformTest, PostScale)
{
    struct Case {
        const char* name;
        bool startIdentity;
        float sx, sy, sz;
    };
    const Case cases[] = {
        {"identity, all three", true, 2, 3, 4},
        {"identity, only z", true, 1, 1, -2},
        {"identity, zero factor", true, 0, 5, 1},
        {"general, all three", false, 2, 3, 4},
        {"general, only x", false, -0.5f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected start has to match the Transform built on the next line, or the reference
        // product would be taken from the wrong matrix.
        const Rows start = c.startIdentity ? kIdentity : kA;
        Transform t = c.startIdentity ? Transform() : fromRows(kA);
        t.postScale(c.sx, c.sy, c.sz);
        // Any factor other than 1 clears the flag, even when only z changes or a factor is zero.
        EXPECT_FALSE(t.isIdentity());
        expectRowsEq(rowsOf(t), multiply(start, scaleRows(c.sx, c.sy, c.sz)));
    }
}

// Scaling by (1, 1, 1) leaves the values bit for bit unchanged and keeps the flag on an identity.
TEST(TransformTest, PostScaleByOneChangesNothing)
{
    Transform identity;
    identity.postScale(1, 1, 1);
    EXPECT_TRUE(identity.isIdentity());
    expectUnchanged(identity, kIdentity);

    Transform t = fromRows(kA);
    t.postScale(1, 1, 1);
    EXPECT_FALSE(t.isIdentity());
    expectUnchanged(t, kA);
}

// --- postTranslate ----------------------------------------------------------------------

TEST(TransformTest, PostTranslate)
{
    struct Case {
        const char* name;
        bool startIdentity;
        float tx, ty, tz;
    };
    const Case cases[] = {
        {"identity", true, 1, 2, 3},
        {"identity, only z", true, 0, 0, -7},
        {"general", false, 1, 2, 3},
        {"general, only y", false, 0, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows start = c.startIdentity ? kIdentity : kA;
        Transform t = c.startIdentity ? Transform() : fromRows(kA);
        t.postTranslate(c.tx, c.ty, c.tz);
        EXPECT_FALSE(t.isIdentity());
        expectRowsEq(rowsOf(t), multiply(start, translationRows(c.tx, c.ty, c.tz)));
    }
}

// A zero offset keeps the flag on and the values unchanged.
TEST(TransformTest, PostTranslateByZeroChangesNothing)
{
    Transform identity;
    identity.postTranslate(0, 0, 0);
    EXPECT_TRUE(identity.isIdentity());
    expectUnchanged(identity, kIdentity);

    Transform t = fromRows(kA);
    t.postTranslate(0, 0, 0);
    expectUnchanged(t, kA);
}

// After a 90 degree turn about z, the offset is rotated before it lands in the last column: (1, 2,
// 3) becomes (0*1 - 1*2, 1*1 + 0*2, 3) = (-2, 1, 3).
TEST(TransformTest, PostTranslateAfterRotateRotatesTheTranslation)
{
    Transform t;
    t.postRotate(90, 0, 0, 1);
    t.postTranslate(1, 2, 3);
    const Rows rows = rowsOf(t);
    EXPECT_NEAR(rows[3], -2.0f, 1e-6f);
    EXPECT_NEAR(rows[7], 1.0f, 1e-6f);
    EXPECT_NEAR(rows[11], 3.0f, 1e-6f);
    // w must stay exactly 1, since neither the rotation nor the translation touches the bottom
    // row.
    EXPECT_FLOAT_EQ(rows[15], 1.0f);

    Transform plain;
    plain.postTranslate(1, 2, 3);
    expectRowsEq(rowsOf(plain), translationRows(1, 2, 3));
}

// --- postRotate -------------------------------------------------------------------------

TEST(TransformTest, PostRotateOnIdentity)
{
    struct Case {
        const char* name;
        float angle, ax, ay, az;
        Rows expected;
    };
    // Angles are in degrees, and the axis is normalised first, so (0, 0, 5) gives the same matrix
    // as (0, 0, 1). In the tilted case the axis (0, 3, 4) becomes (0, 0.6, 0.8), so element (0,1)
    // is -sin30 * 0.8 = -0.4 and element (1,1) is cos30 + (1 - cos30) * 0.36 = 0.9142563.
    const Case cases[] = {
        {"90 about z", 90, 0, 0, 1, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"90 about x", 90, 1, 0, 0, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"90 about y", 90, 0, 1, 0, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        {"-90 about z", -90, 0, 0, 1, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"180 about z", 180, 0, 0, 1, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"unnormalised axis", 90, 0, 0, 5, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // 120 degrees about the diagonal cycles x -> y -> z -> x.
        {"120 about (1,1,1)", 120, 1, 1, 1, {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"small tilted", 30, 0, 3, 4,
         {0.8660254f, -0.4f, 0.3f, 0,
          0.4f, 0.9142563f, 0.0643078f, 0,
          -0.3f, 0.0643078f, 0.9517691f, 0,
          0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform t;
        t.postRotate(c.angle, c.ax, c.ay, c.az);
        EXPECT_FALSE(t.isIdentity());
        // The tolerance absorbs float sin and cos, for example cos(90 degrees) not coming out as
        // exactly 0.
        expectRowsNear(rowsOf(t), c.expected, 1e-6f);
    }
}

TEST(TransformTest, PostRotateMultipliesFromTheRight)
{
    // These are the same rows as the "90 about z" case above, so the test isolates the order of
    // multiplication.
    const Rows rotation = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Transform t = fromRows(kA);
    t.postRotate(90, 0, 0, 1);
    expectRowsNear(rowsOf(t), multiply(kA, rotation), 1e-5f);
}

// A zero angle returns before the axis is checked, so even a zero axis passes. With a non-zero
// angle, a zero axis throws and leaves both the values and the flag as they were.
TEST(TransformTest, PostRotateZeroAngleAndZeroAxis)
{
    Transform identity;
    EXPECT_NO_THROW(identity.postRotate(0, 0, 0, 0));
    EXPECT_TRUE(identity.isIdentity());
    expectUnchanged(identity, kIdentity);

    Transform t = fromRows(kA);
    t.postRotate(0, 1, 0, 0);
    expectUnchanged(t, kA);

    EXPECT_THROW_EXACT(identity.postRotate(90, 0, 0, 0), std::invalid_argument,
                       "Transform.postRotate rotation axis is zero vector ");
    EXPECT_TRUE(identity.isIdentity());
    EXPECT_THROW_EXACT(t.postRotate(90, 0, 0, 0), std::invalid_argument,
                       "Transform.postRotate rotation axis is zero vector ");
    expectUnchanged(t, kA);
}

// --- postRotateQuat ---------------------------------------------------------------------

TEST(TransformTest, PostRotateQuatMatchesEquivalentAxisAngle)
{
    // h is sin 45 and cos 45, so (axis * sin(angle/2), cos(angle/2)) gives each row below. For 120
    // degrees about (1,1,1), that is (1/sqrt3 * sin60, cos60) = (0.5, 0.5, 0.5, 0.5).
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        float qx, qy, qz, qw;
        float angle, ax, ay, az;
    };
    const Case cases[] = {
        {"90 about z", 0, 0, h, h, 90, 0, 0, 1},
        {"-90 about x", -h, 0, 0, h, -90, 1, 0, 0},
        {"180 about y", 0, 1, 0, 0, 180, 0, 1, 0},
        {"120 about (1,1,1)", 0.5f, 0.5f, 0.5f, 0.5f, 120, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform fromQuat = fromRows(kA);
        fromQuat.postRotateQuat(c.qx, c.qy, c.qz, c.qw);
        Transform fromAxis = fromRows(kA);
        fromAxis.postRotate(c.angle, c.ax, c.ay, c.az);
        // Both paths start from kA, so this compares the two rotations as right-hand factors
        // rather than only on the identity.
        expectRowsNear(rowsOf(fromQuat), rowsOf(fromAxis), 1e-5f);

        Transform onIdentity;
        onIdentity.postRotateQuat(c.qx, c.qy, c.qz, c.qw);
        // Applying a quaternion rotation to a flagged identity clears the flag.
        EXPECT_FALSE(onIdentity.isIdentity());
    }
}

TEST(TransformTest, PostRotateQuatIsNotNormalised)
{
    Transform t;
    t.postRotateQuat(0, 0, 1, 1);
    // These values come from the rotation formula with (0, 0, 1, 1) used as given: element (0,0) =
    // 1 - 2(y² + z²) = -1, (0,1) = 2(xy - zw) = -2, (1,0) = 2(xy + zw) = 2, and (2,2) = 1 - 2(x² +
    // y²) = 1.
    const Rows expected = {
        -1, -2, 0, 0,
        2, -1, 0, 0,
        0, 0, 1, 0,
        0, 0, 0, 1,
    };
    expectRowsEq(rowsOf(t), expected);

    // Columns of a pure rotation have unit length; this one is sqrt(5).
    const Rows rows = rowsOf(t);
    // The first column is (-1, 2, 0), whose squared length is 1 + 4 + 0 = 5.
    EXPECT_FLOAT_EQ(rows[0] * rows[0] + rows[4] * rows[4] + rows[8] * rows[8], 5.0f);

    Transform general = fromRows(kA);
    general.postRotateQuat(0, 0, 1, 1);
    expectRowsEq(rowsOf(general), multiply(kA, expected));
}

// A quaternion with a zero vector part and a non-zero w, positive or negative, leaves both the
// matrix and the flag alone. When w is zero as well, the call throws and changes nothing.
TEST(TransformTest, PostRotateQuatWithoutVectorPart)
{
    Transform identity;
    identity.postRotateQuat(0, 0, 0, 5);
    EXPECT_TRUE(identity.isIdentity());
    expectUnchanged(identity, kIdentity);

    Transform t = fromRows(kA);
    t.postRotateQuat(0, 0, 0, -1);
    expectUnchanged(t, kA);

    EXPECT_THROW_EXACT(identity.postRotateQuat(0, 0, 0, 0), std::invalid_argument,
                       "Transform.postRotateQuat quaternion is all zero");
    EXPECT_TRUE(identity.isIdentity());
    EXPECT_THROW_EXACT(t.postRotateQuat(0, 0, 0, 0), std::invalid_argument,
                       "Transform.postRotateQuat quaternion is all zero");
    expectUnchanged(t, kA);
}

// --- invert -----------------------------------------------------------------------------

TEST(TransformTest, InvertGivesInverseOnBothSides)
{
    // The axis (1, 2, 2) has length 3, and the translation makes the last column non-zero, so the
    // inverse needs a rotated offset.
    Transform rigid;
    rigid.postTranslate(4, -5, 6);
    rigid.postRotate(30, 1, 2, 2);

    struct Case {
        const char* name;
        Rows m;
        float tolerance;
    };
    // The tolerance applies to each entry of both products, with the input on either side.
    const Case cases[] = {
        {"general", kA, 1e-5f},
        {"upper triangular", kB, 1e-5f},
        // Zero in the first pivot position forces row exchanges.
        {"permutation", {0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0}, 1e-5f},
        {"zero leading element", {0, 2, 1, 3, 1, 1, 0, 2, 4, 0, 1, 1, 2, 3, 1, 0}, 1e-5f},
        // Rows of very different magnitude exercise the implicit scaling; float rounding in the
        // large rows alone is already a few 1e-5.
        {"badly scaled rows", {1000, 2000, 0, 5, 3, 1, 0, 0, 0, 0, 0.001f, 0, 0, 0.5f, 0, 1}, 2e-4f},
        {"rigid", rowsOf(rigid), 1e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform t = fromRows(c.m);
        ASSERT_NO_THROW(t.invert());
        EXPECT_FALSE(t.isIdentity());
        const Rows inverse = rowsOf(t);
        // A one-sided inverse is not enough; both orders must come out near the identity.
        expectRowsNear(multiply(c.m, inverse), kIdentity, c.tolerance);
        expectRowsNear(multiply(inverse, c.m), kIdentity, c.tolerance);
    }
}

// Rows 0 and 2 tie for the first pivot (each scaled by its largest element); the later row
// is taken, which decides the rounding of the result down to the last bit.
TEST(TransformTest, InvertTakesTheLaterRowOnAPivotTie)
{
    Transform t = fromRows({-1, 3, 2, 3, -3, -3, -1, 3, -2, 6, 5, 6, -2, -1, -1, 1});
    t.invert();
    const Rows expected = {
        0x1.555554p+0f,  0x1.555554p-2f,  -0x1.555554p-1f, -0x1.fffffep-1f,
        0x1.71c71ep-1f,  -0x1.1c71c6p-2f, -0x1.1c71c4p-2f, 0x1.555552p-2f,
        -0x1p+1f,        0x0p+0f,         0x1.fffffep-1f,  0x0p+0f,
        0x1.638e38p+0f,  0x1.8e38e2p-2f,  -0x1.38e38cp-1f, -0x1.555554p-1f,
    };
    // The comparison is exact rather than within ULPs, because the rounding down to the last bit
    // is what this test pins.
    const Rows actual = rowsOf(t);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "element (" << i / 4 << ", " << i % 4 << ")";
}

TEST(TransformTest, InvertKnownValuesAndRoundTrip)
{
    // With diagonal 2, 4, 8 the inverse has diagonal 0.5, 0.25, 0.125, and the last column is
    // -S⁻¹t = (-4/2, 8/4, -2/8) = (-2, 2, -0.25). Every value is a power of two or an exact binary
    // fraction, so the round trip can be compared with EXPECT_FLOAT_EQ.
    const Rows scaleAndShift = {
        2, 0, 0, 4,
        0, 4, 0, -8,
        0, 0, 8, 2,
        0, 0, 0, 1,
    };
    Transform t = fromRows(scaleAndShift);
    t.invert();
    expectRowsEq(rowsOf(t), {0.5f, 0, 0, -2, 0, 0.25f, 0, 2, 0, 0, 0.125f, -0.25f, 0, 0, 0, 1});
    t.invert();
    expectRowsEq(rowsOf(t), scaleAndShift);
}

// For a flagged identity, invert leaves both the values and the flag untouched.
TEST(TransformTest, InvertOfFlaggedIdentityDoesNothing)
{
    Transform t;
    t.invert();
    EXPECT_TRUE(t.isIdentity());
    expectUnchanged(t, kIdentity);
}

// Each of the four rows is zeroed in turn. The exception must come before any element is written,
// since the matrix is compared bit for bit afterwards.
TEST(TransformTest, InvertWithZeroRowThrowsAndLeavesMatrix)
{
    for (int zeroRow = 0; zeroRow < 4; ++zeroRow) {
        SCOPED_TRACE(zeroRow);
        Rows m = kA;
        for (int c = 0; c < 4; ++c)
            m[zeroRow * 4 + c] = 0.0f;
        Transform t = fromRows(m);
        EXPECT_THROW_EXACT(t.invert(), std::underflow_error,
                           "Unable to invert matrix -- singularity encountered in the matrix");
        expectUnchanged(t, m);
        EXPECT_FALSE(t.isIdentity());
    }
}

// Only an all-zero row leads to the exception. These two singular inputs are pinned to return
// without throwing and to keep the flag off; their values are not checked.
TEST(TransformTest, InvertOfSingularMatrixWithoutZeroRowDoesNotThrow)
{
    const Rows cases[] = {
        // Two equal rows.
        {1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0},
        // A zero column: no row is zero, but a pivot comes out as 0.
        {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 1, 1, 1},
    };
    for (const Rows& m : cases) {
        Transform t = fromRows(m);
        EXPECT_NO_THROW(t.invert());
        EXPECT_FALSE(t.isIdentity());
    }
}

// --- transform (length, vectors) -------------------------------------------------------

TEST(TransformTest, TransformRejectsNullAndBadLength)
{
    // A null pointer is reported even with a length that would also be refused.
    const Transform t = fromRows(kA);
    EXPECT_THROW_EXACT(t.transform(4, nullptr), std::invalid_argument,
                       "Transform.transform called with null vertex array");
    // The null check comes first.
    EXPECT_THROW_EXACT(t.transform(6, nullptr), std::invalid_argument,
                       "Transform.transform called with null vertex array");

    // Lengths 3 and 6 are refused, while 0 and 8 are accepted further down, where each vector
    // takes 4 floats. The refusal must leave the array as it was, and the flagged identity checks
    // the length too.
    float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const char* message = "Transform.transform called with vertex array of improper length.  Must be multiple of 3";
    EXPECT_THROW_EXACT(t.transform(6, v), std::invalid_argument, message);
    EXPECT_THROW_EXACT(t.transform(3, v), std::invalid_argument, message);
    EXPECT_THROW_EXACT(Transform().transform(6, v), std::invalid_argument, message);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v[i], static_cast<float>(i + 1));
}

TEST(TransformTest, TransformOnIdentityChangesNothing)
{
    // On the flagged identity, every component, including w, comes back bit for bit.
    float v[8] = {1, -2, 3.5f, 1, 0.25f, 7, -9, 0};
    const float before[8] = {1, -2, 3.5f, 1, 0.25f, 7, -9, 0};
    Transform().transform(8, v);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v[i], before[i]) << i;
}

TEST(TransformTest, TransformMultipliesEachVectorAndStopsAtLength)
{
    // The first vector (1, 2, 3, 1) gives row 0 as 2*1 - 1*2 + 0*3 + 3*1 = 3.
    const Transform t = fromRows(kA);
    // The third vector lies beyond the length and must stay as it is.
    float v[12] = {1, 2, 3, 1, -1, 0.5f, 2, 0, 9, 9, 9, 9};
    t.transform(8, v);

    for (int vector = 0; vector < 2; ++vector) {
        const float in[2][4] = {{1, 2, 3, 1}, {-1, 0.5f, 2, 0}};
        for (int r = 0; r < 4; ++r) {
            // The expected value is summed in float, and EXPECT_FLOAT_EQ allows for a different
            // order of addition.
            float expected = 0.0f;
            for (int k = 0; k < 4; ++k)
                expected += kA[r * 4 + k] * in[vector][k];
            EXPECT_FLOAT_EQ(v[vector * 4 + r], expected) << "vector " << vector << ", component " << r;
        }
    }
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(v[i], 9.0f);

    // A length of zero transforms nothing and leaves the array untouched.
    float untouched[4] = {1, 2, 3, 4};
    t.transform(0, untouched);
    EXPECT_EQ(untouched[0], 1.0f);
    EXPECT_EQ(untouched[3], 4.0f);
}

// --- transform of a vertex array ---------------------------------------------------------

namespace {

// M x (x, y, z, w), worked out from the rows.
std::array<float, 4> times(const Rows& m, float x, float y, float z, float w)
{
    std::array<float, 4> out;
    for (int r = 0; r < 4; ++r)
        out[size_t(r)] = m[r * 4] * x + m[r * 4 + 1] * y + m[r * 4 + 2] * z + m[r * 4 + 3] * w;
    return out;
}

// The output holds 4 floats per vertex, so vertex v starts at index 4v.
void expectVertex(const std::vector<float>& out, size_t vertex, const std::array<float, 4>& expected)
{
    for (size_t c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(out[vertex * 4 + c], expected[c]) << "vertex " << vertex << ", component " << c;
}

}

TEST(TransformTest, VertexArrayOfTwoShortComponentsGetsZAndW)
{
    // Going by the data set into it below, this array holds two vertices of two 16-bit components
    // each.
    auto positions = ombrix_m3g::VertexArray::create(2, 2, 2);
    const int16_t xy[4] = {1, 2, -3, 400};
    positions->set(0, 2, xy);
    const Transform t = fromRows(kA);
    // Every output slot starts at -7, so any slot that is not written shows up.
    std::vector<float> out(8, -7.0f);
    // A missing z is filled with 0. With the last argument true, w is 1, so kA's last column adds
    // in.
    t.transform(positions, out.data(), true);
    expectVertex(out, 0, times(kA, 1, 2, 0, 1));
    expectVertex(out, 1, times(kA, -3, 400, 0, 1));

    // Without w the translation column takes no part.
    t.transform(positions, out.data(), false);
    // With w at 0, row 0 becomes 2*(-3) - 1*400 = -406, with no contribution from the 3 in kA's
    // last column.
    expectVertex(out, 1, times(kA, -3, 400, 0, 0));
}

TEST(TransformTest, VertexArrayOfBytesIsReadSignedEvenThroughTheIdentity)
{
    auto normals = ombrix_m3g::VertexArray::create(2, 3, 1);
    // These bytes are read as signed, so -128 stays -128 and does not become 128.
    const int8_t xyz[6] = {-128, 127, -1, 5, 0, -6};
    normals->set(0, 2, xyz);
    std::vector<float> out(12, -7.0f);
    // Even the flagged identity writes the converted values and w into the output.
    Transform().transform(normals, out.data(), true);
    expectVertex(out, 0, {-128, 127, -1, 1});
    expectVertex(out, 1, {5, 0, -6, 1});
    // Two vertices fill 8 floats, so slots 8 to 11 must keep their -7.
    for (size_t i = 8; i < 12; ++i)
        EXPECT_EQ(out[i], -7.0f) << "written beyond the vertices";

    const Transform moved = fromRows(translationRows(10, 20, 30));
    moved.transform(normals, out.data(), true);
    // With w = 1, the offset applies: -128 + 10 = -118, 127 + 20 = 147, -1 + 30 = 29.
    expectVertex(out, 0, {-118, 147, 29, 1});
    moved.transform(normals, out.data(), false);
    // With w = 0, the translation drops out and the raw components come back.
    expectVertex(out, 0, {-128, 127, -1, 0});
}

TEST(TransformTest, VertexArrayTransformRefusals)
{
    const Transform t = fromRows(kA);
    float out[8] = {};
    // A null input, a null output and four components per vertex are each refused before anything
    // is written, so out stays all zero.
    EXPECT_THROW_EXACT(t.transform(boost::shared_ptr<ombrix_m3g::VertexArray>(), out, true), std::invalid_argument,
                       "Transform.transform  input vertex array is null ");
    EXPECT_THROW_EXACT(t.transform(ombrix_m3g::VertexArray::create(1, 3, 2), nullptr, true), std::invalid_argument,
                       "Transform.transform  output vertex array is null ");
    EXPECT_THROW_EXACT(t.transform(ombrix_m3g::VertexArray::create(2, 4, 1), out, true), std::invalid_argument,
                       "Transform.transform vertex input array has more than 3 components -- not allowed");
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}
