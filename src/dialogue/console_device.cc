#include "dialogue/console_device.h"

#include <cstdint>

#include "console/run_state.h"
#include "console/view.h"

using namespace platform;

namespace {

struct ConsoleDevice {
    static constexpr int PushBackRoom = 4;
    // The newest pushed-back byte stands first, at PushBackRoom - count, so
    // that the waiting ones are handed out as one span.
    unsigned char pushedBack[PushBackRoom] = {};
    int pushedBackCount = 0;
    // What is left of the bytes read last, and whether the span handed out
    // last was the pushed-back bytes.
    InputSpan unread;
    bool tookPushedBack = false;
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

void releaseDialogueState() {
    device.pushedBackCount = 0;
}

}  // namespace

void printText(std::string_view text, bool endLine) {
    if (text.empty() && !endLine) return;
    // Both writes discard the pushed-back bytes; nothing can give one back
    // between them.
    ensureDevice().pushedBackCount = 0;
    if (OutputBuffer* const gathered = output_route::gathered) {
        gathered->writeLine(text.data(), text.size(), endLine);
        return;
    }
    if (!text.empty()) writeText(text.data(), static_cast<int>(text.size()), false);
    if (endLine) writeText("\r\n", 2, false);
}

bool isConsoleInput() {
    ensureDevice();
    Platform& os = current();
    // Asked at every reply: a layer that knows the answer for good gives it
    // without a call.
    if (os.inputNeverConsole()) return false;
    DWORD mode = 0;
    return os.GetConsoleMode(inputHandle(), &mode) != 0;
}

InputSpan takeInput() {
    ConsoleDevice& d = ensureDevice();
    if (d.pushedBackCount > 0) {
        const unsigned char* const end = d.pushedBack + ConsoleDevice::PushBackRoom;
        const InputSpan waiting{end - d.pushedBackCount, end};
        d.pushedBackCount = 0;
        d.tookPushedBack = true;
        return waiting;
    }
    d.tookPushedBack = false;
    if (d.unread.first == d.unread.end) d.unread = current().readSpan();
    const InputSpan taken = d.unread;
    d.unread.first = d.unread.end;
    return taken;
}

void returnInput(const unsigned char* unread) {
    ConsoleDevice& d = ensureDevice();
    if (d.tookPushedBack) {
        d.pushedBackCount = static_cast<int>(d.pushedBack + ConsoleDevice::PushBackRoom - unread);
    } else {
        d.unread.first = unread;
    }
}

int readInputByte() {
    const InputSpan span = takeInput();
    if (span.first == span.end) return EndOfInput;
    returnInput(span.first + 1);
    return *span.first;
}

void pushBackInputByte(unsigned char byte) {
    ConsoleDevice& d = ensureDevice();
    // The reading rules never leave more than one byte waiting; were the room
    // ever full, the oldest byte would make way.
    if (d.pushedBackCount == ConsoleDevice::PushBackRoom) {
        for (int i = ConsoleDevice::PushBackRoom - 1; i > 0; --i) {
            d.pushedBack[i] = d.pushedBack[i - 1];
        }
        --d.pushedBackCount;
    }
    ++d.pushedBackCount;
    d.pushedBack[ConsoleDevice::PushBackRoom - d.pushedBackCount] = byte;
}

std::size_t heldInputBytes() {
    return static_cast<std::size_t>(device.unread.end - device.unread.first);
}

void registerDialogueCleanUp() {
    current().atexit(releaseDialogueState);
}
