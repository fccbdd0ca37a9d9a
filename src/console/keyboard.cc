#include "console/keyboard.h"

#include "console/view.h"
#include "platform/platform.h"

using namespace platform;

// The key translation, the queue and the break handler are the keyboard's
// coming work; until then the wait ends at once when standard input is not a
// console and otherwise waits for the next key press, polling every 50 ms.
void pauseOrKey(int milliseconds) {
    Platform& os = current();
    DWORD mode = 0;
    if (milliseconds != -1 || !os.GetConsoleMode(inputHandle(), &mode)) return;
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        while (os.PeekConsoleInputA(inputHandle(), &record, 1, &count) && count == 1) {
            os.ReadConsoleInputA(inputHandle(), &record, 1, &count);
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
        }
        os.Sleep(50);
    }
}

KeyCode translateKeyEvent(const ConsoleKeyEvent&) {
    return NoKey;
}
void pollConsoleInput() {}
bool isKeyPending() {
    return false;
}
std::string takeKeyText() {
    return {};
}
bool takeKeyHit() {
    return false;
}
BOOL onConsoleBreak(DWORD) {
    return 0;
}
void resetKeyboardState() {}
