/*
 * Builds device records with the address masked to its low 48 bits and the name cut by characters,
 * and formats each as the name followed by twelve lowercase hex digits.
 */
#include "handscene/BtDevice.h"

#include "handscene/BtText.h"

#include <cstdio>

namespace handscene {

BtDevice makeDevice(uint64_t address, const std::string& name)
{
    BtDevice device;
    device.address = address & 0xFFFFFFFFFFFFull;
    device.name = truncateCharacters(name, MAX_NAME_CHARACTERS);
    return device;
}

std::string formatDeviceEntry(const BtDevice& device)
{
    char digits[16];
    // The high 16 bits, then the low 32, each zero-padded: 0x0012ABCDEF01 gives 0012abcdef01.
    std::snprintf(digits, sizeof digits, "%04x%08x", unsigned((device.address >> 32) & 0xFFFF),
                  unsigned(device.address & 0xFFFFFFFF));
    return device.name + ":(" + digits + ")";
}

}
