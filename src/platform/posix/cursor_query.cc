#include "platform/posix/cursor_query.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

bool sameTerminal(int a, int b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
           first.st_rdev == second.st_rdev;
}

// Standard input that no other process can be reading in front of the
// program: a file, or a device that is no terminal (/dev/null). A pipe, a
// FIFO or a socket may have a filter at its other end that reads the
// terminal.
bool nothingInFront(int input) {
    struct stat found {};
    return fstat(input, &found) == 0 &&
           (S_ISREG(found.st_mode) || (S_ISCHR(found.st_mode) && isatty(input) != 1));
}

// How long the terminal has to answer.
constexpr KeyDecoder::Time ReportWait{200};

std::optional<COORD> ask(TerminalInput& input, TerminalOutput& output) {
    const KeyDecoder::Time deadline = TerminalInput::now() + ReportWait;
    input.expectCursorReport();
    output.askCursor();
    return input.awaitCursorReport(deadline);
}

}  // namespace

std::optional<COORD> askCursor(TerminalInput& input, TerminalOutput& output) {
    if (sameTerminal(input.fd(), output.fd())) {
        if (!input.isConsole()) return std::nullopt;
        input.enter();
        if (tcgetpgrp(input.fd()) != getpgrp()) return std::nullopt;
        return ask(input, output);
    }
    // A terminal's foreground process group is told only to the processes it
    // controls: the output is the controlling terminal, with this process in
    // its foreground.
    if (!nothingInFront(input.fd()) || tcgetpgrp(output.fd()) != getpgrp()) return std::nullopt;
    // The answer is read on the controlling terminal (the one /dev/tty opens),
    // in the console's input mode for the question alone; whatever else it
    // reads meanwhile is lost.
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return std::nullopt;
    std::optional<COORD> cursor;
    {
        TerminalInput controlling(terminal, false);
        if (controlling.isConsole()) {
            controlling.enter();
            cursor = ask(controlling, output);
        }
    }
    close(terminal);
    return cursor;
}

}  // namespace platform
