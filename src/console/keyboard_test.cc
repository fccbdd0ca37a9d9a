/*
 * Exercises the keyboard module against a simulated console: helpers build input records, a test
 * puts them in the console's pending input, the polling functions drain them into the key queue,
 * and the taken texts are turned back into codes to compare. Simulated sleeps advance a clock and
 * call a hook, through which tests deliver keys or raise control events at an exact time. The
 * console and the program's key state outlast a single case, so table-driven tests that need a
 * clean start replace the console and reset the program state themselves. The key-hit flag has to
 * be checked before any take, because a take clears it.
 */
#include "console/keyboard.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/key_tables.h"
#include "support/program_fixture.h"

namespace {

using namespace platform;
using namespace std::string_literals;

// Virtual-key codes and scan codes of the keys the cases press.
constexpr WORD VkBack = 0x08, VkTab = 0x09, VkReturn = 0x0D, VkShift = 0x10, VkControl = 0x11,
               VkMenu = 0x12, VkEscape = 0x1B, VkSpace = 0x20, VkEnd = 0x23, VkHome = 0x24,
               VkLeft = 0x25, VkRight = 0x27, VkDelete = 0x2E, VkDivide = 0x6F, VkF1 = 0x70,
               VkF4 = 0x73, VkF11 = 0x7A, VkF12 = 0x7B, VkMinus = 0xBD, VkOem1 = 0xDE,
               VkLwin = 0x5B;
// Indexed by the digit itself, so the order follows the digits and not the keypad rows: entry 0 is
// 0x52, entry 7 is 0x47.
constexpr WORD KeypadScanCode[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// Written out as a number, so the expected value does not pass through extendedKey: 255 + 256 x
// 0x3B = 0x3BFF. The low byte of an extended code is 0xFF and the high byte is e.
constexpr KeyCode F1 = 0x3BFF;
constexpr KeyCode AltF4 = 0x6BFF;

// Zeroes the record first, so a field not set below cannot carry a stray value. The character is
// taken as unsigned so that bytes such as 0x84 can be written directly; the cast to char keeps the
// same bits.
INPUT_RECORD keyEvent(bool down, WORD vk, WORD scan, unsigned char ch, DWORD state,
                      WORD repeat = 1) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down ? 1 : 0;
    key.wRepeatCount = repeat;
    key.wVirtualKeyCode = vk;
    key.wVirtualScanCode = scan;
    key.uChar.AsciiChar = static_cast<char>(ch);
    key.dwControlKeyState = state;
    return record;
}

// A character of 0 stands for a key that delivers none. The state holds the modifier flags
// reported with this event; pressing a modifier key here does not carry over to later records.
INPUT_RECORD press(WORD vk, WORD scan, unsigned char ch = 0, DWORD state = 0) {
    return keyEvent(true, vk, scan, ch, state);
}

INPUT_RECORD release(WORD vk, WORD scan, unsigned char ch = 0, DWORD state = 0) {
    return keyEvent(false, vk, scan, ch, state);
}

// Leaves the position at 0, unlike mouseDrag.
INPUT_RECORD mouseEvent() {
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwButtonState = 1;
    return record;
}

// The mouse dragged with its left button at column 10, row 5, Num Lock on:
// every field of the record is set, as none of a key's would be.
INPUT_RECORD mouseDrag() {
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    // In the Win32 layout the mouse and key records share memory. Read as a key, this position
    // would be a nonzero bKeyDown and the button state a repeat count of 1, so a translation that
    // skipped the EventType test would take the drag for a key press.
    record.Event.MouseEvent.dwMousePosition = COORD{10, 5};
    record.Event.MouseEvent.dwButtonState = 1;
    record.Event.MouseEvent.dwControlKeyState = 0x0020;  // NUMLOCK_ON
    record.Event.MouseEvent.dwEventFlags = 0x0001;       // MOUSE_MOVED
    return record;
}

INPUT_RECORD focusEvent() {
    INPUT_RECORD record{};
    // A type that is neither KEY_EVENT nor MOUSE_EVENT, with the rest of the record zero.
    record.EventType = 0x0010;
    return record;
}

// A press and a release of the A key delivering the character: without
// modifiers the key makes no difference to a character.
std::vector<INPUT_RECORD> typed(char letter) {
    const auto ch = static_cast<unsigned char>(letter);
    // The release carries the character too, so it has to be ignored for its direction and not for
    // lacking a character.
    return {press(0x41, 0x1E, ch), release(0x41, 0x1E, ch)};
}

// Alt held while the digits are typed on the keypad (Num Lock on, so the
// console delivers no character), then Alt released.
std::vector<INPUT_RECORD> altKeypad(const std::string& digits, DWORD alt = LEFT_ALT_PRESSED) {
    // The alt argument changes only the state flag, LEFT_ALT_PRESSED or RIGHT_ALT_PRESSED; the
    // virtual key and scan code are the same for both sides.
    std::vector<INPUT_RECORD> events{press(VkMenu, 0x38, 0, alt)};
    for (const char d : digits) {
        // Needs characters '0' to '9', since the result indexes KeypadScanCode. For '6' the digit
        // is 6, the virtual key VK_NUMPAD0 + 6 = 0x66 and the scan code 0x4D.
        const int digit = d - '0';
        const auto vk = static_cast<WORD>(VK_NUMPAD0 + digit);
        events.push_back(press(vk, KeypadScanCode[digit], 0, alt));
        events.push_back(release(vk, KeypadScanCode[digit], 0, alt));
    }
    // The state no longer has the Alt flag, as the key is already up. This is the event that
    // completes the composition.
    events.push_back(release(VkMenu, 0x38, 0, 0));
    return events;
}

// Takes the first list by value and appends to that copy, so calls can be nested and the caller's
// list stays as it was.
std::vector<INPUT_RECORD> joined(std::vector<INPUT_RECORD> events,
                                 const std::vector<INPUT_RECORD>& more) {
    events.insert(events.end(), more.begin(), more.end());
    return events;
}

// Events for the console to deliver, after those already waiting.
void deliver(SimulatedConsole& console, const std::vector<INPUT_RECORD>& events) {
    console.pendingInput.insert(console.pendingInput.end(), events.begin(), events.end());
}

// The key code of a text that takeKeyText gave.
KeyCode codeOf(const std::string& text) {
    // Needs a non-empty text: an empty one would give 0, the same as the composed code 0. The
    // unsigned cast keeps a byte above 127 from turning negative. The bytes 0xFF 0x3B give 255 +
    // 256 x 59 = 0x3BFF.
    if (text.size() == 2) return 255 + 256 * static_cast<unsigned char>(text[1]);
    return static_cast<unsigned char>(text[0]);
}

// Every code waiting in the queue, oldest first, taken.
std::vector<KeyCode> takeAll() {
    std::vector<KeyCode> codes;
    // Only an empty text ends the loop; code 0 comes as one zero byte and so is collected like the
    // others. A take also polls, so keys still in the console are fetched as the queue empties.
    for (std::string text = takeKeyText(); !text.empty(); text = takeKeyText()) {
        EXPECT_LE(text.size(), 2u);
        codes.push_back(codeOf(text));
    }
    return codes;
}

using KeyTranslation = ProgramTest;

// Sends each case through the whole path, from pending console input through the poll and the
// queue to the taken text.
TEST_F(KeyTranslation, EventsBecomeTheQueuedKeyCodes) {
    constexpr DWORD Alt = LEFT_ALT_PRESSED;
    constexpr DWORD RAlt = RIGHT_ALT_PRESSED;
    constexpr DWORD Ctrl = LEFT_CTRL_PRESSED;
    constexpr DWORD RCtrl = RIGHT_CTRL_PRESSED;
    constexpr DWORD Shift = SHIFT_PRESSED;
    constexpr DWORD Grey = ENHANCED_KEY;
    struct Case {
        const char* what;
        std::vector<INPUT_RECORD> events;
        // Oldest first; an empty list means that the events must produce no key and no key hit.
        std::vector<KeyCode> codes;
    };
    const std::vector<Case> cases = {
        // The scan code table's columns, and the modifier priority.
        {"F1", {press(VkF1, 0x3B)}, {F1}},
        {"Shift+F1", {press(VkF1, 0x3B, 0, Shift)}, {0x54FF}},
        {"Ctrl+F1", {press(VkF1, 0x3B, 0, Ctrl)}, {0x5EFF}},
        {"right Ctrl+F1", {press(VkF1, 0x3B, 0, RCtrl)}, {0x5EFF}},
        {"Alt+F1", {press(VkF1, 0x3B, 0, Alt)}, {0x68FF}},
        {"Ctrl+Shift+F1: Ctrl before Shift", {press(VkF1, 0x3B, 0, Ctrl | Shift)}, {0x5EFF}},
        {"Alt+Ctrl+Shift+F1: Alt first", {press(VkF1, 0x3B, 0, RAlt | Ctrl | Shift)}, {0x68FF}},
        {"Alt+F4", {press(VkF4, 0x3E, 0, Alt)}, {AltF4}},
        {"F11", {press(VkF11, 0x57)}, {0x85FF}},
        {"F12", {press(VkF12, 0x58)}, {0x86FF}},
        {"Shift+F11", {press(VkF11, 0x57, 0, Shift)}, {0x87FF}},
        {"Ctrl+F12", {press(VkF12, 0x58, 0, Ctrl)}, {0x8AFF}},
        {"Alt+F12", {press(VkF12, 0x58, 0, Alt)}, {0x8CFF}},
        {"a", {press(0x41, 0x1E, 'a')}, {0x61}},
        {"Shift+A", {press(0x41, 0x1E, 'A', Shift)}, {0x41}},
        {"Alt+A, lower case delivered", {press(0x41, 0x1E, 'a', Alt)}, {0x1EFF}},
        {"Alt+Shift+A, upper case delivered", {press(0x41, 0x1E, 'A', Alt | Shift)}, {0x1EFF}},
        {"Ctrl+A", {press(0x41, 0x1E, 0x01, Ctrl)}, {0x01}},
        {"Enter", {press(VkReturn, 0x1C, 0x0D)}, {0x0D}},
        {"Ctrl+Enter", {press(VkReturn, 0x1C, 0x0A, Ctrl)}, {0x0A}},
        {"Alt+Enter", {press(VkReturn, 0x1C, 0x0D, Alt)}, {0x1CFF}},
        {"Ctrl+Backspace", {press(VkBack, 0x0E, 0x7F, Ctrl)}, {0x7F}},
        {"Alt+Backspace", {press(VkBack, 0x0E, 0x08, Alt)}, {0xE0FF}},
        {"Tab", {press(VkTab, 0x0F, 0x09)}, {0x09}},
        {"Shift+Tab", {press(VkTab, 0x0F, 0x09, Shift)}, {0x0FFF}},
        {"Ctrl+Tab", {press(VkTab, 0x0F, 0x09, Ctrl)}, {0x94FF}},
        {"Esc", {press(VkEscape, 0x01, 0x1B)}, {0x1B}},
        {"Alt+Esc", {press(VkEscape, 0x01, 0x1B, Alt)}, {0x01FF}},
        {"Alt+7 and Alt+- share a code",
         {press(0x37, 0x08, '7', Alt), press(VkMinus, 0x0C, '-', Alt)},
         {0x82FF, 0x82FF}},
        {"Ctrl+6, a plain table value", {press(0x36, 0x07, 0x1E, Ctrl)}, {0x1E}},
        {"Alt+Space, a plain table value", {press(VkSpace, 0x39, ' ', Alt)}, {0x20}},
        {"Ctrl+2 with no character", {press(0x32, 0x03, 0, Ctrl)}, {}},
        {"a byte above 127", {press(VkOem1, 0x28, 0x84)}, {0x84}},
        {"Alt with a byte above 127", {press(VkOem1, 0x28, 0x84, Alt)}, {0x84}},
        // A character that the layout makes for the combination wins.
        {"AltGr+Q giving @", {press(0x51, 0x10, '@', RAlt | Ctrl)}, {0x40}},
        {"AltGr+E giving a byte above 127", {press(0x45, 0x12, 0xD5, RAlt | Ctrl)}, {0xD5}},
        // The keypad and the grey keys.
        {"grey Home", {press(VkHome, 0x47, 0, Grey)}, {0x47FF}},
        {"keypad 7, Num Lock off", {press(VkHome, 0x47)}, {0x47FF}},
        {"keypad 7, Num Lock on", {press(0x67, 0x47, '7')}, {0x37}},
        {"Ctrl+Right, grey", {press(VkRight, 0x4D, 0, Grey | Ctrl)}, {0x74FF}},
        {"Shift+Right, grey", {press(VkRight, 0x4D, 0, Grey | Shift)}, {0x4DFF}},
        {"Alt+Right, grey", {press(VkRight, 0x4D, 0, Grey | Alt)}, {0x9DFF}},
        {"Ctrl+End, grey", {press(VkEnd, 0x4F, 0, Grey | RCtrl)}, {0x75FF}},
        {"grey Delete", {press(VkDelete, 0x53, 0, Grey)}, {0x53FF}},
        {"keypad Delete, Num Lock off", {press(VkDelete, 0x53)}, {0x53FF}},
        {"Alt+keypad Delete, a table 0", {press(VkDelete, 0x53, 0, Alt)}, {}},
        {"keypad 4, Num Lock off", {press(VkLeft, 0x4B)}, {0x4BFF}},
        {"keypad Enter", {press(VkReturn, 0x1C, 0, Grey)}, {0x0D}},
        {"keypad Enter with its character", {press(VkReturn, 0x1C, 0x0D, Grey)}, {0x0D}},
        {"Ctrl+keypad Enter", {press(VkReturn, 0x1C, 0, Grey | Ctrl)}, {0x0A}},
        {"Alt+keypad Enter", {press(VkReturn, 0x1C, 0, Grey | Alt)}, {0xA6FF}},
        {"keypad /", {press(VkDivide, 0x35, 0, Grey)}, {0x2F}},
        {"Shift+keypad /", {press(VkDivide, 0x35, 0, Grey | Shift)}, {0x3F}},
        {"Ctrl+keypad /", {press(VkDivide, 0x35, 0, Grey | Ctrl)}, {0x95FF}},
        {"an enhanced key missing from its table", {press(VkLwin, 0x5B, 0, Grey)}, {}},
        {"a scan code beyond the table, with a character", {press(0xE2, 0x59, 'x')}, {'x'}},
        {"the first scan code beyond the table", {press(0x7C, 0x59)}, {}},
        {"a scan code beyond the table, without", {press(0x7C, 0x64)}, {}},
        // Modifier keys alone.
        {"Shift alone", {press(VkShift, 0x2A, 0, Shift)}, {}},
        {"Ctrl alone", {press(VkControl, 0x1D, 0, Ctrl)}, {}},
        {"right Ctrl alone", {press(VkControl, 0x1D, 0, Grey | RCtrl)}, {}},
        {"Alt alone", joined({press(VkMenu, 0x38, 0, Alt)}, {release(VkMenu, 0x38)}), {}},
        // Repeat counts, releases and events that are not keys.
        {"repeat count 3", {keyEvent(true, 0x41, 0x1E, 'a', 0, 3)}, {0x61}},
        {"repeat count 0", {keyEvent(true, 0x41, 0x1E, 'a', 0, 0)}, {}},
        {"a release", {release(0x41, 0x1E, 'a')}, {}},
        {"a mouse event", {mouseEvent()}, {}},
        {"a mouse drag", {mouseDrag()}, {}},
        {"a focus event", {focusEvent()}, {}},
        {"keys around other events",
         joined(joined(typed('a'), {mouseEvent(), focusEvent()}), typed('b')),
         {'a', 'b'}},
        // Alt+keypad compositions, pushed when Alt is released.
        {"Alt, keypad 6 5", altKeypad("65"), {65}},
        {"right Alt, keypad 6 5", altKeypad("65", RAlt), {65}},
        {"Alt, keypad 3 2 1", altKeypad("321"), {65}},
        {"Alt, keypad 2 5 6", altKeypad("256"), {0}},
        {"Alt, keypad 0", altKeypad("0"), {}},
        {"Alt, keypad 0 0 6 5", altKeypad("0065"), {65}},
        {"Alt, keypad 2^32 + 65: the number wraps", altKeypad("4294967361"), {65}},
        {"two compositions", joined(altKeypad("66"), altKeypad("67")), {66, 67}},
        {"Alt, keypad 6, then Alt+A",
         {press(VkMenu, 0x38, 0, Alt), press(0x66, 0x4D, 0, Alt), release(0x66, 0x4D, 0, Alt),
          press(0x41, 0x1E, 'a', Alt), release(0x41, 0x1E, 'a', Alt), release(VkMenu, 0x38)},
         {0x1EFF}},
        {"Alt, keypad 6 5, then Ctrl pressed",
         {press(VkMenu, 0x38, 0, Alt), press(0x66, 0x4D, 0, Alt), press(0x65, 0x4C, 0, Alt),
          press(VkControl, 0x1D, 0, Alt | Ctrl), release(VkControl, 0x1D, 0, Alt),
          release(VkMenu, 0x38)},
         {65}},
        {"Alt+Shift, keypad 6 5",
         {press(VkMenu, 0x38, 0, Alt | Shift), press(0x66, 0x4D, 0, Alt | Shift),
          press(0x65, 0x4C, 0, Alt | Shift), release(VkMenu, 0x38, 0, Shift)},
         {}},
        {"Alt, keypad 6 with its character delivered, then 5",
         {press(VkMenu, 0x38, 0, Alt), press(0x66, 0x4D, '6', Alt), press(0x65, 0x4C, 0, Alt),
          release(VkMenu, 0x38)},
         {'6', 65}},
        {"Alt, keypad 4 with Num Lock off",
         {press(VkMenu, 0x38, 0, Alt), press(VkLeft, 0x4B, 0, Alt), release(VkLeft, 0x4B, 0, Alt),
          release(VkMenu, 0x38)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh console and program state keep codes, the hit flag or a half-typed composition
        // of one case from reaching the next. The replacement also discards inputIsConsole, which
        // is why it is set afterwards.
        console = SimulatedConsole{};
        console.inputIsConsole = true;
        resetProgramState();
        console.pendingInput.assign(c.events.begin(), c.events.end());
        // Has to come before takeAll: this call does the poll that drains the events, and a take
        // would clear the flag it reports.
        EXPECT_EQ(takeKeyHit(), !c.codes.empty());
        EXPECT_TRUE(console.pendingInput.empty()) << "every event is consumed";
        EXPECT_EQ(takeAll(), c.codes);
    }
}

// Every cell of both key tables, each column with its modifier held (left
// and right Alt and Ctrl by turns): an extended code comes for the key's own
// character, or none for a key without one; a plain value comes as the
// character the console delivers; a 0 is no key.
TEST_F(KeyTranslation, EveryCellOfTheKeyTablesIsTheCodeOfItsKeyWithItsModifier) {
    using namespace key_tables;
    // One row for each table column, with two flags that stand for the same modifier. The first is
    // used for even scan codes and the second for odd ones.
    static constexpr DWORD modifiers[4][2] = {{0, 0},
                                              {SHIFT_PRESSED, SHIFT_PRESSED},
                                              {LEFT_CTRL_PRESSED, RIGHT_CTRL_PRESSED},
                                              {LEFT_ALT_PRESSED, RIGHT_ALT_PRESSED}};
    constexpr const char* columns[4] = {"Normal", "Shift", "Ctrl", "Alt"};
    // Builds the press that a table cell describes and translates it directly, without the queue.
    // The last argument tells whether a key with an extended code in this column still delivers
    // its unmodified character.
    const auto translated = [](const Row& row, std::size_t column, DWORD flags, bool character) {
        const std::uint16_t value = row.values[column];
        const std::uint16_t own = row.values[Normal];
        unsigned char ch = 0;
        // A plain value is itself the character delivered. A value of 0 also lands here and leaves
        // the character 0, so the press has nothing to fall back on.
        if (value <= 0xFF) {
            ch = static_cast<unsigned char>(value);
        } else if (character && own <= 0xFF) {
            // For Alt+A the expected code is 0x1EFF while the key's own value is 'a', so the press
            // carries 'a' and the translation must still prefer the extended code. F1's own value
            // is above 0xFF, so its character stays 0.
            ch = static_cast<unsigned char>(own);
        }
        // Scan code 0x3B is odd, so its Ctrl column is tested with the right Ctrl flag; 0x1E is
        // even and gets the left one.
        const DWORD state = modifiers[column][row.scanCode % 2] | flags;
        return translateKeyEvent(press(row.virtualKey, row.scanCode, ch, state).Event.KeyEvent);
    };
    for (const Row& row : scanCodeRows) {
        for (const std::size_t column : {Normal, Shift, Ctrl, Alt}) {
            SCOPED_TRACE("scan code " + std::to_string(row.scanCode) + ", " + columns[column]);
            EXPECT_EQ(translated(row, column, 0, true), keyCodeOf(row.values[column]));
        }
    }
    for (const Row& row : enhancedRows) {
        for (const std::size_t column : {Normal, Shift, Ctrl, Alt}) {
            SCOPED_TRACE("enhanced scan code " + std::to_string(row.scanCode) + ", " +
                         columns[column]);
            // Passes false, so where an enhanced key has an extended code it is found without help
            // from a character.
            EXPECT_EQ(translated(row, column, ENHANCED_KEY, false), keyCodeOf(row.values[column]));
        }
    }
}

// A read of a console with no event waits for the next one, which would hold
// the program: a poll reads only the events a look has shown to wait, and
// so does every key operation on an empty console.
TEST_F(KeyTranslation, APollReadsOnlyTheEventsThatWait) {
    console.inputIsConsole = true;
    // The mouse event makes no key but still has to be read, or it would stay at the head of the
    // input.
    deliver(console, {press(VkF1, 0x3B), mouseEvent()});
    pollConsoleInput();
    EXPECT_TRUE(console.pendingInput.empty());
    EXPECT_EQ(takeAll(), std::vector<KeyCode>{F1});
    EXPECT_FALSE(isKeyPending());
    EXPECT_FALSE(takeKeyHit());
    pauseOrKey(175);
    // One read for each of the two delivered events. The calls after the poll, including a pause
    // long enough to look several times, must not add a read.
    EXPECT_EQ(std::count(console.calls.begin(), console.calls.end(), "ReadConsoleInputA"), 2);
}

// Leaves inputIsConsole unset while an F1 press is waiting, so the zero count shows that the press
// is left unread.
TEST_F(KeyTranslation, WithoutConsoleInputNoKeyArrives) {
    deliver(console, {press(VkF1, 0x3B)});
    EXPECT_FALSE(isKeyPending());
    EXPECT_FALSE(takeKeyHit());
    EXPECT_EQ(std::count(console.calls.begin(), console.calls.end(), "ReadConsoleInputA"), 0);
}

using KeyQueue = ProgramTest;

// A burst longer than the queue, as a paste of 600 characters: the queue
// takes 511 codes and the rest stays in the console, so that every key
// arrives, in order, as takes make room.
TEST_F(KeyQueue, KeysWaitInTheConsoleWhileTheQueueIsFull) {
    console.inputIsConsole = true;
    std::vector<KeyCode> typedCodes;
    for (int i = 0; i < 600; ++i) {
        // Runs through 1 to 255 and then starts again at 1, so 0, which means no character, does
        // not occur. Neighbouring keys differ, so a lost or swapped key shows up in the
        // comparison.
        const auto ch = static_cast<unsigned char>(1 + i % 255);
        deliver(console, {press(0x41, 0x1E, ch), release(0x41, 0x1E, ch)});
        typedCodes.push_back(ch);
    }
    // This one poll fills the queue and has to stop by itself at the first key without room.
    ASSERT_TRUE(isKeyPending());
    // The release after the 511th press is read too: it pushes nothing.
    EXPECT_EQ(console.pendingInput.size(), 2u * (600 - 511));
    // Index 511 is the 512th press, with character 1 + 511 % 255 = 2. It must still be at the head
    // of the input, neither dropped nor read out of order.
    EXPECT_EQ(console.pendingInput.front().Event.KeyEvent.uChar.AsciiChar,
              static_cast<char>(typedCodes[511]));
    // All 600 codes can come back only if the takes keep refilling the queue from the 89 presses
    // left in the console.
    EXPECT_EQ(takeAll(), typedCodes);
    EXPECT_TRUE(console.pendingInput.empty());
}

// A key that waits for room has arrived all the same: it ends a wait, which a
// full queue would otherwise hold for good.
TEST_F(KeyQueue, AKeyWaitingForRoomEndsAWait) {
    console.inputIsConsole = true;
    // Presses without releases: exactly as many codes as the queue holds, with nothing left over
    // in the console.
    for (int i = 0; i < 511; ++i) deliver(console, {press(0x41, 0x1E, 'a')});
    EXPECT_TRUE(isKeyPending());
    // Clears the flag set by the burst, so the wait below cannot end on an old key.
    EXPECT_TRUE(takeKeyHit());
    EXPECT_FALSE(takeKeyHit()) << "a full queue alone is no key";
    console.onSleep = [this] {
        // An unlimited wait sleeps 50 ms at a time, so this fires as the second sleep ends.
        if (console.clock == 100) deliver(console, typed('b'));
    };
    pauseOrKey(-1);
    EXPECT_EQ(console.clock, 100u);
    EXPECT_EQ(console.pendingInput.size(), 2u) << "the key stays in the console";
    const std::vector<KeyCode> codes = takeAll();
    // The 511 queued codes and the 'b', which moves in once a take has made room.
    ASSERT_EQ(codes.size(), 512u);
    EXPECT_EQ(codes.back(), 'b');
}

// The break notification's key still finds room by dropping the oldest code.
TEST_F(KeyQueue, TheBreakKeyDropsTheOldestCodeOfAFullQueue) {
    console.inputIsConsole = true;
    deliver(console, typed('x'));
    // With the 'x' this makes 511 codes; the release of 'x' adds none.
    for (int i = 0; i < 510; ++i) deliver(console, {press(0x41, 0x1E, 'a')});
    // The poll matters here: until it runs, the keys are still in the console, and the handler
    // would find an empty queue with nothing to drop.
    ASSERT_TRUE(isKeyPending());
    onConsoleBreak(CTRL_CLOSE_EVENT);
    const std::vector<KeyCode> codes = takeAll();
    // The count is unchanged: 'x' went out, 510 times 'a' stayed and Alt+F4 came in.
    ASSERT_EQ(codes.size(), 511u);
    EXPECT_EQ(codes.front(), 'a') << "the oldest code, x, is gone";
    EXPECT_EQ(codes.back(), AltF4);
}

// Uses the break handler as the source of keys, so codes are pushed without console input.
TEST_F(KeyQueue, KeyHitAfterAPushATakeAndACheck) {
    EXPECT_FALSE(takeKeyHit());
    onConsoleBreak(CTRL_CLOSE_EVENT);
    // Two pushes set the flag only once: it is not a counter, so a single check clears it while
    // both codes stay queued.
    onConsoleBreak(CTRL_CLOSE_EVENT);
    EXPECT_TRUE(takeKeyHit());
    EXPECT_FALSE(takeKeyHit()) << "the check clears the flag";
    EXPECT_TRUE(isKeyPending()) << "the check takes no key";

    onConsoleBreak(CTRL_CLOSE_EVENT);
    // Three codes are queued at this point, so two remain after this take.
    EXPECT_EQ(takeKeyText(), "\xFF\x6B");
    EXPECT_FALSE(takeKeyHit()) << "a take clears the flag, though codes still wait";
    EXPECT_TRUE(isKeyPending());
    EXPECT_FALSE(takeKeyHit()) << "looking at the queue sets nothing";
}

TEST_F(KeyQueue, AKeyReadByATakeStaysQueuedButDoesNotCountAsHit) {
    console.inputIsConsole = true;
    deliver(console, joined(typed('a'), typed('b')));
    // The take polls first and brings both letters into the queue, then clears the flag. The 'b'
    // is therefore queued without counting as a new hit.
    EXPECT_EQ(takeKeyText(), "a");
    EXPECT_TRUE(isKeyPending());

    // The next pause waits for a further key.
    console.onSleep = [this] {
        if (console.clock == 100) deliver(console, typed('c'));
    };
    // Must not end on the queued 'b'; only the 'c' delivered at 100 ms sets the flag again.
    pauseOrKey(-1);
    EXPECT_EQ(console.clock, 100u);
    EXPECT_EQ(takeAll(), (std::vector<KeyCode>{'b', 'c'}));
}

TEST_F(KeyQueue, TextFormKeepsAnExtendedCodeWhole) {
    console.inputIsConsole = true;
    // The second press delivers character 255, whose code is equal to the low byte of every
    // extended code. Only the length of the text tells the two forms apart.
    deliver(console, {press(VkF1, 0x3B), press(0xDF, 0x59, 0xFF)});
    deliver(console, typed('a'));
    deliver(console, altKeypad("256"));
    EXPECT_EQ(takeKeyText(), "\xFF\x3B");
    EXPECT_EQ(takeKeyText(), "\xFF") << "character 255 is one byte";
    EXPECT_EQ(takeKeyText(), "a");
    // The s suffix makes a string of length one; a plain literal would be read as an empty string,
    // which means no key.
    EXPECT_EQ(takeKeyText(), "\0"s);
    EXPECT_EQ(takeKeyText(), "");
}

using KeyWait = ProgramTest;

// What a pause did, in order: "check" for each look at the keyboard (a poll,
// which ends with the one peek that finds no event), "sleep n" for each sleep.
class PauseTrace {
public:
    // Replaces the console's sleep hook with one that captures this object, so the trace has to
    // live through every sleep of the pause. It also switches console input on, so a test that
    // wants it off must do that afterwards.
    explicit PauseTrace(SimulatedConsole& simulated) : console_(simulated) {
        console_.inputIsConsole = true;
        console_.onSleep = [this] { step(); };
    }

    std::string run(int milliseconds) {
        pauseOrKey(milliseconds);
        // Picks up the looks made after the last sleep, or all of them if the pause did not sleep.
        addChecks();
        return trace_;
    }

    /// Queues a key press as the sleep that ends at the given time returns.
    void keyAt(std::uint64_t clock) { keyTime_ = clock; }

private:
    // Runs after the clock has advanced. Checks made before the sleep are recorded first, then the
    // sleep, and only then is the key delivered, so the next check is the first that can see it.
    void step() {
        addChecks();
        add("sleep " + std::to_string(console_.clock - lastClock_));
        lastClock_ = console_.clock;
        // Compares for equality, so a key arrives only if a sleep ends exactly at that time; a
        // time between two sleeps would deliver nothing.
        if (console_.clock == keyTime_) deliver(console_, typed('k'));
    }
    void addChecks() {
        const auto from = console_.calls.begin() + static_cast<std::ptrdiff_t>(seen_);
        // A poll that drains n events peeks n + 1 times and reads n times, so the difference
        // counts the polls. For the press and release of 'k' that is 3 - 2 = 1.
        const auto polls = std::count(from, console_.calls.end(), "PeekConsoleInputA") -
                           std::count(from, console_.calls.end(), "ReadConsoleInputA");
        for (std::ptrdiff_t i = 0; i < polls; ++i) add("check");
        seen_ = console_.calls.size();
    }
    void add(const std::string& what) { trace_ += (trace_.empty() ? "" : ", ") + what; }

    SimulatedConsole& console_;
    std::string trace_;
    // The position in the console's call list up to which checks were counted, so no call is
    // counted twice. It starts at 0 and so relies on a call list that is still empty.
    std::size_t seen_ = 0;
    // The clock when the previous sleep ended; starting at 0 fits a fresh console.
    std::uint64_t lastClock_ = 0;
    // The default is a time that no sleep reaches, so no key is delivered unless keyAt is called.
    std::uint64_t keyTime_ = UINT64_MAX;
};

TEST_F(KeyWait, ChecksAndSleepsByTheLengthOfThePause) {
    struct Case {
        int milliseconds;
        std::string trace;
    };
    // A look is made while more than 50 ms remain: 175 is checked at 175, 125 and 75 and then
    // sleeps the last 25, while 100 is checked once because exactly 50 remain after the first
    // sleep. A pause of 0 still sleeps once, and one below -1 does not even poll. The last value
    // is the smallest int, written as a subtraction because its magnitude does not fit an int
    // literal.
    const std::vector<Case> cases = {
        {100, "check, sleep 50, sleep 50"},
        {101, "check, sleep 50, check, sleep 50, sleep 1"},
        {150, "check, sleep 50, check, sleep 50, sleep 50"},
        {175, "check, sleep 50, check, sleep 50, check, sleep 50, sleep 25"},
        {99, "sleep 99"},
        {0, "sleep 0"},
        {-2, ""},
        {-2147483647 - 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pauseOrKey(" + std::to_string(c.milliseconds) + ")");
        // The trace counts calls and time from zero, so each case needs a new console.
        console = SimulatedConsole{};
        resetProgramState();
        EXPECT_EQ(PauseTrace(console).run(c.milliseconds), c.trace);
    }
}

TEST_F(KeyWait, AKeyEndsThePauseAtTheNextCheckAndStaysQueued) {
    PauseTrace pause(console);
    pause.keyAt(100);
    // The key arrives as the second sleep ends and the third check finds it, so the remaining 75
    // ms are not slept.
    EXPECT_EQ(pause.run(175), "check, sleep 50, check, sleep 50, check");
    EXPECT_EQ(takeAll(), (std::vector<KeyCode>{'k'}));
}

TEST_F(KeyWait, AKeyDuringTheUncheckedRestDoesNotShortenIt) {
    PauseTrace pause(console);
    pause.keyAt(50);
    // The key comes with 50 ms left, where no further look is made, so the pause runs its full 100
    // ms.
    EXPECT_EQ(pause.run(100), "check, sleep 50, sleep 50");
    EXPECT_TRUE(takeKeyHit()) << "the key is left for the next check";
}

TEST_F(KeyWait, AShortPauseIgnoresKeys) {
    // The key-hit flag is already set before the pause starts; the 99 ms must pass in full and
    // leave the flag set.
    onConsoleBreak(CTRL_CLOSE_EVENT);
    PauseTrace pause(console);
    EXPECT_EQ(pause.run(99), "sleep 99");
    EXPECT_TRUE(takeKeyHit());
}

TEST_F(KeyWait, WithoutLimitChecksBeforeEverySleepUntilAKey) {
    PauseTrace pause(console);
    pause.keyAt(150);
    EXPECT_EQ(pause.run(-1), "check, sleep 50, check, sleep 50, check, sleep 50, check");
    EXPECT_EQ(takeAll(), (std::vector<KeyCode>{'k'}));
}

TEST_F(KeyWait, WithoutLimitEndsAtOnceOnAKeyAlreadyHit) {
    PauseTrace pause(console);
    deliver(console, typed('k'));
    // The key was waiting before the call, so the first check finds it and no sleep follows.
    EXPECT_EQ(pause.run(-1), "check");
    EXPECT_EQ(takeAll(), (std::vector<KeyCode>{'k'}));
}

TEST_F(KeyWait, WithoutLimitEndsAtOnceWithoutConsoleInput) {
    PauseTrace pause(console);
    // Must follow the construction of the trace, which turns console input on.
    console.inputIsConsole = false;  // GetConsoleMode fails on standard input
    EXPECT_EQ(pause.run(-1), "check");
    EXPECT_EQ(console.clock, 0u);
}

using BreakHandler = ProgramTest;

TEST_F(BreakHandler, CloseLogOffAndShutDownQueueAltF4) {
    // The flag check and the take leave no flag and no code behind, so each type starts from an
    // empty queue without a reset.
    for (const DWORD type : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        SCOPED_TRACE("event type " + std::to_string(type));
        EXPECT_EQ(onConsoleBreak(type), TRUE);
        EXPECT_TRUE(takeKeyHit());
        EXPECT_EQ(takeAll(), (std::vector<KeyCode>{AltF4}));
    }
}

TEST_F(BreakHandler, OtherEventsAreLeftToTheDefaultAction) {
    // Besides Ctrl+C and Ctrl+Break, this tries the gap between the close and log-off types and
    // the value just above shut-down. 38 is shut-down's 6 plus 32, which a test shifting a mask by
    // the type modulo 32 would confuse with it.
    for (const DWORD type : {CTRL_C_EVENT, CTRL_BREAK_EVENT, DWORD{3}, DWORD{4}, DWORD{7},
                             DWORD{32}, DWORD{38}, DWORD{0xFFFFFFFF}}) {
        SCOPED_TRACE("event type " + std::to_string(type));
        EXPECT_EQ(onConsoleBreak(type), FALSE);
    }
    EXPECT_FALSE(takeKeyHit());
    EXPECT_FALSE(isKeyPending());
}

TEST_F(BreakHandler, InstalledAtTheFirstPollWithItsRemovalRegisteredFirst) {
    EXPECT_FALSE(console.raiseCtrlEvent(CTRL_CLOSE_EVENT)) << "no handler before the first poll";
    EXPECT_TRUE(console.calls.empty());

    // The first poll installs the handler even though standard input is not set up as a console
    // here.
    EXPECT_FALSE(isKeyPending());
    ASSERT_EQ(console.ctrlHandlers.size(), 1u);
    EXPECT_EQ(console.ctrlHandlers[0], &onConsoleBreak);
    const auto registered = std::find(console.calls.begin(), console.calls.end(), "atexit");
    const auto installed =
        std::find(console.calls.begin(), console.calls.end(), "SetConsoleCtrlHandler");
    // A name that was not recorded yields the end of the list, so a missing registration fails
    // this comparison as well.
    EXPECT_TRUE(registered < installed)
        << "the removal is registered before the handler is installed";
    ASSERT_EQ(console.exitActions.size(), 1u);

    // Two more operations that poll; neither may install or register a second time.
    takeKeyHit();
    pauseOrKey(175);
    EXPECT_EQ(console.ctrlHandlers.size(), 1u) << "installed once";
    EXPECT_EQ(console.exitActions.size(), 1u);

    console.exitActions[0]();
    EXPECT_TRUE(console.ctrlHandlers.empty()) << "the exit action removes the handler";
}

TEST_F(BreakHandler, CloseLogOffAndShutDownEndAWaitWithoutLimit) {
    for (const DWORD type : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        SCOPED_TRACE("event type " + std::to_string(type));
        console = SimulatedConsole{};
        console.inputIsConsole = true;
        resetProgramState();
        // Set after the console is replaced, since the assignment would discard the hook.
        console.onSleep = [this, type] {
            if (console.clock == 100) {
                // Goes through the installed handler instead of calling it directly, so it also
                // shows that the wait's first poll installed it again after the reset.
                EXPECT_TRUE(console.raiseCtrlEvent(type));
            }
        };
        pauseOrKey(-1);
        EXPECT_EQ(console.clock, 100u);
        EXPECT_EQ(takeAll(), (std::vector<KeyCode>{AltF4}));
    }
}

TEST_F(BreakHandler, CtrlCAndCtrlBreakDoNotEndAWait) {
    console.inputIsConsole = true;
    console.onSleep = [this] {
        if (console.clock == 50) {
            // False means that no handler claimed the event. The sleep goes on, and the wait ends
            // only with the key at 150 ms.
            EXPECT_FALSE(console.raiseCtrlEvent(CTRL_C_EVENT));
        }
        if (console.clock == 100) {
            EXPECT_FALSE(console.raiseCtrlEvent(CTRL_BREAK_EVENT));
        }
        if (console.clock == 150) deliver(console, typed('k'));
    };
    pauseOrKey(-1);
    EXPECT_EQ(console.clock, 150u);
    EXPECT_EQ(takeAll(), (std::vector<KeyCode>{'k'}));
}

// The handler's own thread pushes while the main thread waits and takes:
// every code arrives whole, none is lost, and no push goes unnoticed by a
// wait.
TEST_F(BreakHandler, PushesFromAnotherThreadAreNeitherLostNorCorrupted) {
    // Without console input an unlimited wait would return at once, possibly before the first
    // push.
    console.inputIsConsole = true;
    constexpr int Rounds = 300;
    for (int round = 0; round < Rounds; ++round) {
        // Grows from 1 to 300, below the queue's 511, so no code is dropped to make room and the
        // exact count can be demanded.
        const int pushes = 1 + round % 500;  // never more than the queue holds
        std::atomic<bool> done{false};
        std::thread handlerThread([pushes, &done] {
            for (int i = 0; i < pushes; ++i) onConsoleBreak(CTRL_CLOSE_EVENT);
            // Set after the last push, so whoever sees it true knows that all codes of this round
            // are in the queue.
            done = true;
        });
        pauseOrKey(-1);  // ends only if a push set the flag
        int taken = 0;
        int wrong = 0;
        for (;;) {
            // Read before the take. Were it read after an empty take, the thread could push its
            // last code and finish in between, and the loop would end with that code still queued.
            const bool finished = done;
            const std::string text = takeKeyText();
            if (text.empty()) {
                if (finished) break;
                // Empty but not finished: the other thread is only slower, so look again.
                continue;
            }
            ++taken;
            if (text != "\xFF\x6B") ++wrong;
        }
        // Joins before the assertions, because a failed ASSERT returns from the test, and
        // destroying a thread that is still joinable ends the program. The joined thread also no
        // longer refers to this round's done flag.
        handlerThread.join();
        console.calls.clear();
        ASSERT_EQ(taken, pushes) << "round " << round;
        ASSERT_EQ(wrong, 0) << "round " << round;
    }
}

}  // namespace
