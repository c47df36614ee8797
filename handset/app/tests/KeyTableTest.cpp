/*
 * Checks how the key table maps the high word of a key message's lParam to an action under two
 * rule sets. The default rules use scan 0xB4 for gestures and 0xEB for video. The earlier build's
 * rules take 0xEB as the gesture key and have no video key. The whole high word is compared, so
 * any extra flag, such as the Windows previous-state bit 30 (0x40 in the high byte) or bit 24
 * (0x01), gives no action.
 */
#include "handscene/app/KeyTable.h"

#include <gtest/gtest.h>

using namespace handscene;

TEST(KeyTableTest, KeyDownsAreRecognisedByTheWholeHighWord)
{
    const KeyRules later;
    KeyRules earlier;
    earlier.gestureScan = SCAN_OPEN_VIDEO;
    earlier.hasVideoKey = false;
    struct Case {
        std::uint16_t highWord;
        KeyAction later;
        KeyAction earlier;
    };
    const Case cases[] = {
        {0x00B4, KeyAction::GestureStart, KeyAction::None},
        {0x00EB, KeyAction::OpenVideo, KeyAction::GestureStart},
        {0x00EC, KeyAction::PrevItem, KeyAction::PrevItem},
        {0x00ED, KeyAction::NextItem, KeyAction::NextItem},
        {0x00EE, KeyAction::PrevUser, KeyAction::PrevUser},
        {0x00EF, KeyAction::NextUser, KeyAction::NextUser},
        // Auto-repeats carry the previous-state bit and so do nothing.
        {0x40EF, KeyAction::None, KeyAction::None},
        {0x40B4, KeyAction::None, KeyAction::None},
        {0x01EF, KeyAction::None, KeyAction::None},
        {0x0000, KeyAction::None, KeyAction::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyDownAction(c.highWord, later), c.later) << std::hex << c.highWord;
        EXPECT_EQ(keyDownAction(c.highWord, earlier), c.earlier) << std::hex << c.highWord;
    }
    // A key-up carries both transition bits (0xC0 in the high byte). It ends a gesture only for
    // the rule set's gesture scan code, and a plain key-down word is never a key-up.
    EXPECT_EQ(keyUpAction(0xC0B4, later), KeyAction::GestureEnd);
    EXPECT_EQ(keyUpAction(0xC0EB, later), KeyAction::None);
    EXPECT_EQ(keyUpAction(0xC0EB, earlier), KeyAction::GestureEnd);
    EXPECT_EQ(keyUpAction(0x00B4, later), KeyAction::None);
}
