// Every key capability of the common terminal types, as the system's terminfo
// database describes them, through the key decoder and the key translation:
// each must come out as the key a Windows console gives for the same
// physical key and modifiers on the US layout. The database is read with
// infocmp; a missing infocmp or entry fails the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "platform/posix/codec/key_decoder.h"
#include "platform/posix/platform-posix.h"
#include "support/program_state.h"

namespace platform {
namespace {

using Time = KeyDecoder::Time;

constexpr DWORD Shift = SHIFT_PRESSED;
constexpr DWORD Ctrl = LEFT_CTRL_PRESSED;
constexpr DWORD Alt = LEFT_ALT_PRESSED;
constexpr DWORD Enhanced = ENHANCED_KEY;
constexpr DWORD Modifiers = Shift | Ctrl | Alt;

// The terminal types. The database has no entry named xterm-kitty or foot
// (those come with the terminals themselves): kitty and foot+base are its
// entries for the two.
const std::vector<std::string> terminalTypes = {
    "xterm",
    "xterm-256color",
    "tmux",
    "tmux-256color",
    "screen",
    "screen-256color",
    "linux",
    "rxvt-unicode",
    "rxvt-unicode-256color",
    "vt100",
    "vt220",
    "putty",
    "putty-256color",
    "st",
    "st-256color",
    "alacritty",
    "kitty",
    "foot+base",
    "vte-256color",
    "konsole",
};

// A press as the Windows console reports it.
struct WindowsKey {
    WORD virtualKey;
    WORD scanCode;
    unsigned char character;
    DWORD state;

    WindowsKey with(DWORD modifiers) const {
        return {virtualKey, scanCode, character, state | modifiers};
    }
};

constexpr WindowsKey Up{0x26, 0x48, 0, Enhanced};
constexpr WindowsKey Down{0x28, 0x50, 0, Enhanced};
constexpr WindowsKey Left{0x25, 0x4B, 0, Enhanced};
constexpr WindowsKey Right{0x27, 0x4D, 0, Enhanced};
constexpr WindowsKey Home{0x24, 0x47, 0, Enhanced};
constexpr WindowsKey End{0x23, 0x4F, 0, Enhanced};
constexpr WindowsKey Insert{0x2D, 0x52, 0, Enhanced};
constexpr WindowsKey Delete{0x2E, 0x53, 0, Enhanced};
constexpr WindowsKey PageUp{0x21, 0x49, 0, Enhanced};
constexpr WindowsKey PageDown{0x22, 0x51, 0, Enhanced};
constexpr WindowsKey Backspace{0x08, 0x0E, 0x08, 0};
constexpr WindowsKey BackTab{0x09, 0x0F, 0x09, Shift};
constexpr WindowsKey KeypadEnter{0x0D, 0x1C, 0x0D, Enhanced};
constexpr WindowsKey CtrlZ{'Z', 0x2C, 0x1A, Ctrl};

WindowsKey functionKey(int n) {
    return {static_cast<WORD>(0x70 + n - 1), static_cast<WORD>(n <= 10 ? 0x3A + n : 0x4C + n), 0,
            0};
}

// The keys of the numeric keypad. A keypad key gives one record with Num
// Lock on and another with it off; a terminal's bytes may stand for either.
struct KeypadKey {
    WindowsKey numLockOn;
    WindowsKey numLockOff;
};

KeypadKey keypad(char key) {
    switch (key) {
        case '7': return {{0x67, 0x47, '7', 0}, {0x24, 0x47, 0, 0}};
        case '8': return {{0x68, 0x48, '8', 0}, {0x26, 0x48, 0, 0}};
        case '9': return {{0x69, 0x49, '9', 0}, {0x21, 0x49, 0, 0}};
        case '4': return {{0x64, 0x4B, '4', 0}, {0x25, 0x4B, 0, 0}};
        case '5': return {{0x65, 0x4C, '5', 0}, {0x0C, 0x4C, 0, 0}};
        case '6': return {{0x66, 0x4D, '6', 0}, {0x27, 0x4D, 0, 0}};
        case '1': return {{0x61, 0x4F, '1', 0}, {0x23, 0x4F, 0, 0}};
        case '2': return {{0x62, 0x50, '2', 0}, {0x28, 0x50, 0, 0}};
        case '3': return {{0x63, 0x51, '3', 0}, {0x22, 0x51, 0, 0}};
        case '0': return {{0x60, 0x52, '0', 0}, {0x2D, 0x52, 0, 0}};
        case '.': return {{0x6E, 0x53, '.', 0}, {0x2E, 0x53, 0, 0}};
        case '+': return {{0x6B, 0x4E, '+', 0}, {0x6B, 0x4E, '+', 0}};
        case '-': return {{0x6D, 0x4A, '-', 0}, {0x6D, 0x4A, '-', 0}};
        case '*': return {{0x6A, 0x37, '*', 0}, {0x6A, 0x37, '*', 0}};
        case '/': return {{0x6F, 0x35, '/', Enhanced}, {0x6F, 0x35, '/', Enhanced}};
        default: break;
    }
    ADD_FAILURE() << "no keypad key " << key;
    return {};
}

// What a capability stands for: one key, or a keypad key in either Num Lock
// state; none for a capability that is no key.
struct Expected {
    std::vector<WindowsKey> keys;
};

Expected one(WindowsKey key) {
    return {{key}};
}

Expected keypadExpected(char key) {
    const KeypadKey k = keypad(key);
    return {{k.numLockOn, k.numLockOff}};
}

// The xterm modifier number of a capability name's suffix (kLFT5: Ctrl):
// 2 Shift, 3 Alt, 4 Alt+Shift, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt.
std::optional<DWORD> suffixModifiers(std::string_view suffix) {
    if (suffix.empty()) return Shift;  // kLFT alone is the shifted key
    if (suffix.size() != 1 || suffix[0] < '2' || suffix[0] > '7') return std::nullopt;
    const int bits = suffix[0] - '1';
    return ((bits & 1) ? Shift : 0) | ((bits & 2) ? Alt : 0) | ((bits & 4) ? Ctrl : 0);
}

// The Windows key of a capability name, from the meaning terminfo gives the
// name on a PC keyboard.
std::optional<Expected> expectedByName(const std::string& name) {
    static const std::map<std::string, WindowsKey> plain = {
        {"kcuu1", Up},
        {"kcud1", Down},
        {"kcub1", Left},
        {"kcuf1", Right},
        {"khome", Home},
        {"kend", End},
        {"kich1", Insert},
        {"kdch1", Delete},
        {"kpp", PageUp},
        {"knp", PageDown},
        // The vt220 editing keys Find and Select send what Home and End send
        // on a PC keyboard.
        {"kfnd", Home},
        {"kslt", End},
        {"kbs", Backspace},
        {"kcbt", BackTab},
        {"kcbt2", BackTab},
        {"kent", KeypadEnter},
        {"kspd", CtrlZ},
        // Scrolling one line forward and back: Shift+Down and Shift+Up.
        {"kind", Down.with(Shift)},
        {"kri", Up.with(Shift)},
        // The editing functions of st's keys: delete and insert a line, clear
        // the screen, leave insert mode, clear to the end of the screen and
        // of the line.
        {"kdl1", Delete.with(Shift)},
        {"kil1", Insert.with(Ctrl)},
        {"kclr", Delete.with(Ctrl)},
        {"krmir", Insert.with(Shift)},
        {"ked", End.with(Ctrl)},
        {"kel", End.with(Shift)},
        // The vt220's Help and Do: its F15 and F16, which a PC keyboard
        // sends as Shift+F5 and Shift+F6 in the vt220's numbering.
        {"khlp", functionKey(5).with(Shift)},
        {"krdo", functionKey(6).with(Shift)},
    };
    if (const auto found = plain.find(name); found != plain.end()) return one(found->second);

    // The keypad: the 3x3 block of 7 8 9 / 4 5 6 / 1 2 3 as a1 to c3, Begin
    // as its centre, and the keys by their names.
    static const std::map<std::string, char> keypadKeys = {
        {"ka1", '7'},   {"ka2", '8'},   {"ka3", '9'},   {"kb1", '4'},   {"kb2", '5'},
        {"kb3", '6'},   {"kc1", '1'},   {"kc2", '2'},   {"kc3", '3'},   {"kbeg", '5'},
        {"kp1", '1'},   {"kp2", '2'},   {"kp3", '3'},   {"kp4", '4'},   {"kp5", '5'},
        {"kp6", '6'},   {"kp7", '7'},   {"kp8", '8'},   {"kp9", '9'},   {"kpZRO", '0'},
        {"kpDOT", '.'}, {"kpADD", '+'}, {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'},
    };
    if (const auto found = keypadKeys.find(name); found != keypadKeys.end()) {
        return keypadExpected(found->second);
    }
    if (name == "kBEG") return one(keypad('5').numLockOff.with(Shift));
    // A keypad comma exists on no PC keyboard of the US layout; the Windows
    // console reports the separator key of the layouts that have one.
    if (name == "kpCMA") return one({0x6C, 0x7E, ',', 0});
    // Num Lock changes a state and types nothing.
    if (name == "kpNUM") return one({0x90, 0x45, 0, Enhanced});

    // Function keys: F1 to F12, then with Shift (13 to 24), Ctrl (25 to 36),
    // Ctrl+Shift (37 to 48), Alt (49 to 60) and Alt+Shift (61 to 63).
    if (name.size() > 2 && name.compare(0, 2, "kf") == 0) {
        const int n = std::stoi(name.substr(2));
        if (n < 1 || n > 63) return std::nullopt;
        static constexpr DWORD groups[] = {0, Shift, Ctrl, Ctrl | Shift, Alt, Alt | Shift};
        return one(functionKey((n - 1) % 12 + 1).with(groups[(n - 1) / 12]));
    }

    // The cursor and editing keys with modifiers: kUP, kDN5, kLFT3, kDC6...
    static const std::map<std::string, WindowsKey> modified = {
        {"kUP", Up},      {"kDN", Down},      {"kLFT", Left},  {"kRIT", Right},
        {"kHOM", Home},   {"kEND", End},      {"kIC", Insert}, {"kDC", Delete},
        {"kPRV", PageUp}, {"kNXT", PageDown}, {"kFND", Home},
    };
    const std::size_t digits = name.find_first_of("0123456789");
    const std::string base = name.substr(0, digits);
    const auto key = modified.find(base);
    if (key == modified.end()) return std::nullopt;
    const auto modifiers =
        suffixModifiers(digits == std::string::npos ? "" : std::string_view(name).substr(digits));
    if (!modifiers) return std::nullopt;
    return one(key->second.with(*modifiers));
}

bool among(const std::string& type, std::initializer_list<const char*> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The entries that give a name to another key than the one above.
std::optional<Expected> expectedOfTerminal(const std::string& type, const std::string& name) {
    // The vt100 has no F5 to F10, and its entry names keys of its keypad so;
    // its 3x3 block is the keypad's lower rows (1 2 3 / 0 .). Its comma key
    // stands where a PC keypad has +. PuTTY keeps the vt100's naming.
    if (among(type, {"vt100", "putty", "putty-256color"})) {
        static const std::map<std::string, char> vt100Keypad = {
            {"ka1", '1'}, {"ka3", '3'}, {"kb2", '2'}, {"kc1", '0'}, {"kc3", '.'}, {"kf0", '9'},
        };
        if (const auto found = vt100Keypad.find(name); found != vt100Keypad.end()) {
            return keypadExpected(found->second);
        }
    }
    if (type == "vt100") {
        static const std::map<std::string, char> functionKeypad = {
            {"kf5", '4'}, {"kf6", '5'}, {"kf7", '6'}, {"kf8", '+'}, {"kf9", '7'}, {"kf10", '8'},
        };
        if (const auto found = functionKeypad.find(name); found != functionKeypad.end()) {
            return keypadExpected(found->second);
        }
    }
    // Terminals numbered as the vt220 is put F11 and F12 on Shift+F1 and
    // Shift+F2 (and on F11 and F12) and F13 to F20 on Shift+F3 to Shift+F10.
    if (among(type, {"linux", "rxvt-unicode", "rxvt-unicode-256color", "vt220", "putty",
                     "putty-256color"})) {
        static const std::map<std::string, int> shifted = {
            {"kf13", 3}, {"kf14", 4}, {"kf15", 5}, {"kf16", 6},
            {"kf17", 7}, {"kf18", 8}, {"kf19", 9}, {"kf20", 10},
        };
        if (const auto found = shifted.find(name); found != shifted.end()) {
            return one(functionKey(found->second).with(Shift));
        }
    }
    // rxvt clears to the end of the line with Ctrl+End.
    if (among(type, {"rxvt-unicode", "rxvt-unicode-256color"}) && name == "kel") {
        return one(End.with(Ctrl));
    }
    return expectedByName(name);
}

struct Capability {
    std::string name;
    std::string bytes;
};

// The capabilities that deliberately decode to another key than the one the
// terminal means, or to none, and why.
struct Exception {
    std::vector<std::string> types;  // empty: every type
    std::string name;
    std::string bytes;                    // empty: whatever the entry gives
    std::optional<WindowsKey> decodesAs;  // none: decodes to nothing
    std::string reason;
};

const std::vector<Exception> exceptions = {
    {{},
     "kmous",
     "\x1b[<",
     std::nullopt,
     "the start of a mouse report, which comes only after a program turns mouse reporting on; "
     "this one never does"},
    {{},
     "kmous",
     "\x1b[M",
     Delete.with(Ctrl),
     "the start of a mouse report in the older form, never asked for either; the same bytes "
     "are st's Ctrl+Delete"},
    {{"putty", "putty-256color"},
     "kpNUM",
     "",
     functionKey(1),
     "PuTTY's keypad sends the vt100's PF1 to PF4 for Num Lock, /, * and - only in application "
     "keypad mode, which the program never turns on; the same bytes are F1 to F4 of most "
     "terminals"},
    {{"putty", "putty-256color"}, "kpDIV", "", functionKey(2), "as kpNUM"},
    {{"putty", "putty-256color"}, "kpMUL", "", functionKey(3), "as kpNUM"},
    {{"putty", "putty-256color"}, "kpSUB", "", functionKey(4), "as kpNUM"},
    {{"putty", "putty-256color"},
     "kri",
     "",
     Up,
     "PuTTY sends Ctrl+Up as the normal-mode Up while the cursor keys are in application mode; "
     "those bytes are plain Up in every terminal in normal mode"},
    {{"putty", "putty-256color"}, "kind", "", Down, "as kri, for Ctrl+Down"},
    {{"xterm", "xterm-256color"},
     "kpCMA",
     "",
     keypad('+').numLockOn,
     "a PC keypad has no comma; the key at the vt100's comma, which PuTTY and others send with "
     "these bytes, is keypad +"},
};

const Exception* exceptionFor(const std::string& type, const Capability& cap) {
    for (const Exception& e : exceptions) {
        if (e.name == cap.name && (e.bytes.empty() || e.bytes == cap.bytes) &&
            (e.types.empty() || std::find(e.types.begin(), e.types.end(), type) != e.types.end())) {
            return &e;
        }
    }
    return nullptr;
}

// The byte of the backslash escape whose letter or digits begin at text[i];
// leaves i on the escape's last character.
char escaped(std::string_view text, std::size_t& i) {
    if (text[i] >= '0' && text[i] <= '7') {
        // Up to three octal digits; \0 stands for the null byte, written 0x80.
        int value = 0;
        const std::size_t end = std::min(text.size(), i + 3);
        for (; i < end && text[i] >= '0' && text[i] <= '7'; ++i)
            value = value * 8 + (text[i] - '0');
        --i;
        return static_cast<char>(value == 0 ? 0x80 : value);
    }
    constexpr std::string_view letters = "Eenlrtbfs";
    constexpr std::string_view bytes = "\x1b\x1b\n\n\r\t\b\f ";
    const std::size_t letter = letters.find(text[i]);
    return letter == std::string_view::npos ? text[i] : bytes[letter];  // \\ \^ \, \: as such
}

// A capability string as terminfo writes it, as bytes.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == '?' ? '\x7f' : static_cast<char>(next & 0x1F);
        } else if (c == '\\' && i + 1 < text.size()) {
            out += escaped(text, ++i);
        } else {
            out += c;
        }
    }
    return out;
}

// The key capabilities of a terminal type, extended ones included; none when
// infocmp or the entry is missing.
std::optional<std::vector<Capability>> keyCapabilities(const std::string& type) {
    const std::string command = "infocmp -1x '" + type + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        output.append(buffer, got);
    }
    if (pclose(pipe.release()) != 0) return std::nullopt;

    std::vector<Capability> caps;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string_view line = std::string_view(output).substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == '\t' || line.front() == ' '))
            line.remove_prefix(1);
        if (line.empty() || line.front() != 'k' || line.back() != ',') continue;
        line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        caps.push_back({std::string(line.substr(0, equals)), unescape(line.substr(equals + 1))});
    }
    return caps;
}

// The key capabilities of each common terminal that infocmp knows, and the
// names of those it does not: a fresh machine has the entries of the package
// ncurses-base only, and the test checks the rest before it reports itself
// skipped.
struct TerminalEntries {
    std::vector<std::pair<std::string, std::vector<Capability>>> found;
    std::string missing;
};

TerminalEntries terminalEntries() {
    TerminalEntries entries;
    for (const std::string& type : terminalTypes) {
        if (auto caps = keyCapabilities(type)) {
            entries.found.emplace_back(type, std::move(*caps));
        } else {
            entries.missing += (entries.missing.empty() ? "" : ", ") + type;
        }
    }
    return entries;
}

class KeyDecoderTerminfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const auto posix = createPosixPlatform(-1, -1);
        install(*posix);
    }

    // The records of the bytes, once every wait has run out.
    static std::vector<INPUT_RECORD> decode(const std::string& bytes) {
        KeyDecoder decoder(true);
        decoder.feed(bytes, Time{0});
        if (const auto due = decoder.deadline()) decoder.expire(*due);
        return {decoder.records().begin(), decoder.records().end()};
    }

    static INPUT_RECORD recordOf(const WindowsKey& key) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        event.bKeyDown = 1;
        event.wRepeatCount = 1;
        event.wVirtualKeyCode = key.virtualKey;
        event.wVirtualScanCode = key.scanCode;
        event.uChar.AsciiChar = static_cast<char>(key.character);
        event.dwControlKeyState = key.state;
        return record;
    }

    // Whether the record is the key: the same virtual key, character and
    // modifiers, and the same key code. The scan code and the enhanced flag
    // count through the code: a keypad key with Num Lock off and the grey
    // key beside it send the same bytes and give the same code.
    static bool matches(const INPUT_RECORD& record, const WindowsKey& key) {
        const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        return record.EventType == KEY_EVENT && event.bKeyDown == 1 &&
               event.wVirtualKeyCode == key.virtualKey &&
               static_cast<unsigned char>(event.uChar.AsciiChar) == key.character &&
               (event.dwControlKeyState & Modifiers) == (key.state & Modifiers) &&
               translateKeyEvent(event) == translateKeyEvent(recordOf(key).Event.KeyEvent);
    }

    static std::string describe(const std::vector<INPUT_RECORD>& records) {
        if (records.empty()) return "nothing";
        std::string out;
        for (const INPUT_RECORD& r : records) {
            const KEY_EVENT_RECORD& e = r.Event.KeyEvent;
            char text[96];
            std::snprintf(text, sizeof text, "%s[vk %02X scan %02X char %02X state %04X code %X]",
                          out.empty() ? "" : " ", e.wVirtualKeyCode, e.wVirtualScanCode,
                          static_cast<unsigned char>(e.uChar.AsciiChar),
                          static_cast<unsigned>(e.dwControlKeyState),
                          static_cast<unsigned>(translateKeyEvent(e)));
            out += text;
        }
        return out;
    }
};

// Counted for the capabilities as the entries give them, and for the
// normal-mode forms beside them.
struct Counts {
    std::size_t right = 0;
    std::size_t wrong = 0;
    std::size_t none = 0;
    std::size_t excepted = 0;
};

// The normal-mode forms of a capability: terminals that switch their cursor
// keys to application mode send ESC [ for ESC O without it, and the program
// never switches them.
std::vector<std::string> normalForms(const std::string& bytes) {
    if (bytes.size() == 3 && bytes.compare(0, 2, "\x1bO") == 0 &&
        std::string_view("ABCDHF").find(bytes[2]) != std::string_view::npos) {
        return {"\x1b[" + bytes.substr(2)};
    }
    return {};
}

TEST_F(KeyDecoderTerminfoTest, EveryKeyOfTheCommonTerminalsIsTheWindowsKey) {
    Counts entries;
    Counts normal;
    const auto check = [](const std::string& bytes, const Expected& expected, Counts& counts) {
        SCOPED_TRACE(shown(bytes));
        const std::vector<INPUT_RECORD> records = decode(bytes);
        const bool ok =
            expected.keys.empty()
                ? records.empty()
                : records.size() == 1 &&
                      std::any_of(expected.keys.begin(), expected.keys.end(),
                                  [&](const WindowsKey& key) { return matches(records[0], key); });
        EXPECT_TRUE(ok) << "decodes to " << describe(records) << ", the Windows key is "
                        << (expected.keys.empty() ? "none"
                                                  : describe({recordOf(expected.keys[0])}));
        ++(ok ? counts.right : records.empty() ? counts.none : counts.wrong);
    };
    const TerminalEntries terminals = terminalEntries();
    for (const auto& [type, caps] : terminals.found) {
        ASSERT_FALSE(caps.empty()) << type << " has no key capabilities";
        for (const Capability& cap : caps) {
            SCOPED_TRACE(type + " " + cap.name);
            const Exception* exception = exceptionFor(type, cap);
            std::optional<Expected> expected;
            if (exception != nullptr) {
                expected = exception->decodesAs ? one(*exception->decodesAs) : Expected{};
                ++entries.excepted;
            } else {
                expected = expectedOfTerminal(type, cap.name);
            }
            ASSERT_TRUE(expected) << "no Windows key for the capability";
            check(cap.bytes, *expected, entries);
            for (const std::string& bytes : normalForms(cap.bytes)) check(bytes, *expected, normal);
        }
    }
    for (const auto& [what, c] :
         {std::pair{"key capabilities", entries}, std::pair{"their normal-mode forms", normal}}) {
        std::cout << what << ": " << c.right << " right (" << c.excepted
                  << " of them listed exceptions), " << c.wrong << " wrong, " << c.none
                  << " decoded to nothing\n";
    }
    if (!terminals.missing.empty()) {
        GTEST_SKIP() << "infocmp gives no entry for " << terminals.missing
                     << " (the packages ncurses-bin and ncurses-term hold them)";
    }
}

}  // namespace
}  // namespace platform
