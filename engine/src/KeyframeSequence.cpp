/*
 * Stores keyframes, each a time and a vector of components, and samples them at a given time.
 * allocate() sizes the arrays and resets the valid range to all keyframes. setKeyframe()
 * normalises quaternion values, and load() fills the sequence through it after checking the stream
 * holds enough data. getKeyframe(time) checks the order of times, wraps looping times, finds the
 * segment and hands it to interpolate(), which blends by interpolation type. Positions within the
 * valid range are mapped to keyframes through keyframeAt().
 */
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/MathFunctions.h"
#include "ombrix_m3g/Print.h"

#include <cmath>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

const char* interpolationName(int type)
{
    switch (type) {
    case KeyframeSequence::LINEAR:
        return "LINEAR";
    case KeyframeSequence::SLERP:
        return "SLERP";
    case KeyframeSequence::SPLINE:
        return "SPLINE";
    case KeyframeSequence::SQUAD:
        return "SQUAD";
    case KeyframeSequence::STEP:
        return "STEP";
    }
    return "UNKNOWN";
}

// These two types treat each value as a quaternion, so they need 4 components.
bool isQuaternionInterpolation(int type)
{
    return type == KeyframeSequence::SLERP || type == KeyframeSequence::SQUAD;
}

// a / b, or 0 where b is 0: a zero-length interval gives no slope.
double ratio(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

}

KeyframeSequence::KeyframeSequence() {}

KeyframeSequence::~KeyframeSequence() {}

boost::shared_ptr<KeyframeSequence> KeyframeSequence::create(int numKeyframes, int numComponents, int interpolation)
{
    boost::shared_ptr<KeyframeSequence> sequence(new KeyframeSequence);
    sequence->init(numKeyframes, numComponents, interpolation);
    return sequence;
}

void KeyframeSequence::init(int numKeyframes, int numComponents, int interpolation)
{
    Object3D::init();
    allocate(numKeyframes, numComponents, interpolation);
}

// Replaces all earlier keyframes: values and times become zero and the valid range covers every
// keyframe.
void KeyframeSequence::allocate(int numKeyframes, int numComponents, int interpolation)
{
    if (numKeyframes < 1)
        throw std::invalid_argument("Number of keyframes < 1");
    if (numComponents < 1)
        throw std::invalid_argument("Number of components < 1");
    if (isQuaternionInterpolation(interpolation) && numComponents < 4)
        throw std::invalid_argument("SLERP & SQUAD require 4 components");
    m_keyframeCount = numKeyframes;
    m_componentCount = numComponents;
    m_interpolation = interpolation;
    m_values.assign(size_t(numKeyframes), std::vector<float>(size_t(numComponents), 0.0f));
    m_times.assign(size_t(numKeyframes), 0);
    m_validRangeFirst = 0;
    m_validRangeLast = numKeyframes - 1;
}

#ifdef OMBRIX_M3G_DESKTOP
jobject KeyframeSequence::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "KeyframeSequence", shared_from_this());
}
#endif

// Copies m_componentCount floats, so value must hold at least that many.
void KeyframeSequence::setKeyframe(int index, int time, const float* value)
{
    if (value == nullptr)
        throw std::invalid_argument("Keyframe value is null");
    if (index < 0 || index >= m_keyframeCount)
        throw std::invalid_argument("Invalid keyframe index");
    if (time < 0)
        throw std::invalid_argument("Keyframe time < 0");
    std::vector<float>& stored = m_values[size_t(index)];
    std::copy(value, value + m_componentCount, stored.begin());
    if (isQuaternionInterpolation(m_interpolation))
        quatNormalize(stored.data());
    m_times[size_t(index)] = time;
}

int KeyframeSequence::getKeyframe(int index, float* value) const
{
    if (index < 0 || index >= m_keyframeCount)
        throw std::invalid_argument("Invalid keyframe index");
    // value may be null to read only the time.
    if (value != nullptr)
        std::copy(m_values[size_t(index)].begin(), m_values[size_t(index)].end(), value);
    return m_times[size_t(index)];
}

void KeyframeSequence::setValidRange(int first, int last)
{
    // first above last is allowed and gives a range that wraps round the end.
    if (first < 0 || first >= m_keyframeCount || last < 0 || last >= m_keyframeCount)
        throw std::invalid_argument("Invalid keyframe range");
    m_validRangeFirst = first;
    m_validRangeLast = last;
}

void KeyframeSequence::setDuration(int duration)
{
    if (duration < 0)
        throw std::invalid_argument("Negative duration");
    m_duration = duration;
}

// The valid range runs from first to last, past the end and round to the start when first is
// not below last (so first == last covers every keyframe and first once more).
int KeyframeSequence::validKeyframeCount() const
{
    // With 5 keyframes, first 3 and last 1 give 5 - 3 + 1 + 1 = 4 positions (3, 4, 0, 1); first =
    // last = 2 gives 6.
    if (m_validRangeFirst >= m_validRangeLast)
        return m_keyframeCount - m_validRangeFirst + m_validRangeLast + 1;
    return m_validRangeLast - m_validRangeFirst + 1;
}

void KeyframeSequence::checkValidKeyframes() const
{
    const int n = validKeyframeCount();
    // Times must not decrease along the valid range, wrap included.
    for (int p = 1; p < n; ++p)
        if (m_times[size_t(keyframeAt(p))] < m_times[size_t(keyframeAt(p - 1))])
            throw std::runtime_error("Keyframe times in decreasing order");
    if (m_duration < m_times[size_t(m_validRangeLast)])
        throw std::runtime_error("Duration less than time of last keyframe");
}

double KeyframeSequence::timeAt(int p, int wraps) const
{
    // p is a position in the valid range; each wrap moves the time on by one duration.
    return double(m_times[size_t(keyframeAt(p))]) + double(wraps) * m_duration;
}

// Returns either a pointer to a stored keyframe or scratch, which must hold m_componentCount
// floats; count receives the number of components.
const float* KeyframeSequence::getKeyframe(float sequenceTime, float* scratch, int& count) const
{
    checkValidKeyframes();
    const int n = validKeyframeCount();
    // Any repeat mode other than CONSTANT loops.
    const bool loop = m_repeatMode != CONSTANT;
    const double duration = m_duration;

    // Looping times are wrapped into [0, duration), negative ones too; times that are not a
    // number, and any time of a sequence that lasts no time, sample at 0.
    double t = std::isnan(sequenceTime) ? 0.0 : double(sequenceTime);
    if (loop) {
        // With duration 1000, -250 becomes 750 and 2300 becomes 300.
        t = duration > 0.0 && std::isfinite(t) ? std::fmod(t, duration) : 0.0;
        if (t < 0.0)
            t += duration;
    }
    const double first = timeAt(0, 0);
    const double last = timeAt(n - 1, 0);
    // The time from the last keyframe round to the first across the seam. With first 100, last 800
    // and duration 1000 it is 300, so t = 50 gives s = 250 / 300 and t = 900 gives s = 100 / 300.
    const double seamLength = duration - last + first;
    if (t < first) {
        // A non-looping sequence holds the first valid keyframe before its time.
        if (!loop) {
            count = m_componentCount;
            return m_values[size_t(m_validRangeFirst)].data();
        }
        return interpolate(float(ratio(t + duration - last, seamLength)), n - 1, 0, true, scratch, count);
    }
    if (t >= last) {
        if (!loop) {
            count = m_componentCount;
            return m_values[size_t(m_validRangeLast)].data();
        }
        return interpolate(float(ratio(t - last, seamLength)), n - 1, 0, true, scratch, count);
    }
    // With times 0, 100, 300 and t = 150, i stops at 2 and drops to 1, so segment 1–2 gets s =
    // (150 - 100) / 200 = 0.25.
    int i = 0;
    while (i < n - 1 && t >= timeAt(i, 0))
        ++i;
    --i;
    switch (m_interpolation) {
    case LINEAR:
    case SLERP:
    case SPLINE:
    case SQUAD:
        // The divisor is positive because t lies at or after timeAt(i) and before timeAt(i + 1).
        return interpolate(float((t - timeAt(i, 0)) / (timeAt(i + 1, 0) - timeAt(i, 0))), i, i + 1, false, scratch,
                           count);
    case STEP:
        // STEP holds the segment's first keyframe.
        return interpolate(1.0f, i, i, false, scratch, count);
    }
    throw std::runtime_error("Error in KeyframeSequence.getKeyframe(undefined interpolation type)");
}

// p0 and p1 are valid-range positions and s runs from 0 to 1; seam marks p1 as position 0 one
// duration later. A sequence of one keyframe always returns that keyframe.
const float* KeyframeSequence::interpolate(float s, int p0, int p1, bool seam, float* out, int& count) const
{
    if (m_keyframeCount == 1) {
        count = m_componentCount;
        return m_values[0].data();
    }
    const int n = validKeyframeCount();
    const bool loop = m_repeatMode != CONSTANT;
    const float* v0 = valueAt(p0);
    const float* v1 = valueAt(p1);
    // Neighbours of the segment; a looping sequence takes them across the seam, their times
    // moved by the duration so that they stay in order.
    int prev = p0 - 1;
    int next = p1 + 1;
    int prevWraps = 0;
    int nextWraps = seam ? 1 : 0;
    // A non-looping sequence uses the segment's own ends as missing neighbours.
    if (prev < 0) {
        prev = loop ? prev + n : p0;
        prevWraps = loop ? -1 : 0;
    }
    if (next >= n) {
        next = loop ? next % n : p1;
        nextWraps += loop ? 1 : 0;
    }
    switch (m_interpolation) {
    case LINEAR:
        for (int j = 0; j < m_componentCount; ++j)
            out[j] = (1.0f - s) * v0[j] + s * v1[j];
        count = m_componentCount;
        return out;
    case SLERP:
        // quatSlerp writes 4 components whatever the component count.
        quatSlerp(s, v0, v1, out);
        count = 4;
        return out;
    case SPLINE: {
        const double t0 = timeAt(p0, 0);
        const double t1 = timeAt(p1, seam ? 1 : 0);
        const double tPrev = timeAt(prev, prevWraps);
        const double tNext = timeAt(next, nextWraps);
        // The Hermite tangents are scaled by neighbouring interval lengths; ratio() gives 0 for
        // intervals of zero length.
        const double scale0 = ratio(t1 - t0, t1 - tPrev);
        const double scale1 = ratio(tNext - t1, tNext - t0);
        const float* vPrev = valueAt(prev);
        const float* vNext = valueAt(next);
        const double s2 = double(s) * s;
        const double s3 = s2 * s;
        // Cubic Hermite basis functions for s.
        const double h00 = 2 * s3 - 3 * s2 + 1;
        const double h01 = -2 * s3 + 3 * s2;
        const double h10 = s3 - 2 * s2 + s;
        const double h11 = s3 - s2;
        for (int j = 0; j < m_componentCount; ++j) {
            const double tangent0 = (double(v1[j]) - vPrev[j]) * scale0;
            const double tangent1 = (double(vNext[j]) - v0[j]) * scale1;
            out[j] = float(v0[j] * h00 + v1[j] * h01 + tangent0 * h10 + tangent1 * h11);
        }
        count = m_componentCount;
        return out;
    }
    case SQUAD: {
        const float* qPrev = valueAt(prev);
        const float* qNext = valueAt(next);
        // a = Q x exp(-(log(Q^-1 A) + log(Q^-1 B)) / 4), the inner control point next to Q.
        auto control = [](const float* q, const float* a, const float* b) {
            const std::array<float, 4> inverse = quatInverse(q);
            float qa[4];
            float qb[4];
            quatMultiply(inverse.data(), a, qa);
            quatMultiply(inverse.data(), b, qb);
            const std::array<float, 4> logA = quatLog(qa);
            const std::array<float, 4> logB = quatLog(qb);
            const float sum[3] = {-(logA[0] + logB[0]) / 4, -(logA[1] + logB[1]) / 4, -(logA[2] + logB[2]) / 4};
            const std::array<float, 4> e = quatExp(sum);
            std::array<float, 4> out;
            quatMultiply(q, e.data(), out.data());
            quatNormalize(out.data());
            return out;
        };
        // Each inner control point is built from a keyframe and its two neighbours.
        const std::array<float, 4> a0 = control(v0, qPrev, v1);
        const std::array<float, 4> b1 = control(v1, v0, qNext);
        float outer[4];
        float inner[4];
        quatSlerpNoFlip(s, v0, v1, outer);
        quatSlerpNoFlip(s, a0.data(), b1.data(), inner);
        // The blend weight 2s(1 - s) is 0 at both ends, so the curve passes through v0 and v1.
        quatSlerpNoFlip(2 * s * (1 - s), outer, inner, out);
        count = 4;
        return out;
    }
    case STEP:
        count = m_componentCount;
        // STEP returns the stored value, not out.
        return v0;
    }
    throw std::runtime_error("Error in KeyframeSequence.interpolate(...)");
}

// When the new target's counts differ from this sequence's, the keyframe values and times are left
// uncopied.
boost::shared_ptr<Object3D> KeyframeSequence::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = create(m_keyframeCount, m_componentCount, m_interpolation);
    Object3D::duplicateImpl(target);
    if (KeyframeSequence* copy = dynamic_cast<KeyframeSequence*>(target.get())) {
        copy->m_duration = m_duration;
        copy->m_validRangeFirst = m_validRangeFirst;
        copy->m_validRangeLast = m_validRangeLast;
        copy->m_repeatMode = m_repeatMode;
        if (copy->m_keyframeCount == m_keyframeCount && copy->m_componentCount == m_componentCount) {
            copy->m_values = m_values;
            copy->m_times = m_times;
        }
    }
    return target;
}

void KeyframeSequence::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // The interpolation type, repeat mode and encoding are each read as a single byte.
    const int interpolation = stream.readByte();
    const int repeatMode = stream.readByte();
    const int encoding = stream.readByte();
    const int duration = stream.readInt32();
    const int first = stream.readInt32();
    const int last = stream.readInt32();
    const int componentCount = stream.readInt32();
    const int keyframeCount = stream.readInt32();
    if (encoding < 0 || encoding > 2)
        throw std::runtime_error("m3g.KeyframeSequence.load() --  invalid encoding");
    // Other counts are left to allocate(), which throws before any keyframe is read.
    if (keyframeCount >= 1 && componentCount >= 1) {
        // What the keyframes need must be in the file before anything is allocated for them.
        static const uint64_t valueBytes[] = {4, 1, 2};
        const uint64_t vectorBytes = uint64_t(componentCount) * valueBytes[encoding];
        stream.checkArrayLength(vectorBytes, 1);
        const uint64_t header = encoding == 0 ? 0 : uint64_t(componentCount) * 8;
        // 3 components at encoding 1 with 10 keyframes need 24 header bytes (bias and scale, 4
        // bytes each per component) plus 10 × (4 + 3) = 94 bytes.
        stream.checkArrayLength(header + uint64_t(keyframeCount) * (4 + vectorBytes), 1);
    }
    allocate(keyframeCount, componentCount, interpolation);
    setRepeatMode(repeatMode);
    setDuration(duration);
    setValidRange(first, last);

    std::vector<float> bias(size_t(componentCount), 0.0f);
    std::vector<float> scale(size_t(componentCount), 1.0f);
    if (encoding != 0) {
        for (float& b : bias)
            b = stream.readFloat32();
        for (float& s : scale)
            s = stream.readFloat32();
    }
    std::vector<float> value(static_cast<size_t>(componentCount));
    for (int k = 0; k < keyframeCount; ++k) {
        // Times are read unsigned and cast; setKeyframe() rejects any that come out negative.
        const int time = int(stream.readUInt32());
        for (int j = 0; j < componentCount; ++j) {
            const size_t c = size_t(j);
            if (encoding == 0)
                value[c] = stream.readFloat32();
            else if (encoding == 1)
                value[c] = stream.readByteNormalized() * scale[c] + bias[c];
            else
                value[c] = stream.readUInt16Normalized() * scale[c] + bias[c];
        }
        setKeyframe(k, time, value.data());
    }
}

void KeyframeSequence::print()
{
    Object3D::print();
    printLine("KeyframeSequence Object");
    printLine("=======================");
    printField("%s %s", "Interpolation:", interpolationName(m_interpolation));
    printField("%s %s", "RepeatMode:",
               m_repeatMode == CONSTANT ? "CONSTANT" : m_repeatMode == LOOP ? "LOOP" : "UNKNOWN");
    printField("Duration: %u", unsigned(m_duration));
    printField("ValidRangeFirst: %u", unsigned(m_validRangeFirst));
    printField("ValidRangetLast: %u", unsigned(m_validRangeLast));
    printField("ComponentCount: %u", unsigned(m_componentCount));
    printField("KeyFrameCount: %u", unsigned(m_keyframeCount));
}

}
