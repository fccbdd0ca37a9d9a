#include "platform/posix/cursor_query.h"

#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool sameTerminal(int a, int b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
           first.st_rdev == second.st_rdev;
}

// How long the terminal has to answer.
constexpr KeyDecoder::Time ReportWait{200};

constexpr std::string_view CursorQuery = "\x1b[6n";

}  // namespace

std::optional<COORD> askCursor(TerminalInput& input, TerminalOutput& output) {
    if (!sameTerminal(input.fd(), output.fd()) || !input.isConsole() ||
        tcgetpgrp(input.fd()) != getpgrp()) {
        return std::nullopt;
    }
    const KeyDecoder::Time deadline = TerminalInput::now() + ReportWait;
    input.expectCursorReport();
    output.send(CursorQuery);
    return input.awaitCursorReport(deadline);
}

}  // namespace platform
