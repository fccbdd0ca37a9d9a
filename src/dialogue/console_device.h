// The dialogue's side of the one text device of the run: printing, and the
// input stream with its pushed-back bytes, kept here for the reply reading.
// The output route itself (writeText) is the console layer's.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/output_route.h"
#include "platform/platform.h"

/// What nextByte gives when the input has no byte left; distinct from every
/// byte value.
constexpr int EndOfInput = -1;

/// Prints a text, then the line end CR LF when endLine is set, each as a
/// write of its own. Every write made here discards the pushed-back bytes of
/// the input stream.
void printText(std::string_view text, bool endLine);

/// True when standard input is a console; asked afresh on every call.
bool isConsoleInput();

/// The bytes of the input stream that come next without a new read of
/// standard input: the pushed-back bytes, newest first, while any wait, else
/// what is left of the bytes read last, else those of a new read. Empty at
/// the end of the stream or on a read error; the next call asks again. The
/// bytes handed out count as read until returnInput gives back the rest.
platform::InputSpan takeInput();

/// Gives back the bytes of the last takeInput from unread on, which no reply
/// has used; they come first again.
void returnInput(const unsigned char* unread);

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
