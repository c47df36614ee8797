#ifndef HANDSCENE_APP_KEYTABLE_H
#define HANDSCENE_APP_KEYTABLE_H

#include <cstdint>

namespace handscene {

// Device scan codes of the program's keys.
constexpr std::uint8_t SCAN_GESTURE = 0xB4;
constexpr std::uint8_t SCAN_OPEN_VIDEO = 0xEB;
constexpr std::uint8_t SCAN_PREV_ITEM = 0xEC;
constexpr std::uint8_t SCAN_NEXT_ITEM = 0xED;
constexpr std::uint8_t SCAN_PREV_USER = 0xEE;
constexpr std::uint8_t SCAN_NEXT_USER = 0xEF;

enum class KeyAction { None, GestureStart, GestureEnd, OpenVideo, PrevItem, NextItem, PrevUser, NextUser };

struct KeyRules {
    std::uint8_t gestureScan = SCAN_GESTURE;
    bool hasVideoKey = true; // the earlier build uses 0xEB as its gesture key instead
};

// What a key message does, by the whole high word of its lParam: the flag bits take part, so
// an auto-repeated key-down (previous-state bit set) does nothing and holding a key acts once.
KeyAction keyDownAction(std::uint16_t highWord, const KeyRules& rules);
KeyAction keyUpAction(std::uint16_t highWord, const KeyRules& rules);

}

#endif
