// The cells of a console screen buffer and the console's rules for changing
// them: what a cell write, a scroll and a fill change, what they clip and
// what they refuse, and which cells the cursor may stand on. Both consoles
// of our own keep their cells and hand them to these rules: the simulated
// console of the tests and the terminal screen of the POSIX build, which
// draws what changed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace platform {

/// A rectangle of cells in buffer coordinates, its edges included; empty
/// when one edge lies beyond the other.
struct CellRect {
    int left;
    int top;
    int right;
    int bottom;
    bool empty() const { return left > right || top > bottom; }
};

/// What a scroll did, for a screen that must show it.
struct CellMove {
    CellRect source;  ///< the cells that moved: the source rectangle inside the buffer
    int dx;           ///< how far each of them moved, in columns
    int dy;           ///< and in rows
    CellRect clip;    ///< the cells that may change: the clip rectangle inside the buffer
    /// Every cell that changed lies in it: the smallest rectangle that holds
    /// the source and the place it moved to, inside the clip.
    CellRect changed;
};

/// The place of the cell (x, y) among cells kept row after row, width to a
/// row.
inline std::size_t cellIndex(int width, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

/// A view of width x height cells, row after row, that someone else keeps.
/// Pure: it changes the cells it is given and nothing else.
class ScreenCells {
public:
    /// cells holds at least width x height cells.
    ScreenCells(std::span<CHAR_INFO> cells, int width, int height)
        : cells_(cells), width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    /// Where the cursor may stand, and where a fill may start.
    bool inside(COORD at) const { return inside(at.X, at.Y); }
    CHAR_INFO& at(int x, int y) const { return cells_[cellIndex(width_, x, y)]; }

    /// The part of the rectangle inside the buffer; empty when none is.
    CellRect clipped(const SMALL_RECT& r) const;

    /// WriteConsoleOutputA: the region, clipped to the buffer, takes the
    /// cells of the array (arraySize, read from arrayOrigin on) that lie
    /// over it; cells of the region beyond the array keep theirs. The region
    /// becomes the clipped one (inverted when it lies wholly outside), which
    /// is returned too: the cells that may have changed.
    CellRect write(const CHAR_INFO* array, COORD arraySize, COORD arrayOrigin,
                   SMALL_RECT& region) const;

    /// ScrollConsoleScreenBufferA: the source rectangle's cells inside the
    /// buffer move so that its top-left cell would land on the destination,
    /// and the cells they leave take the fill cell; where the two overlap,
    /// the moved cells win. Only cells inside the clip rectangle (the whole
    /// buffer when null) change, and what lands outside the buffer is lost.
    /// Refused, and nothing changes, when no cell of the source lies inside
    /// the buffer.
    std::optional<CellMove> scroll(const SMALL_RECT& source, const SMALL_RECT* clip,
                                   COORD destination, const CHAR_INFO& fill) const;

    /// FillConsoleOutputCharacterA and FillConsoleOutputAttribute: a run of
    /// length cells from the first one on, row after row, stopping at the
    /// buffer's end, takes the character or the attribute; the number of
    /// cells changed. Refused, and nothing changes, when the first cell lies
    /// outside the buffer, even for a run of none.
    std::optional<DWORD> fillCharacter(char character, DWORD length, COORD first) const;
    std::optional<DWORD> fillAttribute(WORD attribute, DWORD length, COORD first) const;

private:
    template <typename Change>
    std::optional<DWORD> fill(DWORD length, COORD first, Change change) const;

    std::span<CHAR_INFO> cells_;
    int width_;
    int height_;
};

}  // namespace platform
