// The console control events of a terminal: SIGINT (Ctrl+C) is
// CTRL_C_EVENT, SIGHUP (the terminal closed) CTRL_CLOSE_EVENT and SIGTERM
// CTRL_SHUTDOWN_EVENT, each delivered to the control handlers on a thread of
// the layer's own, which also notes SIGWINCH (a new window size). The signal handlers only pass the
// signal on through a pipe; nothing else runs inside them.
#pragma once

#include "platform/platform.h"

namespace platform::console_signals {

/// Starts catching the signals, once; later calls do nothing. Signals the
/// process was started to ignore stay ignored. Where no thread can be had,
/// the signals act in their handlers instead (console_signals.cc): a control
/// event then gives the terminals back and ends the process without calling
/// the handlers, and a stop is the system's own.
///
/// After a control event: when no handler reports it handled, and after a
/// close or shut-down event in any case (as Windows ends a process whose
/// console goes away), the terminals are restored and the process ends by
/// the same signal, so the shell sees the usual status. A stop (SIGTSTP)
/// restores the terminals first and takes them back when the process
/// continues (SIGCONT), marking the screen for drawing anew.
void start();

/// Whether the terminal's window size changed (SIGWINCH came) since the
/// last call.
bool takeResized();

/// The terminal of standard input has hung up: the console is gone, as on
/// SIGHUP (which the kernel does not send when the terminal was not the
/// controlling one or its session leader lives on): the close event, then
/// the end by SIGHUP, whatever the signal's disposition was.
void terminalClosed();

/// Standard output's reader has gone (a write failed with EPIPE): the
/// terminals are given back and the process ends at once by SIGPIPE's
/// default action, as a shell expects of a program whose reader went away
/// (status 141), whatever the signal's disposition was.
[[noreturn]] void readerGone();

/// Memory has run out: the terminals are given back (the screen left below
/// what was drawn where memory allows), the line OutOfMemoryMessage goes to
/// standard error, and the process ends with status 1.
[[noreturn]] void outOfMemory();

/// SetConsoleCtrlHandler: adds the handler (called newest first) or removes
/// it; a null handler added makes Ctrl+C ignored, removed heeded again.
/// False when the handler to remove was never added. The handlers hear of
/// the events once a terminal is the console's and has started the signals:
/// over pipes and files alone the signals keep their own actions, which end
/// the process as the relay would, and the layer starts no thread.
bool setHandler(PHANDLER_ROUTINE handler, bool add);

}  // namespace platform::console_signals
