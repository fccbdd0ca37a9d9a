#include "platform/posix/console_signals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/posix/terminal_restore.h"
#include "platform/posix/terminal_writer.h"

namespace platform::console_signals {

namespace {

constexpr std::array<int, 6> relayedSignals = {SIGINT, SIGHUP, SIGTERM, SIGTSTP, SIGCONT, SIGWINCH};

std::atomic<bool> resized{false};

// Sent through the pipe like a signal when a read finds the terminal gone:
// no signal has the number 0.
constexpr unsigned char TerminalLost = 0;

// The write end of the pipe from the signal handlers to the layer's thread.
std::atomic<int> pipeIn{-1};

struct Handlers {
    std::mutex lock;
    std::vector<PHANDLER_ROUTINE> added;
    bool ctrlCIgnored = false;
};

Handlers& handlers() {
    // Never destroyed: the layer's thread may call the handlers while the
    // process exits.
    static auto* all = new Handlers;
    return *all;
}

void onSignal(int signal) {
    const int error = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // The pipe never blocks; a signal that finds it full is one of many
    // already on their way.
    [[maybe_unused]] const ssize_t written = ::write(pipeIn, &byte, 1);
    errno = error;
}

// True when a handler reported the event handled.
bool handled(DWORD type) {
    Handlers& all = handlers();
    std::vector<PHANDLER_ROUTINE> newestLast;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        if (type == CTRL_C_EVENT && all.ctrlCIgnored) return true;
        newestLast = all.added;
    }
    return std::any_of(newestLast.rbegin(), newestLast.rend(),
                       [type](PHANDLER_ROUTINE handler) { return handler(type) != 0; });
}

void setBlocked(int signal, bool blocked) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Takes the drawing lock so that nothing is drawn on the terminals once
// they are given back. A drawing stuck in a write (a terminal that reads
// nothing) holds this up for a second at most, and on the way out for no
// longer than the way out has left.
bool holdDrawing() {
    // Tries in steps of a millisecond rather than by try_lock_for, whose wait
    // on a clock ThreadSanitizer does not see as taking the lock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!terminal_restore::drawing().try_lock()) {
        if (std::chrono::steady_clock::now() >= until ||
            TerminalWriter::current().wayOutTimeLeft() == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

[[noreturn]] void endBy(int signal) {
    TerminalWriter::current().beginWayOut();
    if (holdDrawing()) terminal_restore::leaveScreen();
    terminal_restore::restore();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    setBlocked(signal, false);
    raise(signal);
    // The default action of these signals ends the process; should it not:
    std::_Exit(128 + signal);
}

void stop() {
    const bool held = holdDrawing();
    if (held) terminal_restore::leaveScreen();
    terminal_restore::restore();
    struct sigaction stopNow {};
    struct sigaction ours {};
    stopNow.sa_handler = SIG_DFL;
    sigemptyset(&stopNow.sa_mask);
    sigaction(SIGTSTP, &stopNow, &ours);
    setBlocked(SIGTSTP, false);
    raise(SIGTSTP);  // returns once the process continues
    setBlocked(SIGTSTP, true);
    sigaction(SIGTSTP, &ours, nullptr);
    terminal_restore::reapply();
    if (held) terminal_restore::drawing().unlock();
}

void relayOne(unsigned char signal) {
    switch (signal) {
        case SIGINT:
            if (!handled(CTRL_C_EVENT)) endBy(SIGINT);
            break;
        case TerminalLost:
        case SIGHUP: handled(CTRL_CLOSE_EVENT); endBy(SIGHUP);
        case SIGTERM: handled(CTRL_SHUTDOWN_EVENT); endBy(SIGTERM);
        case SIGTSTP: stop(); break;
        case SIGCONT: terminal_restore::reapply(); break;
        case SIGWINCH: resized = true; break;
        default: break;
    }
}

void relay(int pipeOut) {
    for (;;) {
        unsigned char signal = 0;
        const ssize_t count = ::read(pipeOut, &signal, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        // The handlers and the screen's leaving may need memory.
        try {
            relayOne(signal);
        } catch (const std::bad_alloc&) {
            outOfMemory();
        }
    }
}

// The relay's thread calls the handlers and leaves the screen, nothing
// deeper: a small stack, which a process near its limit of address space can
// still have.
constexpr std::size_t RelayStack = std::size_t{256} << 10;

// The read end of the pipe, for the relay's thread.
int relayOut = -1;

void* runRelay(void* /*unused*/) {
    relay(relayOut);
    return nullptr;
}

// Starts the relay's thread, with none of the relayed signals: it starts
// with them blocked, and they reach the handlers on the other threads. False
// when no thread can be had.
bool startThread() {
    sigset_t relayed;
    sigset_t previous;
    sigemptyset(&relayed);
    for (const int signal : relayedSignals) sigaddset(&relayed, signal);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, RelayStack);
    pthread_sigmask(SIG_BLOCK, &relayed, &previous);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, runRelay, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
}

// Where the layer could have no thread of its own (a limit of processes or
// of address space): each signal acts in its handler, with what is safe
// there. A control event gives the terminals back and ends the process by
// the signal, as the relay does, but calls no handler and leaves the screen
// where its cursor stands; a new window size is noted. A stop is the
// system's own, which keeps the layer's settings until the process
// continues.
void onSignalAlone(int signal) {
    if (signal == SIGWINCH) {
        resized = true;
        return;
    }
    TerminalWriter::current().beginWayOut();
    terminal_restore::restore();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Delivered once this handler returns, and ends the process.
    raise(signal);
}

void startRelay() {
    int ends[2];
    bool relaying = pipe(ends) == 0;
    if (relaying) {
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        fcntl(ends[1], F_SETFD, FD_CLOEXEC);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        relayOut = ends[0];
        relaying = startThread();
        if (relaying) {
            pipeIn = ends[1];
        } else {
            close(ends[0]);
            close(ends[1]);
        }
    }

    for (const int signal : relayedSignals) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN) continue;
        if (!relaying && (signal == SIGTSTP || signal == SIGCONT)) continue;
        action = {};
        action.sa_handler = relaying ? onSignal : onSignalAlone;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void start() {
    static std::once_flag started;
    std::call_once(started, startRelay);
}

bool takeResized() {
    return resized.exchange(false);
}

void terminalClosed() {
    start();
    // Told to the layer's thread directly, not by a SIGHUP of its own: the
    // process may have been started with SIGHUP ignored or blocked, and it
    // must end all the same.
    const int in = pipeIn;
    if (in < 0 || ::write(in, &TerminalLost, 1) != 1) endBy(SIGHUP);
}

void readerGone() {
    endBy(SIGPIPE);
}

void outOfMemory() {
    TerminalWriter::current().beginWayOut();
    if (holdDrawing()) {
        // Leaving adds a few bytes to the drawing, which may find no room:
        // what was drawn goes out with the restore all the same.
        try {
            terminal_restore::leaveScreen();
        } catch (const std::bad_alloc&) {
        }
    }
    terminal_restore::restore();
    // Standard error may be the terminal that reads nothing.
    const std::string_view message = OutOfMemoryMessage;
    TerminalWriter::current().write(STDERR_FILENO, message);
    TerminalWriter::current().write(STDERR_FILENO, "\n");
    std::_Exit(1);
}

bool setHandler(PHANDLER_ROUTINE handler, bool add) {
    Handlers& all = handlers();
    std::lock_guard<std::mutex> guard(all.lock);
    if (handler == nullptr) {
        all.ctrlCIgnored = add;
        return true;
    }
    if (add) {
        all.added.push_back(handler);
        return true;
    }
    const auto found = std::find(all.added.rbegin(), all.added.rend(), handler);
    if (found == all.added.rend()) return false;
    all.added.erase(std::next(found).base());
    return true;
}

}  // namespace platform::console_signals
