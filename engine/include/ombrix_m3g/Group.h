#ifndef OMBRIX_M3G_GROUP_H
#define OMBRIX_M3G_GROUP_H

#include "ombrix_m3g/Node.h"

namespace ombrix_m3g {

// The node class whose purpose is to hold other nodes; the child list itself lives in Node.
class Group : public Node {
public:
    static boost::shared_ptr<Group> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~Group() override;

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    Group();
    void init();
};

}

#endif
