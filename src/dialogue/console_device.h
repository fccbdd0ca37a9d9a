// The dialogue's side of the one text device of the run: printing, and the
// input stream with its pushed-back bytes, kept here for the reply reading.
// The output route itself (writeText) is the console layer's.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "console/output_route.h"
#include "platform/output_buffer.h"
#include "platform/platform.h"

/// What nextByte gives when the input has no byte left; distinct from every
/// byte value.
constexpr int EndOfInput = -1;

namespace console_device {

/// The input stream's state: its pushed-back bytes and what is left of the
/// bytes read last. Kept here so that the common cases of printing and of
/// taking and giving back spans cost no call; only this device changes it.
struct InputStream {
    static constexpr int PushBackRoom = 4;
    // The newest pushed-back byte stands first, at PushBackRoom - count, so
    // that the waiting ones are handed out as one span.
    unsigned char pushedBack[PushBackRoom] = {};
    int pushedBackCount = 0;
    // What is left of the bytes read last, and whether the span handed out
    // last was the pushed-back bytes.
    platform::InputSpan unread;
    bool tookPushedBack = false;
    bool setUp = false;
};

extern InputStream stream;

// What the inline functions below do beyond their common case.
void printRouted(std::string_view text, bool endLine);
platform::InputSpan takeInputAfresh();
bool askConsoleInput();
void printJoined(std::initializer_list<std::string_view> pieces);

}  // namespace console_device

/// Prints a text, then the line end CR LF when endLine is set: on a gathered
/// standard output one copy of both, else each as a write of its own. Every
/// write made here discards the pushed-back bytes of the input stream.
inline void printText(std::string_view text, bool endLine) {
    platform::OutputBuffer* const gathered = output_route::gathered;
    if (gathered == nullptr || (text.empty() && !endLine)) {
        console_device::printRouted(text, endLine);
        return;
    }
    console_device::stream.pushedBackCount = 0;
    gathered->writeLine(text.data(), text.size(), endLine);
}

/// Prints the pieces one after another as one text, then the line end: the
/// same bytes as printText of them joined, without joining them where the
/// output is gathered.
inline void printLine(std::initializer_list<std::string_view> pieces) {
    platform::OutputBuffer* const gathered = output_route::gathered;
    if (gathered == nullptr) {
        console_device::printJoined(pieces);
        return;
    }
    console_device::stream.pushedBackCount = 0;
    gathered->writeLine(pieces);
}

/// True when standard input is a console; asked afresh on every call, of a
/// layer that knows the answer for good without a call.
inline bool isConsoleInput() {
    if (console_device::stream.setUp && platform::current().inputNeverConsole()) return false;
    return console_device::askConsoleInput();
}

/// The bytes of the input stream that come next without a new read of
/// standard input: the pushed-back bytes, newest first, while any wait, else
/// what is left of the bytes read last, else those of a new read. Empty at
/// the end of the stream or on a read error; the next call asks again. The
/// bytes handed out count as read until returnInput gives back the rest.
inline platform::InputSpan takeInput() {
    console_device::InputStream& s = console_device::stream;
    if (s.pushedBackCount != 0 || s.unread.first == s.unread.end) {
        return console_device::takeInputAfresh();
    }
    s.tookPushedBack = false;
    const platform::InputSpan taken = s.unread;
    s.unread.first = s.unread.end;
    return taken;
}

/// Gives back the bytes of the last takeInput from unread on, which no reply
/// has used; they come first again.
inline void returnInput(const unsigned char* unread) {
    console_device::InputStream& s = console_device::stream;
    if (s.tookPushedBack) {
        s.pushedBackCount =
            static_cast<int>(s.pushedBack + console_device::InputStream::PushBackRoom - unread);
    } else {
        s.unread.first = unread;
    }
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
