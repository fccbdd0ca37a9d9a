// Where the terminal's cursor stands when the console's screen is set up.
#pragma once

#include <optional>

#include "platform/platform.h"
#include "platform/posix/terminal_input.h"
#include "platform/posix/terminal_output.h"

namespace platform {

/// Asks the terminal where its cursor stands and waits a moment for the
/// answer. The terminal answers on its input, so it is asked only where
/// this program reads that input itself: `input` is the same terminal as
/// `output`, in the console's input mode, with this process in its
/// foreground. Anywhere else another process may be reading the terminal (a
/// filter in front of the program, `tee in.log | recipe-book`) and would
/// take the answer as its input; there, and without an answer, nothing.
std::optional<COORD> askCursor(TerminalInput& input, TerminalOutput& output);

}  // namespace platform
