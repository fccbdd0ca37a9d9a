#include "platform/posix/terminal_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

// A pseudo-terminal that nobody reads: what is written stays in it until
// it is full. The descriptors are left open for the process's end.
struct Terminal {
    int master = -1;
    int fd = -1;
    // Whether anything written has reached it.
    bool reached() const {
        pollfd ready{master, POLLIN, 0};
        return poll(&ready, 1, 0) == 1;
    }
};

// What has reached the terminal, read from it.
void drain(const Terminal& terminal) {
    char bytes[64];
    pollfd ready{terminal.master, POLLIN, 0};
    while (poll(&ready, 1, 100) == 1 && read(terminal.master, bytes, sizeof bytes) > 0) {
    }
}

Terminal terminalNobodyReads() {
    Terminal terminal;
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0) {
        std::_Exit(2);
    }
    // ptsname's name is used at once, in a process of the test's own.
    const char* const name = ptsname(terminal.master);  // NOLINT(concurrency-mt-unsafe)
    terminal.fd = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
    if (terminal.fd < 0) std::_Exit(2);
    return terminal;
}

// Before the way out every terminal is written whole. On the way out, a
// side's terminal that reads nothing takes what it has room for and holds
// the write no longer than the way out's time, through any descriptor of it
// (standard error too); a terminal that is no side's any more gets nothing,
// not even a wait; a pipe, no terminal, gets every byte. Each fault ends the
// process with a status of its own, and a write that waits for good is
// ended by the alarm.
[[noreturn]] void writeOnTheWayOut() {
    alarm(5);
    TerminalWriter& writer = TerminalWriter::current();
    const Terminal screen = terminalNobodyReads();
    const Terminal input = terminalNobodyReads();
    const Terminal forgotten = terminalNobodyReads();
    writer.track(TerminalWriter::Side::Screen, screen.fd);
    writer.track(TerminalWriter::Side::Input, forgotten.fd);
    writer.forget(TerminalWriter::Side::Input);
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) std::_Exit(2);
    // Before the way out, any terminal is written whole.
    if (writer.write(forgotten.fd, "y").bytes != 1) std::_Exit(16);
    drain(forgotten);
    writer.beginWayOut();
    if (writer.write(forgotten.fd, "x").bytes != 0 || forgotten.reached() || screen.reached()) {
        std::_Exit(12);
    }
    if (writer.write(dup(screen.fd), "x").bytes != 1) std::_Exit(15);
    writer.track(TerminalWriter::Side::Input, input.fd);
    const std::string flood(1 << 20, 'x');
    if (writer.write(screen.fd, flood).bytes == flood.size() || !screen.reached()) std::_Exit(10);
    if (input.reached()) std::_Exit(10);
    if (writer.write(dup(input.fd), flood).bytes == flood.size() || !input.reached()) {
        std::_Exit(11);
    }
    if (writer.write(ends[1], "whole").bytes != 5) std::_Exit(13);
    if (writer.wayOutTimeLeft() != 0) std::_Exit(14);
    std::_Exit(0);
}

TEST(TerminalWriter, OnTheWayOutATerminalThatReadsNothingHoldsNoWrite) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeOnTheWayOut(), ::testing::ExitedWithCode(0), "")
        << "10, 11: a side's terminal took a flood whole, or not its own; 12: a forgotten "
           "terminal was written; "
           "13: a pipe lost bytes; 14: the writes ended before the way out's time; 15: the "
           "screen's terminal through another descriptor lost its byte; 16: a terminal lost a "
           "byte before the way out";
}

}  // namespace
}  // namespace platform
