// Where the terminal's cursor stands when the console's screen is set up.
#pragma once

#include <optional>

#include "platform/platform.h"
#include "platform/posix/terminal_input.h"
#include "platform/posix/terminal_output.h"

namespace platform {

/// Asks the terminal where its cursor stands and waits a moment for the
/// answer. The terminal answers on its input, so it is asked only where no
/// other process can be reading that input (a filter in front of the
/// program, `tee in.log | recipe-book`, would take the answer as its input),
/// with this process in the terminal's foreground:
/// - `input` is the same terminal as `output`: the answer is read there, in
///   the console's input mode;
/// - `input` is a file or a device that is no terminal, and `output` is the
///   controlling terminal: the answer is read there, in the console's input
///   mode for the question alone.
/// Anywhere else (a pipe, a FIFO, a socket), and without an answer, nothing.
std::optional<COORD> askCursor(TerminalInput& input, TerminalOutput& output);

}  // namespace platform
