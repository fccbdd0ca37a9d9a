#include "console/screen_writer.h"

#include "console/view.h"
#include "platform/platform.h"

using namespace platform;

// For now the console route hands the bytes to the console's own output
// processing; placing them cell by cell, with the program's own wrapping and
// scrolling, is the screen writer's coming work.
void writeToScreen(const char* text, int length, int /*flags*/) {
    Platform& os = current();
    while (length > 0) {
        DWORD written = 0;
        if (!os.WriteFile(outputHandle(), text, static_cast<DWORD>(length), &written) ||
            written == 0 || written > static_cast<DWORD>(length)) {
            break;
        }
        text += written;
        length -= static_cast<int>(written);
    }
    loadGeometry();
}

void bell() {
    current().Beep(1000, 250);
}
