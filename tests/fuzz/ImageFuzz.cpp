// Loader::load of any bytes as a PNG or JPEG file: the first byte picks the name's ending (and
// so the decoder), the rest is the file.
#include "FuzzFiles.h"
#include "TempFile.h"
#include "ombrix_m3g/Loader.h"

#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* suffix = data[0] % 2 == ombrix_fuzz::IMAGE_AS_PNG ? ".png" : ".jpg";
    const ombrix_test::TempFile file(ombrix_writer::Bytes(data + 1, data + size), suffix);
    ombrix_m3g::ObjectList objects;
    try {
        ombrix_m3g::Loader::load(file.path().c_str(), objects);
    } catch (const std::exception&) {
        // A clear error is the expected outcome for most inputs.
    }
    return 0;
}
