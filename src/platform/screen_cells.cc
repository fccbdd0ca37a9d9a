#include "platform/screen_cells.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

CellRect shifted(const CellRect& r, int dx, int dy) {
    return CellRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

CellRect intersection(const CellRect& a, const CellRect& b) {
    return CellRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

CellRect boundingBox(const CellRect& a, const CellRect& b) {
    return CellRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
}

}  // namespace

CellRect ScreenCells::clipped(const SMALL_RECT& r) const {
    return intersection(CellRect{r.Left, r.Top, r.Right, r.Bottom},
                        CellRect{0, 0, width_ - 1, height_ - 1});
}

CellRect ScreenCells::write(const CHAR_INFO* array, COORD arraySize, COORD arrayOrigin,
                            SMALL_RECT& region) const {
    const CellRect r = clipped(region);
    // The array's cell for the buffer's cell (x, y) is (x + toX, y + toY);
    // of the clipped region, the cells it has one for.
    const int toX = arrayOrigin.X - region.Left;
    const int toY = arrayOrigin.Y - region.Top;
    const CellRect covered =
        intersection(r, CellRect{-toX, -toY, arraySize.X - 1 - toX, arraySize.Y - 1 - toY});
    if (!covered.empty()) {
        const int columns = covered.right - covered.left + 1;
        const auto count = static_cast<std::size_t>(columns);
        for (int y = covered.top; y <= covered.bottom; ++y) {
            const std::size_t from =
                static_cast<std::size_t>(y + toY) * static_cast<std::size_t>(arraySize.X) +
                static_cast<std::size_t>(covered.left + toX);
            std::copy_n(array + from, count, &at(covered.left, y));
        }
    }
    region = SMALL_RECT{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top),
                        static_cast<SHORT>(r.right), static_cast<SHORT>(r.bottom)};
    return r;
}

std::optional<CellMove> ScreenCells::scroll(const SMALL_RECT& source, const SMALL_RECT* clip,
                                            COORD destination, const CHAR_INFO& fill) const {
    const CellRect from = clipped(source);
    if (from.empty()) return std::nullopt;
    const CellRect within =
        clip != nullptr ? clipped(*clip) : CellRect{0, 0, width_ - 1, height_ - 1};
    const int dx = destination.X - source.Left;
    const int dy = destination.Y - source.Top;

    // As if the source were taken out, the fill cell left behind, and the
    // source put down where it moves to: done in place, since a view that
    // scrolls row by row makes many calls. Rows moving up go top first, rows
    // moving down bottom first, so that each row is read before another
    // lands on it; a row moving sideways moves over itself.
    const CellRect landed = intersection(shifted(from, dx, dy), within);
    if (!landed.empty()) {
        const int columns = landed.right - landed.left + 1;
        const auto count = static_cast<std::size_t>(columns);
        for (int i = 0; i <= landed.bottom - landed.top; ++i) {
            const int y = dy <= 0 ? landed.top + i : landed.bottom - i;
            std::memmove(&at(landed.left, y), &at(landed.left - dx, y - dy),
                         count * sizeof(CHAR_INFO));
        }
    }
    // The fill cell goes where the source was and no moved cell landed: on
    // each row of the source inside the clip, left and right of the cells
    // that landed on it.
    const CellRect vacated = intersection(from, within);
    if (!vacated.empty()) {
        for (int y = vacated.top; y <= vacated.bottom; ++y) {
            CHAR_INFO* const row = &at(0, y);
            const bool landedOn = !landed.empty() && y >= landed.top && y <= landed.bottom;
            const int end = vacated.right + 1;
            const int to = landedOn ? std::clamp(landed.left, vacated.left, end) : end;
            const int resume = landedOn ? std::clamp(landed.right + 1, vacated.left, end) : end;
            std::fill(row + vacated.left, row + to, fill);
            std::fill(row + resume, row + end, fill);
        }
    }
    const CellRect changed = intersection(boundingBox(from, shifted(from, dx, dy)), within);
    return CellMove{from, dx, dy, within, changed};
}

std::optional<DWORD> ScreenCells::fillCharacter(char character, DWORD length, COORD first) const {
    return fill(length, first, [character](CHAR_INFO& c) { c.Char.AsciiChar = character; });
}

std::optional<DWORD> ScreenCells::fillAttribute(WORD attribute, DWORD length, COORD first) const {
    return fill(length, first, [attribute](CHAR_INFO& c) { c.Attributes = attribute; });
}

template <typename Change>
std::optional<DWORD> ScreenCells::fill(DWORD length, COORD first, Change change) const {
    if (!inside(first)) return std::nullopt;
    const std::size_t begin = cellIndex(width_, first.X, first.Y);
    const std::size_t count = std::min<std::size_t>(length, cellIndex(width_, 0, height_) - begin);
    for (CHAR_INFO& c : cells_.subspan(begin, count)) change(c);
    return static_cast<DWORD>(count);
}

}  // namespace platform
