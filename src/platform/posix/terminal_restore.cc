// The crash restore runs on a stack of its own (sigaltstack, SA_ONSTACK):
// POSIX's X/Open System Interfaces, which a system need show only when asked.
// Asked for here alone: elsewhere the layer uses what the system shows by
// default, where some systems show more than such a request would (the
// window size signal and its ioctl).
#ifndef _XOPEN_SOURCE
// NOLINTNEXTLINE(bugprone-reserved-identifier): POSIX's feature test macro, the program's to set
#define _XOPEN_SOURCE 700
#endif

#include "platform/posix/terminal_restore.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/codec/terminal_screen.h"
#include "platform/posix/descriptor.h"

namespace platform::terminal_restore {

namespace {

// The input terminal. `fd` and `original` are written before `active` is
// set and read by signal handlers only after it, so a handler never sees a
// half-recorded terminal; `changed` is the main thread's and the layer's
// thread's, under `changedLock`. `altAsEscape` tells that the terminal was
// asked to send Alt as an Esc.
struct Saved {
    int fd = -1;
    termios original{};
    termios changed{};
    std::atomic<bool> active{false};
    std::atomic<bool> altAsEscape{false};
};

// xterm's private mode 1036, "send Esc when Meta modifies a key": its value
// saved, then set; and the saved value put back.
constexpr std::string_view AltAsEscape = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view AltAsBefore = "\x1b[?1036r";

Saved saved;
std::mutex changedLock;
std::atomic<int> screenFd{-1};

// Descriptions of the recorded terminals of the layer's own, opened for
// writing without ever blocking, for the way out; -1 where none could be had.
std::atomic<int> screenWayOut{-1};
std::atomic<int> inputWayOut{-1};

// When the way out's time is up, in milliseconds of the monotonic clock
// counted modulo 2^32 (a 32-bit count is lock-free everywhere, and no way out
// lasts for weeks); 0 before the way out has begun. Signal handlers read and
// set it.
std::atomic<std::uint32_t> wayOutEnd{0};

std::uint32_t monotonicMilliseconds() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto seconds = static_cast<std::uint32_t>(now.tv_sec);
    return seconds * 1000U + static_cast<std::uint32_t>(now.tv_nsec / 1'000'000);
}

// The terminal on `fd` opened anew, for writing without blocking: a
// description of its own, so that the flag changes nothing for the shell
// and the other processes that share the terminal's. -1 where the terminal
// has no name to open it by.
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

void replace(std::atomic<int>& slot, int fd) {
    const int previous = slot.exchange(fd);
    if (previous >= 0) close(previous);
}

// Whether the two descriptors show the same terminal.
bool sameTerminal(int fd, int recorded) noexcept {
    struct stat one {};
    struct stat other {};
    return recorded >= 0 && fstat(fd, &one) == 0 && fstat(recorded, &other) == 0 &&
           S_ISCHR(one.st_mode) && one.st_rdev == other.st_rdev;
}

// The way out's own description of the recorded terminal that `fd` shows
// (the screen's or the input's descriptor, or another of the same terminal:
// standard error); -1 for none.
int wayOutOf(int fd) noexcept {
    const int screen = screenFd;
    if (fd == screen) return screenWayOut;
    if (saved.active && fd == saved.fd) return inputWayOut;
    if (sameTerminal(fd, screen)) return screenWayOut;
    if (saved.active && sameTerminal(fd, saved.fd)) return inputWayOut;
    return -1;
}

// The way out's write: what the terminal takes until the way out's time is
// up, and then what it takes at once, never waiting. Async-signal-safe calls
// alone.
descriptor::Written writeOnTheWayOut(int fd, std::string_view bytes) noexcept {
    descriptor::Written written;
    // Without a description that never blocks, a write could hold the way
    // out for good: the bytes are lost.
    const int own = wayOutOf(fd);
    if (own < 0) return written;
    while (written.bytes < bytes.size()) {
        ++written.writes;
        const ssize_t count =
            ::write(own, bytes.data() + written.bytes, bytes.size() - written.bytes);
        if (count > 0) {
            written.bytes += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count == 0 || !descriptor::wouldWait(errno)) break;
        const int left = wayOutTimeLeft();
        if (left == 0) break;
        if (descriptor::waitFor(own, descriptor::Readiness::Writable, left) < 0 && errno != EINTR) {
            break;
        }
    }
    return written;
}
std::atomic<bool> screenLost{false};
std::atomic<void (*)()> screenLeave{nullptr};
std::atomic<const char*> pendingBytes{nullptr};
std::atomic<std::size_t> pendingLength{0};

constexpr std::array<int, 8> crashSignals = {SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,
                                             SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
std::array<struct sigaction, crashSignals.size()> previousActions;

void onCrash(int signal) {
    const int error = errno;
    beginWayOut();
    restore();
    // The previous action (the default one, unless something else had
    // caught the signal) ends the process: delivered once this handler
    // returns, or when the faulting instruction runs again.
    for (std::size_t i = 0; i < crashSignals.size(); ++i) {
        if (crashSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
    errno = error;
}

void restoreAtExit() {
    beginWayOut();
    restore();
}

void arrangeRestore() {
    std::atexit(restoreAtExit);
    // A stack of its own, so that a crash by stack overflow still restores.
    static char crashStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = crashStack;
    stack.ss_size = sizeof crashStack;
    sigaltstack(&stack, nullptr);
    for (std::size_t i = 0; i < crashSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK;
        sigaction(crashSignals[i], &action, &previousActions[i]);
        // A signal the process was started to ignore stays ignored.
        if (previousActions[i].sa_handler == SIG_IGN) {
            sigaction(crashSignals[i], &previousActions[i], nullptr);
        }
    }
}

void ensureRestoreArranged() {
    static std::once_flag arranged;
    std::call_once(arranged, arrangeRestore);
}

}  // namespace

void save(int fd, const termios& original, const termios& settings) {
    ensureRestoreArranged();
    const std::lock_guard<std::mutex> guard(changedLock);
    saved.active = false;
    replace(inputWayOut, openWithoutBlocking(fd));
    saved.fd = fd;
    saved.original = original;
    saved.changed = settings;
    saved.active = true;
}

void apply(const termios& settings) {
    const std::lock_guard<std::mutex> guard(changedLock);
    saved.changed = settings;
    tcsetattr(saved.fd, TCSADRAIN, &saved.changed);
}

void sendAltAsEscape() {
    const std::lock_guard<std::mutex> guard(changedLock);
    if (!saved.active) return;
    // Marked first, so that a restore from now on puts the choice back.
    saved.altAsEscape = true;
    writeToTerminal(saved.fd, AltAsEscape);
}

void forget() {
    const std::lock_guard<std::mutex> guard(changedLock);
    if (saved.active && saved.altAsEscape.exchange(false)) writeToTerminal(saved.fd, AltAsBefore);
    saved.active = false;
    replace(inputWayOut, -1);
}

void saveScreen(int fd) {
    ensureRestoreArranged();
    screenFd = -1;
    replace(screenWayOut, openWithoutBlocking(fd));
    screenFd = fd;
}

void forgetScreen() {
    screenFd = -1;
    replace(screenWayOut, -1);
}

void beginWayOut() noexcept {
    std::uint32_t notYet = 0;
    std::uint32_t end = monotonicMilliseconds() + static_cast<std::uint32_t>(WayOutTime.count());
    if (end == 0) end = 1;  // 0 is no way out
    wayOutEnd.compare_exchange_strong(notYet, end);
}

int wayOutTimeLeft() noexcept {
    const std::uint32_t end = wayOutEnd;
    if (end == 0) return -1;
    // The difference of two counts modulo 2^32, as a signed count.
    const auto left = static_cast<std::int32_t>(end - monotonicMilliseconds());
    return left <= 0 ? 0 : left;
}

descriptor::Written writeToTerminal(int fd, std::string_view bytes) noexcept {
    if (wayOutEnd == 0) return descriptor::writeAll(fd, bytes);
    // A file or a pipe is no terminal the way out waits on (tcgetattr tells
    // a terminal as isatty does, and is safe in a signal handler).
    termios terminal{};
    if (tcgetattr(fd, &terminal) != 0) return descriptor::writeAll(fd, bytes);
    return writeOnTheWayOut(fd, bytes);
}

void setScreenLeave(void (*leave)()) {
    screenLeave = leave;
}

void setScreenPending(const char* bytes, std::size_t length) {
    // The length goes first when the bytes are withdrawn, last when given.
    pendingLength = 0;
    pendingBytes = bytes;
    pendingLength = length;
}

void leaveScreen() {
    if (void (*const leave)() = screenLeave) leave();
}

void restore() noexcept {
    const int error = errno;
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &previous);
    const int screen = screenFd;
    if (screen >= 0) {
        const std::size_t length = pendingLength;
        if (const char* const bytes = pendingBytes; bytes != nullptr && length != 0) {
            writeToTerminal(screen, std::string_view(bytes, length));
        }
        writeToTerminal(screen, TerminalScreen::resetSequence);
    }
    if (saved.active) {
        if (saved.altAsEscape) writeToTerminal(saved.fd, AltAsBefore);
        tcsetattr(saved.fd, TCSANOW, &saved.original);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
}

void reapply() noexcept {
    // SIGTTOU is not blocked here: a process continued in the background
    // stops again rather than take the terminal from the shell.
    {
        const std::lock_guard<std::mutex> guard(changedLock);
        if (saved.active) {
            tcsetattr(saved.fd, TCSANOW, &saved.changed);
            if (saved.altAsEscape) writeToTerminal(saved.fd, AltAsEscape);
        }
    }
    if (screenFd >= 0) screenLost = true;
}

bool takeScreenLost() noexcept {
    return screenLost.exchange(false);
}

std::timed_mutex& drawing() {
    // Never destroyed: the layer's thread may still need it while the
    // process exits.
    static auto* lock = new std::timed_mutex;
    return *lock;
}

}  // namespace platform::terminal_restore
