/*
 * Tests recordWithChannel, which returns a copy of the record with the byte at the given offset
 * replaced by the channel, leaving the original unchanged. An offset at or past the end, including
 * size_t(-1) and any offset into an empty record, gives a result that tests false.
 */
#include "handscene/SdpRecord.h"

#include <gtest/gtest.h>

using handscene::recordWithChannel;

TEST(SdpRecord, WritesTheChannelAtTheOffsetOfACopy)
{
    const std::vector<uint8_t> record = {0x35, 0x10, 0x08, 0x00, 0x09};
    // Channel 12 appears as 0x0C at offset 3.
    EXPECT_EQ((std::vector<uint8_t>{0x35, 0x10, 0x08, 0x0C, 0x09}), recordWithChannel(record, 3, 12));
    EXPECT_EQ((std::vector<uint8_t>{0x07, 0x10, 0x08, 0x00, 0x09}), recordWithChannel(record, 0, 7));
    EXPECT_EQ((std::vector<uint8_t>{0x35, 0x10, 0x08, 0x00, 0x1E}), recordWithChannel(record, 4, 30));
    EXPECT_EQ((std::vector<uint8_t>{0x35, 0x10, 0x08, 0x00, 0x09}), record);
}

TEST(SdpRecord, OffsetOutsideTheRecordIsRefused)
{
    const std::vector<uint8_t> record = {0x35, 0x10, 0x08};
    EXPECT_FALSE(recordWithChannel(record, 3, 1));
    EXPECT_FALSE(recordWithChannel(record, size_t(-1), 1));
    EXPECT_FALSE(recordWithChannel({}, 0, 1));
}
