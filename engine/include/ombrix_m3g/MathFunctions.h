#ifndef OMBRIX_M3G_MATHFUNCTIONS_H
#define OMBRIX_M3G_MATHFUNCTIONS_H

#include <array>
#include <cstdint>
#include <vector>

// Stateless helpers on plain float arrays: 3-vectors (x, y, z), quaternions (x, y, z, w) with w
// last, colours (r, g, b, a) in 0..1. Angles are in degrees at every interface; trigonometry runs
// in double and is stored as float. The vector and quaternion functions write their output
// pointer only after reading every input, so it may alias one.
namespace ombrix_m3g {

// Face orientation and culling values as PolygonMode stores them, for picking.
namespace polygon_mode {
constexpr int CULL_BACK = 160;
constexpr int CULL_FRONT = 161;
constexpr int CULL_NONE = 162;
constexpr int WINDING_CCW = 168;
constexpr int WINDING_CW = 169;
}

double degreesToRadians(double degrees);
double radiansToDegrees(double radians);

// Element-wise a + b over the shorter of the two lengths.
std::vector<float> vecAdd(const float* a, int na, const float* b, int nb);
std::vector<float> vecSub(const float* a, const float* b, int n);

// Throws std::runtime_error when a x b is shorter than 0.001.
std::array<float, 3> crossNormalized(const float* a, const float* b);
float dot3(const float* a, const float* b);
float vecLength3(const float* v);
float triangleArea(const float* a, const float* b, const float* c);

// Scales v to unit length in place. No zero test: callers check the length first.
void normalize3(float* v);

// Angle in degrees between unit vectors a and b; the normalised a x b goes to axis. Parallel
// vectors leave a non-finite axis for the caller to replace.
float rotationBetween(const float* a, const float* b, float* axis);

// The ray from p through q against triangle (c0, c1, c2): t in units of q - p, and the point
// in hit (when not null). Misses, including degenerate triangles and rays parallel to the
// plane or pointing away from it, return minus infinity. Corners and edges count as inside.
float intersectRayTriangle(const float* p, const float* q, const float* c0, const float* c1, const float* c2,
                           float* hit);

// Whether triangle `index` of a strip may be picked by a ray along d under the given winding
// and culling. Odd triangles of a strip have reversed winding. Degenerate triangles and rays
// grazing the face are not pickable.
bool isTrianglePickable(int index, const float* c0, const float* c1, const float* c2, const float* d, int winding,
                        int culling);

// Barycentric blends at hit h inside (c0, c1, c2). interpolateNormal normalises k0..k2 in place
// and returns a unit normal; interpolateTexCoord returns (S, T, 0) from the first two entries of
// t0..t2. A triangle of zero area gives corner 0's values.
std::array<float, 3> interpolateNormal(const float* h, const float* c0, const float* c1, const float* c2, float* k0,
                                       float* k1, float* k2);
std::array<float, 3> interpolateTexCoord(const float* h, const float* c0, const float* c1, const float* c2,
                                         const float* t0, const float* t1, const float* t2);

// The axis is used as given, not normalised.
void quatFromAxisAngle(float angle, float ax, float ay, float az, float* out);
// out = a x b; only w is clamped to [-1, 1].
void quatMultiply(const float* a, const float* b, float* out);
// SLERP keyframes: takes the shorter arc.
void quatSlerp(float s, const float* q1, const float* q2, float* out);
// SQUAD's inner blend: no sign flip.
void quatSlerpNoFlip(float s, const float* q1, const float* q2, float* out);
float quatLengthSquared(const float* q);
// A zero quaternion stays zero.
void quatNormalize(float* q);
std::array<float, 4> quatInverse(const float* q);
// Normalises q in place when it is longer than 1 (through quatToAxisAngle).
std::array<float, 4> quatLog(float* q);
std::array<float, 4> quatExp(const float* v);
// (angle in degrees, axis x, y, z). Normalises q in place when w > 1 or it is longer than 1.
// A rotation without a defined axis reports (1, 0, 0).
std::array<float, 4> quatToAxisAngle(float* q);

// Packs 0..1 components into 0xAARRGGBB, rounding to nearest; out-of-range values saturate and
// NaN counts as 0.
uint32_t floatsToARGB(float r, float g, float b, float a);
// Alpha 0.
uint32_t colorFromRGB(float r, float g, float b);

// 256 palette entries from 768 bytes of R, G, B (opaque) or 1024 bytes of R, G, B, A, as ARGB.
void expandPaletteRGB(const uint8_t* src, uint32_t* out);
std::vector<uint32_t> expandPaletteRGB(const uint8_t* src);
void expandPaletteRGBA(const uint8_t* src, uint32_t* out);
std::vector<uint32_t> expandPaletteRGBA(const uint8_t* src);

}

#endif
