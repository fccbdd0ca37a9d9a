#include "console/keyboard.h"

#include "console/view.h"
#include "platform/platform.h"

using namespace platform;

// With standard input not a console no key can ever come, so the wait ends
// at once. On a console it waits for the next key press, polling every 50 ms;
// the key queue with its translation is the keyboard's coming work.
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
