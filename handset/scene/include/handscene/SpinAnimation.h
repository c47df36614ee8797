#ifndef HANDSCENE_SPINANIMATION_H
#define HANDSCENE_SPINANIMATION_H

#include <boost/shared_ptr.hpp>

namespace ombrix_m3g {
class Node;
}

namespace handscene {

// Gives node a looping orientation animation about Y: (userCount + 1) x 2 keyframes 200 ms
// apart, two turns per userCount keyframes. Its controller runs at speed 0 from
// animationTime, so the node rests at the first keyframe. Throws std::invalid_argument
// when userCount is not positive.
void buildSpinAnimation(const boost::shared_ptr<ombrix_m3g::Node>& node, int userCount, int animationTime = 0);

}

#endif
