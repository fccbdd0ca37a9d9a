// The US keyboard layout, as a Windows console reports its keys: for each
// scan code, its key's virtual-key code and the console's codes for it with
// each modifier, and from them which key types a character and the
// character a virtual key types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace platform::us_keyboard {

/// The columns of the key tables, in their order: the key alone, with
/// Shift, with Ctrl and with Alt.
enum Column : std::size_t { Normal, Shift, Ctrl, Alt };

/// A value above 0xFF is an extended code times 256; one of 0xFF or less is a
/// plain character code (the character the key types), or 0 for nothing.
using KeyCodes = std::array<std::uint16_t, 4>;

/// A key by its scan code: the virtual-key code the console reports with it
/// (the keypad's as with Num Lock off), and its codes.
struct ScanCodeRow {
    WORD virtualKey;
    KeyCodes codes;
};

/// One row for each scan code from 0x00 to 0x58, consulted by direct index.
extern const std::array<ScanCodeRow, 0x59> ScanCodeTable;

/// The keys the console flags as enhanced: the grey cursor block, keypad
/// Enter and keypad /.
struct EnhancedKeyRow {
    WORD scanCode;
    WORD virtualKey;
    KeyCodes codes;
};

/// A lookup takes the first row whose scan code matches.
extern const std::array<EnhancedKeyRow, 12> EnhancedKeyTable;

/// A key of the keyboard and whether Shift is held to type a character.
struct KeyStroke {
    WORD virtualKey;
    WORD scanCode;
    bool shift;
};

/// The key of the main block that types the printable ASCII character (0x20
/// to 0x7E).
std::optional<KeyStroke> keyFor(char character);

/// The key on the numeric keypad that types the character ('0' to '9', '*',
/// '+', '-', '.', '/'), as with Num Lock on.
std::optional<KeyStroke> keypadKeyFor(char character);

/// What MapVirtualKeyA with MAPVK_VK_TO_CHAR answers: the unshifted
/// character of the virtual key, letters in upper case; 0 for a key without
/// one (function and cursor keys).
UINT characterOf(UINT virtualKey);

}  // namespace platform::us_keyboard
