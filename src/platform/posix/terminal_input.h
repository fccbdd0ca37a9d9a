// A terminal as the console's input: its keys as key event records.
//
// The terminal settings it changes while it is the console, all restored on
// every way out (terminal_restore):
//   c_lflag  ICANON, ECHO, ECHONL, IEXTEN off: keys arrive one by one, unseen;
//            ISIG stays on while ENABLE_PROCESSED_INPUT is in the mode, so
//            Ctrl+C is a signal and never a key
//   c_iflag  ICRNL, INLCR, IGNCR, IXON, BRKINT, INPCK, ISTRIP off: Enter is
//            CR, Ctrl+S and Ctrl+Q are keys
//   c_cc     VQUIT, VSUSP (and VDSUSP) disabled: Ctrl+\ and Ctrl+Z are keys,
//            as on Windows; VMIN 1, VTIME 0
//   c_cflag  CS8
// Output processing (OPOST) is left as it is. A terminal that takes control
// sequences is also asked to send Alt with a key as an Esc before the key.
#pragma once

#include <cstddef>
#include <optional>

#include <termios.h>

#include "platform/platform.h"
#include "platform/posix/codec/key_decoder.h"
#include "platform/posix/terminal_restore.h"

namespace platform {

class TerminalInput {
public:
    /// The most key records read ahead of the console's reads; what the
    /// terminal sends beyond them stays in the terminal until they are read.
    static constexpr std::size_t RecordRoom = 512;

    /// The terminal on `fd` (not owned). With utf8 false, characters beyond
    /// ASCII are "?".
    TerminalInput(int fd, bool utf8);
    /// Gives the terminal back as it was.
    ~TerminalInput();
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    /// Whether the descriptor is a terminal, decided at the first call.
    bool isConsole();

    /// Makes the terminal the console's input, once: puts it in the
    /// console's input mode, keeping whatever was typed before, relays its
    /// signals, and asks a terminal that takes sequences to send Alt as an
    /// Esc. Nothing where the descriptor is no terminal.
    void enter();

    int fd() const { return fd_; }

    /// The console input mode; ENABLE_PROCESSED_INPUT decides whether Ctrl+C
    /// is a signal (set) or the key Ctrl+C.
    DWORD mode() const { return mode_; }
    void setMode(DWORD mode);

    /// PeekConsoleInputA and ReadConsoleInputA: up to `length` records, the
    /// oldest first. Peek never waits and leaves the records waiting; read
    /// removes them, and waits for one when none is waiting.
    DWORD peek(INPUT_RECORD* records, DWORD length);
    DWORD read(INPUT_RECORD* records, DWORD length);

    /// Makes the next cursor position report the decoder sees a report, not
    /// a key. Call before asking the terminal.
    void expectCursorReport() { decoder_.expectCursorReport(); }

    /// Reads until the cursor position report has come or the deadline (on
    /// the steady clock) has passed; keys typed meanwhile stay input.
    std::optional<COORD> awaitCursorReport(KeyDecoder::Time deadline);

    /// The steady clock of the decoder.
    static KeyDecoder::Time now();

private:
    // Reads whatever the terminal has, waiting up to `timeout` ms for the
    // first byte (0: not at all, -1: without a limit). False once the
    // terminal is gone (hung up or unreadable); the first time, the console
    // is closed as by SIGHUP.
    bool pump(int timeout);

    int fd_;
    std::optional<bool> console_;
    bool entered_ = false;
    bool hungUp_ = false;
    termios original_{};
    termios settings_{};
    DWORD mode_ = 0x01F7;  // a Windows console's default input mode
    KeyDecoder decoder_;
};

}  // namespace platform
