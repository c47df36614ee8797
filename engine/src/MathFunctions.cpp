/*
 * Free helpers for picking, interpolation, quaternions and colour packing. intersectRayTriangle
 * and isTrianglePickable test a ray against one triangle, and interpolateNormal and
 * interpolateTexCoord weight corner values by the areas of the sub-triangles around the hit.
 * Quaternions are stored x, y, z, w, and angles are passed in degrees. interpolateNormal, quatLog
 * and quatToAxisAngle may normalise their input arrays in place.
 */
#include "ombrix_m3g/MathFunctions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// pi/2 as a float, the step by which quatSlerp folds its angle.
constexpr double SLERP_HALF_PI = 1.5707963705062866;
// Below this angle between quaternions sin(theta) is too small to divide by.
constexpr double SLERP_MIN_THETA = 0.001;
// From this angle on the keyframes blend linearly.
constexpr double SLERP_LINEAR_THETA = 0.95;

// Rounding can push a dot product of unit vectors just past 1, where acos is NaN.
double clampedAcos(double x)
{
    // Example: a dot of 1.0000001 is read as 1, giving 0 rather than NaN.
    return std::acos(std::max(-1.0, std::min(1.0, x)));
}

void cross(const float* a, const float* b, float* out)
{
    // Standard cross product a × b, put in temporaries first so that out may alias a or b.
    const float x = a[1] * b[2] - b[1] * a[2];
    const float y = a[2] * b[0] - b[2] * a[0];
    const float z = a[0] * b[1] - b[0] * a[1];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void sub3(const float* a, const float* b, float* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

float dot4(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Leaves a zero vector zero rather than filling it with NaN.
void normalize3OrKeep(float* v)
{
    if (vecLength3(v) > 0.0f)
        normalize3(v);
}

// Unit vector from h to corner c, in double: the angle test below needs acos of dot products
// near -1 (hits on an edge) to be exact to far better than float.
void directionTo(const float* c, const float* h, double* out)
{
    const double x = double(c[0]) - double(h[0]);
    const double y = double(c[1]) - double(h[1]);
    const double z = double(c[2]) - double(h[2]);
    const double length = std::sqrt(x * x + y * y + z * z);
    // Called only after isAtCorner has rejected h for every corner, so length is not zero here.
    out[0] = x / length;
    out[1] = y / length;
    out[2] = z / length;
}

// h computed from a ray aimed at a corner lands within float rounding of it, in any direction;
// the angle test cannot judge such a point, so it is decided here.
bool isAtCorner(const float* c, const float* h)
{
    double scale = 0.0;
    double distanceSquared = 0.0;
    for (int i = 0; i < 3; ++i) {
        // scale is the largest absolute coordinate of either point. Example: c = (100, 0, 0) gives
        // a tolerance of about 8 × 1.19e-7 × 100 ≈ 9.5e-5.
        scale = std::max({scale, std::fabs(double(c[i])), std::fabs(double(h[i]))});
        const double delta = double(c[i]) - double(h[i]);
        distanceSquared += delta * delta;
    }
    const double tolerance = 8.0 * FLT_EPSILON * scale;
    return distanceSquared <= tolerance * tolerance;
}

double dot3d(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Normalised when longer than 1; used by the slerps and quatExp.
void normalizeIfLong(float* q)
{
    if (quatLengthSquared(q) > 1.0f)
        quatNormalize(q);
}

// Steps shared by both slerps once d and the far quaternion are settled.
void slerpBlend(float s, const float* q1, const float* q2, double theta, float* out, bool normalizeLinear)
{
    float result[4];
    // Below 0.95 rad sine weights are used. Example: s = 0.5 and theta = 0.5 give w1 = w2 = sin
    // 0.25 / sin 0.5 ≈ 0.516.
    if (theta < SLERP_LINEAR_THETA) {
        const double sinTheta = std::sin(theta);
        const double w1 = std::sin((1.0 - s) * theta) / sinTheta;
        const double w2 = std::sin(s * theta) / sinTheta;
        for (int i = 0; i < 4; ++i)
            result[i] = float(w1 * q1[i] + w2 * q2[i]);
    } else {
        for (int i = 0; i < 4; ++i)
            result[i] = (1.0f - s) * q1[i] + s * q2[i];
        if (normalizeLinear)
            normalizeIfLong(result);
    }
    std::copy(result, result + 4, out);
}

float clampedDot4(const float* q1, const float* q2)
{
    const float d = dot4(q1, q2);
    if (d > 1.0f)
        return 1.0f;
    if (d < -1.0f)
        return -1.0f;
    return d;
}

uint32_t colorByte(float c)
{
    // Decided in float, before any conversion: negatives and NaN give 0, anything that rounds
    // past 255 (infinity included) saturates.
    if (!(c > 0.0f))
        return 0;
    // Example: 0.5 gives 128.0, so 128; 0.998 gives 254.99, so 254; 1.0 gives 255.5, which
    // saturates to 255.
    const float scaled = c * 255.0f + 0.5f;
    if (scaled >= 255.0f)
        return 255;
    return uint32_t(scaled);
}

constexpr int PALETTE_ENTRIES = 256;

}

double degreesToRadians(double degrees)
{
    return degrees * 0.017453292519943295;
}

double radiansToDegrees(double radians)
{
    return radians * 57.29577951308232;
}

std::vector<float> vecAdd(const float* a, int na, const float* b, int nb)
{
    // The result has the length of the shorter input, and negative lengths give an empty vector.
    const int n = std::max(0, std::min(na, nb));
    std::vector<float> sum(size_t(n), 0.0f);
    for (int i = 0; i < n; ++i)
        sum[size_t(i)] = a[i] + b[i];
    return sum;
}

std::vector<float> vecSub(const float* a, const float* b, int n)
{
    std::vector<float> difference(size_t(std::max(0, n)), 0.0f);
    for (int i = 0; i < n; ++i)
        difference[size_t(i)] = a[i] - b[i];
    return difference;
}

std::array<float, 3> crossNormalized(const float* a, const float* b)
{
    std::array<float, 3> c;
    cross(a, b, c.data());
    // Parallel or zero inputs throw rather than yielding a NaN direction.
    if (vecLength3(c.data()) < 0.001f)
        throw std::runtime_error("Null cross product");
    normalize3(c.data());
    return c;
}

float dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float vecLength3(const float* v)
{
    // Summed in double so that large components do not overflow the float square.
    return float(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]));
}

float triangleArea(const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], n[3];
    sub3(b, a, ab);
    sub3(c, a, ac);
    cross(ab, ac, n);
    return 0.5f * vecLength3(n);
}

void normalize3(float* v)
{
    const double scale = 1.0 / std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    v[0] = float(v[0] * scale);
    v[1] = float(v[1] * scale);
    v[2] = float(v[2] * scale);
}

float rotationBetween(const float* a, const float* b, float* axis)
{
    // Treats the dot as a cosine, so a and b should be unit length. Parallel or opposite inputs
    // have a zero cross product and get a NaN axis.
    const float angle = float(radiansToDegrees(clampedAcos(dot3(a, b))));
    float n[3];
    cross(a, b, n);
    const float length = vecLength3(n);
    if (length > 0.0f) {
        for (int i = 0; i < 3; ++i)
            axis[i] = n[i] / length;
    } else {
        std::fill(axis, axis + 3, std::numeric_limits<float>::quiet_NaN());
    }
    return angle;
}

// Returns t along p→q, so the hit is p + t(q − p) and t = 1 lands on q; a miss returns −infinity
// and leaves hit untouched.
float intersectRayTriangle(const float* p, const float* q, const float* c0, const float* c1, const float* c2,
                           float* hit)
{
    const float miss = -std::numeric_limits<float>::infinity();

    float e1[3], e2[3], n[3];
    sub3(c1, c0, e1);
    sub3(c2, c0, e2);
    cross(e1, e2, n);
    if (vecLength3(n) < 0.001f)
        return miss;
    normalize3(n);

    // The plane is n·x + d = 0.
    const float d = -dot3(n, c0);
    float direction[3];
    sub3(q, p, direction);
    const float e = dot3(direction, n);
    // direction is not normalised, so this parallel test scales with the length of q − p.
    if (std::fabs(e) < 0.001f)
        return miss;

    // Example: corners in the plane z = 0 with n = (0, 0, 1), p = (0, 0, 1) and q = (0, 0, −1)
    // give e = −2, t = 0.5 and h = (0, 0, 0).
    const float t = -(dot3(n, p) + d) / e;
    float h[3];
    for (int i = 0; i < 3; ++i)
        h[i] = p[i] + direction[i] * t;
    // Hits behind p are rejected.
    if (t < 0.0f)
        return miss;

    if (!isAtCorner(c0, h) && !isAtCorner(c1, h) && !isAtCorner(c2, h)) {
        // Inside, or on an edge, exactly when the corners surround h: the angles between them
        // then close the full circle.
        double u[3], v[3], w[3];
        directionTo(c0, h, u);
        directionTo(c1, h, v);
        directionTo(c2, h, w);
        const double sum = radiansToDegrees(clampedAcos(dot3d(u, v)) + clampedAcos(dot3d(v, w))
                                            + clampedAcos(dot3d(w, u)));
        // For a point outside the triangle, the three angles add up to less than 360 degrees.
        if (std::fabs(sum - 360.0) > 0.001)
            return miss;
    }

    if (hit != nullptr)
        std::copy(h, h + 3, hit);
    return t;
}

bool isTrianglePickable(int index, const float* c0, const float* c1, const float* c2, const float* d, int winding,
                        int culling)
{
    float e1[3], e2[3];
    // Odd indices take edges from c1, which gives cross(c0 − c1, c2 − c1) = −cross(c1 − c0, c2 −
    // c0): the face normal is reversed relative to even indices.
    if (index % 2 == 0) {
        sub3(c1, c0, e1);
        sub3(c2, c0, e2);
    } else {
        sub3(c0, c1, e1);
        sub3(c2, c1, e2);
    }
    float n[3];
    cross(e1, e2, n);
    // A degenerate face has no side to be seen from.
    if (vecLength3(n) < 0.001f)
        return false;
    normalize3(n);
    if (winding == polygon_mode::WINDING_CW)
        for (float& component : n)
            component = -component;

    // n is unit, so this is the length of d, and a zero d is not pickable.
    const float lengths = vecLength3(n) * vecLength3(d);
    if (!(lengths > 0.0f))
        return false;
    const float cosine = dot3(n, d) / lengths;
    // Faces seen edge-on are not pickable.
    if (std::fabs(cosine) < 0.001f)
        return false;

    // With back culling, only faces whose normal points against d can be picked.
    if (culling == polygon_mode::CULL_BACK)
        return !(cosine > 0.0f);
    if (culling == polygon_mode::CULL_FRONT)
        return !(cosine <= 0.0f);
    return true;
}

std::array<float, 3> interpolateNormal(const float* h, const float* c0, const float* c1, const float* c2, float* k0,
                                       float* k1, float* k2)
{
    // The caller's normals are normalised in place.
    normalize3OrKeep(k0);
    normalize3OrKeep(k1);
    normalize3OrKeep(k2);

    std::array<float, 3> normal = {k0[0], k0[1], k0[2]};
    const float area = triangleArea(c0, c1, c2);
    // Each corner is weighted by the area opposite it. Example: h at c0 gives w0 = area and w1 =
    // w2 = 0, which yields k0.
    if (area > 0.0f) {
        const float w0 = triangleArea(h, c1, c2);
        const float w1 = triangleArea(h, c0, c2);
        const float w2 = triangleArea(h, c0, c1);
        for (int i = 0; i < 3; ++i)
            normal[size_t(i)] = (k0[i] * w0 + k1[i] * w1 + k2[i] * w2) / area;
    }
    normalize3OrKeep(normal.data());
    return normal;
}

std::array<float, 3> interpolateTexCoord(const float* h, const float* c0, const float* c1, const float* c2,
                                         const float* t0, const float* t1, const float* t2)
{
    // The third coordinate is always 0, and a zero-area triangle returns t0's coordinates.
    std::array<float, 3> coord = {t0[0], t0[1], 0.0f};
    const float area = triangleArea(c0, c1, c2);
    if (area > 0.0f) {
        const float w0 = triangleArea(h, c1, c2);
        const float w1 = triangleArea(h, c0, c2);
        const float w2 = triangleArea(h, c0, c1);
        for (int i = 0; i < 2; ++i)
            coord[size_t(i)] = (t0[i] * w0 + t1[i] * w1 + t2[i] * w2) / area;
    }
    return coord;
}

void quatFromAxisAngle(float angle, float ax, float ay, float az, float* out)
{
    // The output is a unit quaternion only when the axis is unit length.
    const double half = degreesToRadians(angle) / 2.0;
    const double sinHalf = std::sin(half);
    out[0] = float(ax * sinHalf);
    out[1] = float(ay * sinHalf);
    out[2] = float(az * sinHalf);
    out[3] = float(std::cos(half));
}

void quatMultiply(const float* a, const float* b, float* out)
{
    // Only w is clamped to [−1, 1]; x, y and z are not.
    const float w = std::max(-1.0f, std::min(1.0f, a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]));
    const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void quatSlerp(float s, const float* q1, const float* q2, float* out)
{
    float d = clampedDot4(q1, q2);
    float far[4] = {q2[0], q2[1], q2[2], q2[3]};
    // q and −q are the same rotation, so q2 is negated to blend along the shorter arc.
    if (d < 0.0f) {
        d = -d;
        for (float& component : far)
            component = -component;
    }
    double theta = clampedAcos(d);
    if (theta >= SLERP_HALF_PI)
        theta -= SLERP_HALF_PI;
    // Keeps sinTheta away from zero for nearly equal quaternions.
    theta = std::max(theta, SLERP_MIN_THETA);
    slerpBlend(s, q1, far, theta, out, false);
    normalizeIfLong(out);
}

void quatSlerpNoFlip(float s, const float* q1, const float* q2, float* out)
{
    // Without the flip, a negative dot blends along the longer arc.
    const double theta = std::max(clampedAcos(clampedDot4(q1, q2)), SLERP_MIN_THETA);
    slerpBlend(s, q1, q2, theta, out, true);
}

float quatLengthSquared(const float* q)
{
    return dot4(q, q);
}

void quatNormalize(float* q)
{
    const double length = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2]
                                    + double(q[3]) * q[3]);
    if (length > 0.0)
        for (int i = 0; i < 4; ++i)
            q[i] = float(q[i] / length);
}

std::array<float, 4> quatInverse(const float* q)
{
    const float n = quatLengthSquared(q);
    if (n <= 0.0f)
        return {q[0], q[1], q[2], q[3]};
    // The conjugate divided by the squared length; a unit q gives its conjugate, and a zero q is
    // returned unchanged.
    return {-q[0] / n, -q[1] / n, -q[2] / n, q[3] / n};
}

std::array<float, 4> quatLog(float* q)
{
    // May normalise q in place through quatToAxisAngle.
    std::array<float, 4> log = quatToAxisAngle(q);
    const double halfAngle = degreesToRadians(log[0]) / 2.0;
    // The fourth entry keeps the axis z it already holds.
    log[0] = float(halfAngle * log[1]);
    log[1] = float(halfAngle * log[2]);
    log[2] = float(halfAngle * log[3]);
    return log;
}

std::array<float, 4> quatExp(const float* v)
{
    // The length is treated as a half-angle in radians; below 0.001, v is kept as it is, since
    // sin(x)/x is then close to 1.
    const double length = vecLength3(v);
    std::array<float, 4> q = {v[0], v[1], v[2], float(std::cos(length))};
    if (length >= 0.001) {
        const double scale = std::sin(length) / length;
        for (int i = 0; i < 3; ++i)
            q[size_t(i)] = float(v[i] * scale);
    }
    normalizeIfLong(q.data());
    return q;
}

std::array<float, 4> quatToAxisAngle(float* q)
{
    // The caller's array is normalised in place when it is too long or w exceeds 1.
    if (q[3] > 1.0f || quatLengthSquared(q) > 1.0f)
        quatNormalize(q);
    const double w = std::max(-1.0, std::min(1.0, double(q[3])));
    // The angle is in degrees within [0, 360]; w = 0 gives 180.
    const float angle = float(radiansToDegrees(2.0 * std::acos(w)));
    const double r = std::sqrt(1.0 - w * w);
    float axis[3] = {1.0f, 0.0f, 0.0f};
    // For angles near 0 or 360, r is tiny and the axis stays (1, 0, 0).
    if (r >= 0.001)
        for (int i = 0; i < 3; ++i)
            axis[i] = float(q[i] / r);
    // A zero quaternion gets here with a zero axis: it has no direction to keep.
    if (vecLength3(axis) > 0.0f)
        normalize3(axis);
    else
        axis[0] = 1.0f;
    return {angle, axis[0], axis[1], axis[2]};
}

uint32_t floatsToARGB(float r, float g, float b, float a)
{
    // The byte order is A, R, G, B from the top.
    return colorByte(a) << 24 | colorByte(r) << 16 | colorByte(g) << 8 | colorByte(b);
}

uint32_t colorFromRGB(float r, float g, float b)
{
    // Alpha 0, so the top byte is always 0.
    return floatsToARGB(r, g, b, 0.0f);
}

void expandPaletteRGB(const uint8_t* src, uint32_t* out)
{
    if (out == nullptr)
        return;
    // src must hold 768 bytes in R, G, B order; every entry is opaque, and a null out does
    // nothing.
    for (int i = 0; i < PALETTE_ENTRIES; ++i, src += 3)
        out[i] = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | uint32_t(src[2]);
}

std::vector<uint32_t> expandPaletteRGB(const uint8_t* src)
{
    std::vector<uint32_t> table(PALETTE_ENTRIES);
    expandPaletteRGB(src, table.data());
    return table;
}

void expandPaletteRGBA(const uint8_t* src, uint32_t* out)
{
    if (out == nullptr)
        return;
    // src must hold 1024 bytes in R, G, B, A order.
    for (int i = 0; i < PALETTE_ENTRIES; ++i, src += 4)
        out[i] = uint32_t(src[3]) << 24 | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | uint32_t(src[2]);
}

std::vector<uint32_t> expandPaletteRGBA(const uint8_t* src)
{
    std::vector<uint32_t> table(PALETTE_ENTRIES);
    expandPaletteRGBA(src, table.data());
    return table;
}

}
