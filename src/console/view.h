// What the console routes know about the screen: the standard handles, the
// cached window geometry, the view in which printing scrolls, the owed move to
// the next row, the cursor, and clearing the screen.
//
// Rows and columns passed to and from these operations are window-relative and
// 1-based unless they are called buffer coordinates (0-based, as the console
// functions take them).
#pragma once

#include <cstdint>

#include "platform/platform.h"

/// The standard handles, fetched together at the first call of either
/// function and kept for the rest of the run. When standard input is a
/// console, ENABLE_PROCESSED_INPUT is added to its mode at that moment, so
/// that Ctrl+C arrives as a break event rather than as a key.
platform::HANDLE inputHandle();
platform::HANDLE outputHandle();

/// Whether the console takes standard input's handle for a console
/// (GetConsoleMode succeeds on it): the console's own answer, the part of
/// isConsoleInput that makes a call.
bool consoleTakesInputHandle();

/// True when standard input is a console; asked of the console afresh on
/// every call, but of a layer that knows for good that it is none, answered
/// without a call.
inline bool isConsoleInput() {
    return !platform::current().inputNeverConsole() && consoleTakesInputHandle();
}

/// Where the console window lies in the screen buffer, in buffer
/// coordinates: all columns of the buffer, the rows of the window. All four
/// values are 0 when standard output is not a console.
struct ConsoleGeometry {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    bool loaded = false;

    /// False for no console at all, and for a one-column buffer or a one-row
    /// window, which count as no console either.
    bool usable() const { return left != right && top != bottom; }
};

/// The geometry, loaded at its first use.
const ConsoleGeometry& ensureGeometry();
/// Reads the geometry from the console again.
void loadGeometry();

struct WindowRect {
    int left;
    int top;
    int width;
    int height;
};
/// The window's left and top buffer cell, the buffer width and the window
/// height; all 0 when the geometry is not usable.
WindowRect windowRect();

/// Moves the window, its size kept, so that its top row is the buffer row
/// top, and loads the geometry again. False when there is no console or the
/// console refuses the move (a window that would reach past the buffer).
bool placeWindowAt(int top);

/// Converts window-relative columns and rows to buffer coordinates in place,
/// and back. Absent (null) values are left alone; without a usable geometry
/// every value stays as it is.
void windowToBuffer(int* column, int* row, int* column2 = nullptr, int* row2 = nullptr);
void bufferToWindow(int* column, int* row, int* column2 = nullptr, int* row2 = nullptr);

struct ViewRows {
    int top;
    int bottom;
};
/// The view's top and bottom row, 1-based within the window. Both are fixed
/// at the first call, as the whole window then, and never change afterwards.
ViewRows viewRows();

struct ConsoleSize {
    int width;
    int height;
};
/// The buffer width and the window height, or 80 x 25 without a console.
ConsoleSize consoleSize();

/// The cursor's window-relative column and row (0 before conversion when
/// the console state cannot be read); cursorPosition reads both at once.
int cursorColumn();
int cursorRow();
void cursorPosition(int* column, int* row);

/// The handle's current attribute, or 7 when it cannot be read.
platform::WORD currentAttribute(platform::HANDLE handle);

/// The owed move to the next row: set by the screen writer when a write ends
/// on the last cell of the view's bottom row, and cleared by its next write
/// and by every setCursor.
bool wrapOwed();
void setWrapOwed(bool owed);

/// Places the cursor at a buffer cell; a negative row or column keeps the
/// cursor's current one. Visibility 0 hides the cursor, a positive value
/// shows it, a negative one leaves it alone. Clears the owed row.
void setCursor(platform::HANDLE handle, int row, int column, int visibility);

/// Moves the cursor to a window-relative row and column; 0 keeps the current
/// one. Refused with status 1 (nothing changed, packed result 0) when the row
/// lies outside the view or the column outside 1 to the width; status 0
/// otherwise. The packed result holds the low 8 bits of the column (bits 0 to
/// 7), of the row (bits 8 to 15), and in bit 16 whether the cursor was
/// visible before the call.
int locate(int row, int column, int visibility, int* packed);

/// locate, and when it refuses, applies the visibility alone. Returns the
/// packed result of the accepted call.
int locateOrKeep(int row, int column, int visibility);
/// locateOrKeep without its result, which spares reading the cursor's
/// visibility where none is set.
void placeOrKeep(int row, int column, int visibility);

/// Blanks the buffer rectangle (inclusive) with the handle's current
/// attribute and puts the cursor on its top-left cell.
void clearRect(platform::HANDLE handle, int left, int top, int right, int bottom);

/// The clearing mode used when none is given.
constexpr int NoArgument = -65536;

/// Clears the screen by the mode: NoArgument or 2 clears the view's rows, 1
/// nothing, any other mode the window's rows. Does nothing when standard
/// output is not a console.
void clearScreen(int mode);
