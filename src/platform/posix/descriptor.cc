#include "platform/posix/descriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

namespace platform::descriptor {

void openClosedStandardOnes() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, which is this one: those below it are open.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

int waitFor(int fd, Readiness readiness, int timeout) {
    const bool reading = readiness == Readiness::Readable;
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (fd >= FD_SETSIZE) {
        // Beyond what a descriptor set holds; never a standard stream.
        pollfd ready{fd, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        return ::poll(&ready, 1, timeout);
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // Whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 us. A negative
    // timeout leaves this unused, as select then gets a null limit.
    timeval limit{timeout / 1000, static_cast<suseconds_t>(timeout % 1000) * 1000};
    return ::select(fd + 1, reading ? &set : nullptr, reading ? nullptr : &set, nullptr,
                    timeout < 0 ? nullptr : &limit);
}

bool wouldWait(int error) {
    // The two may be one value or two.
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace platform::descriptor
