#ifndef OMBRIX_M3G_ANIMATIONTRACK_H
#define OMBRIX_M3G_ANIMATIONTRACK_H

#include "ombrix_m3g/Object3D.h"

namespace ombrix_m3g {

// Binds a keyframe sequence and a controller to one animated property of an object.
class AnimationTrack : public Object3D {
protected:
    AnimationTrack() {}
};

}

#endif
