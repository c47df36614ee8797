#include "ombrix_m3g/Loader.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/M3gObjectType.h"

#include <iostream>
#include <memory>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

const uint32_t SECTION_FIELDS_SIZE = 9; // scheme byte and the two lengths
const uint32_t SECTION_OVERHEAD = 13;   // the fields above and the checksum

void readObjects(M3gObjectInputStream& stream, ObjectList& objects)
{
    while (stream.bytesAvailable() > 0) {
        boost::shared_ptr<Object3D> object = Loader::readObject(stream, objects);
        if (object)
            objects.push_back(object);
    }
}

}

int Loader::readSection(M3gObjectInputStream& stream, ObjectList& objects)
{
    stream.resetChecksum();
    uint8_t scheme;
    if (stream.read(&scheme, 1) == 0)
        return 0; // end of the file: no more sections
    const uint32_t totalLength = stream.readUInt32();
    const uint32_t uncompressedLength = stream.readUInt32();
    if (scheme > 1)
        return SECTION_UNKNOWN_COMPRESSION;
    if (totalLength < SECTION_OVERHEAD || totalLength - SECTION_FIELDS_SIZE > stream.bytesAvailable())
        throw std::runtime_error("Loader::readSection: section length does not fit the file");

    const uint32_t objectsLength = totalLength - SECTION_OVERHEAD;
    if (scheme == 0) {
        stream.beginStoredObjects(objectsLength);
        readObjects(stream, objects);
    } else {
        int64_t inflated;
        {
            std::unique_ptr<uint8_t[]> compressed(new uint8_t[objectsLength]);
            stream.readBytes(compressed.get(), objectsLength);
            inflated = stream.uncompress(compressed.get(), objectsLength, uncompressedLength);
        }
        stream.beginBufferedObjects();
        if (inflated > 0)
            readObjects(stream, objects);
    }
    stream.endObjects();

    const uint32_t computed = stream.getChecksum();
    const uint32_t stored = stream.readUInt32();
    if (stored != computed) {
        std::cout << "Error in parsing M3G file.\n"
                  << "FileChecksum   = " << stored << "\n"
                  << "Computed value = " << computed << std::endl;
        return SECTION_CHECKSUM_MISMATCH;
    }
    return 0;
}

boost::shared_ptr<Object3D> Loader::readObject(M3gObjectInputStream& stream, ObjectList&)
{
    const uint8_t type = stream.readByte();
    const uint32_t length = stream.readUInt32();
    switch (type) {
    case M3G_HEADER:
        // Creates nothing; its length bytes are read as the next objects.
        return boost::shared_ptr<Object3D>();
    default:
        std::cerr << "Error, Unknown object type (" << unsigned(type) << ")\n";
        stream.skip(length, "Loader::readObject: object runs past the end of its section");
        return boost::shared_ptr<Object3D>();
    }
}

}
