/*
 * Tests makeDevice and formatDeviceEntry together: the hex layout of the address, empty and
 * non-ASCII names, and cutting names by characters.
 */
#include "handscene/BtDevice.h"

#include <gtest/gtest.h>

using handscene::formatDeviceEntry;
using handscene::makeDevice;

TEST(BtDevice, EntryIsTheNameThenTheAddressInHex)
{
    struct Case {
        uint64_t address;
        std::string name;
        std::string entry;
    };
    const Case cases[] = {
        {0x0012ABCDEF01ull, "Phone", "Phone:(0012abcdef01)"},
        {0xA1B2C3D4E5F6ull, "", ":(a1b2c3d4e5f6)"}, // a device without a name
        {0x000000000001ull, "x", "x:(000000000001)"},
        {0xFFFF00000000ull, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9:(ffff00000000)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entry, formatDeviceEntry(makeDevice(c.address, c.name)));
}

TEST(BtDevice, NamesAreCutTo39Characters)
{
    // A longer name is cut, and a name of exactly 39 characters is kept whole.
    EXPECT_EQ(std::string(39, 'n'), makeDevice(1, std::string(45, 'n')).name);
    EXPECT_EQ(std::string(39, 'n'), makeDevice(1, std::string(39, 'n')).name);
    std::string wide;
    for (int i = 0; i < 40; ++i)
        wide += "\xC3\xA9";
    const std::string cut = makeDevice(1, wide).name;
    // Forty two-byte characters go in and 78 bytes come out.
    EXPECT_EQ(wide.substr(0, 78), cut); // 39 characters of two bytes, none split
}
