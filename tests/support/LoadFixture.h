#ifndef OMBRIX_TEST_LOADFIXTURE_H
#define OMBRIX_TEST_LOADFIXTURE_H

#include "M3gWriter.h"
#include "ombrix_m3g/Object3D.h"

#include <string>

namespace ombrix_test {

// The result of loading a fixture file through the real loader, with what it printed.
struct LoadResult {
    ombrix_m3g::ObjectList objects;
    std::string out;
    std::string err;
};

// Writes the objects into one stored section of a file and loads it with Loader::load.
LoadResult loadObjects(const std::vector<ombrix_writer::ObjectRecord>& objects);
LoadResult loadFile(const ombrix_writer::M3gFile& file);

}

#endif
