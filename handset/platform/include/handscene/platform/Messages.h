/*
 * Defines the window message numbers, the Message record that carries one message with its target
 * window and two parameters, and the WindowProc signature that handles one.
 */
#ifndef HANDSCENE_PLATFORM_MESSAGES_H
#define HANDSCENE_PLATFORM_MESSAGES_H

#include <cstdint>
#include <functional>

namespace handscene {

using WindowId = std::uint32_t; // 0 is no window

// Message numbers the program's window procedures understand (the device's values).
constexpr unsigned WM_CREATE = 0x0001;
constexpr unsigned WM_SETTEXT = 0x000C;
constexpr unsigned WM_QUIT = 0x0012;
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_COMMAND = 0x0111;

// Zero-initialised, so a default Message names no window.
struct Message {
    WindowId window = 0;
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

using WindowProc = std::function<std::intptr_t(WindowId, unsigned, std::uintptr_t, std::intptr_t)>;

}

#endif
