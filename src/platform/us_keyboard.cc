#include "platform/us_keyboard.h"

#include <algorithm>

namespace platform::us_keyboard {

// The key names are those of the US layout. Shift+8 types *, which its row
// holds as the key's character; the translation of key events takes only
// the extended codes from this table, and the characters serve the layout's
// questions below.
const std::array<ScanCodeRow, 0x59> ScanCodeTable = {{
    {0, {0, 0, 0, 0}},                               // 0x00
    {VK_ESCAPE, {0x1B, 0x1B, 0x1B, 0x0100}},         // 0x01 Esc
    {'1', {0x31, 0x21, 0, 0x7800}},                  // 0x02 1
    {'2', {0x32, 0x40, 0x0300, 0x7900}},             // 0x03 2
    {'3', {0x33, 0x23, 0, 0x7A00}},                  // 0x04 3
    {'4', {0x34, 0x24, 0, 0x7B00}},                  // 0x05 4
    {'5', {0x35, 0x25, 0, 0x7C00}},                  // 0x06 5
    {'6', {0x36, 0x5E, 0x1E, 0x7D00}},               // 0x07 6
    {'7', {0x37, 0x26, 0x1F, 0x8200}},               // 0x08 7
    {'8', {0x38, 0x2A, 0, 0x8300}},                  // 0x09 8
    {'9', {0x39, 0x28, 0, 0x8000}},                  // 0x0A 9
    {'0', {0x30, 0x29, 0, 0x8100}},                  // 0x0B 0
    {VK_OEM_MINUS, {0x2D, 0x5F, 0x1F, 0x8200}},      // 0x0C -
    {VK_OEM_PLUS, {0x3D, 0x2B, 0, 0x8300}},          // 0x0D =
    {VK_BACK, {0x08, 0x08, 0x7F, 0xE000}},           // 0x0E Backspace
    {VK_TAB, {0x09, 0x0F00, 0x9400, 0x0F00}},        // 0x0F Tab
    {'Q', {0x71, 0x51, 0x11, 0x1000}},               // 0x10 Q
    {'W', {0x77, 0x57, 0x17, 0x1100}},               // 0x11 W
    {'E', {0x65, 0x45, 0x05, 0x1200}},               // 0x12 E
    {'R', {0x72, 0x52, 0x12, 0x1300}},               // 0x13 R
    {'T', {0x74, 0x54, 0x14, 0x1400}},               // 0x14 T
    {'Y', {0x79, 0x59, 0x19, 0x1500}},               // 0x15 Y
    {'U', {0x75, 0x55, 0x15, 0x1600}},               // 0x16 U
    {'I', {0x69, 0x49, 0x09, 0x1700}},               // 0x17 I
    {'O', {0x6F, 0x4F, 0x0F, 0x1800}},               // 0x18 O
    {'P', {0x70, 0x50, 0x10, 0x1900}},               // 0x19 P
    {VK_OEM_4, {0x5B, 0x7B, 0x1B, 0x1A00}},          // 0x1A [
    {VK_OEM_6, {0x5D, 0x7D, 0x1D, 0x1B00}},          // 0x1B ]
    {VK_RETURN, {0x0D, 0x0D, 0x0A, 0x1C00}},         // 0x1C Enter
    {VK_CONTROL, {0, 0, 0, 0}},                      // 0x1D Ctrl
    {'A', {0x61, 0x41, 0x01, 0x1E00}},               // 0x1E A
    {'S', {0x73, 0x53, 0x13, 0x1F00}},               // 0x1F S
    {'D', {0x64, 0x44, 0x04, 0x2000}},               // 0x20 D
    {'F', {0x66, 0x46, 0x06, 0x2100}},               // 0x21 F
    {'G', {0x67, 0x47, 0x07, 0x2200}},               // 0x22 G
    {'H', {0x68, 0x48, 0x08, 0x2300}},               // 0x23 H
    {'J', {0x6A, 0x4A, 0x0A, 0x2400}},               // 0x24 J
    {'K', {0x6B, 0x4B, 0x0B, 0x2500}},               // 0x25 K
    {'L', {0x6C, 0x4C, 0x0C, 0x2600}},               // 0x26 L
    {VK_OEM_1, {0x3B, 0x3A, 0, 0x2700}},             // 0x27 ;
    {VK_OEM_7, {0x27, 0x22, 0, 0x2800}},             // 0x28 '
    {VK_OEM_3, {0x60, 0x7E, 0, 0x2900}},             // 0x29 grave accent
    {VK_SHIFT, {0, 0, 0, 0}},                        // 0x2A left Shift
    {VK_OEM_5, {0x5C, 0x7C, 0x1C, 0}},               // 0x2B backslash
    {'Z', {0x7A, 0x5A, 0x1A, 0x2C00}},               // 0x2C Z
    {'X', {0x78, 0x58, 0x18, 0x2D00}},               // 0x2D X
    {'C', {0x63, 0x43, 0x03, 0x2E00}},               // 0x2E C
    {'V', {0x76, 0x56, 0x16, 0x2F00}},               // 0x2F V
    {'B', {0x62, 0x42, 0x02, 0x3000}},               // 0x30 B
    {'N', {0x6E, 0x4E, 0x0E, 0x3100}},               // 0x31 N
    {'M', {0x6D, 0x4D, 0x0D, 0x3200}},               // 0x32 M
    {VK_OEM_COMMA, {0x2C, 0x3C, 0, 0x3300}},         // 0x33 ,
    {VK_OEM_PERIOD, {0x2E, 0x3E, 0, 0x3400}},        // 0x34 .
    {VK_OEM_2, {0x2F, 0x3F, 0, 0x3500}},             // 0x35 /
    {VK_SHIFT, {0, 0, 0, 0}},                        // 0x36 right Shift
    {VK_MULTIPLY, {0x2A, 0, 0x72, 0}},               // 0x37 keypad *
    {VK_MENU, {0, 0, 0, 0}},                         // 0x38 Alt
    {VK_SPACE, {0x20, 0x20, 0x20, 0x20}},            // 0x39 Space
    {VK_CAPITAL, {0, 0, 0, 0}},                      // 0x3A Caps Lock
    {VK_F1 + 0, {0x3B00, 0x5400, 0x5E00, 0x6800}},   // 0x3B F1
    {VK_F1 + 1, {0x3C00, 0x5500, 0x5F00, 0x6900}},   // 0x3C F2
    {VK_F1 + 2, {0x3D00, 0x5600, 0x6000, 0x6A00}},   // 0x3D F3
    {VK_F1 + 3, {0x3E00, 0x5700, 0x6100, 0x6B00}},   // 0x3E F4
    {VK_F1 + 4, {0x3F00, 0x5800, 0x6200, 0x6C00}},   // 0x3F F5
    {VK_F1 + 5, {0x4000, 0x5900, 0x6300, 0x6D00}},   // 0x40 F6
    {VK_F1 + 6, {0x4100, 0x5A00, 0x6400, 0x6E00}},   // 0x41 F7
    {VK_F1 + 7, {0x4200, 0x5B00, 0x6500, 0x6F00}},   // 0x42 F8
    {VK_F1 + 8, {0x4300, 0x5C00, 0x6600, 0x7000}},   // 0x43 F9
    {VK_F1 + 9, {0x4400, 0x5D00, 0x6700, 0x7100}},   // 0x44 F10
    {VK_NUMLOCK, {0, 0, 0, 0}},                      // 0x45 Num Lock
    {VK_SCROLL, {0, 0, 0, 0}},                       // 0x46 Scroll Lock
    {VK_HOME, {0x4700, 0x37, 0x7700, 0}},            // 0x47 keypad 7 / Home
    {VK_UP, {0x4800, 0x38, 0x8D00, 0}},              // 0x48 keypad 8 / Up
    {VK_PRIOR, {0x4900, 0x39, 0x8400, 0}},           // 0x49 keypad 9 / Page Up
    {VK_SUBTRACT, {0, 0x2D, 0, 0}},                  // 0x4A keypad -
    {VK_LEFT, {0x4B00, 0x34, 0x7300, 0}},            // 0x4B keypad 4 / Left
    {VK_CLEAR, {0x4C00, 0x35, 0x8F00, 0x4C00}},      // 0x4C keypad 5
    {VK_RIGHT, {0x4D00, 0x36, 0x7400, 0}},           // 0x4D keypad 6 / Right
    {VK_ADD, {0, 0x2B, 0, 0}},                       // 0x4E keypad +
    {VK_END, {0x4F00, 0x31, 0x7500, 0}},             // 0x4F keypad 1 / End
    {VK_DOWN, {0x5000, 0x32, 0x9100, 0}},            // 0x50 keypad 2 / Down
    {VK_NEXT, {0x5100, 0x33, 0x7600, 0}},            // 0x51 keypad 3 / Page Down
    {VK_INSERT, {0x5200, 0x30, 0x9200, 0}},          // 0x52 keypad 0 / Insert
    {VK_DELETE, {0x5300, 0x2E, 0x9300, 0}},          // 0x53 keypad . / Delete
    {0, {0, 0, 0, 0}},                               // 0x54
    {0, {0, 0, 0, 0}},                               // 0x55
    {0, {0, 0, 0, 0}},                               // 0x56
    {VK_F11 + 0, {0x8500, 0x8700, 0x8900, 0x8B00}},  // 0x57 F11
    {VK_F11 + 1, {0x8600, 0x8800, 0x8A00, 0x8C00}},  // 0x58 F12
}};

const std::array<EnhancedKeyRow, 12> EnhancedKeyTable = {{
    {0x1C, VK_RETURN, {0x0D, 0x0D, 0x0A, 0xA600}},        // keypad Enter
    {0x35, VK_DIVIDE, {0x2F, 0x3F, 0x9500, 0xA400}},      // keypad /
    {0x47, VK_HOME, {0x4700, 0x4700, 0x7700, 0x9700}},    // Home
    {0x48, VK_UP, {0x4800, 0x4800, 0x8D00, 0x9800}},      // Up
    {0x49, VK_PRIOR, {0x4900, 0x4900, 0x8400, 0x9900}},   // Page Up
    {0x4B, VK_LEFT, {0x4B00, 0x4B00, 0x7300, 0x9B00}},    // Left
    {0x4D, VK_RIGHT, {0x4D00, 0x4D00, 0x7400, 0x9D00}},   // Right
    {0x4F, VK_END, {0x4F00, 0x4F00, 0x7500, 0x9F00}},     // End
    {0x50, VK_DOWN, {0x5000, 0x5000, 0x9100, 0xA000}},    // Down
    {0x51, VK_NEXT, {0x5100, 0x5100, 0x7600, 0xA100}},    // Page Down
    {0x52, VK_INSERT, {0x5200, 0x5200, 0x9200, 0xA200}},  // Insert
    {0x53, VK_DELETE, {0x5300, 0x5300, 0x9300, 0xA300}},  // Delete
}};

namespace {

// The character of a table value, 0 for none.
constexpr char characterIn(std::uint16_t value) {
    return value <= 0xFF ? static_cast<char>(value) : '\0';
}

// The keys of the main block: the scan codes below the keypad's, the keypad
// * (0x37) left out.
constexpr bool inMainBlock(std::size_t scanCode) {
    return scanCode < 0x37 || scanCode == 0x39;
}

// The keypad with Num Lock on: the virtual key each key reports then, by its
// scan code; keypad / is an enhanced key.
struct KeypadKey {
    WORD virtualKey;
    WORD scanCode;
};
constexpr std::array<KeypadKey, 15> KeypadKeys = {{
    {VK_NUMPAD0 + 0, 0x52},
    {VK_NUMPAD0 + 1, 0x4F},
    {VK_NUMPAD0 + 2, 0x50},
    {VK_NUMPAD0 + 3, 0x51},
    {VK_NUMPAD0 + 4, 0x4B},
    {VK_NUMPAD0 + 5, 0x4C},
    {VK_NUMPAD0 + 6, 0x4D},
    {VK_NUMPAD0 + 7, 0x47},
    {VK_NUMPAD0 + 8, 0x48},
    {VK_NUMPAD0 + 9, 0x49},
    {VK_MULTIPLY, 0x37},
    {VK_ADD, 0x4E},
    {VK_SUBTRACT, 0x4A},
    {VK_DECIMAL, 0x53},
    {VK_DIVIDE, 0x35},
}};

// What a keypad key types with Num Lock on: the key's own character where
// it has one alone, else the one it has with Shift (the digits and the full
// stop, which Shift gives with Num Lock off).
char keypadCharacter(const KeypadKey& key) {
    const auto enhanced = [&key] {
        for (const EnhancedKeyRow& row : EnhancedKeyTable) {
            if (row.scanCode == key.scanCode) return row.codes;
        }
        return KeyCodes{};
    };
    const KeyCodes codes =
        key.virtualKey == VK_DIVIDE ? enhanced() : ScanCodeTable[key.scanCode].codes;
    const char alone = characterIn(codes[Normal]);
    return alone != '\0' ? alone : characterIn(codes[Shift]);
}

}  // namespace

std::optional<KeyStroke> keyFor(char character) {
    if (character < 0x20 || character > 0x7E) return std::nullopt;
    for (std::size_t scanCode = 0; scanCode < ScanCodeTable.size(); ++scanCode) {
        if (!inMainBlock(scanCode)) continue;
        const ScanCodeRow& row = ScanCodeTable[scanCode];
        const auto code = static_cast<WORD>(scanCode);
        if (characterIn(row.codes[Normal]) == character) {
            return KeyStroke{row.virtualKey, code, false};
        }
        if (characterIn(row.codes[Shift]) == character) {
            return KeyStroke{row.virtualKey, code, true};
        }
    }
    return std::nullopt;
}

std::optional<KeyStroke> keypadKeyFor(char character) {
    for (const KeypadKey& key : KeypadKeys) {
        if (keypadCharacter(key) == character)
            return KeyStroke{key.virtualKey, key.scanCode, false};
    }
    return std::nullopt;
}

UINT characterOf(UINT virtualKey) {
    char c = '\0';
    for (const KeypadKey& key : KeypadKeys) {
        if (key.virtualKey == virtualKey) c = keypadCharacter(key);
    }
    for (const ScanCodeRow& row : ScanCodeTable) {
        if (c == '\0' && row.virtualKey == virtualKey) c = characterIn(row.codes[Normal]);
    }
    return static_cast<UINT>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c));
}

}  // namespace platform::us_keyboard
