#ifndef HANDSCENE_BTDEVICE_H
#define HANDSCENE_BTDEVICE_H

#include <cstdint>
#include <string>

namespace handscene {

// A device found by an inquiry.
struct BtDevice {
    uint64_t address = 0; // the 48-bit Bluetooth address, most significant byte first in text
    std::string name;     // UTF-8, at most MAX_NAME_CHARACTERS characters
};

constexpr size_t MAX_NAME_CHARACTERS = 39;

// A device as inquired: the name cut to MAX_NAME_CHARACTERS characters.
BtDevice makeDevice(uint64_t address, const std::string& name);

// "name:(hhhhllllllll)": the name, then the address's high 16 and low 32 bits in hex.
std::string formatDeviceEntry(const BtDevice& device);

}

#endif
