/*
 * Checks the key message lParam layout: repeat count one in the low word, scan code and state
 * flags above.
 */
#include "handscene/platform/WindowBackend.h"

#include <gtest/gtest.h>

using namespace handscene;

TEST(KeyMessagesTest, HighWordsCarryTheScanCodeAndTheStateFlags)
{
    EXPECT_EQ(keyDownLParam(0xEF, false), 0x00EF0001);
    // Bit 30 (0x40 in the high word) marks a key that was already down.
    EXPECT_EQ(keyDownLParam(0xEF, true) >> 16, 0x40EF);
    // Key-up sets both bit 30 and bit 31, giving 0xC0 in the top byte.
    EXPECT_EQ(keyUpLParam(0xB4) >> 16, 0xC0B4);
    EXPECT_EQ(keyUpLParam(0xEB) >> 16, 0xC0EB);
}
