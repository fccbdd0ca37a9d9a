#include "console/keyboard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstddef>
#include <mutex>
#include <thread>

#include "console/view.h"
#include "platform/platform.h"
#include "platform/run_state.h"

using namespace platform;

namespace {

// The columns of both key tables, in their order.
enum Column : std::size_t { Normal, Shift, Ctrl, Alt };

constexpr DWORD AltHeld = RIGHT_ALT_PRESSED | LEFT_ALT_PRESSED;
constexpr DWORD CtrlHeld = RIGHT_CTRL_PRESSED | LEFT_CTRL_PRESSED;
constexpr DWORD ShiftHeld = SHIFT_PRESSED;

// Modifier priority: Alt, then Ctrl, then Shift.
Column modifierColumn(DWORD state) {
    if ((state & AltHeld) != 0) return Alt;
    if ((state & CtrlHeld) != 0) return Ctrl;
    if ((state & ShiftHeld) != 0) return Shift;
    return Normal;
}

// A value above 0xFF is an extended code times 256; one of 0xFF or less is a
// plain character code, or 0 for nothing.
using KeyRow = std::array<std::uint16_t, 4>;

// One row for each scan code from 0x00 to 0x58, consulted by direct index.
// The key names are those of the US layout.
constexpr std::array<KeyRow, 0x59> ScanCodeTable = {{
    {0, 0, 0, 0},                      // 0x00
    {0x1B, 0x1B, 0x1B, 0x0100},        // 0x01 Esc
    {0x31, 0x21, 0, 0x7800},           // 0x02 1
    {0x32, 0x40, 0x0300, 0x7900},      // 0x03 2
    {0x33, 0x23, 0, 0x7A00},           // 0x04 3
    {0x34, 0x24, 0, 0x7B00},           // 0x05 4
    {0x35, 0x25, 0, 0x7C00},           // 0x06 5
    {0x36, 0x5E, 0x1E, 0x7D00},        // 0x07 6
    {0x37, 0x26, 0x1F, 0x8200},        // 0x08 7
    {0x38, 0x2B, 0, 0x8300},           // 0x09 8
    {0x39, 0x28, 0, 0x8000},           // 0x0A 9
    {0x30, 0x29, 0, 0x8100},           // 0x0B 0
    {0x2D, 0x5F, 0x1F, 0x8200},        // 0x0C -
    {0x3D, 0x2B, 0, 0x8300},           // 0x0D =
    {0x08, 0x08, 0x7F, 0xE000},        // 0x0E Backspace
    {0x09, 0x0F00, 0x9400, 0x0F00},    // 0x0F Tab
    {0x71, 0x51, 0x11, 0x1000},        // 0x10 Q
    {0x77, 0x57, 0x17, 0x1100},        // 0x11 W
    {0x65, 0x45, 0x05, 0x1200},        // 0x12 E
    {0x72, 0x52, 0x12, 0x1300},        // 0x13 R
    {0x74, 0x54, 0x14, 0x1400},        // 0x14 T
    {0x79, 0x59, 0x19, 0x1500},        // 0x15 Y
    {0x75, 0x55, 0x15, 0x1600},        // 0x16 U
    {0x69, 0x49, 0x09, 0x1700},        // 0x17 I
    {0x6F, 0x4F, 0x0F, 0x1800},        // 0x18 O
    {0x70, 0x50, 0x10, 0x1900},        // 0x19 P
    {0x5B, 0x7B, 0x1B, 0x1A00},        // 0x1A [
    {0x5D, 0x7D, 0x1D, 0x1B00},        // 0x1B ]
    {0x0D, 0x0D, 0x0A, 0x1C00},        // 0x1C Enter
    {0, 0, 0, 0},                      // 0x1D Ctrl
    {0x61, 0x41, 0x01, 0x1E00},        // 0x1E A
    {0x73, 0x53, 0x13, 0x1F00},        // 0x1F S
    {0x64, 0x44, 0x04, 0x2000},        // 0x20 D
    {0x66, 0x46, 0x06, 0x2100},        // 0x21 F
    {0x67, 0x47, 0x07, 0x2200},        // 0x22 G
    {0x68, 0x48, 0x08, 0x2300},        // 0x23 H
    {0x6A, 0x4A, 0x0A, 0x2400},        // 0x24 J
    {0x6B, 0x4B, 0x0B, 0x2500},        // 0x25 K
    {0x6C, 0x4C, 0x0C, 0x2600},        // 0x26 L
    {0x3B, 0x3A, 0, 0x2700},           // 0x27 ;
    {0x27, 0x22, 0, 0x2800},           // 0x28 '
    {0x60, 0x7E, 0, 0x2900},           // 0x29 grave accent
    {0, 0, 0, 0},                      // 0x2A left Shift
    {0x5C, 0x7C, 0x1C, 0},             // 0x2B backslash
    {0x7A, 0x5A, 0x1A, 0x2C00},        // 0x2C Z
    {0x78, 0x58, 0x18, 0x2D00},        // 0x2D X
    {0x63, 0x43, 0x03, 0x2E00},        // 0x2E C
    {0x76, 0x56, 0x16, 0x2F00},        // 0x2F V
    {0x62, 0x42, 0x02, 0x3000},        // 0x30 B
    {0x6E, 0x4E, 0x0E, 0x3100},        // 0x31 N
    {0x6D, 0x4D, 0x0D, 0x3200},        // 0x32 M
    {0x2C, 0x3C, 0, 0x3300},           // 0x33 ,
    {0x2E, 0x3E, 0, 0x3400},           // 0x34 .
    {0x2F, 0x3F, 0, 0x3500},           // 0x35 /
    {0, 0, 0, 0},                      // 0x36 right Shift
    {0x2A, 0, 0x72, 0},                // 0x37 keypad *
    {0, 0, 0, 0},                      // 0x38 Alt
    {0x20, 0x20, 0x20, 0x20},          // 0x39 Space
    {0, 0, 0, 0},                      // 0x3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // 0x3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // 0x3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // 0x3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // 0x3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // 0x3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // 0x40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // 0x41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // 0x42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // 0x43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // 0x44 F10
    {0, 0, 0, 0},                      // 0x45 Num Lock
    {0, 0, 0, 0},                      // 0x46 Scroll Lock
    {0x4700, 0x37, 0x7700, 0},         // 0x47 keypad 7 / Home
    {0x4800, 0x38, 0x8D00, 0},         // 0x48 keypad 8 / Up
    {0x4900, 0x39, 0x8400, 0},         // 0x49 keypad 9 / Page Up
    {0, 0x2D, 0, 0},                   // 0x4A keypad -
    {0x4B00, 0x34, 0x7300, 0},         // 0x4B keypad 4 / Left
    {0x4C00, 0x35, 0x8F00, 0x4C00},    // 0x4C keypad 5
    {0x4D00, 0x36, 0x7400, 0},         // 0x4D keypad 6 / Right
    {0, 0x2B, 0, 0},                   // 0x4E keypad +
    {0x4F00, 0x31, 0x7500, 0},         // 0x4F keypad 1 / End
    {0x5000, 0x32, 0x9100, 0},         // 0x50 keypad 2 / Down
    {0x5100, 0x33, 0x7600, 0},         // 0x51 keypad 3 / Page Down
    {0x5200, 0x30, 0x9200, 0},         // 0x52 keypad 0 / Insert
    {0x5300, 0x2E, 0x9300, 0},         // 0x53 keypad . / Delete
    {0, 0, 0, 0},                      // 0x54
    {0, 0, 0, 0},                      // 0x55
    {0, 0, 0, 0},                      // 0x56
    {0x8500, 0x8700, 0x8900, 0x8B00},  // 0x57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // 0x58 F12
}};

// The keys the console flags as enhanced: the grey cursor block, keypad Enter
// and keypad /. A lookup takes the first row whose scan code matches.
struct EnhancedKeyRow {
    std::uint16_t scanCode;
    KeyRow codes;
};
constexpr std::array<EnhancedKeyRow, 12> EnhancedKeyTable = {{
    {0x1C, {0x0D, 0x0D, 0x0A, 0xA600}},        // keypad Enter
    {0x35, {0x2F, 0x3F, 0x9500, 0xA400}},      // keypad /
    {0x47, {0x4700, 0x4700, 0x7700, 0x9700}},  // Home
    {0x48, {0x4800, 0x4800, 0x8D00, 0x9800}},  // Up
    {0x49, {0x4900, 0x4900, 0x8400, 0x9900}},  // Page Up
    {0x4B, {0x4B00, 0x4B00, 0x7300, 0x9B00}},  // Left
    {0x4D, {0x4D00, 0x4D00, 0x7400, 0x9D00}},  // Right
    {0x4F, {0x4F00, 0x4F00, 0x7500, 0x9F00}},  // End
    {0x50, {0x5000, 0x5000, 0x9100, 0xA000}},  // Down
    {0x51, {0x5100, 0x5100, 0x7600, 0xA100}},  // Page Down
    {0x52, {0x5200, 0x5200, 0x9200, 0xA200}},  // Insert
    {0x53, {0x5300, 0x5300, 0x9300, 0xA300}},  // Delete
}};

// A table value as a key code: an extended code times 256 becomes its key
// code, a plain character code stays as it is.
KeyCode normalised(unsigned value) {
    return static_cast<KeyCode>(value > 0xFF ? (value & 0xFF00) + 0xFF : value);
}

// The letter in the other case, by the runtime's classification in its
// default locale; anything else as it is.
unsigned otherCase(unsigned k) {
    if (k > UCHAR_MAX) return k;
    const int c = static_cast<int>(k);
    if (std::isupper(c)) return static_cast<unsigned>(std::tolower(c));
    if (std::islower(c)) return static_cast<unsigned>(std::toupper(c));
    return k;
}

// The queue and the key-hit flag are the only state the break handler's
// thread shares with the main thread; keyLock guards both. It is a spin lock
// because the Windows toolchain's thread model has no std::mutex, and every
// section it guards is a few instructions that never call the platform.
class KeyLock {
public:
    void lock() {
        while (held_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() { held_.clear(std::memory_order_release); }

private:
    std::atomic_flag held_;
};

// A ring of 512 slots; equal indexes mean empty, so one slot always stays
// free and at most 511 codes wait.
struct KeyQueue {
    static constexpr std::size_t Slots = 512;
    std::array<KeyCode, Slots> slots{};
    std::size_t readIndex = 0;
    std::size_t writeIndex = 0;

    bool empty() const { return readIndex == writeIndex; }
    static std::size_t next(std::size_t index) { return (index + 1) % Slots; }
};

KeyLock keyLock;
KeyQueue keyQueue;    // guarded by keyLock
bool keyHit = false;  // guarded by keyLock

// Main thread only.
std::uint32_t altKeypadNumber = 0;  // 0: no composition pending
bool handlerInstalled = false;

void push(KeyCode code) {
    const std::lock_guard<KeyLock> guard(keyLock);
    keyQueue.slots[keyQueue.writeIndex] = code;
    keyQueue.writeIndex = KeyQueue::next(keyQueue.writeIndex);
    // A full ring drops its oldest code. Keys of the console wait for room
    // instead (pollConsoleInput), so only the break handler's key finds the
    // ring full, or one of the console's when that key took the last slot
    // between the poll's look and its push.
    if (keyQueue.writeIndex == keyQueue.readIndex) {
        keyQueue.readIndex = KeyQueue::next(keyQueue.readIndex);
    }
    keyHit = true;
}

KeyCode peek() {
    pollConsoleInput();
    const std::lock_guard<KeyLock> guard(keyLock);
    return keyQueue.empty() ? NoKey : keyQueue.slots[keyQueue.readIndex];
}

KeyCode take() {
    pollConsoleInput();
    KeyCode code = NoKey;
    {
        const std::lock_guard<KeyLock> guard(keyLock);
        if (keyQueue.empty()) return NoKey;
        code = keyQueue.slots[keyQueue.readIndex];
        keyQueue.readIndex = KeyQueue::next(keyQueue.readIndex);
    }
    // A take also clears the flag, even when more codes wait.
    takeKeyHit();
    return code;
}

// Whether the queue can take one more code without dropping its oldest.
bool queueHasRoom() {
    const std::lock_guard<KeyLock> guard(keyLock);
    return KeyQueue::next(keyQueue.writeIndex) != keyQueue.readIndex;
}

// A key waits in the console for room in the queue: it has arrived all the
// same, and a wait must see it, or a full queue would hold a wait for good.
void noteKeyWaiting() {
    const std::lock_guard<KeyLock> guard(keyLock);
    keyHit = true;
}

// What a key event pushes, given its translation (NoKey for a release), with
// the composition it leaves in `number`: Alt with keypad digits builds a
// number that is pushed, as one byte, by the first event that no longer
// holds Alt alone, usually the release of Alt. No event pushes more than one
// code.
KeyCode compose(const ConsoleKeyEvent& event, KeyCode code, std::uint32_t& number) {
    const DWORD state = event.dwControlKeyState;
    const bool altOnly = (state & AltHeld) != 0 && (state & (CtrlHeld | ShiftHeld)) == 0;
    const WORD key = event.wVirtualKeyCode;
    const bool digitKey = key >= VK_NUMPAD0 && key <= VK_NUMPAD9;
    if (event.bKeyDown != 0 && digitKey && altOnly) {
        number = number * 10 + static_cast<std::uint32_t>(key - VK_NUMPAD0);
        return code;
    }
    if (event.bKeyDown != 0 && code != NoKey) {
        number = 0;  // a translated key discards the composition
        return code;
    }
    if (!altOnly && number != 0) {
        const auto composed = static_cast<KeyCode>(number % 256);
        number = 0;
        return composed;
    }
    return NoKey;
}

// The code an input record pushes, NoKey for none, with the composition it
// leaves in `number`.
KeyCode codeOf(const INPUT_RECORD& record, std::uint32_t& number) {
    if (record.EventType != KEY_EVENT) return NoKey;
    const ConsoleKeyEvent& key = record.Event.KeyEvent;
    if (key.bKeyDown == 0) return compose(key, NoKey, number);
    // However many presses the event stands for, it yields one code.
    if (key.wRepeatCount == 0) return NoKey;
    return compose(key, translateKeyEvent(key), number);
}

void removeBreakHandler() {
    if (!handlerInstalled) return;
    current().SetConsoleCtrlHandler(onConsoleBreak, FALSE);
    handlerInstalled = false;
}

void installBreakHandler() {
    if (handlerInstalled) return;
    handlerInstalled = true;
    Platform& os = current();
    os.atexit(removeBreakHandler);
    os.SetConsoleCtrlHandler(onConsoleBreak, TRUE);
}

}  // namespace

KeyCode translateKeyEvent(const ConsoleKeyEvent& event) {
    const auto ch = static_cast<unsigned char>(event.uChar.AsciiChar);
    const KeyCode character = ch != 0 ? KeyCode{ch} : NoKey;
    const DWORD state = event.dwControlKeyState;
    const Column column = modifierColumn(state);
    const unsigned scanCode = event.wVirtualScanCode;

    if (ch == 0 && (state & ENHANCED_KEY) != 0) {
        // An iterator, which only some standard libraries make a pointer.
        const auto row =  // NOLINT(readability-qualified-auto)
            std::find_if(EnhancedKeyTable.begin(), EnhancedKeyTable.end(),
                         [scanCode](const EnhancedKeyRow& r) { return r.scanCode == scanCode; });
        if (row == EnhancedKeyTable.end() || row->codes[column] == 0) return NoKey;
        // Keypad Enter and keypad / give their plain character codes.
        return normalised(row->codes[column]);
    }
    if (scanCode >= ScanCodeTable.size()) return character;

    // A table code only when the console delivered the key's own character,
    // in either case, or no character for a key that has none: a character
    // that the layout makes for the combination (AltGr) wins.
    const unsigned k = current().MapVirtualKeyA(event.wVirtualKeyCode, MAPVK_VK_TO_CHAR) & 0xFFFF;
    const unsigned t = column == Normal && ch != 0 ? k : ScanCodeTable[scanCode][column];
    if (t > 0xFF && (ch == k || ch == otherCase(k))) return normalised(t);
    return character;
}

void pollConsoleInput() {
    installBreakHandler();
    Platform& os = current();
    const HANDLE input = inputHandle();
    // One record at a time, and a read only after a peek has shown one, so
    // that the poll never blocks; every waiting event is consumed, but for a
    // key that finds the queue full: it and what follows it stay in the
    // console until a take makes room, so that keys are never lost in a
    // burst (a paste) and arrive in the order they were typed.
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!os.PeekConsoleInputA(input, &record, 1, &count) || count == 0) return;
        std::uint32_t number = altKeypadNumber;
        const KeyCode code = codeOf(record, number);
        if (code != NoKey && !queueHasRoom()) {
            noteKeyWaiting();
            return;
        }
        if (!os.ReadConsoleInputA(input, &record, 1, &count) || count == 0) return;
        altKeypadNumber = number;
        if (code != NoKey) push(code);
    }
}

bool isKeyPending() {
    return peek() != NoKey;
}

std::string takeKeyText() {
    const KeyCode code = take();
    if (code == NoKey) return {};
    if (code <= 0xFF) return std::string(1, static_cast<char>(code));
    return std::string{'\xFF', static_cast<char>(code >> 8)};
}

bool takeKeyHit() {
    pollConsoleInput();
    const std::lock_guard<KeyLock> guard(keyLock);
    const bool hit = keyHit;
    keyHit = false;
    return hit;
}

void pauseOrKey(int milliseconds) {
    Platform& os = current();
    if (milliseconds == -1) {
        // Without console input no key can come, so the wait ends at once
        // (after one look, for a key the break handler may have queued).
        const bool consoleInput = isConsoleInput();
        while (!takeKeyHit() && consoleInput) os.Sleep(50);
    } else if (milliseconds >= 100) {
        int rest = milliseconds;
        while (rest > 50) {
            if (takeKeyHit()) return;
            rest -= 50;
            os.Sleep(50);
        }
        os.Sleep(static_cast<DWORD>(rest));
    } else if (milliseconds >= 0) {
        os.Sleep(static_cast<DWORD>(milliseconds));
    }
}

BOOL onConsoleBreak(DWORD type) {
    // Close, log-off and shut-down become Alt+F4; Ctrl+C, Ctrl+Break and the
    // rest go on to the default action, which ends the process.
    constexpr DWORD KeyEvents =
        (1u << CTRL_CLOSE_EVENT) | (1u << CTRL_LOGOFF_EVENT) | (1u << CTRL_SHUTDOWN_EVENT);
    if (type > CTRL_SHUTDOWN_EVENT || ((KeyEvents >> type) & 1) == 0) return FALSE;
    push(keys::AltF4);
    return TRUE;
}

namespace {

// Back to the start: the queue empty, no key hit, no composition, no handler
// installed.
const RunStateReset keyboardReset{[] {
    {
        const std::lock_guard<KeyLock> guard(keyLock);
        keyQueue = KeyQueue{};
        keyHit = false;
    }
    altKeypadNumber = 0;
    handlerInstalled = false;
}};

}  // namespace
