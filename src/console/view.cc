/*
 * Keeps the console's state in three file-wide objects, the handles, the geometry and the view,
 * and answers questions about the screen from them. Handles and geometry are filled at first use.
 * After that only loadGeometry rereads the window, so a window changed elsewhere is seen only
 * after a reload, while cursor and attribute are read from the console at each call. A placement
 * enters in window-relative terms, is checked against the view, and is converted to a buffer cell
 * just before placeCursor hands it on.
 */
#include "console/view.h"

#include "platform/run_state.h"

using namespace platform;

namespace {

struct ConsoleHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    // A flag of its own, since a fetched handle may itself be null; a test of the pointers would
    // then fetch again at every call.
    bool fetched = false;
    bool inputModeSet = false;
};

// The band of window rows in which printing scrolls, 0-based within the
// window; each row is unset (-1) until its first use. The last write into it
// may owe the move to the next row.
struct ViewArea {
    int top = -1;
    int bottom = -1;
    bool wrapOwed = false;
};

ConsoleHandles handles;
ConsoleGeometry geometry;
ViewArea view;

// Back to the start: nothing fetched, nothing loaded.
const RunStateReset viewReset{[] {
    handles = ConsoleHandles{};
    geometry = ConsoleGeometry{};
    view = ViewArea{};
}};

// The standard handles, fetched at their first use.
const ConsoleHandles& ensureHandles() {
    if (!handles.fetched) {
        Platform& os = current();
        handles.input = os.GetStdHandle(STD_INPUT_HANDLE);
        handles.output = os.GetStdHandle(STD_OUTPUT_HANDLE);
        handles.fetched = true;
    }
    return handles;
}

// From the console's first use on, Ctrl+C on console input is a break
// (processed input added), its other input modes kept.
void ensureProcessedInput() {
    if (handles.inputModeSet) return;
    // Set before the attempt, so an input that is not a console is asked once, not at every later
    // call for a handle. The caller must have run ensureHandles first, or the one attempt is spent
    // on a null handle.
    handles.inputModeSet = true;
    Platform& os = current();
    DWORD mode = 0;
    if (handles.input != nullptr && os.GetConsoleMode(handles.input, &mode)) {
        os.SetConsoleMode(handles.input, mode | ENABLE_PROCESSED_INPUT);
    }
}

// The cursor's buffer cell, or (0, 0) when the console state cannot be read.
COORD cursorCell(HANDLE handle) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!current().GetConsoleScreenBufferInfo(handle, &info)) return COORD{0, 0};
    return info.dwCursorPosition;
}

// Skipping null here lets the conversions below serve callers that have only a row or only a
// column.
void shift(int* value, int by) {
    if (value != nullptr) *value += by;
}

}  // namespace

HANDLE inputHandle() {
    const HANDLE input = ensureHandles().input;
    ensureProcessedInput();
    return input;
}

// A program that only prints also gets the Ctrl+C handling, because asking for the output handle
// prepares the input mode too.
HANDLE outputHandle() {
    const HANDLE output = ensureHandles().output;
    ensureProcessedInput();
    return output;
}

bool consoleTakesInputHandle() {
    DWORD mode = 0;
    return current().GetConsoleMode(inputHandle(), &mode) != 0;
}

void loadGeometry() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Cleared before the read, so a failed one leaves zeros, which usable() rejects, rather than
    // the bounds of an earlier window.
    geometry = ConsoleGeometry{};
    if (current().GetConsoleScreenBufferInfo(outputHandle(), &info)) {
        geometry.top = info.srWindow.Top;
        // The right edge comes from the buffer's width, not the window's: a buffer of 120 columns
        // gives 119 however narrow the window is.
        geometry.right = static_cast<std::int16_t>(info.dwSize.X - 1);
        geometry.bottom = info.srWindow.Bottom;
    }
    // Set even when the read failed, so the failure is remembered and ensureGeometry does not ask
    // again.
    geometry.loaded = true;
}

const ConsoleGeometry& ensureGeometry() {
    if (!geometry.loaded) loadGeometry();
    return geometry;
}

WindowRect windowRect() {
    const ConsoleGeometry& g = ensureGeometry();
    if (!g.usable()) return WindowRect{0, 0, 0, 0};
    // The bounds are inclusive, hence the added 1: top 40 and bottom 69 make a height of 30.
    return WindowRect{g.left, g.top, g.right - g.left + 1, g.bottom - g.top + 1};
}

bool placeWindowAt(int top) {
    if (!ensureGeometry().usable()) return false;
    const WindowRect window = windowRect();
    const SMALL_RECT moved{static_cast<SHORT>(window.left), static_cast<SHORT>(top),
                           static_cast<SHORT>(window.left + window.width - 1),
                           static_cast<SHORT>(top + window.height - 1)};
    // TRUE makes the rectangle absolute buffer coordinates rather than offsets from the present
    // window.
    const bool placed = current().SetConsoleWindowInfo(outputHandle(), TRUE, &moved) != 0;
    // Reloaded whether or not the move was accepted, so the cache holds what the console now
    // reports. The view's window-relative rows stay, and so name other buffer rows after a move.
    loadGeometry();
    return placed;
}

void windowToBuffer(int* column, int* row, int* column2, int* row2) {
    if (!ensureGeometry().usable()) return;
    const WindowRect window = windowRect();
    shift(column, window.left - 1);
    shift(column2, window.left - 1);
    // With the window's top at buffer row 30, window row 1 becomes 30 and row 25 becomes 54.
    shift(row, window.top - 1);
    shift(row2, window.top - 1);
}

void bufferToWindow(int* column, int* row, int* column2, int* row2) {
    if (!ensureGeometry().usable()) return;
    const WindowRect window = windowRect();
    shift(column, 1 - window.left);
    shift(column2, 1 - window.left);
    shift(row, 1 - window.top);
    shift(row2, 1 - window.top);
}

ViewRows viewRows() {
    if (view.top < 0) view.top = 0;
    // Without a usable console the height is 25, so the view still gets rows 1 to 25 and locate
    // can check against them.
    if (view.bottom < 0) view.bottom = consoleSize().height - 1;
    return ViewRows{view.top + 1, view.bottom + 1};
}

ConsoleSize consoleSize() {
    if (!ensureGeometry().usable()) return ConsoleSize{80, 25};
    const WindowRect window = windowRect();
    return ConsoleSize{window.width, window.height};
}

void cursorPosition(int* column, int* row) {
    const COORD at = cursorCell(outputHandle());
    *column = at.X;
    *row = at.Y;
    bufferToWindow(column, row);
}

int cursorColumn() {
    int column = cursorCell(outputHandle()).X;
    bufferToWindow(&column, nullptr);
    return column;
}

int cursorRow() {
    int row = cursorCell(outputHandle()).Y;
    bufferToWindow(nullptr, &row);
    return row;
}

WORD currentAttribute(HANDLE handle) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!current().GetConsoleScreenBufferInfo(handle, &info)) return 7;
    return info.wAttributes;
}

bool wrapOwed() {
    return view.wrapOwed;
}

void setWrapOwed(bool owed) {
    view.wrapOwed = owed;
}

namespace {

// The visibility set by the cursor's info already read (null when it could
// not be, and the cursor's size is not known to keep), only where it changes.
void applyVisibility(HANDLE handle, int visibility, const CONSOLE_CURSOR_INFO* known) {
    const BOOL visible = visibility != 0 ? 1 : 0;
    // Both sides are reduced to 0 or 1 first, since any nonzero BOOL means true.
    if (visibility >= 0 && known != nullptr && (known->bVisible != 0 ? 1 : 0) != visible) {
        CONSOLE_CURSOR_INFO info = *known;
        info.bVisible = visible;
        current().SetConsoleCursorInfo(handle, &info);
    }
}

// setCursor with the cursor's info already read.
void placeCursor(HANDLE handle, int row, int column, int visibility,
                 const CONSOLE_CURSOR_INFO* known) {
    // The cell is read only if a part of it is to be kept; a placement with both parts given saves
    // that call.
    if (row < 0 || column < 0) {
        const COORD at = cursorCell(handle);
        if (column < 0) column = at.X;
        if (row < 0) row = at.Y;
    }
    applyVisibility(handle, visibility, known);
    view.wrapOwed = false;
    current().SetConsoleCursorPosition(handle,
                                       COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)});
}

}  // namespace

void setCursor(HANDLE handle, int row, int column, int visibility) {
    CONSOLE_CURSOR_INFO info{};
    const bool known = visibility >= 0 && current().GetConsoleCursorInfo(outputHandle(), &info);
    placeCursor(handle, row, column, visibility, known ? &info : nullptr);
}

// The range check comes before any cursor call, so a refusal leaves cursor, visibility and owed
// row untouched. Values taken from the cursor for a 0 are not checked against the view.
int locate(int row, int column, int visibility, int* packed) {
    const ViewRows rows = viewRows();
    const int width = consoleSize().width;
    if ((row != 0 && (row < rows.top || row > rows.bottom)) ||
        (column != 0 && (column < 1 || column > width))) {
        if (packed != nullptr) *packed = 0;
        return 1;
    }
    CONSOLE_CURSOR_INFO info{};
    if (row == 0 && column == 0 && packed == nullptr) {
        // In place, with no result wanted: the cursor keeps its cell, so it
        // is neither read nor placed; only the visibility and the owed row
        // change.
        const bool known = visibility >= 0 && current().GetConsoleCursorInfo(outputHandle(), &info);
        applyVisibility(outputHandle(), visibility, known ? &info : nullptr);
        view.wrapOwed = false;
        return 0;
    }
    if (row == 0 || column == 0) {
        int cursorAtColumn = 0;
        int cursorAtRow = 0;
        cursorPosition(&cursorAtColumn, &cursorAtRow);
        if (row == 0) row = cursorAtRow;
        if (column == 0) column = cursorAtColumn;
    }
    // The cursor's info is read once, for the result and for the visibility,
    // and only where either is wanted.
    const bool known = (packed != nullptr || visibility >= 0) &&
                       current().GetConsoleCursorInfo(outputHandle(), &info);
    const bool wasVisible = known && info.bVisible != 0;
    // Column 10, row 2 and a visible cursor give 10 + 512 + 65536 = 66058. Higher bits are cut
    // off: column 300 is reported as 44.
    const int result = (column & 0xFF) | (row & 0xFF) << 8 | (wasVisible ? 1 << 16 : 0);
    // Must follow the packing, because it changes both variables in place to buffer coordinates.
    windowToBuffer(&column, &row);
    placeCursor(outputHandle(), row, column, visibility, known ? &info : nullptr);
    if (packed != nullptr) *packed = result;
    return 0;
}

int locateOrKeep(int row, int column, int visibility) {
    int packed = 0;
    // Zeros pass the range check, so the second call cannot be refused; it replaces the packed 0
    // with the cursor's present place.
    if (locate(row, column, visibility, &packed) != 0) locate(0, 0, visibility, &packed);
    return packed;
}

void placeOrKeep(int row, int column, int visibility) {
    // With no result wanted, the retry takes locate's in-place branch and never places the cursor.
    if (locate(row, column, visibility, nullptr) != 0) locate(0, 0, visibility, nullptr);
}

void clearRect(HANDLE handle, int left, int top, int right, int bottom) {
    Platform& os = current();
    const WORD attribute = currentAttribute(handle);
    const int width = right - left + 1;
    // Filled row by row, since one long fill would run on past the right edge into the next row.
    // An empty rectangle fills nothing, yet the cursor is still placed.
    for (int row = top; width > 0 && row <= bottom; ++row) {
        const COORD first{static_cast<SHORT>(left), static_cast<SHORT>(row)};
        DWORD written = 0;
        os.FillConsoleOutputAttribute(handle, attribute, static_cast<DWORD>(width), first,
                                      &written);
        os.FillConsoleOutputCharacterA(handle, ' ', static_cast<DWORD>(width), first, &written);
    }
    setCursor(handle, top, left, -1);
}

void clearScreen(int mode) {
    const ConsoleGeometry& g = ensureGeometry();
    // Mode 1 leaves here, so the cursor and the owed row stay as they were too.
    if (!g.usable() || mode == 1) return;
    int first = g.top;
    int last = g.bottom;
    if (mode == NoArgument || mode == 2) {
        const ViewRows rows = viewRows();
        first = rows.top;
        last = rows.bottom;
        // The view's rows are window-relative while the geometry's are already buffer rows, so
        // only these are converted: rows 1 to 25 under a window top of 10 become 10 to 34.
        windowToBuffer(nullptr, &first, nullptr, &last);
    }
    clearRect(outputHandle(), 0, first, windowRect().width - 1, last);
}
