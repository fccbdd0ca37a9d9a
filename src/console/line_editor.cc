#include "console/line_editor.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>

#include "console/keyboard.h"
#include "console/output_route.h"
#include "console/screen_writer.h"
#include "console/view.h"
#include "platform/platform.h"

namespace {

// The keys the editor acts on, besides the characters from 32 to 255; every
// other code is ignored.
using namespace keys;
constexpr KeyCode FirstCharacter = 32;
constexpr KeyCode LastCharacter = 255;

// The visibility argument of locateOrKeep and placeOrKeep.
constexpr int KeepVisibility = -1;
constexpr int Hide = 0;
constexpr int Show = 1;
constexpr int VisibleBit = 1 << 16;

constexpr unsigned KeyWaitMilliseconds = 25;
constexpr std::string_view TabBlanks = "        ";
static_assert(TabBlanks.size() == TabStop);

// A screen cell, 1-based and window-relative.
struct Cell {
    int column;
    int row;
};

Cell cursorCell() {
    Cell at{};
    cursorPosition(&at.column, &at.row);
    return at;
}

// Division rounded towards minus infinity.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

class LineEditor {
public:
    explicit LineEditor(std::string_view marker) : marker_(marker) {
        takeTheSize();
        bringTheCursorIntoTheView();
        // A marker that filled the view's bottom row leaves the cursor held
        // on its last cell with the next row owed. The placements below drop
        // the owed row, so the editor makes the move itself: the line starts
        // on the row below the marker, not over its last cell.
        const bool rowOwed = wrapOwed();
        wasVisible_ = (locateOrKeep(0, 0, KeepVisibility) & VisibleBit) != 0;
        placeOrKeep(0, 0, Hide);
        if (rowOwed) stepBelowTheView();
        placeOrKeep(0, 0, Show);
        windowTop_ = windowRect().top;
    }

    /// Handles keys until Enter or Ctrl+Enter and returns the line.
    std::string run() {
        for (;;) {
            cursor_ = cursorCell();
            const KeyCode key = nextKey();
            if (key == NoKey) continue;
            keepTheWindow();
            if (key == Enter || key == CtrlEnter) return finish();
            actOn(key);
            placeOrKeep(0, 0, Show);
            windowTop_ = windowRect().top;
        }
    }

    /// Gives the cursor back the visibility it had when the call began.
    void restoreVisibility() const { placeOrKeep(0, 0, wasVisible_ ? Show : Hide); }

private:
    int length() const { return static_cast<int>(line_.size()); }
    int markerLength() const { return static_cast<int>(marker_.size()); }

    // The console's size as the editor goes by: the buffer's width, and the
    // view's rows, in which the screen writer scrolls (the window's own rows
    // may have changed since the view was fixed).
    void takeTheSize() {
        const ConsoleSize size = consoleSize();
        width_ = size.width;
        windowHeight_ = size.height;
        height_ = viewRows().bottom;
    }

    // A reply begun with the cursor outside the view (the console's window
    // was moved away from the output with its scroll bar): the window moves
    // so that the cursor's row is the view's bottom row, or as near to it as
    // the buffer's top allows, which is where the output would have left it.
    void bringTheCursorIntoTheView() const {
        if (!ensureGeometry().usable()) return;
        const int row = cursorRow();
        if (row >= 1 && row <= height_) return;
        const int bufferRow = windowRect().top + row - 1;
        placeWindowAt(std::max(bufferRow - (height_ - 1), 0));
    }

    // The window moved while a key was awaited: it goes back to where the
    // editor left it, so that the line's cells lie where the editor counts
    // them, and the key acts on the line as the user sees it again. Where
    // the console refuses that, the cursor's row is brought into the view.
    void keepTheWindow() {
        if (!ensureGeometry().usable() || windowRect().top == windowTop_) return;
        if (!placeWindowAt(windowTop_)) bringTheCursorIntoTheView();
        cursor_ = cursorCell();
    }

    // Waits for a key and takes it; NoKey when the key's text came back
    // empty. A console whose size changes meanwhile gets the line drawn anew.
    KeyCode nextKey() {
        for (;;) {
            followTheSize();
            if (isKeyPending()) break;
            platform::current().Sleep(KeyWaitMilliseconds);
        }
        const std::string text = takeKeyText();
        if (text.size() == 2) return extendedKey(static_cast<unsigned char>(text[1]));
        if (text.size() == 1) return static_cast<unsigned char>(text[0]);
        return NoKey;
    }

    void actOn(KeyCode key) {
        int deleteCount = 0;
        std::string_view piece;
        char character = 0;
        switch (key) {
            case Backspace:
                if (pos_ > firstShown()) {
                    moveTo(pos_ - 1);
                    deleteCount = 1;
                }
                break;
            case Delete:
                if (pos_ < length()) {
                    deleteCount = 1;
                } else {
                    bell();
                }
                break;
            case Esc:
                if (firstShown() > 0) {
                    clearWithTheMarkerOnTop();
                    return;
                }
                deleteCount = length();
                moveTo(0);
                break;
            case Tab:
                piece = TabBlanks.substr(0, static_cast<std::size_t>(TabStop - pos_ % TabStop));
                break;
            case Home: moveTo(firstShown()); break;
            case End: moveTo(length()); break;
            case Left:
                if (pos_ > firstShown()) moveTo(pos_ - 1);
                break;
            case Right:
                if (pos_ < length()) moveTo(pos_ + 1);
                break;
            case Up:
                if (pos_ - width_ >= firstShown()) moveTo(pos_ - width_);
                break;
            case Down:
                if (pos_ + width_ <= length()) moveTo(pos_ + width_);
                break;
            default:
                if (key >= FirstCharacter && key <= LastCharacter) {
                    character = static_cast<char>(key);
                    piece = std::string_view(&character, 1);
                }
                break;
        }
        if (deleteCount == 0 && piece.empty()) return;
        // The cursor would flicker along the redrawn text.
        placeOrKeep(0, 0, Hide);
        if (deleteCount != 0) deleteAtPos(deleteCount);
        if (!piece.empty()) insertAtPos(piece);
    }

    // The first position whose cell the screen shows. The start of a line
    // longer than the view scrolls away above its top, and the console
    // cannot scroll back: the moves towards the start stop at the first
    // position still shown, so that the cursor stays on the cell of pos.
    // Without a console every position counts as shown. Never beyond the
    // line's end, whatever the window shows.
    int firstShown() const {
        const Cell start = advancePosition(cursor_, -pos_);
        if (start.row >= 1 || !ensureGeometry().usable()) return 0;
        return std::min((1 - start.row) * width_ - (start.column - 1), length());
    }

    // The rest of the line moves left over the removed bytes, and blanks
    // cover the cells that the old end of the line occupied.
    void deleteAtPos(int count) {
        line_.erase(static_cast<std::size_t>(pos_), static_cast<std::size_t>(count));
        writeOutput(line_.data() + pos_, length() - pos_, false);
        const std::string blanks(static_cast<std::size_t>(count), ' ');
        writeOutput(blanks.data(), count, false);
        placeOrKeep(cursor_.row, cursor_.column, KeepVisibility);
    }

    // The piece and everything after it are rewritten, and the cursor goes
    // to the cell after the piece.
    void insertAtPos(std::string_view piece) {
        const Cell start = cursor_;
        const int n = static_cast<int>(piece.size());
        line_.insert(static_cast<std::size_t>(pos_), piece);
        const int written = length() - pos_;
        writeOutput(line_.data() + pos_, written, false);
        placeAfterTheWrite(start, written, n);
        pos_ += n;
        keepPosShown();
    }

    // A tail that scrolled the view by more rows than lie above the cursor
    // has taken the cell of pos above the view's top: pos goes on to the
    // first position the view still shows.
    void keepPosShown() {
        const int shown = firstShown();
        if (pos_ < shown) moveTo(shown);
    }

    // After a write of the count cells from the start cell: the cursor to the
    // cell offset cells after the start. A write that scrolled the view has
    // moved the start cell up with it; the count then goes back from the
    // cell after the written text instead.
    void placeAfterTheWrite(Cell start, int count, int offset) {
        if (scrolledTheView(advancePosition(start, count))) {
            cursor_ = cellAfterTheWrite();
            moveCursorBy(offset - count);
        } else {
            cursor_ = start;
            moveCursorBy(offset);
        }
    }

    // Where the last write left the cursor. A write that ended on the view's
    // last cell holds the cursor there with the next row owed: the cell after
    // the written text is then the first cell of the row below the view.
    Cell cellAfterTheWrite() const { return wrapOwed() ? Cell{1, height_ + 1} : cursorCell(); }

    // The cell after the written text lies beyond the cell after the view's
    // last cell, so the write had to scroll the view.
    bool scrolledTheView(Cell after) const {
        return after.row > height_ + 1 || (after.row == height_ + 1 && after.column > 1);
    }

    // A console of another size shows the line's cells where its own way of
    // keeping them put them, so the line is drawn anew at the new width,
    // with the marker at the start of the row where the marker was: that
    // row, and those down to the line's end, counted from the cursor's row
    // as they were at the old width, are blanked first. A marker that has
    // scrolled away goes on the top row.
    void followTheSize() {
        loadGeometry();
        const ConsoleSize size = consoleSize();
        if (!ensureGeometry().usable() || (size.width == width_ && size.height == windowHeight_)) {
            return;
        }
        const Cell marker = advancePosition(cursor_, -pos_ - markerLength());
        const Cell last = advancePosition(cursor_, std::max(length() - pos_ - 1, 0));
        takeTheSize();
        const int row = cursorRow();
        const int top = std::clamp(row - (cursor_.row - marker.row), 1, height_);
        const int bottom = std::clamp(row + (last.row - cursor_.row), top, height_);
        placeOrKeep(0, 0, Hide);
        drawFromTheMarker(top, bottom);
        placeOrKeep(0, 0, Show);
        windowTop_ = windowRect().top;
    }

    // Esc on a line whose start has scrolled away: the whole line goes, and
    // the marker starts again at the top of the rows the line showed.
    void clearWithTheMarkerOnTop() {
        const int bottom = advancePosition(cursor_, std::max(length() - pos_ - 1, 0)).row;
        line_.clear();
        pos_ = 0;
        placeOrKeep(0, 0, Hide);
        drawFromTheMarker(1, bottom);
    }

    // Blanks the rows top to bottom, then draws the marker at the start of
    // the top row and the line after it, and puts the cursor on the cell of
    // pos.
    void drawFromTheMarker(int top, int bottom) {
        const std::string blanks(
            static_cast<std::size_t>(bottom - top + 1) * static_cast<std::size_t>(width_), ' ');
        placeOrKeep(top, 1, KeepVisibility);
        writeOutput(blanks.data(), static_cast<int>(blanks.size()), false);
        placeOrKeep(top, 1, KeepVisibility);
        writeOutput(marker_.data(), markerLength(), false);
        writeOutput(line_.data(), length(), false);
        placeAfterTheWrite(Cell{1, top}, markerLength() + length(), markerLength() + pos_);
        keepPosShown();
    }

    // At the line's end the cursor goes after its last byte and gets its
    // visibility back; the line end is the caller's.
    std::string finish() {
        cursor_ = cursorCell();
        moveTo(length());
        restoreVisibility();
        return std::move(line_);
    }

    void moveTo(int position) {
        moveCursorBy(position - pos_);
        pos_ = position;
    }

    Cell advancePosition(Cell from, int delta) const {
        const std::int64_t linear =
            (std::int64_t{from.row} - 1) * width_ + (from.column - 1) + delta;
        const std::int64_t rows = floorDivide(linear, width_);
        return Cell{static_cast<int>(linear - rows * width_) + 1, static_cast<int>(rows + 1)};
    }

    void moveCursorBy(int delta) {
        cursor_ = advancePosition(cursor_, delta);
        // The cell just after the view's last cell: the view scrolls up one
        // row to make room. On a redirected output there is no view to
        // scroll, and the line end would land among the echoed bytes.
        if (cursor_.row == height_ + 1 && cursor_.column == 1 && ensureGeometry().usable()) {
            stepBelowTheView();
            return;
        }
        // A cell outside the view is refused, and the cursor stays where the
        // last write left it.
        placeOrKeep(cursor_.row, cursor_.column, KeepVisibility);
    }

    // From the view's last cell to the cell after it: the view scrolls up one
    // row and the cursor stands at column 1 of the bottom row.
    void stepBelowTheView() {
        placeOrKeep(height_, width_, KeepVisibility);
        writeOutput("\r\n", 2, false);
        cursor_ = Cell{1, height_};
    }

    std::string_view marker_;
    std::string line_;
    int pos_ = 0;
    Cell cursor_{};
    int width_ = 0;
    int windowHeight_ = 0;  // the window's rows when the size was taken
    int height_ = 0;
    int windowTop_ = 0;  // the window's top buffer row where the editor left it
    bool wasVisible_ = false;
};

}  // namespace

std::optional<std::string> editLine(std::string_view marker) {
    LineEditor editor(marker);
    try {
        return editor.run();
    } catch (const std::bad_alloc&) {
        editor.restoreVisibility();
        return std::nullopt;
    }
}
