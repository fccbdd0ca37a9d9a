// The dialogue's side of the one text device of the run: printing, and the
// input stream with its pushed-back bytes, kept here for the reply reading.
// Where the printed bytes go (writeOutput) is the console layer's.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "console/output_route.h"
#include "platform/output_buffer.h"
#include "platform/platform.h"
#include "platform/run_state.h"

/// What nextByte gives when the input has no byte left; distinct from every
/// byte value.
constexpr int EndOfInput = -1;

namespace dialogue {

/// The input stream of the run, reached through current(): its pushed-back
/// bytes and what is left of the bytes read last. The common cases of
/// printing and of taking and giving back spans are defined here, so that
/// they cost no call; the device's functions below are the ones that use it.
class InputStream {
public:
    static constexpr int PushBackRoom = 4;

    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    static InputStream& current() { return current_; }

    /// Where every print that writes starts.
    void discardPushedBack() { pushedBackCount_ = 0; }
    /// takeInput.
    platform::InputSpan take() {
        if (pushedBackCount_ != 0 || unread_.first == unread_.end) return takePushedBackOrRead();
        tookPushedBack_ = false;
        const platform::InputSpan taken = unread_;
        unread_.first = unread_.end;
        return taken;
    }
    /// returnInput.
    void giveBack(const unsigned char* unread) {
        if (tookPushedBack_) {
            pushedBackCount_ = static_cast<int>(pushedBack_ + PushBackRoom - unread);
        } else {
            unread_.first = unread;
        }
    }
    /// heldInput and useHeldInput.
    platform::InputSpan held() const {
        return pushedBackCount_ == 0 ? unread_ : platform::InputSpan{};
    }
    void useHeld(const unsigned char* next) { unread_.first = next; }
    /// heldInputBytes.
    std::size_t heldBytes() const { return static_cast<std::size_t>(unread_.end - unread_.first); }
    /// pushBackInputByte.
    void pushBack(unsigned char byte);
    /// Fetches the handles and loads the geometry before the device first
    /// writes or reads.
    void ensureSetUp();

private:
    InputStream() = default;
    // take where the pushed-back bytes wait or nothing is left of the last
    // read: the pushed-back bytes, else the bytes of a new read.
    platform::InputSpan takePushedBackOrRead();
    // Back to the start: the device not set up, nothing pushed back.
    static void forget();

    static InputStream current_;
    static const RunStateReset reset_;

    // The newest pushed-back byte stands first, at PushBackRoom - count, so
    // that the waiting ones are handed out as one span.
    unsigned char pushedBack_[PushBackRoom] = {};
    int pushedBackCount_ = 0;
    // What is left of the bytes read last, and whether the span handed out
    // last was the pushed-back bytes.
    platform::InputSpan unread_;
    bool tookPushedBack_ = false;
    bool setUp_ = false;
};

/// Where every print that writes starts: the pushed-back bytes of the input
/// stream are discarded.
inline void startPrint() {
    InputStream::current().discardPushedBack();
}

// A print where standard output is not gathered: the text, then the line end
// CR LF when endLine is set, each a write of its own; the pieces joined
// first into one text.
void writeEach(std::string_view text, bool endLine);
void writeJoined(std::initializer_list<std::string_view> pieces);

}  // namespace dialogue

/// Prints a text, without a line end; an empty text writes nothing.
inline void print(std::string_view text) {
    if (text.empty()) return;
    dialogue::startPrint();
    platform::OutputBuffer* const gathering = OutputRoute::gathering();
    if (gathering == nullptr) {
        dialogue::writeEach(text, false);
        return;
    }
    gathering->write(text.data(), text.size());
}

/// Prints a text, then the line end CR LF: on a gathered standard output one
/// copy of both, else each as a write of its own.
inline void printLine(std::string_view text) {
    dialogue::startPrint();
    platform::OutputBuffer* const gathering = OutputRoute::gathering();
    if (gathering == nullptr) {
        dialogue::writeEach(text, true);
        return;
    }
    gathering->writeLine(text.data(), text.size(), true);
}

/// Prints the pieces one after another as one text, then the line end: the
/// same bytes as printLine of them joined, without joining them where the
/// output is gathered.
inline void printLine(std::initializer_list<std::string_view> pieces) {
    dialogue::startPrint();
    platform::OutputBuffer* const gathering = OutputRoute::gathering();
    if (gathering == nullptr) {
        dialogue::writeJoined(pieces);
        return;
    }
    gathering->writeLine(pieces);
}

/// Prints whole lines, each with its line end CR LF, in one copy where
/// standard output is gathered, and gives true. Elsewhere it prints nothing
/// and gives false, for the caller to print them line by line: on a console
/// each line end is a write of its own, and one that meets a full row of the
/// screen is not the same within a write.
inline bool printGathered(std::string_view lines) {
    dialogue::startPrint();
    platform::OutputBuffer* const gathering = OutputRoute::gathering();
    if (gathering == nullptr) return false;
    gathering->write(lines.data(), lines.size());
    return true;
}

/// The bytes of the input stream that come next without a new read of
/// standard input: the pushed-back bytes, newest first, while any wait, else
/// what is left of the bytes read last, else those of a new read. Empty at
/// the end of the stream or on a read error; the next call asks again. The
/// bytes handed out count as read until returnInput gives back the rest.
inline platform::InputSpan takeInput() {
    return dialogue::InputStream::current().take();
}

/// Gives back the bytes of the last takeInput from unread on, which no reply
/// has used; they come first again.
inline void returnInput(const unsigned char* unread) {
    dialogue::InputStream::current().giveBack(unread);
}

/// The bytes read from standard input that come next, where no pushed-back
/// byte waits before them; empty where one does or none are held. They stay
/// the stream's until useHeldInput takes them.
inline platform::InputSpan heldInput() {
    return dialogue::InputStream::current().held();
}

/// Takes the held bytes up to, not including, next, which lies within
/// heldInput.
inline void useHeldInput(const unsigned char* next) {
    dialogue::InputStream::current().useHeld(next);
}

/// The next byte of the input stream, a pushed-back one first; EndOfInput at
/// the end of the stream or on a read error.
int readInputByte();

/// Gives a byte back to the input stream, in front of any already waiting.
void pushBackInputByte(unsigned char byte);

/// Bytes read from standard input that the input stream holds for the next
/// reply, pushed-back bytes left out.
std::size_t heldInputBytes();

/// Registers the clean-up of the dialogue streams' state for process exit.
void registerDialogueCleanUp();
