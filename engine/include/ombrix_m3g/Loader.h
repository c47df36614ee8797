#ifndef OMBRIX_M3G_LOADER_H
#define OMBRIX_M3G_LOADER_H

#include "ombrix_m3g/Object3D.h"

namespace ombrix_m3g {

class M3gObjectInputStream;

// Turns a file into engine objects.
class Loader {
public:
    // Section results: a checksum mismatch and an unknown compression scheme do not stop a load.
    static constexpr int SECTION_CHECKSUM_MISMATCH = -105;
    static constexpr int SECTION_UNKNOWN_COMPRESSION = -106;

    // Reads one section and appends its objects; returns 0 or one of the codes above.
    static int readSection(M3gObjectInputStream& stream, ObjectList& objects);
    // Reads one object; empty when nothing was made.
    static boost::shared_ptr<Object3D> readObject(M3gObjectInputStream& stream, ObjectList& objects);
};

}

#endif
