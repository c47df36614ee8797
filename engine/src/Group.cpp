/*
 * Builds Group nodes and fills them from a loaded file. create() constructs a node and runs
 * init(), which only does Node's initialisation. load() reads Node's fields first, then a child
 * count and that many object indices; each index is resolved to a Node in the already loaded
 * object list and added as a child. print() writes Node's fields, then the child count and each
 * child's user ID.
 */
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

namespace ombrix_m3g {

Group::Group() {}

Group::~Group() {}

boost::shared_ptr<Group> Group::create()
{
    boost::shared_ptr<Group> group(new Group);
    group->init();
    return group;
}

void Group::init()
{
    Node::init();
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Group::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Group", shared_from_this());
}
#endif

void Group::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Node::load(stream, objects);
    const uint32_t childCount = stream.readUInt32();
    // Each child is a 4-byte index, so the count is checked against the stream with element size 4
    // before the loop reads any of them.
    stream.checkArrayLength(childCount, 4);
    for (uint32_t i = 0; i < childCount; ++i) {
        // Children read before a failure stay attached.
        addChild(resolveReference<Node>(objects, stream.readUInt32(), "Group: file load... invalid Node reference index",
                                        "Group: file load... ID for child not ID for node"));
    }
}

void Group::print()
{
    Node::print();
    printLine("Group Object");
    printLine("============");
    const int count = getChildCount();
    printField("Number of Childern: %u", unsigned(count));
    for (int i = 0; i < count; ++i)
        printField("\tChild ID: %u", unsigned(getChild(i)->getUserID()));
}

}
