// Waiting on a descriptor and writing to it whole, the same way for every
// descriptor the layer reads or writes: terminals, pipes and files.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>

#include <unistd.h>

namespace platform::descriptor {

/// Opens each closed standard descriptor (0, 1, 2) on /dev/null, before the
/// layer opens anything of its own, so that nothing it opens later takes one
/// of them for a standard stream: a closed standard input reads as an empty
/// file, a closed output or error takes what is written and keeps nothing.
void openClosedStandardOnes();

enum class Readiness { Readable, Writable };

/// Waits until the descriptor can be read or written without waiting, at
/// most `timeout` ms (-1: without a limit). 1 when it can (so can a hung-up
/// or failed descriptor: the read or write then says what became of it), 0
/// when the time ran out, -1 on an error (errno; EINTR when a signal came).
/// Terminals are waited on with select(), which serves them on every POSIX
/// system; poll() does not on some.
int waitFor(int fd, Readiness readiness, int timeout);

/// Whether a read or write that failed with the error found nothing to read
/// or no room yet on a descriptor left non-blocking: waitFor, then try again.
bool wouldWait(int error);

struct Written {
    std::size_t bytes = 0;   // taken by the descriptor
    std::size_t writes = 0;  // the write calls made
    int error = 0;           // errno of the write that failed; 0 when none did
};

/// Writes every byte: on after a short write and after a signal, waiting for
/// room when the descriptor is non-blocking and full, each wait at most
/// `timeLeft()` ms (-1: without a limit). Once no time is left, or on an
/// error (a pipe without a reader, a hung-up terminal) or a write that takes
/// nothing, the rest is lost. Async-signal-safe calls alone, for the way out
/// of the process, whose writes to a terminal never wait past its time
/// (TerminalWriter::write).
template <class TimeLeft>
Written writeAll(int fd, std::string_view bytes, TimeLeft timeLeft) noexcept {
    Written written;
    while (written.bytes < bytes.size()) {
        ++written.writes;
        const ssize_t count =
            ::write(fd, bytes.data() + written.bytes, bytes.size() - written.bytes);
        if (count > 0) {
            written.bytes += static_cast<std::size_t>(count);
            continue;
        }
        // A write that takes nothing would never finish.
        if (count == 0) break;
        if (errno == EINTR) continue;
        const int left = wouldWait(errno) ? timeLeft() : 0;
        if (left == 0 || (waitFor(fd, Readiness::Writable, left) < 0 && errno != EINTR)) {
            written.error = errno;
            break;
        }
    }
    return written;
}

/// Writes every byte, waiting for room as long as it takes: every write of
/// the layer that must go out whole.
inline Written writeAll(int fd, std::string_view bytes) noexcept {
    return writeAll(fd, bytes, [] { return -1; });
}

}  // namespace platform::descriptor
