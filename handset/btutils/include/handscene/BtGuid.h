#ifndef HANDSCENE_BTGUID_H
#define HANDSCENE_BTGUID_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace handscene {

// A service class identifier.
struct BtGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4 = {};

    // The 128-bit UUID, most significant byte first (as SDP carries it).
    std::array<uint8_t, 16> bytes() const;
};

// Reads "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hex digits of either case, whitespace around
// allowed); empty unless all eleven fields are there in full.
std::optional<BtGuid> guidFromText(const std::string& text);

}

#endif
