// Terminals put back as they were on every way out of the process: normal
// exit, a signal that ends it, a crash, and a stop until it continues.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string_view>

#include <termios.h>

#include "platform/posix/descriptor.h"

namespace platform::terminal_restore {

/// How long the way out of the process waits, all told, for a terminal to
/// take what it is owed, so that every way out ends the process within a
/// second whatever the terminal does.
constexpr std::chrono::milliseconds WayOutTime{750};

/// Records the settings of the terminal the console reads its keys from
/// before the layer changes them (`original`), and the settings it sets
/// (`settings`). The first call also arranges the restore for normal exit
/// and for crashes (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGQUIT,
/// SIGTRAP, SIGSYS): restore, then the signal's previous action.
void save(int fd, const termios& original, const termios& settings);

/// The layer now keeps the terminal in these settings: recorded and set in
/// one step, under the same lock as reapply, so that a continue after a stop
/// never puts back settings older than the newest.
void apply(const termios& settings);

/// Has the recorded terminal send Alt (Meta) with a key as an Esc before the
/// key's bytes, not as the key's character with its eighth bit set: xterm's
/// private mode 1036, with the terminal's own choice saved first, which
/// every restore puts back. A terminal without the mode ignores it.
void sendAltAsEscape();

/// The terminal is no longer the layer's: its own choice for Alt is put back
/// (the caller gives back its settings).
void forget();

/// A terminal used as the console's screen: a restore sends it the sequence
/// that gives back its default colours and its cursor.
void saveScreen(int fd);

/// The screen is no longer the layer's.
void forgetScreen();

/// How the screen is left when the layer's own thread gives the terminals
/// back: `leave` sends what the screen still owes the terminal and puts its
/// cursor below what the program drew. Null for none.
void setScreenLeave(void (*leave)());

/// Runs the screen's leave, if any; only with the drawing lock held.
void leaveScreen();

/// The bytes drawn on the screen and not yet written (none while a drawing
/// changes them), which a restore writes first, so that even a crash shows
/// what was drawn before it. They stay valid until the next call.
void setScreenPending(const char* bytes, std::size_t length);

/// The process is on its way out (a signal or a crash ends it, or it exits):
/// from the first call on, every write to a recorded terminal goes through
/// writeToTerminal's way out, and the whole way out has WayOutTime for the
/// terminal to take what it is owed. Safe in a signal handler.
void beginWayOut() noexcept;

/// How long the way out has left, in milliseconds: 0 once its time is up,
/// and -1 (no limit) before it has begun.
int wayOutTimeLeft() noexcept;

/// Writes the bytes to `fd`: whole, waiting for room as long as it takes,
/// until the way out has begun, and on the way out to any descriptor that is
/// no terminal. On the way out a terminal is written without ever waiting
/// past its time, through a description of a recorded terminal of its own
/// that never blocks (the screen's or the input's, whichever descriptor
/// shows it: standard error too), so that a terminal that reads nothing (a
/// suspended ssh client, a frozen window) cannot hold the process; it loses
/// what it has not taken in time, and a terminal that was never recorded
/// gets nothing. Safe in a signal handler.
descriptor::Written writeToTerminal(int fd, std::string_view bytes) noexcept;

/// Puts the recorded terminals back as they were: the screen's pending bytes
/// and its reset sequence, then the input's choice for Alt and its original
/// settings (with SIGTTOU blocked, so that even a process in the background
/// restores). On the way out (every caller but a stop begins it first) the
/// settings come back whatever the terminal takes. Safe in a signal
/// handler, and as often as wanted.
void restore() noexcept;

/// After the process continues from a stop: the layer's settings and Alt as
/// an Esc again, and the screen is marked for drawing anew (see
/// takeScreenLost).
void reapply() noexcept;

/// Whether the screen must be drawn anew since the last call.
bool takeScreenLost() noexcept;

/// Held around every drawing on the screen, and by the layer's own thread
/// while it restores the terminals before the process stops or ends, so that
/// nothing is drawn on a terminal that has been given back.
std::timed_mutex& drawing();

}  // namespace platform::terminal_restore
