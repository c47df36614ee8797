/*
 * Maps the high word of a key message to a carousel action, separately for key down and key up,
 * using the per-build gesture and video rules.
 */
#include "handscene/app/KeyTable.h"

namespace handscene {

KeyAction keyDownAction(std::uint16_t highWord, const KeyRules& rules)
{
    // This check comes before the switch, so a gesture scan equal to a listed code still starts a
    // gesture.
    if (highWord == rules.gestureScan)
        return KeyAction::GestureStart;
    switch (highWord) {
    case SCAN_OPEN_VIDEO:
        return rules.hasVideoKey ? KeyAction::OpenVideo : KeyAction::None;
    case SCAN_PREV_ITEM:
        return KeyAction::PrevItem;
    case SCAN_NEXT_ITEM:
        return KeyAction::NextItem;
    case SCAN_PREV_USER:
        return KeyAction::PrevUser;
    case SCAN_NEXT_USER:
        return KeyAction::NextUser;
    default:
        return KeyAction::None;
    }
}

KeyAction keyUpAction(std::uint16_t highWord, const KeyRules& rules)
{
    // Only the gesture scan OR'ed with 0xC000 ends a gesture; every other key-up maps to None.
    return highWord == (0xC000 | rules.gestureScan) ? KeyAction::GestureEnd : KeyAction::None;
}

}
