// The console route of text output: bytes placed cell by cell in the screen
// buffer, with the writer's own wrapping, control bytes and scrolling.
#pragma once

/// Flag of writeToScreen: settle an owed move to the next row and place the
/// cursor even when there is no text.
constexpr int UpdateWithoutText = 8;

/// Columns from one tab stop to the next: the writer's stops from the view's
/// left edge, the line editor's from the start of the line.
constexpr int TabStop = 8;

/// Writes the bytes as cells of the screen buffer at the cursor, in the
/// console's current attribute, wrapping at the view's right edge and
/// scrolling the view when the output goes below it. Bell (7) sounds the bell
/// at once, backspace (8) moves one column left short of the left edge, tab (9)
/// gives blanks up to the next stop every 8 columns, line feed (10) goes to the
/// start of the next row and carriage return (13) to the start of the row;
/// every other byte is one cell. Output that ends by filling the view's bottom
/// row leaves the cursor on its last cell and owes the move to the next row to
/// the next write. The cursor is placed once, and the window follows the view
/// when it moved down: the caller reloads the geometry (loadGeometry) after
/// every write. An empty write does nothing unless UpdateWithoutText is given,
/// and nothing is written without a usable console geometry.
void writeToScreen(const char* text, int length, int flags);

/// Sounds the bell: 1000 Hz for 250 ms, returning when the tone ends.
void bell();
