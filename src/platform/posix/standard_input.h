// Standard input as a stream of bytes, read from its descriptor.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "platform/platform.h"

namespace platform {

/// Standard input through a buffer of its own. End of input is not
/// remembered: an empty buffer always means a new read, so input that
/// arrives after an end of file (a pipe opened by a new writer, a file that
/// grew) is read like any other. A descriptor left non-blocking is waited on
/// as a blocking one would be.
class StandardInput {
public:
    /// Reads from `fd` (not owned); `beforeRead` runs before every read the
    /// system is asked for, which may wait.
    // The buffer is left unset on purpose: only the bytes a read has put
    // there, from next_ to end_, are ever taken from it.
    // cppcheck-suppress uninitMemberVar
    StandardInput(int fd, std::function<void()> beforeRead)
        : fd_(fd), beforeRead_(std::move(beforeRead)) {}

    /// Up to `length` bytes; fewer only at the end of the input or on an
    /// error, which the next call asks the system about again.
    std::size_t read(unsigned char* bytes, std::size_t length);

    /// Every byte the buffer holds, after a read when it holds none; taken
    /// from the stream, and valid until the next call of either function.
    /// Empty at the end of the input or on an error.
    InputSpan span();

private:
    bool refill();

    int fd_;
    std::function<void()> beforeRead_;
    unsigned char buffer_[1 << 16];
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

}  // namespace platform
