// Any bytes given to the bitmap reader end in a picture or an error, never a crash or a read
// outside the input.
#include "handscene/imaging/BmpFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so that reading past it is seen by the sanitizers.
    std::vector<std::uint8_t> bytes(data, data + size);
    handscene::BgrPicture picture;
    std::string error;
    handscene::decodeBmp(bytes.data(), bytes.size(), picture, error);
    return 0;
}
