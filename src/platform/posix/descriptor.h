// Waiting on a descriptor and writing to it whole, the same way for every
// descriptor the layer reads or writes: terminals, pipes and files.
#pragma once

#include <cstddef>
#include <string_view>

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
/// room when the descriptor is non-blocking and full. An error (a pipe
/// without a reader, a hung-up terminal) or a write that takes nothing ends
/// it, and the rest is lost. Every write of the layer that must go out whole
/// goes through here but those to a terminal on the way out of the process,
/// which never wait past its time (TerminalWriter::write).
Written writeAll(int fd, std::string_view bytes);

}  // namespace platform::descriptor
