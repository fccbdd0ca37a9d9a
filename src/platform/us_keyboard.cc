/*
 * Translates between characters and the keys of a US keyboard by searching two constant tables,
 * one for the main block and one for the keypad. Two functions go from a character to its key,
 * with or without Shift, and the third goes back from a virtual key to a character. Nothing is
 * kept between calls.
 */
#include "platform/us_keyboard.h"

#include <array>

namespace platform::us_keyboard {

namespace {

// For letters and digits the virtual key is the capital letter or the digit itself. Keypad keys
// have 0 as their shifted character.
struct Key {
    WORD virtualKey;
    WORD scanCode;
    char normal;   // the character typed without Shift
    char shifted;  // and with it
};

// Every key of the main block that types a character.
constexpr std::array<Key, 48> mainKeys = {{
    {0xC0, 0x29, '`', '~'},  {'1', 0x02, '1', '!'},   {'2', 0x03, '2', '@'},
    {'3', 0x04, '3', '#'},   {'4', 0x05, '4', '$'},   {'5', 0x06, '5', '%'},
    {'6', 0x07, '6', '^'},   {'7', 0x08, '7', '&'},   {'8', 0x09, '8', '*'},
    {'9', 0x0A, '9', '('},   {'0', 0x0B, '0', ')'},   {0xBD, 0x0C, '-', '_'},
    {0xBB, 0x0D, '=', '+'},  {'Q', 0x10, 'q', 'Q'},   {'W', 0x11, 'w', 'W'},
    {'E', 0x12, 'e', 'E'},   {'R', 0x13, 'r', 'R'},   {'T', 0x14, 't', 'T'},
    {'Y', 0x15, 'y', 'Y'},   {'U', 0x16, 'u', 'U'},   {'I', 0x17, 'i', 'I'},
    {'O', 0x18, 'o', 'O'},   {'P', 0x19, 'p', 'P'},   {0xDB, 0x1A, '[', '{'},
    {0xDD, 0x1B, ']', '}'},  {0xDC, 0x2B, '\\', '|'}, {'A', 0x1E, 'a', 'A'},
    {'S', 0x1F, 's', 'S'},   {'D', 0x20, 'd', 'D'},   {'F', 0x21, 'f', 'F'},
    {'G', 0x22, 'g', 'G'},   {'H', 0x23, 'h', 'H'},   {'J', 0x24, 'j', 'J'},
    {'K', 0x25, 'k', 'K'},   {'L', 0x26, 'l', 'L'},   {0xBA, 0x27, ';', ':'},
    {0xDE, 0x28, '\'', '"'}, {'Z', 0x2C, 'z', 'Z'},   {'X', 0x2D, 'x', 'X'},
    {'C', 0x2E, 'c', 'C'},   {'V', 0x2F, 'v', 'V'},   {'B', 0x30, 'b', 'B'},
    {'N', 0x31, 'n', 'N'},   {'M', 0x32, 'm', 'M'},   {0xBC, 0x33, ',', '<'},
    {0xBE, 0x34, '.', '>'},  {0xBF, 0x35, '/', '?'},  {VK_SPACE, 0x39, ' ', ' '},
}};

// The keypad with Num Lock on.
constexpr std::array<Key, 15> keypadKeys = {{
    {VK_NUMPAD0 + 0, 0x52, '0', 0},
    {VK_NUMPAD0 + 1, 0x4F, '1', 0},
    {VK_NUMPAD0 + 2, 0x50, '2', 0},
    {VK_NUMPAD0 + 3, 0x51, '3', 0},
    {VK_NUMPAD0 + 4, 0x4B, '4', 0},
    {VK_NUMPAD0 + 5, 0x4C, '5', 0},
    {VK_NUMPAD0 + 6, 0x4D, '6', 0},
    {VK_NUMPAD0 + 7, 0x47, '7', 0},
    {VK_NUMPAD0 + 8, 0x48, '8', 0},
    {VK_NUMPAD0 + 9, 0x49, '9', 0},
    {0x6A, 0x37, '*', 0},
    {0x6B, 0x4E, '+', 0},
    {0x6D, 0x4A, '-', 0},
    {0x6E, 0x53, '.', 0},
    {0x6F, 0x35, '/', 0},
}};

}  // namespace

// The unshifted character is compared first, so a space, the same in both columns, comes back
// without Shift. '*' gives the 8 key with Shift, never the keypad's.
std::optional<KeyStroke> keyFor(char character) {
    for (const Key& key : mainKeys) {
        if (key.normal == character) return KeyStroke{key.virtualKey, key.scanCode, false};
        if (key.shifted == character) return KeyStroke{key.virtualKey, key.scanCode, true};
    }
    return std::nullopt;
}

// Compares only the normal character: the zeros in the other column would otherwise match a null
// character.
std::optional<KeyStroke> keypadKeyFor(char character) {
    for (const Key& key : keypadKeys) {
        if (key.normal == character) return KeyStroke{key.virtualKey, key.scanCode, false};
    }
    return std::nullopt;
}

UINT characterOf(UINT virtualKey) {
    // These four virtual keys have the same codes as their control characters and are in neither
    // table.
    switch (virtualKey) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE: return virtualKey;
        default: break;
    }
    // Generic because the two tables differ in length and so in type.
    const auto character = [virtualKey](const auto& keys) -> UINT {
        for (const Key& key : keys) {
            if (key.virtualKey != virtualKey) continue;
            const char c = key.normal;
            // A letter comes back as its capital: the A key types 'a' but gives 'A'. Other
            // characters stay as they are.
            return static_cast<UINT>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        return 0;
    };
    const UINT main = character(mainKeys);
    // No key types a null character unshifted, so 0 can mean "not in this table" here, and "no
    // character" to the caller.
    return main != 0 ? main : character(keypadKeys);
}

}  // namespace platform::us_keyboard
