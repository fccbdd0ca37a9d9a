// Keys: console key events turned into key codes, the key queue, the break
// notification, and the key wait.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

/// A key: 1 to 255 a character byte, 0 only from an Alt+keypad composition of
/// a multiple of 256, 255 + 256 x e an extended key with extended code e.
using KeyCode = std::int32_t;

/// No key; never queued.
constexpr KeyCode NoKey = -1;

/// The code of the extended key with extended code e.
constexpr KeyCode extendedKey(int e) {
    return 255 + 256 * e;
}

/// The codes of the keys the console routes name.
namespace keys {
constexpr KeyCode Backspace = 8;
constexpr KeyCode Tab = 9;
constexpr KeyCode CtrlEnter = 10;
constexpr KeyCode Enter = 13;
constexpr KeyCode Esc = 27;
constexpr KeyCode F1 = extendedKey(0x3B);
constexpr KeyCode Home = extendedKey(0x47);
constexpr KeyCode Up = extendedKey(0x48);
constexpr KeyCode Left = extendedKey(0x4B);
constexpr KeyCode Right = extendedKey(0x4D);
constexpr KeyCode End = extendedKey(0x4F);
constexpr KeyCode Down = extendedKey(0x50);
constexpr KeyCode Insert = extendedKey(0x52);
constexpr KeyCode Delete = extendedKey(0x53);
/// Also what a close, log-off or shut-down of the console queues.
constexpr KeyCode AltF4 = extendedKey(0x6B);
}  // namespace keys

/// One key transition as the console delivers it.
using ConsoleKeyEvent = platform::KEY_EVENT_RECORD;

/// The key code of a key press, or NoKey.
KeyCode translateKeyEvent(const ConsoleKeyEvent& event);

/// Drains every event waiting on standard input into the key queue, up to
/// the first key for which the queue has no room: that key and the events
/// after it stay in the console, and count as a key hit. The first call
/// installs the break handler and registers its removal for exit.
void pollConsoleInput();

/// Polls, and tells whether a key waits in the queue.
bool isKeyPending();

/// Takes the oldest key as text: empty for no key, one byte for a code of 0
/// to 255, the two bytes 0xFF and e for an extended key.
std::string takeKeyText();

/// Polls, then reads and clears the flag that a key arrived since the last
/// take or check.
bool takeKeyHit();

/// Waits for the given milliseconds, ending early on a key where the wait is
/// long enough to look (100 ms or more: a look every 50 ms, the last 1 to 50
/// ms unchecked; 0 to 99 ms: no look); -1 waits for a key without a limit, or
/// not at all when standard input is not a console; below -1 returns at once.
/// Only a key pushed since the last take or takeKeyHit, or one waiting in
/// the console for room in a full queue, ends a wait, and it stays queued.
void pauseOrKey(int milliseconds);

/// The console control handler: queues Alt+F4 for a close, log-off or
/// shut-down and reports it handled; leaves every other event to the default.
/// Safe on any thread: it touches only the key queue and its key-hit flag,
/// which every operation here reaches under one lock.
platform::BOOL onConsoleBreak(platform::DWORD type);
