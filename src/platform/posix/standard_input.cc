/*
 * Hands out input through one shared buffer: read copies bytes to the caller, span lends whatever
 * is left in place. Both refill only once next_ has reached end_, so no unread byte is
 * overwritten.
 */
#include "platform/posix/standard_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "platform/posix/descriptor.h"

namespace platform {

std::size_t StandardInput::read(unsigned char* bytes, std::size_t length) {
    std::size_t delivered = 0;
    while (delivered < length) {
        if (next_ == end_ && !refill()) break;
        // With 10 bytes wanted, 4 delivered and 3 buffered, this copies 3; the loop then refills
        // for the last 3.
        const std::size_t count = std::min(length - delivered, end_ - next_);
        std::memcpy(bytes + delivered, buffer_ + next_, count);
        next_ += count;
        delivered += count;
    }
    return delivered;
}

InputSpan StandardInput::span() {
    if (next_ == end_ && !refill()) return {};
    const InputSpan taken{buffer_ + next_, buffer_ + end_};
    next_ = end_;
    return taken;
}

bool StandardInput::refill() {
    // Runs once per refill; the retries below do not repeat it.
    if (beforeRead_) beforeRead_();
    for (;;) {
        const ssize_t count = ::read(fd_, buffer_, sizeof buffer_);
        if (count > 0) {
            next_ = 0;
            end_ = static_cast<std::size_t>(count);
            return true;
        }
        // next_ still equals end_ here, so the next call asks the system again.
        if (count == 0) return false;
        // Standard input left non-blocking has nothing yet: wait for input,
        // or its end, as a blocking read would.
        if (descriptor::wouldWait(errno)) {
            if (descriptor::waitFor(fd_, descriptor::Readiness::Readable, -1) < 0 &&
                errno != EINTR) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
}

}  // namespace platform
