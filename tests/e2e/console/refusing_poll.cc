// A stand-in for poll() as systems that do not support devices in it have
// it, preloaded into the program (LD_PRELOAD): every terminal among the
// descriptors is answered POLLNVAL at once, and only the others are waited
// on. A program that waits on its terminal with poll() finds it gone.
#include <poll.h>
#include <unistd.h>

#include <ctime>

namespace {

bool terminal(const pollfd& descriptor) {
    return descriptor.fd >= 0 && isatty(descriptor.fd) == 1;
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the header's names are
// reserved ones
extern "C" int poll(pollfd* descriptors, nfds_t count, int timeout) {
    bool refused = false;
    for (nfds_t i = 0; i < count; ++i) refused = refused || terminal(descriptors[i]);
    timespec limit{timeout / 1000, static_cast<long>(timeout % 1000) * 1000000L};
    if (refused) limit = timespec{0, 0};
    // ppoll is no call of poll(): this waits without calling itself.
    const int ready =
        ppoll(descriptors, count, timeout < 0 && !refused ? nullptr : &limit, nullptr);
    if (!refused || ready < 0) return ready;
    int answered = 0;
    for (nfds_t i = 0; i < count; ++i) {
        if (terminal(descriptors[i])) descriptors[i].revents = POLLNVAL;
        if (descriptors[i].revents != 0) ++answered;
    }
    return answered;
}
