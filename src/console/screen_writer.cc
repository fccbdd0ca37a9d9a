#include "console/screen_writer.h"

#include <algorithm>
#include <array>

#include "console/view.h"
#include "platform/platform.h"

using namespace platform;

namespace {

/// Most bytes gathered before they are written as cells.
constexpr int ChunkSize = 1024;

COORD cellAt(int column, int row) {
    return COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)};
}

SMALL_RECT rectangle(int left, int top, int right, int bottom) {
    return SMALL_RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                      static_cast<SHORT>(bottom)};
}

/// One writeToScreen call: the view and the write position in buffer
/// coordinates, and what the console state said at its start.
struct WritePass {
    int viewLeft = 0;
    int viewRight = 0;
    int viewTop = 0;  // viewTop and viewBottom move down when the view moves
    int viewBottom = 0;
    int column = 0;
    int row = 0;
    int windowTop = 0;
    bool viewIsWindow = false;
    int bufferWidth = 80;
    int bufferHeight = 25;
    WORD attribute = 7;
    HANDLE handle = nullptr;

    int viewWidth() const { return viewRight - viewLeft + 1; }

    /// Writes the bytes as cells from the write position on, row segment by
    /// row segment, wrapping at the view's right edge. Stops at the first cell
    /// write that fails.
    void writeCells(const char* bytes, int count) {
        while (count > 0) {
            // A position past the right edge (the end of a full row) goes on
            // at the start of the next row.
            if (column > viewRight) {
                column = viewLeft;
                ++row;
            }
            const int segment = std::min(count, viewRight - column + 1);
            bringRowIntoView();
            if (!putCells(bytes, segment)) return;
            bytes += segment;
            count -= segment;
            column += segment;
            if (column == viewRight + 1) {
                // The next row is owed; it scrolls only when cells go there.
                column = viewLeft;
                ++row;
            }
        }
    }

    /// Writes count cells (at most the room left in the row) at the write
    /// position in the pass attribute; true when the console took them.
    bool putCells(const char* bytes, int count) const {
        std::array<CHAR_INFO, ChunkSize> cells;  // only the first count are used
        for (int i = 0; i < count; ++i) {
            cells[static_cast<std::size_t>(i)].Char.AsciiChar = bytes[i];
            cells[static_cast<std::size_t>(i)].Attributes = attribute;
        }
        SMALL_RECT region = rectangle(column, row, column + count - 1, row);
        return current().WriteConsoleOutputA(handle, cells.data(), cellAt(count, 1), cellAt(0, 0),
                                             &region) == 1;
    }

    /// Makes a write row below the view part of it.
    void bringRowIntoView() {
        if (row > viewBottom) scrollView(row - viewBottom);
    }

    /// Makes the count rows below the view part of it, and leaves the write
    /// row on the view's bottom row.
    void scrollView(int count) {
        if (viewIsWindow) {
            // Rows of the buffer below the window are taken first: the view
            // moves down over them and nothing on the screen moves.
            if (viewBottom + 1 < bufferHeight) {
                const int down = std::min(count, bufferHeight - 1 - viewBottom);
                viewTop += down;
                viewBottom += down;
                count -= down;
            }
            if (count >= bufferHeight) {
                blankRows(viewTop, viewBottom);
            } else if (count > 0) {
                moveRowsUp(rectangle(0, count, bufferWidth - 1, bufferHeight - 1), 0);
                // Rows that neither moved nor were left behind by the move
                // still hold their old text.
                if (bufferHeight - count < count) blankRows(bufferHeight - count, bufferHeight - 1);
            }
        } else {
            // The window was resized after the view was fixed: the view
            // stays where it is and only its own rows move.
            const int height = viewBottom - viewTop + 1;
            if (count >= height) {
                blankRows(viewTop, viewBottom);
            } else {
                moveRowsUp(rectangle(viewLeft, viewTop + count, viewRight, viewBottom), viewTop);
                if (height - count < count) blankRows(viewTop + height - count, viewBottom);
            }
        }
        row = viewBottom;
    }

    /// Moves the source rectangle up to the destination row, leaving blanks
    /// in the pass attribute behind.
    void moveRowsUp(SMALL_RECT source, int destinationRow) const {
        CHAR_INFO fill{};
        fill.Char.AsciiChar = ' ';
        fill.Attributes = attribute;
        current().ScrollConsoleScreenBufferA(handle, &source, nullptr,
                                             cellAt(source.Left, destinationRow), &fill);
    }

    /// Blanks the view's columns of the rows first to last in the pass
    /// attribute.
    void blankRows(int first, int last) const {
        Platform& os = current();
        const auto width = static_cast<DWORD>(viewWidth());
        for (int y = first; y <= last; ++y) {
            DWORD written = 0;
            os.FillConsoleOutputAttribute(handle, attribute, width, cellAt(viewLeft, y), &written);
            os.FillConsoleOutputCharacterA(handle, ' ', width, cellAt(viewLeft, y), &written);
        }
    }
};

/// The bytes still to be written as cells, and the column at which the next
/// gathered byte will land once they are written.
class Chunk {
public:
    explicit Chunk(WritePass& pass) : pass_(pass) { runningColumn_ = landing(pass.column); }

    /// Adds n copies of the byte, writing what was gathered first when they
    /// would not fit.
    void gather(char byte, int n) {
        if (count_ + n > ChunkSize) write();
        std::fill_n(bytes_.begin() + count_, n, byte);
        count_ += n;
        runningColumn_ = landing(runningColumn_ + n);
    }

    /// Writes the gathered bytes as cells; the next byte then lands at the
    /// write position.
    void write() {
        if (count_ == 0) return;
        pass_.writeCells(bytes_.data(), count_);
        count_ = 0;
        moved_ = false;
        runningColumn_ = landing(pass_.column);
    }

    /// Writes what was gathered, then applies the move of a backspace, line
    /// feed or carriage return to the write position.
    void control(unsigned char byte) {
        write();
        switch (byte) {
            case 8: pass_.column = std::max(pass_.column - 1, pass_.viewLeft); break;
            case 10:
                pass_.column = pass_.viewLeft;
                ++pass_.row;
                break;
            case 13: pass_.column = pass_.viewLeft; break;
        }
        runningColumn_ = landing(pass_.column);
        moved_ = true;
    }

    int runningColumn() const { return runningColumn_; }

    /// Writes what is left; a line end at the bottom of the view, with
    /// nothing after it, scrolls at once.
    void finish() {
        if (count_ > 0) {
            write();
        } else if (moved_) {
            pass_.bringRowIntoView();
        }
    }

private:
    // Where a byte at the column lands once the row has wrapped.
    int landing(int column) const {
        if (column <= pass_.viewRight) return column;
        return pass_.viewLeft + (column - pass_.viewLeft) % pass_.viewWidth();
    }

    WritePass& pass_;
    std::array<char, ChunkSize> bytes_{};
    int count_ = 0;
    int runningColumn_ = 0;
    bool moved_ = false;
};

void scan(WritePass& pass, const char* text, int length) {
    Chunk chunk(pass);
    for (int i = 0; i < length; ++i) {
        switch (static_cast<unsigned char>(text[i])) {
            case 7:
                // What was gathered stays gathered, so it shows after the tone.
                bell();
                break;
            case 8:
            case 10:
            case 13: chunk.control(static_cast<unsigned char>(text[i])); break;
            case 9:
                // Stops lie every TabStop columns from the view's left edge; a tab
                // near the right edge goes on at the start of the next row.
                chunk.gather(' ', TabStop - (chunk.runningColumn() - pass.viewLeft) % TabStop);
                break;
            default: chunk.gather(text[i], 1); break;
        }
    }
    chunk.finish();
}

}  // namespace

void writeToScreen(const char* text, int length, int flags) {
    if (text == nullptr || length < 0) length = 0;
    if (length == 0 && (flags & UpdateWithoutText) == 0) return;
    // Without a console there is no view to write into.
    if (!ensureGeometry().usable()) return;

    WritePass pass;
    const ViewRows view = viewRows();
    const WindowRect window = windowRect();
    pass.viewLeft = window.left;
    pass.viewRight = window.left + window.width - 1;
    pass.viewTop = window.top + view.top - 1;
    pass.viewBottom = window.top + view.bottom - 1;
    pass.windowTop = window.top;
    pass.viewIsWindow =
        pass.viewTop == window.top && pass.viewBottom == window.top + window.height - 1;
    pass.handle = outputHandle();

    Platform& os = current();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    int cursorColumn = pass.viewLeft;
    int cursorRow = pass.viewTop;
    if (os.GetConsoleScreenBufferInfo(pass.handle, &info)) {
        pass.bufferWidth = info.dwSize.X;
        pass.bufferHeight = info.dwSize.Y;
        pass.attribute = info.wAttributes;
        cursorColumn = info.dwCursorPosition.X;
        cursorRow = info.dwCursorPosition.Y;
    }

    if (wrapOwed()) {
        setWrapOwed(false);
        pass.column = pass.viewLeft;
        pass.row = cursorRow + 1;
        pass.bringRowIntoView();
    } else {
        // A cursor right of the view (the buffer grew wider since the
        // geometry was loaded) counts as standing just past its right edge.
        pass.column = std::clamp(cursorColumn, pass.viewLeft, pass.viewRight + 1);
        pass.row = cursorRow;
    }

    scan(pass, text, length);

    if (pass.column == pass.viewLeft && pass.row == pass.viewBottom + 1) {
        // Output that ends by filling the view's bottom row holds the cursor
        // on its last cell and leaves the move to the next row owed.
        pass.row = pass.viewBottom;
        pass.column = pass.viewRight;
        setWrapOwed(true);
    } else {
        pass.bringRowIntoView();
    }
    // Placed directly, not with setCursor, which would drop the owed row.
    os.SetConsoleCursorPosition(pass.handle, cellAt(pass.column, pass.row));
    if (pass.viewTop != pass.windowTop && pass.viewIsWindow) {
        const SMALL_RECT moved =
            rectangle(pass.viewLeft, pass.viewTop, pass.viewRight, pass.viewBottom);
        os.SetConsoleWindowInfo(pass.handle, 1, &moved);
    }
}

void bell() {
    current().Beep(1000, 250);
}
