#include "dialogue/console_device.h"

#include <cstdint>
#include <string>

#include "console/view.h"
#include "platform/run_state.h"

using namespace platform;

namespace dialogue {

InputStream stream;

namespace {

// Back to the start: the device not set up, nothing pushed back.
const RunStateReset deviceReset{[] { stream = InputStream{}; }};

InputStream& ensureDevice() {
    if (!stream.setUp) {
        // Fetches the handles and loads the geometry before the device first
        // writes or reads.
        consoleSize();
        stream.setUp = true;
    }
    return stream;
}

void releaseDialogueState() {
    stream.pushedBackCount = 0;
}

}  // namespace

void writeEach(std::string_view text, bool endLine) {
    ensureDevice();
    if (!text.empty()) writeOutput(text.data(), static_cast<int>(text.size()), false);
    if (endLine) writeOutput("\r\n", 2, false);
}

void writeJoined(std::initializer_list<std::string_view> pieces) {
    std::string line;
    for (const std::string_view piece : pieces) line += piece;
    writeEach(line, true);
}

InputSpan takePushedBackOrRead() {
    InputStream& input = ensureDevice();
    if (input.pushedBackCount > 0) {
        const unsigned char* const end = input.pushedBack + InputStream::PushBackRoom;
        const InputSpan waiting{end - input.pushedBackCount, end};
        input.pushedBackCount = 0;
        input.tookPushedBack = true;
        return waiting;
    }
    input.tookPushedBack = false;
    if (input.unread.first == input.unread.end) input.unread = current().readSpan();
    const InputSpan taken = input.unread;
    input.unread.first = input.unread.end;
    return taken;
}

}  // namespace dialogue

using dialogue::ensureDevice;
using dialogue::InputStream;

int readInputByte() {
    const InputSpan span = takeInput();
    if (span.first == span.end) return EndOfInput;
    returnInput(span.first + 1);
    return *span.first;
}

void pushBackInputByte(unsigned char byte) {
    InputStream& input = ensureDevice();
    // The reading rules never leave more than one byte waiting; were the room
    // ever full, the oldest byte would make way.
    if (input.pushedBackCount == InputStream::PushBackRoom) {
        for (int i = InputStream::PushBackRoom - 1; i > 0; --i) {
            input.pushedBack[i] = input.pushedBack[i - 1];
        }
        --input.pushedBackCount;
    }
    ++input.pushedBackCount;
    input.pushedBack[InputStream::PushBackRoom - input.pushedBackCount] = byte;
}

std::size_t heldInputBytes() {
    return static_cast<std::size_t>(dialogue::stream.unread.end - dialogue::stream.unread.first);
}

void registerDialogueCleanUp() {
    current().atexit(dialogue::releaseDialogueState);
}
