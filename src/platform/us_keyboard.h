// The US keyboard layout, as a Windows console reports its keys: which key
// types a character, and the character a virtual key types.
#pragma once

#include <optional>

#include "platform/platform.h"

namespace platform::us_keyboard {

// Virtual-key codes of the keys a terminal can report beyond the characters.
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_CLEAR = 0x0C;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F1 = 0x70;

/// A key of the keyboard and whether Shift is held to type a character.
struct KeyStroke {
    WORD virtualKey;
    WORD scanCode;
    bool shift;
};

/// The key that types the printable ASCII character (0x20 to 0x7E).
std::optional<KeyStroke> keyFor(char character);

/// The key on the numeric keypad that types the character ('0' to '9', '*',
/// '+', '-', '.', '/'), as with Num Lock on.
std::optional<KeyStroke> keypadKeyFor(char character);

/// What MapVirtualKeyA with MAPVK_VK_TO_CHAR answers: the unshifted
/// character of the virtual key, letters in upper case; 0 for a key without
/// one (function and cursor keys).
UINT characterOf(UINT virtualKey);

}  // namespace platform::us_keyboard
