/*
 * Gives UserObject an out-of-line destructor that does nothing.
 */
#include "ombrix_m3g/UserObject.h"

namespace ombrix_m3g {

UserObject::~UserObject() {}

}
