#ifndef OMBRIX_M3G_MAPUSEROBJECT_H
#define OMBRIX_M3G_MAPUSEROBJECT_H

#include "ombrix_m3g/UserObject.h"

#include <map>
#include <vector>

namespace ombrix_m3g {

// The user parameters of an object read from a file: parameter ID to its bytes.
class MapUserObject : public UserObject {
public:
    typedef std::map<unsigned int, std::vector<unsigned char>> ParameterMap;

    ParameterMap& parameters() { return m_parameters; }
    const ParameterMap& parameters() const { return m_parameters; }

private:
    ParameterMap m_parameters;
};

}

#endif
