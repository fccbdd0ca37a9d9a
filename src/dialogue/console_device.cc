#include "dialogue/console_device.h"

#include <cstdint>
#include <string>

#include "console/view.h"
#include "platform/run_state.h"

using namespace platform;

namespace dialogue {

InputStream InputStream::current_;
const RunStateReset InputStream::reset_{InputStream::forget};

void InputStream::forget() {
    current_.pushedBackCount_ = 0;
    current_.unread_ = {};
    current_.tookPushedBack_ = false;
    current_.setUp_ = false;
}

void InputStream::ensureSetUp() {
    if (setUp_) return;
    consoleSize();
    setUp_ = true;
}

InputSpan InputStream::takePushedBackOrRead() {
    ensureSetUp();
    if (pushedBackCount_ > 0) {
        const unsigned char* const end = pushedBack_ + PushBackRoom;
        const InputSpan waiting{end - pushedBackCount_, end};
        pushedBackCount_ = 0;
        tookPushedBack_ = true;
        return waiting;
    }
    tookPushedBack_ = false;
    if (unread_.first == unread_.end) unread_ = platform::current().readSpan();
    const InputSpan taken = unread_;
    unread_.first = unread_.end;
    return taken;
}

void InputStream::pushBack(unsigned char byte) {
    ensureSetUp();
    // The reading rules never leave more than one byte waiting; were the room
    // ever full, the oldest byte would make way.
    if (pushedBackCount_ == PushBackRoom) {
        for (int i = PushBackRoom - 1; i > 0; --i) pushedBack_[i] = pushedBack_[i - 1];
        --pushedBackCount_;
    }
    ++pushedBackCount_;
    pushedBack_[PushBackRoom - pushedBackCount_] = byte;
}

namespace {

void releaseDialogueState() {
    InputStream::current().discardPushedBack();
}

}  // namespace

void writeEach(std::string_view text, bool endLine) {
    InputStream::current().ensureSetUp();
    if (!text.empty()) writeOutput(text.data(), static_cast<int>(text.size()), false);
    if (endLine) writeOutput("\r\n", 2, false);
}

void writeJoined(std::initializer_list<std::string_view> pieces) {
    std::string line;
    for (const std::string_view piece : pieces) line += piece;
    writeEach(line, true);
}

}  // namespace dialogue

int readInputByte() {
    const InputSpan span = takeInput();
    if (span.first == span.end) return EndOfInput;
    returnInput(span.first + 1);
    return *span.first;
}

void pushBackInputByte(unsigned char byte) {
    dialogue::InputStream::current().pushBack(byte);
}

std::size_t heldInputBytes() {
    return dialogue::InputStream::current().heldBytes();
}

void registerDialogueCleanUp() {
    platform::current().atexit(dialogue::releaseDialogueState);
}
