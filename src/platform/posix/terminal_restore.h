// Terminals put back as they were on every way out of the process: normal
// exit, a signal that ends it, a crash, and a stop until it continues.
#pragma once

#include <cstddef>
#include <mutex>

#include <termios.h>

namespace platform::terminal_restore {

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

/// Has the recorded terminal send Alt (Meta) with a key as an Esc
/// (sequence::AltAsEscape), with the terminal's own choice saved first,
/// which every restore puts back.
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

/// Puts the recorded terminals back as they were: the screen's pending bytes
/// and its reset sequence, then the input's choice for Alt and its original
/// settings (with SIGTTOU blocked, so that even a process in the background
/// restores). On the way out (every caller but a stop begins it first, see
/// TerminalWriter::beginWayOut) the settings come back whatever the
/// terminal takes. Safe in a signal
/// handler, and as often as wanted.
void restore() noexcept;

/// After the process continues (from a stop, or not): the layer's settings
/// again, Alt as an Esc again where a restore gave the terminal its own
/// choice back, and the screen is marked for drawing anew (see
/// takeScreenLost).
void reapply() noexcept;

/// Whether the screen must be drawn anew since the last call.
bool takeScreenLost() noexcept;

/// Held around every drawing on the screen, and by the layer's own thread
/// while it restores the terminals before the process stops or ends, so that
/// nothing is drawn on a terminal that has been given back.
std::timed_mutex& drawing();

}  // namespace platform::terminal_restore
