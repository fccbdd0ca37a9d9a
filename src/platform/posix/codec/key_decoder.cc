#include "platform/posix/codec/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/posix/codec/code_page_437.h"
#include "platform/us_keyboard.h"

namespace platform {

namespace {

using namespace us_keyboard;

constexpr unsigned char ESC = 0x1B;

// A key that types no character.
struct Key {
    WORD virtualKey;
    WORD scanCode;
    DWORD state;  // ENHANCED_KEY for the grey cursor and editing keys
};

constexpr Key Up{VK_UP, 0x48, ENHANCED_KEY};
constexpr Key Down{VK_DOWN, 0x50, ENHANCED_KEY};
constexpr Key Right{VK_RIGHT, 0x4D, ENHANCED_KEY};
constexpr Key Left{VK_LEFT, 0x4B, ENHANCED_KEY};
constexpr Key Home{VK_HOME, 0x47, ENHANCED_KEY};
constexpr Key End{VK_END, 0x4F, ENHANCED_KEY};
constexpr Key Insert{VK_INSERT, 0x52, ENHANCED_KEY};
constexpr Key Delete{VK_DELETE, 0x53, ENHANCED_KEY};
constexpr Key PageUp{VK_PRIOR, 0x49, ENHANCED_KEY};
constexpr Key PageDown{VK_NEXT, 0x51, ENHANCED_KEY};
constexpr Key KeypadFive{VK_CLEAR, 0x4C, 0};  // keypad 5 with Num Lock off

constexpr Key functionKey(int n) {
    return Key{static_cast<WORD>(VK_F1 + n - 1),
               static_cast<WORD>(n <= 10 ? 0x3B + n - 1 : 0x57 + n - 11), 0};
}

// The key of a sequence ending in a letter: CSI A, SS3 P, CSI 1;5C. Two
// terminals' meanings meet here, and the more common one is taken: PuTTY
// sends CSI A and CSI B for Ctrl+Up and Ctrl+Down while its cursor keys are
// in application mode (they are Up and Down everywhere else), and SS3 P to S
// for the keypad's Num Lock, /, * and - in application keypad mode (they are
// F1 to F4 everywhere else); the program never switches either mode on.
std::optional<Key> letterKey(char final) {
    switch (final) {
        case 'A': return Up;
        case 'B': return Down;
        case 'C': return Right;
        case 'D': return Left;
        case 'H': return Home;
        case 'F': return End;
        case 'E':
        case 'G': return KeypadFive;
        case 'P': return functionKey(1);
        case 'Q': return functionKey(2);
        case 'R': return functionKey(3);
        case 'S': return functionKey(4);
        default: return std::nullopt;
    }
}

// The key of a "CSI n ~" sequence. The numbers above 24 are the vt220's F13
// to F20, which the terminals numbered as it is (the Linux console, rxvt,
// PuTTY) send for Shift+F3 to Shift+F10; they send F11 and F12 for Shift+F1
// and Shift+F2 as well, which are taken as F11 and F12, the more common keys.
std::optional<Key> numberedKey(int n) {
    const auto shifted = [](int f) {
        Key key = functionKey(f);
        key.state |= SHIFT_PRESSED;
        return key;
    };
    switch (n) {
        case 1:
        case 7: return Home;
        case 2: return Insert;
        case 3: return Delete;
        case 4:
        case 8: return End;
        case 5: return PageUp;
        case 6: return PageDown;
        case 23: return functionKey(11);
        case 24: return functionKey(12);
        case 25: return shifted(3);
        case 26: return shifted(4);
        case 28: return shifted(5);
        case 29: return shifted(6);
        default: break;
    }
    if (n >= 11 && n <= 15) return functionKey(n - 10);
    if (n >= 17 && n <= 21) return functionKey(n - 11);
    if (n >= 31 && n <= 34) return shifted(n - 24);
    return std::nullopt;
}

// The control-key state of an xterm modifier parameter: 1 plus Shift 1,
// Alt 2, Ctrl 4 and Meta 8 (taken as Alt).
std::optional<DWORD> modifierState(int parameter) {
    if (parameter < 1 || parameter > 16) return std::nullopt;
    const int bits = parameter - 1;
    DWORD state = 0;
    if (bits & 1) state |= SHIFT_PRESSED;
    if (bits & (2 | 8)) state |= LEFT_ALT_PRESSED;
    if (bits & 4) state |= LEFT_CTRL_PRESSED;
    return state;
}

// Up to `Count` numbers separated by semicolons; an empty field is absent
// (-1). Anything else, such as a private marker, is not a key's parameters.
template <std::size_t Count>
std::optional<std::array<int, Count>> numbers(std::string_view text) {
    std::array<int, Count> values;
    values.fill(-1);
    std::size_t field = 0;
    for (const char c : text) {
        if (c == ';') {
            if (++field == Count) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            int& value = values[field];
            if (value > 9999) return std::nullopt;
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return values;
}

// Control bytes that a Ctrl chord with a punctuation key types, and that key.
struct ControlChord {
    unsigned char byte;
    char key;
    bool shift;
};
constexpr std::array<ControlChord, 4> punctuationChords = {{
    {0x1C, '\\', false},
    {0x1D, ']', false},
    {0x1E, '6', true},
    {0x1F, '-', true},
}};

// st's cursor and editing keys while its keypad is in the normal mode, which
// the program never leaves: there st sends editing commands of its own in
// place of the usual sequences. No terminal sends these bytes for another
// key: F1 is SS3 P everywhere, so the bare CSI P is Delete, and CSI M would
// start a mouse report only once a program asks for them.
struct EditingCommand {
    std::string_view parameters;
    char final;
    Key key;
    DWORD state;
};
constexpr std::array<EditingCommand, 9> editingCommands = {{
    {"", 'P', Delete, 0},
    {"2", 'K', Delete, SHIFT_PRESSED},
    {"", 'M', Delete, LEFT_CTRL_PRESSED},
    {"4", 'h', Insert, 0},
    {"4", 'l', Insert, SHIFT_PRESSED},
    {"", 'L', Insert, LEFT_CTRL_PRESSED},
    {"2", 'J', Home, SHIFT_PRESSED},
    {"", 'K', End, SHIFT_PRESSED},
    {"", 'J', End, LEFT_CTRL_PRESSED},
}};

// The length of the UTF-8 sequence that the byte starts, 0 when it starts
// none.
std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes of a CSI or SS3 sequence after its introducer: parameter bytes
// (0x30 to 0x3F) and intermediate bytes (0x20 to 0x2F), then the final byte.
bool continuesSequence(char byte) {
    return byte >= 0x20 && byte <= 0x3F;
}

bool endsSequence(char byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// rxvt ends its Shift keys with '$', an intermediate byte, behind a number
// alone ("CSI 3 $" is Shift+Delete): there '$' is the final byte. Everywhere
// else it is an intermediate byte like the others, and its sequence goes on
// to a final byte of its own (a terminal's answer about a mode is
// "CSI ? 1036 ; 2 $ y"), to be dropped whole with it.
bool endsRxvtKey(std::string_view parameters, char byte) {
    return byte == '$' && !parameters.empty() &&
           parameters.find_first_not_of("0123456789") == std::string_view::npos;
}

// A place in the waiting bytes as seen from `at`: npos when it lies before
// or at `at`, or is npos.
std::size_t after(std::size_t place, std::size_t at) {
    return place != std::string::npos && place > at ? place - at : std::string::npos;
}

// Bytes that wait EscapeWait for the start of a sequence: an Esc alone, or
// two read together (Alt+Esc, or Alt before a sequence). `later` is where
// the bytes of a later read begin within them, as for decodeEscape.
bool waitsAsLoneEscape(std::string_view bytes, std::size_t later) {
    return bytes == "\x1b" || (bytes == "\x1b\x1b" && later != 1);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Time now) {
    if (bytes.empty()) return;
    // An Esc that waits alone is followed by bytes of a later read.
    if (!waiting_.empty() && static_cast<unsigned char>(waiting_.back()) == ESC) {
        laterRead_ = waiting_.size();
    }
    waiting_.append(bytes);
    lastRead_ = now;
    decode(false);
}

void KeyDecoder::expire(Time now) {
    const std::optional<Time> due = deadline();
    if (due && now >= *due) decode(true);
}

std::optional<KeyDecoder::Time> KeyDecoder::deadline() const {
    if (waiting_.empty()) {
        if (skipping_) return lastRead_ + SequenceWait;
        return std::nullopt;
    }
    return lastRead_ + (waitsAsLoneEscape(waiting_, laterRead_) ? EscapeWait : SequenceWait);
}

std::optional<COORD> KeyDecoder::takeCursorReport() {
    std::optional<COORD> taken = report_;
    report_.reset();
    return taken;
}

void KeyDecoder::decode(bool expired) {
    std::size_t at = 0;
    while (at < waiting_.size()) {
        const std::string_view bytes = std::string_view(waiting_).substr(at);
        if (skipping_) {
            at += skipSequence(bytes);
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[0]);
        const std::size_t later = after(laterRead_, at);
        const std::size_t used =
            byte == ESC ? decodeEscape(bytes, later, expired) : decodeCharacter(bytes, 0, expired);
        if (used == 0) break;
        at += used;
    }
    waiting_.erase(0, at);
    laterRead_ = after(laterRead_, at);
    // A sequence passed over ends at its deadline too.
    if (expired) skipping_ = false;
}

// The number of bytes the key at the start of `bytes` (or the sequence
// dropped there) takes, 0 when it must wait for more; once expired, nothing
// waits. `later` is where the bytes of a later read begin after an Esc that
// waited alone, if they begin within `bytes`.
std::size_t KeyDecoder::decodeEscape(std::string_view bytes, std::size_t later, bool expired) {
    const auto pushEscape = [this](DWORD state) { push(VK_ESCAPE, 0x01, ESC, state); };
    if (!expired && waitsAsLoneEscape(bytes, later)) return 0;
    if (bytes.size() == 1) {
        pushEscape(0);
        return 1;
    }
    const char next = bytes[1];
    const bool introducer = next == '[' || next == 'O';
    // A terminal sends an Alt chord in one write: a key read after a lone
    // Esc is a key of its own, typed after the Esc key. Only the start of a
    // sequence is waited for, since a slow link may split a key anywhere.
    if (later == 1 && !introducer) {
        pushEscape(0);
        return 1;
    }
    if (introducer) return decodeSequence(bytes, 0, later == 1, expired);
    if (next == '\x1b') {
        // Alt+Esc, or Alt before a sequence (ESC ESC [ A is Alt+Up).
        if (bytes.size() > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
            const std::size_t used =
                decodeSequence(bytes.substr(1), LEFT_ALT_PRESSED, later == 2, expired);
            return used == 0 ? 0 : used + 1;
        }
        pushEscape(LEFT_ALT_PRESSED);
        return 2;
    }
    if (next == '\t') {
        // The Linux console's Shift+Tab. As Alt+Tab it could never come from
        // a Windows console, whose system takes that chord for itself.
        push(VK_TAB, 0x0F, '\t', SHIFT_PRESSED);
        return 2;
    }
    const std::size_t used = decodeCharacter(bytes.substr(1), LEFT_ALT_PRESSED, expired);
    return used == 0 ? 0 : used + 1;
}

// A CSI or SS3 sequence: ESC [ or ESC O, parameter and intermediate bytes,
// and a final byte. `split` tells that the introducer was read after its Esc.
std::size_t KeyDecoder::decodeSequence(std::string_view bytes, DWORD state, bool split,
                                       bool expired) {
    const bool csi = bytes[1] == '[';
    std::size_t at = 2;
    if (csi && bytes.size() > at && bytes[at] == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to E.
        if (bytes.size() == at + 1) return expired ? bytes.size() : 0;
        const char final = bytes[at + 1];
        if (final >= 'A' && final <= 'E') {
            const Key key = functionKey(final - 'A' + 1);
            push(key.virtualKey, key.scanCode, 0, key.state | state);
        }
        return at + 2;
    }
    // No sequence is held beyond the limit: what came is dropped there, and
    // the rest of the sequence is passed over as it comes.
    const std::size_t limit = std::min(bytes.size(), SequenceLimit);
    const auto endsHere = [&] {
        return endsSequence(bytes[at]) || (csi && endsRxvtKey(bytes.substr(2, at - 2), bytes[at]));
    };
    while (at < limit && !endsHere() && continuesSequence(bytes[at])) ++at;
    if (at == SequenceLimit) {
        skipping_ = true;
        return at;
    }
    const auto unfinished = [&] {
        if (at > 2) return at;  // a sequence cut short is dropped
        // ESC [ or ESC O alone: Alt with that key, sent in one write, or the
        // Esc key and then the character, typed one after the other.
        if (split) {
            push(VK_ESCAPE, 0x01, ESC, state);
            return std::size_t{1};
        }
        asciiKey(static_cast<unsigned char>(bytes[1]), state | LEFT_ALT_PRESSED);
        return std::size_t{2};
    };
    if (at == bytes.size()) return expired ? unfinished() : 0;
    // A byte that belongs to no sequence ends this one unfinished; it is
    // read afresh.
    if (!endsHere()) return unfinished();
    const char final = bytes[at];
    const std::string_view parameters = bytes.substr(2, at - 2);
    if (csi) {
        csiKey(parameters, final, state);
    } else {
        ss3Key(parameters, final, state);
    }
    return at + 1;
}

// The rest of a sequence longer than the limit: its parameter and
// intermediate bytes and its final byte are dropped; a byte of no sequence
// ends it unfinished and is read afresh.
std::size_t KeyDecoder::skipSequence(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && continuesSequence(bytes[at])) ++at;
    if (at == bytes.size()) return at;
    skipping_ = false;
    return endsSequence(bytes[at]) ? at + 1 : at;
}

void KeyDecoder::csiKey(std::string_view parameters, char final, DWORD state) {
    if (final == 'R' && reportExpected_ && cursorReport(parameters)) return;
    for (const EditingCommand& command : editingCommands) {
        if (command.parameters == parameters && command.final == final) {
            push(command.key.virtualKey, command.key.scanCode, 0,
                 command.key.state | command.state | state);
            return;
        }
    }
    const auto values = numbers<2>(parameters);
    if (!values) return;
    const int first = (*values)[0] < 0 ? 1 : (*values)[0];
    const auto modifiers = modifierState((*values)[1] < 0 ? 1 : (*values)[1]);
    if (!modifiers) return;
    state |= *modifiers;

    std::optional<Key> key;
    switch (final) {
        case 'Z':
            // Shift+Tab.
            if (first == 1) push(VK_TAB, 0x0F, '\t', state | SHIFT_PRESSED);
            return;
        case '~': key = numberedKey(first); break;
        case '$': key = numberedKey(first), state |= SHIFT_PRESSED; break;
        case '^': key = numberedKey(first), state |= LEFT_CTRL_PRESSED; break;
        case '@': key = numberedKey(first), state |= LEFT_CTRL_PRESSED | SHIFT_PRESSED; break;
        case 'a': key = Up, state |= SHIFT_PRESSED; break;  // rxvt's Shift+arrows
        case 'b': key = Down, state |= SHIFT_PRESSED; break;
        case 'c': key = Right, state |= SHIFT_PRESSED; break;
        case 'd': key = Left, state |= SHIFT_PRESSED; break;
        default:
            if (first == 1) key = letterKey(final);
            break;
    }
    if (key) push(key->virtualKey, key->scanCode, 0, key->state | state);
}

void KeyDecoder::ss3Key(std::string_view parameters, char final, DWORD state) {
    // Modifiers come as SS3 m P or SS3 1;m P where a terminal sends them.
    const auto values = numbers<2>(parameters);
    if (!values) return;
    const int modifier = (*values)[1] >= 0 ? (*values)[1] : (*values)[0];
    const auto modifiers = modifierState(modifier < 0 ? 1 : modifier);
    if (!modifiers) return;
    state |= *modifiers;

    if (final == 'M') {
        // Keypad Enter.
        push(VK_RETURN, 0x1C, '\r', state | ENHANCED_KEY);
        return;
    }
    // The keypad in application mode: SS3 j to y and SS3 X. SS3 l is the
    // vt100's keypad comma, where a PC keypad has its + key: PuTTY and others
    // send it for keypad +, the only meaning it can have on a PC keyboard.
    constexpr std::string_view keypadFinals = "jklmnopqrstuvwxyX";
    constexpr std::string_view keypadCharacters = "*++-./0123456789=";
    if (const std::size_t i = keypadFinals.find(final); i != std::string_view::npos) {
        const char c = keypadCharacters[i];
        const auto stroke = c == '=' ? keyFor(c) : keypadKeyFor(c);
        const DWORD enhanced = c == '/' ? ENHANCED_KEY : 0;
        push(stroke->virtualKey, stroke->scanCode, static_cast<unsigned char>(c), state | enhanced);
        return;
    }
    std::optional<Key> key = letterKey(final);
    switch (final) {
        case 'a': key = Up, state |= LEFT_CTRL_PRESSED; break;  // rxvt's Ctrl+arrows
        case 'b': key = Down, state |= LEFT_CTRL_PRESSED; break;
        case 'c': key = Right, state |= LEFT_CTRL_PRESSED; break;
        case 'd': key = Left, state |= LEFT_CTRL_PRESSED; break;
        default: break;
    }
    if (key) push(key->virtualKey, key->scanCode, 0, key->state | state);
}

// CSI row ; column R, or CSI ? row ; column ; page R. A row or column
// beyond what a cell can hold (a terminal's numbers go to 99999) is the
// last one a cell holds: far outside any screen, where the screen keeps it
// inside itself.
bool KeyDecoder::cursorReport(std::string_view parameters) {
    if (!parameters.empty() && parameters[0] == '?') parameters.remove_prefix(1);
    const auto values = numbers<3>(parameters);
    if (!values || (*values)[0] < 1 || (*values)[1] < 1) return false;
    const auto cell = [](int number) { return static_cast<SHORT>(std::min(number - 1, 0x7FFF)); };
    report_ = COORD{cell((*values)[1]), cell((*values)[0])};
    reportExpected_ = false;
    return true;
}

// One character: an ASCII byte, or a character in UTF-8, stored as a Windows
// console stores it: as its byte in the code page (a glyph of a control byte
// as that byte), else as the byte of a near glyph, else as "?". What is no
// character at all is "?" too: a byte that starts none, a sequence cut
// short, an over-long form or a surrogate.
// Without UTF-8 the terminal is taken to send ASCII, so every byte beyond it
// is "?".
std::size_t KeyDecoder::decodeCharacter(std::string_view bytes, DWORD state, bool expired) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        asciiKey(lead, state);
        return 1;
    }
    const auto typed = [&](unsigned char byte, std::size_t used) {
        push(0, 0, byte, state);
        return used;
    };
    const std::size_t length = utf8_ ? utf8Length(lead) : 0;
    if (length == 0) return typed('?', 1);
    for (std::size_t i = 1; i < length && i < bytes.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(bytes[i]))) return typed('?', i);
    }
    if (bytes.size() < length) return expired ? typed('?', bytes.size()) : 0;

    char32_t character = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        character = (character << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = character >= shortest[length] && character <= 0x10FFFF &&
                       (character < 0xD800 || character > 0xDFFF);
    const unsigned char byte = valid ? cp437::typedByte(character) : '?';
    // A character is never taken for a key: the glyphs of the bytes that
    // Backspace, Tab, Enter, Ctrl+Enter and Esc type, which would act as
    // those keys, are "?".
    constexpr std::string_view keyBytes = "\b\t\n\r\x1b";
    return typed(keyBytes.find(static_cast<char>(byte)) == std::string_view::npos ? byte : '?',
                 length);
}

void KeyDecoder::asciiKey(unsigned char byte, DWORD state) {
    switch (byte) {
        case 0x00: push(VK_SPACE, 0x39, ' ', state | LEFT_CTRL_PRESSED); return;  // Ctrl+Space
        case 0x08:
        case 0x7F: push(VK_BACK, 0x0E, 0x08, state); return;
        case 0x09: push(VK_TAB, 0x0F, 0x09, state); return;
        case 0x0A: push(VK_RETURN, 0x1C, 0x0A, state | LEFT_CTRL_PRESSED); return;  // Ctrl+Enter
        case 0x0D: push(VK_RETURN, 0x1C, 0x0D, state); return;
        case ESC: push(VK_ESCAPE, 0x01, ESC, state); return;
        default: break;
    }
    std::optional<KeyStroke> stroke;
    if (byte < 0x20) {
        // Ctrl with a letter or a punctuation key.
        state |= LEFT_CTRL_PRESSED;
        if (byte <= 0x1A) {
            stroke = keyFor(static_cast<char>('a' + byte - 1));
        } else {
            for (const ControlChord& chord : punctuationChords) {
                if (chord.byte != byte) continue;
                stroke = keyFor(chord.key);
                stroke->shift = chord.shift;
            }
        }
    } else {
        stroke = keyFor(static_cast<char>(byte));
    }
    if (!stroke) return;
    push(stroke->virtualKey, stroke->scanCode, byte, state | (stroke->shift ? SHIFT_PRESSED : 0));
}

void KeyDecoder::push(WORD virtualKey, WORD scanCode, unsigned char character, DWORD state) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = 1;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = scanCode;
    key.uChar.AsciiChar = static_cast<char>(character);
    key.dwControlKeyState = state;
    records_.push_back(record);
}

}  // namespace platform
