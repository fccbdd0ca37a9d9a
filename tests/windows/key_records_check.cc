// Key records as some console hosts deliver them, without a scan code,
// written into this program's own console input and taken back through the
// Windows platform layer and the key queue: each must come out as its key.
// Standard input must be a console (under wine: a terminal). Ends with status
// 0, or says on standard error what came out instead and ends with status 1.
//
// platform.h and keyboard.h come before <windows.h>, whose constants are
// macros of the same names.
#include "console/keyboard.h"
#include "platform/platform.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

namespace {

struct Case {
    const char* name;
    WORD virtualKey;
    WORD scanCode;
    char character;
    DWORD state;
    KeyCode key;
};

// Grey keys with and without the enhanced-key bit, function keys, and
// combinations whose code comes from the scan code although the console
// delivers a character; and a key that comes with a scan code but without a
// virtual-key code, which keeps its scan code.
const std::array<Case, 10> Cases = {{
    {"Up", VK_UP, 0, 0, 0, keys::Up},
    {"Down (grey)", VK_DOWN, 0, 0, ENHANCED_KEY, keys::Down},
    {"Home (grey)", VK_HOME, 0, 0, ENHANCED_KEY, keys::Home},
    {"End", VK_END, 0, 0, 0, keys::End},
    {"Delete (grey)", VK_DELETE, 0, 0, ENHANCED_KEY, keys::Delete},
    {"Insert", VK_INSERT, 0, 0, 0, keys::Insert},
    {"F1", VK_F1, 0, 0, 0, keys::F1},
    {"Shift+Tab", VK_TAB, 0, '\t', SHIFT_PRESSED, extendedKey(0x0F)},
    {"Alt+A", 'A', 0, 'a', LEFT_ALT_PRESSED, extendedKey(0x1E)},
    {"Left, scan code only", 0, 0x4B, 0, 0, keys::Left},
}};

INPUT_RECORD keyRecord(const Case& c, bool down) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = c.virtualKey;
    key.wVirtualScanCode = c.scanCode;
    key.uChar.AsciiChar = c.character;
    key.dwControlKeyState = c.state;
    return record;
}

// The key's text as takeKeyText gives it, its bytes in hexadecimal.
std::string hexText(const std::string& text) {
    if (text.empty()) return "no key";
    std::string hex;
    for (const char byte : text) {
        std::array<char, 4> digits{};
        std::snprintf(digits.data(), digits.size(), "%02x ", static_cast<unsigned char>(byte));
        hex += digits.data();
    }
    hex.pop_back();
    return hex;
}

std::string textOf(KeyCode key) {
    if (key <= 0xFF) return std::string(1, static_cast<char>(key));
    return {'\xFF', static_cast<char>(key >> 8)};
}

}  // namespace

int main() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    std::vector<INPUT_RECORD> records;
    records.reserve(2 * Cases.size());
    for (const Case& c : Cases) {
        records.push_back(keyRecord(c, true));
        records.push_back(keyRecord(c, false));
    }
    ::DWORD written = 0;
    if (!::WriteConsoleInputA(input, records.data(), static_cast<::DWORD>(records.size()),
                              &written)) {
        std::fprintf(stderr, "cannot write into the console input (error %lu)\n", ::GetLastError());
        return 1;
    }

    // The console may hand the records on a little later than the write
    // returns.
    platform::install(platform::native());
    std::vector<std::string> taken;
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    while (taken.size() < Cases.size() && ::GetTickCount64() < deadline) {
        if (isKeyPending()) {
            taken.push_back(takeKeyText());
        } else {
            ::Sleep(10);
        }
    }

    std::vector<std::string> expected;
    expected.reserve(Cases.size());
    for (const Case& c : Cases) expected.push_back(textOf(c.key));
    if (taken == expected) return 0;
    std::fprintf(stderr, "the keys, in order: expected, then taken\n");
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        std::fprintf(stderr, "%-22s %-8s %s\n", Cases[i].name, hexText(expected[i]).c_str(),
                     i < taken.size() ? hexText(taken[i]).c_str() : "no key");
    }
    return 1;
}
