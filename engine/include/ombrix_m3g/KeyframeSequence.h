#ifndef OMBRIX_M3G_KEYFRAMESEQUENCE_H
#define OMBRIX_M3G_KEYFRAMESEQUENCE_H

#include "ombrix_m3g/Object3D.h"

#include <vector>

namespace ombrix_m3g {

// The keyframes of one animated property: times and vectors, an interpolation, a repeat mode,
// a duration and a valid range. Sampling it at a sequence time yields an interpolated vector.
class KeyframeSequence : public Object3D {
public:
    enum Interpolation { LINEAR = 176, SLERP = 177, SPLINE = 178, SQUAD = 179, STEP = 180 };
    enum RepeatMode { CONSTANT = 192, LOOP = 193 };

    static boost::shared_ptr<KeyframeSequence> create(int numKeyframes, int numComponents, int interpolation);

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~KeyframeSequence() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    void setKeyframe(int index, int time, const float* value);
    int getKeyframe(int index, float* value) const;
    void setValidRange(int first, int last);
    void setDuration(int duration);
    void setRepeatMode(int mode) { m_repeatMode = mode; }

    int getComponentCount() const { return m_componentCount; }
    int getKeyframeCount() const { return m_keyframeCount; }
    int getInterpolationType() const { return m_interpolation; }
    int getValidRangeFirst() const { return m_validRangeFirst; }
    int getValidRangeLast() const { return m_validRangeLast; }
    int getDuration() const { return m_duration; }
    int getRepeatMode() const { return m_repeatMode; }

    // Samples the sequence without changing it, so that tracks on several threads may share it:
    // the result is a stored keyframe or written to scratch (room for getComponentCount()
    // floats), and count receives the number of valid floats. Keyframe times that decrease
    // along the valid range, or a duration shorter than the last time, throw
    // std::runtime_error.
    const float* getKeyframe(float sequenceTime, float* scratch, int& count) const;

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    KeyframeSequence();
    void init(int numKeyframes, int numComponents, int interpolation);
    void allocate(int numKeyframes, int numComponents, int interpolation);

private:
    // Positions in the valid range, and the keyframe at each.
    int validKeyframeCount() const;
    int keyframeAt(int p) const { return (m_validRangeFirst + p) % m_keyframeCount; }
    void checkValidKeyframes() const;
    // The time of range position p, moved by whole durations where a looping sequence wraps.
    double timeAt(int p, int wraps) const;
    const float* interpolate(float s, int p0, int p1, bool seam, float* out, int& count) const;
    const float* valueAt(int p) const { return m_values[size_t(keyframeAt(p))].data(); }

    int m_keyframeCount = 0;
    int m_componentCount = 0;
    int m_interpolation = LINEAR;
    std::vector<std::vector<float>> m_values; // zeroed until set
    std::vector<int> m_times;
    int m_validRangeFirst = 0;
    int m_validRangeLast = 0;
    int m_duration = 0;
    int m_repeatMode = CONSTANT;
};

}

#endif
