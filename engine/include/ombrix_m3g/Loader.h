#ifndef OMBRIX_M3G_LOADER_H
#define OMBRIX_M3G_LOADER_H

#include "ombrix_m3g/Object3D.h"

#include <cstdint>
#include <string>

namespace ombrix_m3g {

class Image2D;
class M3gObjectInputStream;

// Turns a file into engine objects.
class Loader {
public:
    // Section results: a checksum mismatch and an unknown compression scheme do not stop a load.
    static constexpr int SECTION_CHECKSUM_MISMATCH = -105;
    static constexpr int SECTION_UNKNOWN_COMPRESSION = -106;

    // Reads an M3G file and appends to objects: an empty entry (the header's place), then every
    // object of the file in file order. Throws on failure; objects is then left as it was.
    // A name containing ".png", ".jpg" or ".jpeg" (in any case) is read as one image instead.
    static void load(const char* name, ObjectList& objects);
    // Loading from memory is not supported: always throws.
    static void load(const uint8_t* data, int length, int offset, ObjectList& objects);

    // Reads one section and appends its objects; returns 0 or one of the codes above.
    static int readSection(M3gObjectInputStream& stream, ObjectList& objects);
    // Reads one object; empty when nothing was made.
    static boost::shared_ptr<Object3D> readObject(M3gObjectInputStream& stream, ObjectList& objects);
    // An image read from another file, named by the reference.
    static boost::shared_ptr<Object3D> processExternalRef(M3gObjectInputStream& stream);
    static boost::shared_ptr<Image2D> readPNG(const std::string& name);
    // The handset build decodes no JPEG: it gives a 1 x 1 white image for every name.
    static boost::shared_ptr<Image2D> readJPEG(const std::string& name);

private:
    // Creates an object of class T with its constructor (classes make Loader their friend) and
    // reads it with the class's load routine.
    template <class T>
    static boost::shared_ptr<Object3D> loadObject(M3gObjectInputStream& stream, const ObjectList& objects);
};

}

#endif
