// Keys typed on the simulated console: scripts of keys turned into the input
// records that a Windows console delivers for them.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "platform/platform-simulated.h"

/// The input records of one key.
using KeyRecords = std::vector<platform::INPUT_RECORD>;

/// The records of a key press that the key translation turns into code: the
/// key that delivers the character for 1 to 255, an Alt+keypad composition of
/// 256 for 0, and for an extended code the key that gives it (the grey cursor
/// and editing block, F1 to F10, Alt+F4). No records for any other code.
KeyRecords keyRecords(KeyCode code);

/// The keys of a script. A byte is the key that delivers that character, so
/// "\r" is Enter and "\n" Ctrl+Enter; a name in braces is a key of its own:
/// {Enter}, {CtrlEnter}, {Backspace}, {CtrlBackspace}, {Tab}, {Esc}, {Home},
/// {End}, {Left}, {Right}, {Up}, {Down}, {Insert}, {Delete}, {PageUp},
/// {PageDown}, {F1} to {F10}, {AltF4}, and {Alt+n}: Alt held while the digits
/// of n are typed on the keypad. "{{" is the character {.
std::vector<KeyRecords> keyScript(std::string_view script);

/// Types keys on a simulated console as the program waits for them: each
/// sleep of the program delivers the records of the next key, so that any
/// number of keys arrive in order without the key queue dropping one. A sleep
/// after the last key throws std::runtime_error, which ends a test that would
/// otherwise wait for ever. Must outlive the console's use.
class Typist {
public:
    /// The cursor as the program began to wait for a key.
    struct Wait {
        platform::COORD cursor;
        bool cursorVisible;
    };

    explicit Typist(platform::SimulatedConsole& console) : console_(console) {}

    /// Adds the keys of a script after those still to come, and takes over
    /// the console's sleep.
    void type(std::string_view script);
    /// Keys not delivered yet.
    std::size_t keysLeft() const { return keys_.size(); }
    /// Every wait so far, in order: the first before the first key.
    const std::vector<Wait>& waits() const { return waits_; }

private:
    platform::SimulatedConsole& console_;
    std::deque<KeyRecords> keys_;
    std::vector<Wait> waits_;
};
