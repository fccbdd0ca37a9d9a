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
#include <cstdlib>
#include <mutex>
#include <string_view>

#include <pthread.h>
#include <unistd.h>

#include "platform/posix/codec/terminal_sequences.h"
#include "platform/posix/terminal_writer.h"

namespace platform::terminal_restore {

namespace {

// The input terminal. `fd` and `original` are written before `active` is
// set and read by signal handlers only after it, so a handler never sees a
// half-recorded terminal; `changed` is the main thread's and the layer's
// thread's, under `changedLock`. `altAsEscape` tells that the terminal was
// asked to send Alt as an Esc, `altGivenBack` that a restore has put its own
// choice back since.
struct Saved {
    int fd = -1;
    termios original{};
    termios changed{};
    std::atomic<bool> active{false};
    std::atomic<bool> altAsEscape{false};
    std::atomic<bool> altGivenBack{false};
};

TerminalWriter& writer() noexcept {
    return TerminalWriter::current();
}

Saved saved;
std::mutex changedLock;
std::atomic<int> screenFd{-1};
std::atomic<bool> screenLost{false};
std::atomic<void (*)()> screenLeave{nullptr};
std::atomic<const char*> pendingBytes{nullptr};
std::atomic<std::size_t> pendingLength{0};

constexpr std::array<int, 8> crashSignals = {SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,
                                             SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
std::array<struct sigaction, crashSignals.size()> previousActions;

void onCrash(int signal) {
    const int error = errno;
    writer().beginWayOut();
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
    writer().beginWayOut();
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
    writer().track(TerminalWriter::Side::Input, fd);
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
    writer().write(saved.fd, sequence::AltAsEscape);
}

void forget() {
    const std::lock_guard<std::mutex> guard(changedLock);
    if (saved.active && saved.altAsEscape.exchange(false))
        writer().write(saved.fd, sequence::AltAsBefore);
    saved.active = false;
    writer().forget(TerminalWriter::Side::Input);
}

void saveScreen(int fd) {
    ensureRestoreArranged();
    screenFd = -1;
    writer().track(TerminalWriter::Side::Screen, fd);
    screenFd = fd;
}

void forgetScreen() {
    screenFd = -1;
    writer().forget(TerminalWriter::Side::Screen);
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
            writer().write(screen, std::string_view(bytes, length));
        }
        writer().write(screen, sequence::Reset);
    }
    if (saved.active) {
        if (saved.altAsEscape) {
            writer().write(saved.fd, sequence::AltAsBefore);
            saved.altGivenBack = true;
        }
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
            // Only where a stop gave the terminal its choice back: asked
            // again, it would save the mode as set as its own choice.
            if (saved.altAsEscape && saved.altGivenBack.exchange(false)) {
                writer().write(saved.fd, sequence::AltAsEscape);
            }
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
