/*
 * Turns key codes and script text into console key records and feeds them to a simulated console
 * one key at a time. In a script, plain bytes become bare character records, while braced names go
 * through a fixed list, the Alt+digits form and then the extended key table. The lookup by code
 * searches the same table, so both routes give an extended key identical records. Typist queues
 * the results, and its sleep hook moves one key's records into the console's pending input at each
 * sleep.
 */
#include "support/key_script.h"

#include <stdexcept>
#include <string>

using namespace platform;

namespace {

constexpr DWORD LeftAlt = 0x0002;
constexpr DWORD LeftCtrl = 0x0008;
constexpr DWORD EnhancedKey = 0x0100;
constexpr WORD VkMenu = 0x12;
constexpr WORD AltScanCode = 0x38;
constexpr WORD VkNumpad0 = 0x60;

INPUT_RECORD keyEvent(bool down, WORD virtualKey, WORD scanCode, unsigned char character,
                      DWORD state) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down ? 1 : 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = scanCode;
    key.uChar.AsciiChar = static_cast<char>(character);
    key.dwControlKeyState = state;
    return record;
}

// Gives the key-down record alone, with no release after it; only the Alt+keypad composition needs
// releases.
KeyRecords press(WORD virtualKey, WORD scanCode, unsigned char character, DWORD state = 0) {
    return {keyEvent(true, virtualKey, scanCode, character, state)};
}

// A key that delivers a character and no key of the tables' own.
KeyRecords characterKey(unsigned char character) {
    return press(0, 0, character);
}

// Alt held, the digits typed on the keypad (Num Lock on), Alt released; the
// console delivers the composed character with the release of Alt.
KeyRecords altKeypad(std::string_view digits) {
    // Indexed by the digit itself, because the keypad's scan codes do not run in digit order: 0 is
    // 0x52 and 7 is 0x47.
    static constexpr WORD keypadScanCodes[] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                               0x4C, 0x4D, 0x47, 0x48, 0x49};
    KeyRecords records = {keyEvent(true, VkMenu, AltScanCode, 0, LeftAlt)};
    unsigned number = 0;
    for (const char digit : digits) {
        const auto d = static_cast<WORD>(digit - '0');
        const auto virtualKey = static_cast<WORD>(VkNumpad0 + d);
        records.push_back(keyEvent(true, virtualKey, keypadScanCodes[d], 0, LeftAlt));
        records.push_back(keyEvent(false, virtualKey, keypadScanCodes[d], 0, LeftAlt));
        // Digits build a decimal number of which only the low byte is delivered: "256" goes 2, 25,
        // 256 and ends as character 0. Each digit also indexes the scan code table, so the caller
        // must pass nothing but 0 to 9.
        number = number * 10 + d;
    }
    // Alt is already up in its own release record, hence the state 0.
    records.push_back(keyEvent(false, VkMenu, AltScanCode, static_cast<unsigned char>(number), 0));
    return records;
}

struct ExtendedKey {
    std::string_view name;
    KeyCode code;
    WORD virtualKey;
    WORD scanCode;
    DWORD state;
};

// AltF4 has the virtual key and scan code of F4; only the Alt state and the resulting code tell
// them apart.
constexpr ExtendedKey extendedKeys[] = {
    {"Home", extendedKey(0x47), 0x24, 0x47, EnhancedKey},
    {"Up", extendedKey(0x48), 0x26, 0x48, EnhancedKey},
    {"PageUp", extendedKey(0x49), 0x21, 0x49, EnhancedKey},
    {"Left", extendedKey(0x4B), 0x25, 0x4B, EnhancedKey},
    {"Right", extendedKey(0x4D), 0x27, 0x4D, EnhancedKey},
    {"End", extendedKey(0x4F), 0x23, 0x4F, EnhancedKey},
    {"Down", extendedKey(0x50), 0x28, 0x50, EnhancedKey},
    {"PageDown", extendedKey(0x51), 0x22, 0x51, EnhancedKey},
    {"Insert", extendedKey(0x52), 0x2D, 0x52, EnhancedKey},
    {"Delete", extendedKey(0x53), 0x2E, 0x53, EnhancedKey},
    {"F1", extendedKey(0x3B), 0x70, 0x3B, 0},
    {"F2", extendedKey(0x3C), 0x71, 0x3C, 0},
    {"F3", extendedKey(0x3D), 0x72, 0x3D, 0},
    {"F4", extendedKey(0x3E), 0x73, 0x3E, 0},
    {"F5", extendedKey(0x3F), 0x74, 0x3F, 0},
    {"F6", extendedKey(0x40), 0x75, 0x40, 0},
    {"F7", extendedKey(0x41), 0x76, 0x41, 0},
    {"F8", extendedKey(0x42), 0x77, 0x42, 0},
    {"F9", extendedKey(0x43), 0x78, 0x43, 0},
    {"F10", extendedKey(0x44), 0x79, 0x44, 0},
    {"AltF4", extendedKey(0x6B), 0x73, 0x3E, LeftAlt},
};

KeyRecords namedKey(std::string_view name) {
    if (name == "Enter") return press(0x0D, 0x1C, 13);
    if (name == "CtrlEnter") return press(0x0D, 0x1C, 10, LeftCtrl);
    if (name == "Backspace") return press(0x08, 0x0E, 8);
    if (name == "CtrlBackspace") return press(0x08, 0x0E, 0x7F, LeftCtrl);
    if (name == "Tab") return press(0x09, 0x0F, 9);
    if (name == "Esc") return press(0x1B, 0x01, 27);
    // At least one digit must follow the plus sign. "AltF4" has no plus sign and so falls through
    // to the table.
    if (name.substr(0, 4) == "Alt+" && name.size() > 4 &&
        name.find_first_not_of("0123456789", 4) == std::string_view::npos) {
        return altKeypad(name.substr(4));
    }
    for (const ExtendedKey& key : extendedKeys) {
        if (key.name == name) return press(key.virtualKey, key.scanCode, 0, key.state);
    }
    // An empty name, from "{}" in a script, ends here too.
    throw std::invalid_argument("no key named " + std::string(name));
}

}  // namespace

KeyRecords keyRecords(KeyCode code) {
    // Carries the character with virtual key 0, so code 13 gives a different record from {Enter},
    // which has the key's own codes.
    if (code >= 1 && code <= 255) return characterKey(static_cast<unsigned char>(code));
    // 256 wraps to 0 in the byte that the release of Alt delivers.
    if (code == 0) return altKeypad("256");
    for (const ExtendedKey& key : extendedKeys) {
        if (key.code == code) return press(key.virtualKey, key.scanCode, 0, key.state);
    }
    return {};
}

std::vector<KeyRecords> keyScript(std::string_view script) {
    std::vector<KeyRecords> keys;
    for (std::size_t i = 0; i < script.size(); ++i) {
        // At the end of the script substr gives just "{", so a lone last brace counts as an
        // unclosed name. A "}" outside a name is an ordinary character.
        if (script[i] != '{' || script.substr(i, 2) == "{{") {
            keys.push_back(characterKey(static_cast<unsigned char>(script[i])));
            // Skips the second brace of "{{"; a single "{" never gets into this branch.
            if (script[i] == '{') ++i;
            continue;
        }
        const std::size_t close = script.find('}', i);
        if (close == std::string_view::npos) throw std::invalid_argument("an unclosed key name");
        keys.push_back(namedKey(script.substr(i + 1, close - i - 1)));
        i = close;
    }
    return keys;
}

void Typist::type(std::string_view script) {
    // The whole script is parsed before the first key is queued, so a bad name throws with the
    // queue and the hook unchanged.
    for (KeyRecords& key : keyScript(script)) keys_.push_back(std::move(key));
    // The hook works on this object's queue, so keys added by a later call are delivered by it as
    // well. The empty check comes before the wait is recorded, which leaves one entry in waits_
    // for each key delivered.
    console_.onSleep = [this] {
        if (keys_.empty()) {
            throw std::runtime_error("the program waits for a key, and no key is left to type");
        }
        waits_.push_back(Wait{console_.cursor, console_.cursorInfo.bVisible != 0});
        for (const INPUT_RECORD& record : keys_.front()) console_.pendingInput.push_back(record);
        keys_.pop_front();
    };
}
