/*
 * Checks the cell rules on a 5 x 4 buffer of letters, small enough for each expected picture to be
 * written out as four strings. Helpers turn every outcome, be it a region, a count or a refusal,
 * into a string, so that one table can hold writes, scrolls and fills together. Each table row
 * runs on a new Buffer through a view of its cells, so no case sees what another changed. A second
 * table compares the rectangle an operation reports with a copy of the cells taken beforehand.
 */
#include "platform/screen_cells.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// The sides differ, so that columns and rows mixed up would show. The expected rows and rectangles
// below are written for this size: the last column is 4 and the last row 3.
constexpr int Width = 5;
constexpr int Height = 4;

CHAR_INFO cellOf(char character, WORD attribute = 7) {
    CHAR_INFO c{};
    c.Char.AsciiChar = character;
    c.Attributes = attribute;
    return c;
}

// A character that is not among the buffer's letters a to t, so a filled cell can't be mistaken
// for a moved one.
const CHAR_INFO Dot = cellOf('.');

// The edges are printed as they stand, both included: "1,1-2,2" is four cells, and an inverted
// rectangle such as "6,0-4,1" stays visibly inverted.
std::string shown(const CellRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::string shown(const SMALL_RECT& r) {
    return shown(CellRect{r.Left, r.Top, r.Right, r.Bottom});
}

// Keeps a fill of no cells ("0") apart from a fill that was turned down ("refused").
std::string shown(std::optional<DWORD> count) {
    return count ? std::to_string(*count) : "refused";
}

// Writes the cells "WXYZ", the rows of a 2 x 2 array, into the region: the
// region it reports back.
std::string write(const ScreenCells& screen, SMALL_RECT region, COORD origin = {0, 0}) {
    const CHAR_INFO cells[] = {cellOf('W'), cellOf('X'), cellOf('Y'), cellOf('Z')};
    // The region is this helper's own copy; the call overwrites it with the clipped one, which is
    // what gets shown.
    screen.write(cells, COORD{2, 2}, origin, region);
    return shown(region);
}

// Moves the source so that its top-left cell would land on the destination,
// leaving dots behind.
std::string scroll(const ScreenCells& screen, SMALL_RECT source, COORD destination,
                   const SMALL_RECT* clip = nullptr) {
    // Tells only whether the scroll was accepted; the rectangle it reports is checked by the last
    // test.
    return screen.scroll(source, clip, destination, Dot) ? "ok" : "refused";
}

std::string fill(const ScreenCells& screen, DWORD length, COORD first) {
    return shown(screen.fillCharacter('*', length, first));
}

std::optional<CellRect> changed(const std::optional<CellMove>& move) {
    if (!move) return std::nullopt;
    return move->changed;
}

std::string attributes(const ScreenCells& screen, int y) {
    std::string digits;
    // The mask keeps the index within the sixteen digits, so each cell gives exactly one.
    for (int x = 0; x < Width; ++x) digits += "0123456789ABCDEF"[screen.at(x, y).Attributes & 15];
    return digits;
}

/// A 5 x 4 buffer of the letters "abcde" / "fghij" / "klmno" / "pqrst".
class Buffer {
public:
    // Index i gives the letter 'a' + i and the attribute i % 10, so row 0 has the attributes 01234
    // and row 1 has 56789. Distinct letters show where each moved cell came from.
    Buffer() {
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            cells_[i] = cellOf(static_cast<char>('a' + i), static_cast<WORD>(i % 10));
        }
    }
    // A view of this buffer's own cells, not a copy: what an operation does through it shows in
    // rows() and cells(). It must not outlive the buffer.
    ScreenCells screen() { return ScreenCells(cells_, Width, Height); }
    std::vector<std::string> rows() {
        std::vector<std::string> rows;
        for (int y = 0; y < Height; ++y) {
            std::string row;
            for (int x = 0; x < Width; ++x) row += screen().at(x, y).Char.AsciiChar;
            rows.push_back(row);
        }
        return rows;
    }
    const std::vector<CHAR_INFO>& cells() const { return cells_; }

private:
    // The index of column 0 on the row after the last, 4 * 5 + 0 = 20, is also the number of
    // cells.
    std::vector<CHAR_INFO> cells_ = std::vector<CHAR_INFO>(cellIndex(Width, 0, Height));
};

const std::vector<std::string> Untouched = {"abcde", "fghij", "klmno", "pqrst"};

TEST(ScreenCellsTest, WritesScrollsAndFillsClipAndRefuseAsTheConsoleDoes) {
    struct Case {
        const char* what;
        // The lambdas in the table take the view as s and call the free helpers above with it;
        // only those that need other arguments call its members directly.
        std::function<std::string(const ScreenCells&)> operation;
        std::string outcome;
        std::vector<std::string> rows;  ///< after the operation
    };
    const SMALL_RECT topRows{0, 0, 4, 1};
    const SMALL_RECT outsideClip{5, 0, 6, 3};
    const std::vector<Case> cases = {
        {"a write inside the buffer",
         [](auto& s) {
             return write(s, {1, 1, 2, 2});
         },
         "1,1-2,2",
         {"abcde", "fWXij", "kYZno", "pqrst"}},
        {"a write over the left edge is clipped, the array read from its offset",
         [](auto& s) {
             // Column -1 is cut off, so column 0 takes the array's column 0 + 1 = 1: X and Z, not
             // W and Y.
             return write(s, {-1, 1, 0, 2});
         },
         "0,1-0,2",
         {"abcde", "Xghij", "Zlmno", "pqrst"}},
        {"a write over the top edge",
         [](auto& s) {
             return write(s, {2, -1, 3, 0});
         },
         "2,0-3,0",
         {"abYZe", "fghij", "klmno", "pqrst"}},
        {"a write over the right edge",
         [](auto& s) {
             return write(s, {4, 1, 5, 2});
         },
         "4,1-4,2",
         {"abcde", "fghiW", "klmnY", "pqrst"}},
        {"a write over the bottom edge",
         [](auto& s) {
             return write(s, {0, 3, 1, 4});
         },
         "0,3-1,3",
         {"abcde", "fghij", "klmno", "WXrst"}},
        {"a region larger than the array writes only the array's cells",
         [](auto& s) {
             // The whole region is reported, though only four of its sixteen cells have an array
             // cell over them.
             return write(s, {0, 0, 3, 3});
         },
         "0,0-3,3",
         {"WXcde", "YZhij", "klmno", "pqrst"}},
        {"an array origin inside the array, and one before it",
         [](auto& s) {
             // Origin (1, 1) puts the array's last cell, Z, on the region's first, and the rest of
             // the region has no array cell. Origin (-1, 0) in the next write shifts the array one
             // column right: column 3 keeps its cells and column 4 takes W and Y.
             const std::string inside = write(s, {0, 0, 1, 1}, {1, 1});
             return inside + " " + write(s, {3, 2, 4, 3}, {-1, 0});
         },
         "0,0-1,1 3,2-4,3",
         {"Zbcde", "fghij", "klmnW", "pqrsY"}},
        {"a write wholly outside changes nothing and reports an inverted region",
         [](auto& s) {
             // Clipping gives left max(6, 0) = 6 and right min(7, 4) = 4, hence the inverted
             // region.
             return write(s, {6, 0, 7, 1});
         },
         "6,0-4,1", Untouched},
        {"an inverted region writes nothing",
         [](auto& s) {
             return write(s, {2, 2, 1, 1});
         },
         "2,2-1,1", Untouched},
        {"an array of no cells writes nothing",
         [](auto& s) {
             SMALL_RECT region{0, 0, 1, 1};
             // The helper's array is always 2 x 2, so this calls the member itself. With a size of
             // zero no cell is read, yet the region is still reported.
             s.write(&Dot, COORD{0, 0}, COORD{0, 0}, region);
             return shown(region);
         },
         "0,0-1,1", Untouched},

        {"rows scrolled up leave the fill on the bottom row",
         [](auto& s) {
             return scroll(s, {0, 1, 4, 3}, {0, 0});
         },
         "ok",
         {"fghij", "klmno", "pqrst", "....."}},
        {"rows scrolled down over themselves",
         [](auto& s) {
             // Row 1 must reach row 2 before row 0 lands on row 1; copied top first, "abcde" would
             // appear twice.
             return scroll(s, {0, 0, 4, 1}, {0, 1});
         },
         "ok",
         {".....", "abcde", "fghij", "pqrst"}},
        {"cells scrolled left leave the fill on the right",
         [](auto& s) {
             return scroll(s, {2, 0, 4, 1}, {0, 0});
         },
         "ok",
         {"cde..", "hij..", "klmno", "pqrst"}},
        {"cells scrolled right leave the fill on the left",
         [](auto& s) {
             return scroll(s, {0, 0, 3, 0}, {1, 0});
         },
         "ok",
         {".abcd", "fghij", "klmno", "pqrst"}},
        {"a block moved down and right, over a part of itself",
         [](auto& s) {
             // The source (1,1)-(3,2) lands on (2,2)-(4,3). They share (2,2) and (3,2), which keep
             // the moved g and h, so on row 2 only column 1 takes a dot.
             return scroll(s, {1, 1, 3, 2}, {2, 2});
         },
         "ok",
         {"abcde", "f...j", "k.ghi", "pqlmn"}},
        {"what lands below the buffer is lost",
         [](auto& s) {
             return scroll(s, {0, 2, 4, 3}, {0, 3});
         },
         "ok",
         {"abcde", "fghij", ".....", "klmno"}},
        {"what lands left of the buffer is lost",
         [](auto& s) {
             return scroll(s, {0, 0, 4, 0}, {-2, 0});
         },
         "ok",
         {"cde..", "fghij", "klmno", "pqrst"}},
        {"a destination wholly off the buffer leaves the fill alone",
         [](auto& s) {
             return scroll(s, {1, 1, 2, 2}, {7, -5});
         },
         "ok",
         {"abcde", "f..ij", "k..no", "pqrst"}},
        {"a source partly outside moves only its cells inside, each as far as the whole",
         [](auto& s) {
             // The distance is measured from the source's unclipped corner: 1 - (-2) = 3 columns
             // and 1 - (-1) = 2 rows. The two cells inside, a and b, so land on (3,2) and (4,2).
             return scroll(s, {-2, -1, 1, 0}, {1, 1});
         },
         "ok",
         {"..cde", "fghij", "klmab", "pqrst"}},
        {"a clip rectangle keeps the cells outside it, those left behind and those landing",
         [topRows](auto& s) {
             // Row 3 would be left behind and take dots, but it lies outside the clip and keeps
             // its letters, as does row 2, where "pqrst" would have landed.
             return scroll(s, {0, 1, 4, 3}, {0, 0}, &topRows);
         },
         "ok",
         {"fghij", "klmno", "klmno", "pqrst"}},
        {"a clip rectangle partly outside the buffer clips to it",
         [](auto& s) {
             const SMALL_RECT clip{3, -2, 9, 9};
             return scroll(s, {0, 0, 4, 3}, {1, 1}, &clip);
         },
         "ok",
         {"abc..", "fghcd", "klmhi", "pqrmn"}},
        {"a clip rectangle wholly outside the buffer changes nothing",
         [outsideClip](auto& s) {
             // Still "ok": only the source decides a refusal, not a clip that leaves nothing to
             // change.
             return scroll(s, {0, 1, 4, 3}, {0, 0}, &outsideClip);
         },
         "ok", Untouched},
        {"a source wholly outside is refused",
         [](auto& s) {
             return scroll(s, {5, 0, 7, 3}, {0, 0});
         },
         "refused", Untouched},
        {"a source above the buffer is refused",
         [](auto& s) {
             return scroll(s, {0, -3, 4, -1}, {0, 0});
         },
         "refused", Untouched},
        {"an inverted source is refused",
         [](auto& s) {
             return scroll(s, {3, 3, 1, 1}, {0, 0});
         },
         "refused", Untouched},

        {"a fill runs on across rows",
         [](auto& s) {
             return fill(s, 4, {3, 1});
         },
         "4",
         {"abcde", "fgh**", "**mno", "pqrst"}},
        {"a fill that runs past the last row stops at the buffer's end",
         [](auto& s) {
             // The run starts at index 2 * 5 + 3 = 13, so 20 - 13 = 7 cells are left of the 100
             // asked for.
             return fill(s, 100, {3, 2});
         },
         "7",
         {"abcde", "fghij", "klm**", "*****"}},
        {"a fill from the last cell",
         [](auto& s) {
             return fill(s, 2, {4, 3});
         },
         "1",
         {"abcde", "fghij", "klmno", "pqrs*"}},
        {"a fill of no cells changes none",
         [](auto& s) {
             return fill(s, 0, {1, 1});
         },
         "0", Untouched},
        {"a fill from outside is refused, even of no cells",
         [](auto& s) {
             // Column 5 of row 0 would have index 5, the cell of f on the next row, so the start
             // is checked by column and row, not by index. The check comes before the length
             // counts.
             return fill(s, 3, {5, 0}) + " " + fill(s, 3, {0, 4}) + " " + fill(s, 0, {5, 0});
         },
         "refused refused refused", Untouched},
        {"a fill from a negative column or row is refused",
         [](auto& s) {
             return fill(s, 3, {-1, 1}) + " " + fill(s, 3, {1, -1});
         },
         "refused refused", Untouched},
        {"an attribute fill keeps the characters and changes the attributes",
         [](auto& s) {
             // The fill gets a statement of its own, since the operands of one long + could be
             // evaluated in another order and the attributes read too early. Cells 4, 5 and 6
             // change: the end of row 0 and the start of row 1.
             const std::string count = shown(s.fillAttribute(0xE, 3, {4, 0}));
             return count + " " + attributes(s, 0) + " " + attributes(s, 1);
         },
         "3 0123E EE789", Untouched},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Buffer buffer;
        // The operation must run before rows() is read, as it changes the buffer in place.
        EXPECT_EQ(row.operation(buffer.screen()), row.outcome);
        EXPECT_EQ(buffer.rows(), row.rows);
    }
}

TEST(ScreenCellsTest, TheCursorStandsOnlyInsideTheBuffer) {
    Buffer buffer;
    const ScreenCells screen = buffer.screen();
    for (const COORD at : {COORD{0, 0}, COORD{4, 0}, COORD{0, 3}, COORD{4, 3}}) {
        EXPECT_TRUE(screen.inside(at)) << at.X << "," << at.Y;
    }
    // One step beyond each edge, then beyond two at once; the corners above are the last places
    // allowed.
    for (const COORD at : {COORD{-1, 0}, COORD{0, -1}, COORD{5, 0}, COORD{0, 4}, COORD{5, 4}}) {
        EXPECT_FALSE(screen.inside(at)) << at.X << "," << at.Y;
    }
}

// A screen that draws what changed takes the rectangle an operation reports:
// every cell that changed lies inside it.
TEST(ScreenCellsTest, EveryChangedCellLiesInTheRectangleReported) {
    struct Case {
        const char* what;
        std::function<std::optional<CellRect>(const ScreenCells&)> operation;
        std::string reported;
    };
    const SMALL_RECT clip{1, 0, 3, 2};
    const std::vector<Case> cases = {
        {"a write over the corner",
         [](auto& s) {
             // The region is a local variable because the write replaces it with the clipped one;
             // the array's 16 cells match the 4 x 4 size passed with it.
             SMALL_RECT region{3, 2, 6, 6};
             const std::vector<CHAR_INFO> cells(16, Dot);
             return s.write(cells.data(), COORD{4, 4}, COORD{0, 0}, region);
         },
         "3,2-4,3"},
        {"rows up",
         [](auto& s) {
             return changed(s.scroll({0, 1, 4, 3}, nullptr, {0, 0}, Dot));
         },
         "0,0-4,3"},
        {"a block down and right, partly off the buffer",
         [](auto& s) {
             // The source and its target (3,2)-(5,3) span (1,1)-(5,3), cut to column 4. The box
             // may hold cells that did not change, such as (4,1).
             return changed(s.scroll({1, 1, 3, 2}, nullptr, {3, 2}, Dot));
         },
         "1,1-4,3"},
        {"a block inside a clip rectangle",
         [clip](auto& s) {
             return changed(s.scroll({0, 0, 2, 1}, &clip, {2, 1}, Dot));
         },
         "1,0-3,2"},
        {"a source partly outside, moved onto itself",
         [](auto& s) {
             // Nothing moves and nothing changes, but the source's part inside the buffer is
             // reported all the same.
             return changed(s.scroll({-3, -3, 1, 1}, nullptr, {-3, -3}, Dot));
         },
         "0,0-1,1"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Buffer buffer;
        // A copy, since cells() refers to the live cells that the operation is about to change.
        const std::vector<CHAR_INFO> before = buffer.cells();
        const std::optional<CellRect> reported = row.operation(buffer.screen());
        // Stops the test here on a refusal, because the lines below read the rectangle.
        ASSERT_TRUE(reported);
        EXPECT_EQ(shown(*reported), row.reported);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const CHAR_INFO& was = before[cellIndex(Width, x, y)];
                const CHAR_INFO& is = buffer.screen().at(x, y);
                const bool inside = x >= reported->left && x <= reported->right &&
                                    y >= reported->top && y <= reported->bottom;
                // Checked in one direction only: a cell outside must be unchanged, while one
                // inside may be either.
                if (!inside) {
                    EXPECT_EQ(was.Char.AsciiChar, is.Char.AsciiChar) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace platform
