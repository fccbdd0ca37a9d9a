#include "platform/posix/codec/terminal_screen.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/posix/codec/code_page_437.h"
#include "platform/posix/codec/terminal_sequences.h"

namespace platform {

namespace {

constexpr WORD DefaultAttribute = 7;
constexpr WORD Underscore = 0x8000;  // COMMON_LVB_UNDERSCORE
constexpr WORD Reverse = 0x4000;     // COMMON_LVB_REVERSE_VIDEO

CHAR_INFO blankCell() {
    CHAR_INFO cell{};
    cell.Char.AsciiChar = ' ';
    cell.Attributes = DefaultAttribute;
    return cell;
}

void appendNumber(std::string& out, int value) {
    char digits[12];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A console colour (blue 1, green 2, red 4) as an ANSI one (red 1, green 2,
// blue 4).
int ansiColour(int console) {
    return ((console & 1) << 2) | (console & 2) | ((console & 4) >> 2);
}

// The buffer's side for a terminal's: at least two cells, as a console of
// one column or one row is none.
int bounded(int value, int most) {
    return std::clamp(value, 2, most);
}

}  // namespace

TerminalScreen::TerminalScreen(int columns, int rows, bool utf8)
    : width_(bounded(columns, MaxColumns)),
      height_(bounded(rows, MaxRows)),
      rows_(std::clamp(rows, 1, MaxRows)),
      terminalRows_(std::max(rows, rows_)),
      columns_(std::clamp(columns, 1, width_)),
      utf8_(utf8),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), blankCell()),
      rowUse_(static_cast<std::size_t>(height_), RowUse::Untouched) {}

void TerminalScreen::resize(int columns, int rows, std::string& out) {
    const int width = bounded(columns, MaxColumns);
    const int shownRows = std::clamp(rows, 1, MaxRows);
    terminalRows_ = std::max(rows, shownRows);
    const int shownColumns = std::clamp(columns, 1, width);
    if (width == width_ && shownRows == rows_ && shownColumns == columns_) return;
    columns_ = shownColumns;
    const int height = std::max(height_, shownRows);
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                 blankCell());
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < std::min(width, width_); ++x) {
            cells[cellIndex(width, x, y)] = cell(x, y);
        }
    }
    cells_ = std::move(cells);
    rowUse_.resize(static_cast<std::size_t>(height), RowUse::Untouched);
    width_ = width;
    height_ = height;
    rows_ = shownRows;
    // A cursor right of a narrower screen stays there, as it does in a
    // console buffer made narrower, where the next text goes on at the start
    // of the next row. A terminal made shorter keeps the rows around its
    // cursor, as the terminal itself does; one made taller shows as many of
    // the rows above the cursor as it can, as a terminal that pulls its
    // scrollback back in does.
    top_ = std::clamp(top_, cursor_.Y - rows_ + 1, static_cast<int>(cursor_.Y));
    top_ = std::min(top_, std::max(0, cursor_.Y - rows_ + 1));
    top_ = std::clamp(top_, 0, height_ - rows_);
    repaint(out);
}

void TerminalScreen::repaint(std::string& out) {
    shownAttribute_ = -1;
    shownCursor_ = Unknown;
    shownVisible_ = -1;
    int lowestUsed = -1;
    for (int y = top_; y < top_ + rows_; ++y) {
        if (rowUse_[static_cast<std::size_t>(y)] == RowUse::Untouched) continue;
        showRow(y, 0, width_ - 1, out);
        lowestUsed = y;
    }
    // Below the program's rows the buffer is blank, but the terminal may show
    // what it made of a change of its own: one that keeps scrollback pulls it
    // in at the top when it grows and pushes the old screen, the program's
    // rows among it, down. Those rows are made blank again; the rows above
    // the program's keep what the shell showed.
    if (lowestUsed >= 0 && shown(lowestUsed + 1)) {
        attribute(DefaultAttribute, out);
        moveTo(0, lowestUsed + 1, out);
        out += sequence::BlankBelow;
    }
}

void TerminalScreen::settle(std::string& out) {
    if (!shown(cursor_.Y)) {
        // The terminal shows the band of rows that holds the cursor, and all
        // of it: the rows it showed before are gone from it.
        top_ = std::clamp<int>(top_, cursor_.Y - rows_ + 1, cursor_.Y);
        top_ = std::clamp(top_, 0, height_ - rows_);
        shownCursor_ = Unknown;
        for (int y = top_; y < top_ + rows_; ++y) paintRow(y, 0, width_ - 1, out);
    }
    if (shownVisible_ != static_cast<int>(visible_)) {
        out += visible_ ? sequence::CursorShown : sequence::CursorHidden;
        shownVisible_ = static_cast<int>(visible_);
    }
    moveTo(std::min<int>(cursor_.X, columns_ - 1), cursor_.Y, out);
}

void TerminalScreen::leave(std::string& out) {
    for (int y = top_ + rows_ - 1; y >= top_; --y) {
        if (rowUse_[static_cast<std::size_t>(y)] == RowUse::Drawn) {
            moveTo(0, y, out);
            out += sequence::NextRow;
            shownCursor_ = Unknown;
            return;
        }
    }
}

bool TerminalScreen::setCursor(COORD position) {
    if (!buffer().inside(position)) return false;
    cursor_ = position;
    RowUse& use = rowUse_[static_cast<std::size_t>(position.Y)];
    if (use == RowUse::Untouched) use = RowUse::Visited;
    return true;
}

void TerminalScreen::write(const CHAR_INFO* cells, COORD cellsSize, COORD cellsOrigin,
                           SMALL_RECT& region, std::string& out) {
    const CellRect written = buffer().write(cells, cellsSize, cellsOrigin, region);
    if (!written.empty()) paint(written, out);
}

bool TerminalScreen::scroll(const SMALL_RECT& source, const SMALL_RECT* clip, COORD destination,
                            const CHAR_INFO& fill, std::string& out) {
    const std::optional<CellMove> move = buffer().scroll(source, clip, destination, fill);
    if (!move) return false;

    // Whole rows moving up inside the clip are the terminal's own scrolling;
    // anything else is drawn cell by cell.
    const CellRect& from = move->source;
    const CellRect& within = move->clip;
    const bool wholeRows = from.left == 0 && from.right == width_ - 1 && move->dx == 0;
    const bool unclipped = within.top <= from.top + move->dy && within.bottom >= from.bottom &&
                           within.left == 0 && within.right == width_ - 1;
    if (wholeRows && unclipped && move->dy < 0 && scrollRowsUp(from, -move->dy, fill, out)) {
        return true;
    }
    if (!move->changed.empty()) paint(move->changed, out);
    return true;
}

// The rows from.top to from.bottom move up by `rows` within a scrolling
// region from their new top to from.bottom: a line feed on the region's
// bottom row moves it up by one and blanks that row. Of the region, the
// terminal scrolls the part it shows. False when the move does not have
// that shape, or its bottom row is not shown.
bool TerminalScreen::scrollRowsUp(const CellRect& from, int rows, const CHAR_INFO& fill,
                                  std::string& out) {
    const int top = from.top - rows;
    if (top < 0 || rows > from.bottom - from.top + 1) return false;
    const int shownTop = std::max(top, top_);
    if (!shown(from.bottom) || shownTop > from.bottom) return false;

    // The rows keep how the program used them; the rows left behind are
    // the program's blanks.
    for (int y = top; y <= from.bottom; ++y) {
        const int source = y + rows;
        rowUse_[static_cast<std::size_t>(y)] =
            source > from.bottom ? RowUse::Drawn : rowUse_[static_cast<std::size_t>(source)];
    }
    const bool region = shownTop != top_ || from.bottom - top_ != terminalRows_ - 1;
    if (region) {
        out += sequence::Csi;
        appendNumber(out, shownTop - top_ + 1);
        out += ';';
        appendNumber(out, from.bottom - top_ + 1);
        out += sequence::RegionEnd;
        shownCursor_ = COORD{0, static_cast<SHORT>(top_)};
    }
    // The rows the terminal blanks take its current colours.
    attribute(fill.Attributes, out);
    moveTo(0, from.bottom, out);
    out.append(static_cast<std::size_t>(std::min(rows, from.bottom - shownTop + 1)), '\n');
    shownCursor_ = Unknown;
    if (region) {
        // Setting the region homes the cursor.
        out += sequence::WholeRegion;
        shownCursor_ = COORD{0, static_cast<SHORT>(top_)};
    }
    if (fill.Char.AsciiChar != ' ' || fill.Attributes != DefaultAttribute) {
        paint(CellRect{0, from.bottom - rows + 1, width_ - 1, from.bottom}, out);
    }
    return true;
}

DWORD TerminalScreen::fillCharacter(char character, DWORD length, COORD first, std::string& out) {
    const DWORD count = buffer().fillCharacter(character, length, first).value_or(0);
    paintRun(first, count, out);
    return count;
}

DWORD TerminalScreen::fillAttribute(WORD value, DWORD length, COORD first, std::string& out) {
    const DWORD count = buffer().fillAttribute(value, length, first).value_or(0);
    paintRun(first, count, out);
    return count;
}

void TerminalScreen::paint(const CellRect& r, std::string& out) {
    for (int y = r.top; y <= r.bottom; ++y) paintRow(y, r.left, r.right, out);
}

// A run of count cells from the first one on, row after row.
void TerminalScreen::paintRun(COORD first, DWORD count, std::string& out) {
    if (count == 0) return;
    const std::size_t last = index(first.X, first.Y) + count - 1;
    const auto lastRow = static_cast<int>(last / static_cast<std::size_t>(width_));
    const auto lastColumn = static_cast<int>(last % static_cast<std::size_t>(width_));
    for (int y = first.Y; y <= lastRow; ++y) {
        paintRow(y, y == first.Y ? first.X : 0, y == lastRow ? lastColumn : width_ - 1, out);
    }
}

void TerminalScreen::paintRow(int y, int left, int right, std::string& out) {
    rowUse_[static_cast<std::size_t>(y)] = RowUse::Drawn;
    showRow(y, left, right, out);
}

// The row's cells from left to right as the terminal shows them, however the
// program used the row.
void TerminalScreen::showRow(int y, int left, int right, std::string& out) {
    right = std::min(right, columns_ - 1);
    if (!shown(y) || left > right) return;
    moveTo(left, y, out);
    for (int x = left; x <= right; ++x) {
        const CHAR_INFO& c = cell(x, y);
        attribute(c.Attributes, out);
        cp437::appendGlyph(out, static_cast<unsigned char>(c.Char.AsciiChar), utf8_);
    }
    // A glyph in the last column leaves the terminal owing the next row.
    shownCursor_ = right == columns_ - 1
                       ? Unknown
                       : COORD{static_cast<SHORT>(right + 1), static_cast<SHORT>(y)};
}

void TerminalScreen::attribute(WORD value, std::string& out) {
    if (shownAttribute_ == value) return;
    shownAttribute_ = value;
    // Attribute 7 is the terminal's own colours, whatever they are.
    if ((value & 0xFF) == DefaultAttribute && (value & (Underscore | Reverse)) == 0) {
        out += sequence::DefaultColours;
        return;
    }
    const int foreground = value & 0x0F;
    const int background = (value >> 4) & 0x0F;
    out += sequence::ColoursStart;
    appendNumber(out, (foreground & 8 ? 90 : 30) + ansiColour(foreground));
    out += ';';
    appendNumber(out, (background & 8 ? 100 : 40) + ansiColour(background));
    if (value & Underscore) out += sequence::Underscore;
    if (value & Reverse) out += sequence::Reverse;
    out += sequence::ColoursEnd;
}

void TerminalScreen::moveTo(int x, int y, std::string& out) {
    if (shownCursor_.X == x && shownCursor_.Y == y) return;
    shownCursor_ = COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)};
    out += sequence::Csi;
    appendNumber(out, y - top_ + 1);
    out += ';';
    appendNumber(out, x + 1);
    out += sequence::PlaceEnd;
}

}  // namespace platform
