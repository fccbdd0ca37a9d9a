// A console screen buffer drawn on an xterm-compatible terminal: the
// sequences of the one list (terminal_sequences.h) that draw cells, place
// and show the cursor, scroll and blank, and the glyphs of code page 437 in
// UTF-8, or "?" without it; nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/screen_cells.h"

namespace platform {

/// The terminal's screen as a console screen buffer whose window is the
/// whole buffer. It keeps the cells, the cursor and its visibility, and each
/// operation appends to `out` the bytes that make the terminal show the same
/// cells; `settle` then leaves the terminal's cursor on the console cursor.
/// It knows where the terminal's cursor stands and what colours it shows,
/// and sends no byte that would change neither. Pure: it neither reads nor
/// writes anything itself.
///
/// The buffer is as wide as the terminal and at least as tall, and at least
/// two cells each way. A terminal shorter than the buffer shows the band of
/// rows around the cursor, which follows the cursor; one of a single column
/// shows the buffer's first; one larger than MaxColumns x MaxRows shows the
/// buffer in its top-left corner.
///
/// Every cell reaches the terminal as a printable glyph, whatever its byte:
/// no byte of a cell ever reaches it as a control character.
class TerminalScreen {
public:
    /// The largest buffer, whatever size the terminal reports.
    static constexpr int MaxColumns = 1024;
    static constexpr int MaxRows = 1024;

    /// A terminal of the size (in columns and rows); with utf8 false, glyphs
    /// outside ASCII go out as "?". The cells start blank with attribute 7,
    /// the cursor at the top-left and visible.
    TerminalScreen(int columns, int rows, bool utf8);

    int width() const { return width_; }
    int height() const { return height_; }
    COORD cursor() const { return cursor_; }
    bool cursorVisible() const { return visible_; }
    /// The cell at column x, row y, inside the screen.
    const CHAR_INFO& cell(int x, int y) const { return cells_[index(x, y)]; }

    /// The terminal's new size: the buffer takes its width, the cells kept
    /// on the left, and keeps its rows (gaining rows when the terminal is
    /// taller); a cursor right of a narrower buffer stays there, so that the
    /// next text goes on at the next row; what the program drew is drawn
    /// again.
    void resize(int columns, int rows, std::string& out);

    /// Draws again every row of the program's that the terminal shows, those
    /// it drew and the blank ones its cursor stood on, for a terminal whose
    /// screen something else has changed, and blanks the rows below them.
    /// Rows above the program's are left as the terminal has them.
    void repaint(std::string& out);

    /// Leaves the terminal's cursor on the console cursor with its
    /// visibility, bringing the cursor's row into view: the end of every
    /// gathering of bytes. Nothing when the terminal shows them already.
    void settle(std::string& out);

    /// The terminal's cursor stands where the console cursor is (it said so).
    void cursorShown() { shownCursor_ = cursor_; }

    /// Something else wrote to the terminal: its cursor stands where the
    /// screen cannot tell.
    void cursorLost() { shownCursor_ = Unknown; }

    /// The terminal's cursor to the start of the row below the lowest row the
    /// program drew, where the shell goes on once the program has gone.
    void leave(std::string& out);

    /// SetConsoleCursorPosition: false, and nothing changes, outside the
    /// screen.
    bool setCursor(COORD position);

    /// The cursor's visibility, as SetConsoleCursorInfo sets it.
    void setCursorVisible(bool visible) { visible_ = visible; }

    /// WriteConsoleOutputA: the cells of the array (cellsSize, read from
    /// cellsOrigin) go into the region, clipped to the screen; the region
    /// becomes the rectangle written. The cursor does not move.
    void write(const CHAR_INFO* cells, COORD cellsSize, COORD cellsOrigin, SMALL_RECT& region,
               std::string& out);

    /// ScrollConsoleScreenBufferA: the source rectangle moves to the
    /// destination; the cells it leaves take the fill cell. Only cells inside
    /// the clip rectangle (the whole screen when null) change. False when the
    /// source lies outside the screen.
    bool scroll(const SMALL_RECT& source, const SMALL_RECT* clip, COORD destination,
                const CHAR_INFO& fill, std::string& out);

    /// FillConsoleOutputCharacterA and FillConsoleOutputAttribute: a run of
    /// cells from the first one on, row after row, up to the end of the
    /// screen. The number of cells filled, or none when the first cell lies
    /// outside the screen.
    DWORD fillCharacter(char character, DWORD length, COORD first, std::string& out);
    DWORD fillAttribute(WORD value, DWORD length, COORD first, std::string& out);

private:
    static constexpr COORD Unknown{-1, -1};

    std::size_t index(int x, int y) const { return cellIndex(width_, x, y); }
    /// The cells under the console's rules.
    ScreenCells buffer() { return ScreenCells(cells_, width_, height_); }
    bool shown(int y) const { return y >= top_ && y < top_ + rows_; }
    bool scrollRowsUp(const CellRect& from, int rows, const CHAR_INFO& fill, std::string& out);

    void paint(const CellRect& r, std::string& out);
    void paintRun(COORD first, DWORD count, std::string& out);
    void paintRow(int y, int left, int right, std::string& out);
    void showRow(int y, int left, int right, std::string& out);
    void attribute(WORD value, std::string& out);
    void moveTo(int x, int y, std::string& out);

    int width_;
    int height_;
    int rows_;          // the rows the terminal shows of the buffer, from top_ on
    int terminalRows_;  // the terminal's own rows, rows_ or more
    int columns_;       // the columns the terminal shows of the buffer
    int top_ = 0;
    bool utf8_;
    std::vector<CHAR_INFO> cells_;
    // How the program has used a row of the buffer: not at all (the terminal
    // shows there what the shell left), as a row its cursor stood on (one of
    // its blank lines), or drawn on.
    enum class RowUse : unsigned char { Untouched, Visited, Drawn };
    std::vector<RowUse> rowUse_;
    COORD cursor_{0, 0};
    bool visible_ = true;
    COORD shownCursor_ = Unknown;  // the terminal's cursor, as a cell of the buffer
    int shownVisible_ = 1;         // the terminal's cursor visibility; -1 unknown
    int shownAttribute_ = -1;      // the terminal's current colours; -1 unknown
};

}  // namespace platform
