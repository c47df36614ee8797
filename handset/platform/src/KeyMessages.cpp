/*
 * Builds the key-message lParam values that WindowBackend.h describes.
 */
#include "handscene/platform/WindowBackend.h"

namespace handscene {

std::intptr_t keyDownLParam(std::uint8_t scanCode, bool repeat)
{
    return (static_cast<std::intptr_t>(scanCode) << 16) | (repeat ? (std::intptr_t(1) << 30) : 0) | 1;
}

std::intptr_t keyUpLParam(std::uint8_t scanCode)
{
    // 3 << 30 sets bits 30 and 31, so scan code 0x4B gives 0xC04B0001.
    return (static_cast<std::intptr_t>(scanCode) << 16) | (std::intptr_t(3) << 30) | 1;
}

}
