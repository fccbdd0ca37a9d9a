// The one text device of the run: every byte the program shows goes out
// through writeText, and the input stream with its pushed-back bytes is kept
// here for the reply reading.
#pragma once

#include <string_view>

/// What nextByte gives when the input has no byte left; distinct from every
/// byte value.
constexpr int EndOfInput = -1;

/// Writes bytes by the output route: to the screen writer while standard
/// output is a console, else unchanged to the standard output stream. An
/// empty text does nothing unless updateWithoutText asks the screen writer
/// to settle the cursor.
void writeText(const char* bytes, int length, bool updateWithoutText);

/// Prints a text, then the line end CR LF when endLine is set, each as a
/// write of its own. Every write made here discards the pushed-back bytes of
/// the input stream.
void printText(std::string_view text, bool endLine);

/// True when standard input is a console; asked afresh on every call.
bool isConsoleInput();

/// The next byte of standard input, a pushed-back one first; EndOfInput at
/// the end of the stream or on a read error.
int readInputByte();

/// Gives a byte back to the input stream, in front of any already waiting.
void pushBackInputByte(unsigned char byte);

/// Registers the clean-up of the dialogue streams' state for process exit.
void registerDialogueCleanUp();
