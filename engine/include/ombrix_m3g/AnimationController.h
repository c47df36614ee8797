/*
 * Declares the controller that decides, for a world time, whether the tracks it drives are active
 * and how long until that matters. It holds an active interval, a weight, a speed and a reference
 * pair of sequence and world time. The defaults are an interval of 0 to 0, a weight of 1 and a
 * speed of 1, so a new controller is active at every time. isActive and timeToActivity read only
 * the interval and the weight.
 */
#ifndef OMBRIX_M3G_ANIMATIONCONTROLLER_H
#define OMBRIX_M3G_ANIMATIONCONTROLLER_H

#include "ombrix_m3g/Object3D.h"

#include <climits>
#include <cstdint>

namespace ombrix_m3g {

// Maps world time to sequence time and decides whether the tracks it drives are active, and
// with which weight.
class AnimationController : public Object3D {
public:
    static boost::shared_ptr<AnimationController> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~AnimationController() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;
    void resetToDefaults() override;

    void setActiveInterval(int start, int end);
    int getActiveIntervalStart() const { return m_activeIntervalStart; }
    int getActiveIntervalEnd() const { return m_activeIntervalEnd; }
    void setWeight(float weight);
    float getWeight() const { return m_weight; }
    void setSpeed(float speed, int worldTime);
    float getSpeed() const { return m_speed; }
    void setPosition(float sequenceTime, int worldTime);
    float getPosition(int worldTime) const;
    int getRefWorldTime() const { return m_refWorldTime; }

    // Both inline: animate asks them of every track.
    bool isActive(int worldTime) const
    {
        // A weight of zero or below disables the controller whatever the interval says.
        if (m_weight <= 0.0f)
            return false;
        // Equal start and end means the interval is unbounded, so the default 0 to 0 is active at
        // every world time.
        if (m_activeIntervalStart == m_activeIntervalEnd)
            return true;
        // The interval is half-open: active from start inclusive to end exclusive.
        return m_activeIntervalStart <= worldTime && worldTime < m_activeIntervalEnd;
    }
    // World time units until the controller's activity next matters.
    int timeToActivity(int worldTime) const
    {
        if (m_weight == 0.0f)
            return INT_MAX;
        if (worldTime < m_activeIntervalStart) {
            // Works in 64 bits so that the difference cannot overflow. A start of INT_MAX against
            // a time of INT_MIN gives more than INT_MAX, which is returned as INT_MAX.
            const int64_t wait = int64_t(m_activeIntervalStart) - int64_t(worldTime);
            return wait > INT_MAX ? INT_MAX : int(wait); // saturates instead of wrapping
        }
        // Once a bounded interval has ended, it never becomes active again.
        if (m_activeIntervalStart != m_activeIntervalEnd && worldTime >= m_activeIntervalEnd)
            return INT_MAX;
        // Zero means the activity matters now: the time is inside the interval, or the interval is
        // unbounded.
        return 0;
    }

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    AnimationController();
    void init();

private:
    int m_activeIntervalStart = 0;
    int m_activeIntervalEnd = 0;
    float m_weight = 1.0f;
    float m_speed = 1.0f;
    // The reference pair of sequence time and world time. getRefWorldTime exposes the world half.
    float m_refSequenceTime = 0.0f;
    int m_refWorldTime = 0;
};

}

#endif
