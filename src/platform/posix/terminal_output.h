// A terminal as the console's screen: a screen buffer and window of the
// terminal's size, with the cursor where the layer has put it.
#pragma once

#include <cstddef>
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
    /// What is gathered goes out, and the terminal gets its colours and
    /// cursor back.
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    /// Whether the descriptor is a console: a terminal that takes control
    /// sequences (termTakesSequences). Decided at the first call.
    bool isConsole();

    int fd() const { return fd_; }
    bool started() const { return screen_.has_value(); }

    /// Sets the screen up at the terminal's size, the cursor where the
    /// terminal reported it, or at the bottom row's first column when it did
    /// not; from then on the terminal is restored on every way out.
    void start(std::optional<COORD> cursor);

    /// Writes what is gathered, with the terminal's cursor on the console
    /// cursor, in one write; nothing when nothing is.
    void flush();

    /// What is gathered goes out, and the terminal's cursor to the start of
    /// the row below what the program drew, for the shell once the program
    /// has gone; with the drawing lock held.
    void leave();

    /// Writes what is gathered, then asks the terminal where its cursor
    /// stands (sequence::CursorQuery).
    void askCursor();

    /// GetConsoleScreenBufferInfo of the screen.
    void info(CONSOLE_SCREEN_BUFFER_INFO& info);

    // The console's screen operations, each a change of the screen made
    // under the drawing lock, with what it draws gathered for the next
    // flush; the results are those of the console functions of the same
    // names (see TerminalScreen).
    bool cursorVisible();
    void setCursorVisible(bool visible);
    bool setCursor(COORD position);
    void write(const CHAR_INFO* cells, COORD cellsSize, COORD cellsOrigin, SMALL_RECT& region);
    bool scroll(const SMALL_RECT& source, const SMALL_RECT* clip, COORD destination,
                const CHAR_INFO& fill);
    DWORD fillAttribute(WORD attribute, DWORD length, COORD first);
    DWORD fillCharacter(char character, DWORD length, COORD first);

    /// Takes on a new size of the terminal, and draws anew a screen that
    /// something else has drawn on (the process was stopped), before the
    /// program reads on.
    void repaintIfLost();

    /// WriteFile to the console: the text as the console's processed output
    /// shows it, at the console cursor, gathered. BEL, BS, TAB, LF and CR
    /// keep their effect; every other byte shows as its glyph.
    void writeText(std::string_view bytes);

private:
    /// Runs a change of the screen under the drawing lock, gathering what it
    /// draws for the next flush, once the screen has followed the terminal.
    template <typename Change>
    auto draw(Change change) {
        const Drawing drawing(*this);
        followTheTerminal();
        return change(*screen_, gathered_);
    }

    /// Under the drawing lock: takes on a new size of the terminal (a
    /// window-size signal came), and draws anew a screen that something else
    /// has drawn on since (the process was stopped).
    void followTheTerminal();

    /// The drawing lock, held for its lifetime; what is gathered when it ends
    /// is what the restoring of the terminal writes on a way out.
    struct Drawing {
        explicit Drawing(TerminalOutput& output);
        ~Drawing();
        TerminalOutput& output;
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;
    };
    void writeGathered();
    void writeAll(std::string_view bytes) const;

    int fd_;
    bool utf8_;
    std::optional<bool> console_;
    std::optional<TerminalScreen> screen_;
    std::string gathered_;  // drawn and not yet written; under the drawing lock
};

/// The terminal's size in columns and rows; 80 x 25 when it cannot tell.
COORD terminalSize(int fd);

/// Whether the terminal takes control sequences by what TERM names: TERM is
/// set, and neither empty nor "dumb".
bool termTakesSequences();

}  // namespace platform
