#include "platform/posix/terminal_writer.h"

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

std::uint32_t monotonicMilliseconds() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto seconds = static_cast<std::uint32_t>(now.tv_sec);
    return seconds * 1000U + static_cast<std::uint32_t>(now.tv_nsec / 1'000'000);
}

// The terminal on `fd` opened anew, for writing without blocking; -1 where
// the terminal has no name to open it by.
int openWithoutBlocking(int fd) {
    char name[256] = {};
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    const int opened = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return -1;
    struct stat terminal {};
    struct stat own {};
    if (fstat(fd, &terminal) != 0 || fstat(opened, &own) != 0 || terminal.st_rdev != own.st_rdev) {
        close(opened);
        return -1;
    }
    return opened;
}

// Whether the two descriptors show the same terminal.
bool sameTerminal(int fd, int recorded) noexcept {
    struct stat one {};
    struct stat other {};
    return recorded >= 0 && fstat(fd, &one) == 0 && fstat(recorded, &other) == 0 &&
           S_ISCHR(one.st_mode) && one.st_rdev == other.st_rdev;
}

void replace(std::atomic<int>& slot, int fd) {
    const int previous = slot.exchange(fd);
    if (previous >= 0) close(previous);
}

}  // namespace

constinit TerminalWriter TerminalWriter::current_;

void TerminalWriter::track(Side side, int fd) {
    std::atomic<int>& terminal = side == Side::Screen ? screen_ : input_;
    terminal = -1;
    replace(side == Side::Screen ? screenWayOut_ : inputWayOut_, openWithoutBlocking(fd));
    terminal = fd;
}

void TerminalWriter::forget(Side side) {
    (side == Side::Screen ? screen_ : input_) = -1;
    replace(side == Side::Screen ? screenWayOut_ : inputWayOut_, -1);
}

// The way out's own description of the side's terminal that `fd` shows
// (the side's descriptor, or another of the same terminal: standard error);
// -1 for none.
int TerminalWriter::wayOutOf(int fd) const noexcept {
    const int screen = screen_;
    const int input = input_;
    if (fd == screen) return screenWayOut_;
    if (fd == input) return inputWayOut_;
    if (sameTerminal(fd, screen)) return screenWayOut_;
    if (sameTerminal(fd, input)) return inputWayOut_;
    return -1;
}

descriptor::Written TerminalWriter::write(int fd, std::string_view bytes) noexcept {
    if (wayOutEnd_ == 0) return counted(descriptor::writeAll(fd, bytes));
    // A file or a pipe is no terminal the way out waits on (tcgetattr tells
    // a terminal as isatty does, and is safe in a signal handler).
    termios terminal{};
    if (tcgetattr(fd, &terminal) != 0) return counted(descriptor::writeAll(fd, bytes));
    return counted(writeOnTheWayOut(wayOutOf(fd), bytes));
}

descriptor::Written TerminalWriter::writeWhole(int fd, std::string_view bytes) noexcept {
    return counted(descriptor::writeAll(fd, bytes));
}

descriptor::Written TerminalWriter::counted(const descriptor::Written& written) noexcept {
    writes_ += written.writes;
    bytes_ += written.bytes;
    return written;
}

// The way out's write: what the terminal takes until the way out's time is
// up, and then what it takes at once, never waiting. Async-signal-safe calls
// alone.
descriptor::Written TerminalWriter::writeOnTheWayOut(int own,
                                                     std::string_view bytes) const noexcept {
    // Without a description that never blocks, a write could hold the way
    // out for good: the bytes are lost.
    if (own < 0) return {};
    return descriptor::writeAll(own, bytes, [this] { return wayOutTimeLeft(); });
}

void TerminalWriter::beginWayOut() noexcept {
    std::uint32_t notYet = 0;
    std::uint32_t end = monotonicMilliseconds() + static_cast<std::uint32_t>(WayOutTime.count());
    if (end == 0) end = 1;  // 0 is no way out
    wayOutEnd_.compare_exchange_strong(notYet, end);
}

int TerminalWriter::wayOutTimeLeft() const noexcept {
    const std::uint32_t end = wayOutEnd_;
    if (end == 0) return -1;
    // The difference of two counts modulo 2^32, as a signed count.
    const auto left = static_cast<std::int32_t>(end - monotonicMilliseconds());
    return left <= 0 ? 0 : left;
}

}  // namespace platform
