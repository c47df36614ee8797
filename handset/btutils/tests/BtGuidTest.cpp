/*
 * Tests guidFromText on the spellings it accepts, any letter case with whitespace at either end,
 * and on malformed ones. It also checks that bytes() writes every field most significant byte
 * first.
 */
#include "handscene/BtGuid.h"

#include <gtest/gtest.h>

using handscene::guidFromText;

TEST(BtGuid, ReadsAllElevenFields)
{
    // Mixed case and leading or trailing whitespace all parse to the same fields.
    for (const std::string text : {"00112233-4455-6677-8899-aabbccddeeff", "00112233-4455-6677-8899-AABBCCDDEEFF\n",
                                   "  00112233-4455-6677-8899-aAbBcCdDeEfF "}) {
        const auto guid = guidFromText(text);
        ASSERT_TRUE(guid) << text;
        EXPECT_EQ(0x00112233u, guid->data1);
        EXPECT_EQ(0x4455u, guid->data2);
        EXPECT_EQ(0x6677u, guid->data3);
        EXPECT_EQ((std::array<uint8_t, 8>{0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}), guid->data4);
        // Because each field is written high byte first, the bytes follow the same order as the
        // digits in the text.
        EXPECT_EQ((std::array<uint8_t, 16>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB,
                                           0xCC, 0xDD, 0xEE, 0xFF}),
                  guid->bytes());
    }
}

TEST(BtGuid, RejectsAnythingShortOfAFullGuid)
{
    // Each of these must give nullopt, not a partly filled GUID.
    for (const std::string text : {
             "",
             "00112233-4455-6677-8899",              // the last field missing
             "00112233-4455-6677-8899-aabbccddee",   // a field cut short
             "0011223-4455-6677-8899-aabbccddeeff",  // the first field cut short
             "00112233-4455-6677-8899-aabbccddeeff0", // one digit too many
             "00112233-4455-6677-8899-aabbccddeefg", // not a hex digit
             "00112233 4455-6677-8899-aabbccddeeff", // a separator missing
             "{00112233-4455-6677-8899-aabbccddeeff}",
             "0x112233-4455-6677-8899-aabbccddeeff",
             "+0112233-4455-6677-8899-aabbccddeeff",
         })
        EXPECT_FALSE(guidFromText(text)) << text;
}
