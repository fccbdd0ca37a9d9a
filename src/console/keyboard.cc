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
#include "platform/us_keyboard.h"

using namespace platform;

namespace {

// The key tables are the US layout's, kept with it below the console: the
// layout's questions (which key types a character, what a virtual key types)
// read the same rows.
using us_keyboard::Column;
using us_keyboard::EnhancedKeyRow;
using us_keyboard::EnhancedKeyTable;
using us_keyboard::ScanCodeTable;
using enum us_keyboard::Column;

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
    const unsigned t = column == Normal && ch != 0 ? k : ScanCodeTable[scanCode].codes[column];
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
