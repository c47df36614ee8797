#ifndef OMBRIX_M3G_USEROBJECT_H
#define OMBRIX_M3G_USEROBJECT_H

namespace ombrix_m3g {

// Application data attached to an Object3D.
class UserObject {
public:
    virtual ~UserObject();
};

}

#endif
