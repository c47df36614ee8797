#ifndef OMBRIX_M3G_ENGINEGLOBALS_H
#define OMBRIX_M3G_ENGINEGLOBALS_H

#include "ombrix_m3g/Transform.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

namespace ombrix_m3g {

class Background;

// The capability properties, filled by the first successful query.
extern std::map<std::string, int> s_properties;
// Stands in for every null transform argument.
extern const Transform s_identityTransform;
// Clears without a Background of their own use this one.
extern boost::shared_ptr<Background> s_defaultBackground;

}

#endif
