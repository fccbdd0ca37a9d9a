// A terminal as the console's screen: a screen buffer and window of the
// terminal's size, with the cursor where the layer has put it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/codec/terminal_screen.h"

namespace platform {

class TerminalOutput {
public:
    /// The terminal on `fd` (not owned); with utf8 false, glyphs beyond
    /// ASCII show as "?".
    TerminalOutput(int fd, bool utf8) : fd_(fd), utf8_(utf8) {}
    /// The terminal gets its colours and cursor back.
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    /// Whether the descriptor is a console: a terminal whose TERM is set and
    /// not "dumb". Decided at the first call.
    bool isConsole();

    int fd() const { return fd_; }
    bool started() const { return screen_.has_value(); }

    /// Sets the screen up at the terminal's size, the cursor where the
    /// terminal reported it, or at the bottom row's first column when it did
    /// not; from then on the terminal is restored on every way out.
    void start(std::optional<COORD> cursor);

    /// The terminal's cursor to the start of the row below what the program
    /// drew, for the shell once the program has gone; with the drawing lock
    /// held.
    void leave();

    /// Writes bytes as they are (the cursor position query).
    void send(std::string_view bytes);

    /// GetConsoleScreenBufferInfo of the screen (see draw).
    void info(CONSOLE_SCREEN_BUFFER_INFO& info);

    /// Runs a change of the screen, then writes what it drew in one write,
    /// under the drawing lock. A new size of the terminal is taken on first,
    /// and a screen that something else has drawn on since (the process was
    /// stopped) is drawn anew.
    template <typename Change>
    auto draw(Change change) {
        Drawing drawing(*this);
        return change(*screen_, drawing.bytes);
    }

    /// WriteFile to the console: the text as the console's processed output
    /// shows it, at the terminal's own cursor. BEL, BS, TAB, LF and CR keep
    /// their effect; every other byte shows as its glyph.
    void writeText(std::string_view bytes);

private:
    struct Drawing {
        explicit Drawing(TerminalOutput& output);
        ~Drawing();
        TerminalOutput& output;
        std::string bytes;
        bool settles = true;  // the terminal's cursor ends on the console cursor
    };
    void writeAll(std::string_view bytes) const;

    int fd_;
    bool utf8_;
    std::optional<bool> console_;
    std::optional<TerminalScreen> screen_;
};

/// The terminal's size in columns and rows; 80 x 25 when it cannot tell.
COORD terminalSize(int fd);

}  // namespace platform
