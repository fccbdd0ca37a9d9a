#include "dialogue/console_device.h"

#include <cstdint>

#include "console/run_state.h"
#include "console/screen_writer.h"
#include "console/view.h"
#include "platform/platform.h"

using namespace platform;

namespace {

struct ConsoleDevice {
    static constexpr int PushBackRoom = 4;
    unsigned char pushedBack[PushBackRoom] = {};
    int pushedBackCount = 0;
    bool setUp = false;
};

ConsoleDevice device;

// Back to the start: the device not set up, nothing pushed back.
const RunStateReset deviceReset{[] { device = ConsoleDevice{}; }};

ConsoleDevice& ensureDevice() {
    if (!device.setUp) {
        // Fetches the handles and loads the geometry, so that the very first
        // write already takes the right route.
        consoleSize();
        device.setUp = true;
    }
    return device;
}

void discardPushedBack() {
    ensureDevice().pushedBackCount = 0;
}

void writeToStream(const char* bytes, int length) {
    Platform& os = current();
    const HANDLE output = outputHandle();
    while (length > 0) {
        DWORD written = 0;
        if (!os.WriteFile(output, bytes, static_cast<DWORD>(length), &written)) return;
        // A write that takes nothing would never finish; its bytes go the way
        // of a failed write.
        if (written == 0 || written > static_cast<DWORD>(length)) return;
        bytes += written;
        length -= static_cast<int>(written);
    }
}

void releaseDialogueState() {
    device.pushedBackCount = 0;
}

}  // namespace

void writeText(const char* bytes, int length, bool updateWithoutText) {
    if (length <= 0 && !updateWithoutText) return;
    ensureDevice();
    if (ensureGeometry().usable()) {
        writeToScreen(bytes, length, updateWithoutText ? UpdateWithoutText : 0);
    } else {
        writeToStream(bytes, length);
    }
}

void printText(std::string_view text, bool endLine) {
    if (!text.empty()) {
        discardPushedBack();
        writeText(text.data(), static_cast<int>(text.size()), false);
    }
    if (endLine) {
        discardPushedBack();
        writeText("\r\n", 2, false);
    }
}

bool isConsoleInput() {
    ensureDevice();
    DWORD mode = 0;
    return current().GetConsoleMode(inputHandle(), &mode) != 0;
}

int readInputByte() {
    ConsoleDevice& d = ensureDevice();
    if (d.pushedBackCount > 0) return d.pushedBack[--d.pushedBackCount];
    unsigned char byte = 0;
    if (current().fread(&byte, 1, 1) != 1) return EndOfInput;
    return byte;
}

void pushBackInputByte(unsigned char byte) {
    ConsoleDevice& d = ensureDevice();
    // The reading rules never leave more than one byte waiting; were the room
    // ever full, the oldest byte would make way.
    if (d.pushedBackCount == ConsoleDevice::PushBackRoom) {
        for (int i = 1; i < ConsoleDevice::PushBackRoom; ++i) d.pushedBack[i - 1] = d.pushedBack[i];
        --d.pushedBackCount;
    }
    d.pushedBack[d.pushedBackCount++] = byte;
}

void registerDialogueCleanUp() {
    current().atexit(releaseDialogueState);
}
