/*
 * Runs a table of screen operations against the simulated console and checks what each one returns
 * and leaves on the screen. The helpers make a single console call and fold its result, with the
 * region, count, cursor or window it leaves, into one string, so that one comparison covers both.
 * The test builds a fresh 5 x 4 console for each case, fills it with known letters, runs the
 * case's operation, and then compares that string and the four rows.
 */
#include "platform/platform-simulated.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Any nonzero BOOL reads as success; only 0 is a refusal.
std::string shown(BOOL result) {
    return result != 0 ? "ok" : "refused";
}

// Right and Bottom are inclusive: the whole 5 x 4 buffer reads "0,0-4,3".
std::string shown(const SMALL_RECT& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) +
           "," + std::to_string(r.Bottom);
}

std::string shown(COORD at) {
    return std::to_string(at.X) + "," + std::to_string(at.Y);
}

CHAR_INFO cellOf(char character) {
    CHAR_INFO c{};
    c.Char.AsciiChar = character;
    c.Attributes = 7;
    return c;
}

// A visible fill: rowText drops trailing blanks, so a blank one would merely shorten the row where
// cells were vacated.
const CHAR_INFO Dot = cellOf('.');

// Moves the source rectangle so that its top-left cell lands at the
// destination, leaving dots behind.
std::string scroll(SimulatedConsole& console, SMALL_RECT source, COORD destination) {
    return shown(console.ScrollConsoleScreenBufferA(SimulatedConsole::outputHandle, &source,
                                                    nullptr, destination, &Dot));
}

// Writes the cells "WXYZ" as the rows of a 2 x 2 array into the region;
// the region the console reports back follows the result.
std::string write(SimulatedConsole& console, SMALL_RECT region) {
    // Row by row: W X is the top row of the array, Y Z the bottom one.
    const CHAR_INFO cells[] = {cellOf('W'), cellOf('X'), cellOf('Y'), cellOf('Z')};
    // The region goes in as the target and comes back clipped; being a by-value parameter, it
    // changes only here.
    const BOOL result = console.WriteConsoleOutputA(SimulatedConsole::outputHandle, cells,
                                                    COORD{2, 2}, COORD{0, 0}, &region);
    return shown(result) + " " + shown(region);
}

std::string fill(SimulatedConsole& console, DWORD length, COORD first) {
    // A starting value no case expects, so the 0 of a refused fill shows that the call itself
    // stores the count.
    DWORD written = 99;
    const BOOL result = console.FillConsoleOutputCharacterA(SimulatedConsole::outputHandle, '*',
                                                            length, first, &written);
    return shown(result) + " " + std::to_string(written);
}

std::string place(SimulatedConsole& console, COORD at) {
    const BOOL result = console.SetConsoleCursorPosition(SimulatedConsole::outputHandle, at);
    // Read from the console, not from the argument, so a refusal shows that the cursor stayed
    // where it was.
    return shown(result) + " " + shown(console.cursor);
}

std::string moveWindow(SimulatedConsole& console, BOOL absolute, SMALL_RECT rect) {
    const BOOL result =
        console.SetConsoleWindowInfo(SimulatedConsole::outputHandle, absolute, &rect);
    return shown(result) + " " + shown(console.window);
}

TEST(SimulatedConsoleTest, ScreenOperationsMoveClipAndRefuseAsTheConsoleDoes) {
    struct ScreenCase {
        const char* what;
        std::function<std::string(SimulatedConsole&)> operation;
        std::string outcome;
        std::vector<std::string> rows;  ///< after the operation, from "abcde" / ... / "pqrst"
    };
    // Both the starting contents of every case and the expected rows where nothing may change. The
    // loops below index it as four rows of five characters.
    const std::vector<std::string> untouched = {"abcde", "fghij", "klmno", "pqrst"};
    const std::vector<ScreenCase> cases = {
        {"rows scrolled up leave the fill on the bottom row",
         [](SimulatedConsole& c) {
             return scroll(c, {0, 1, 4, 3}, {0, 0});
         },
         "ok",
         {"fghij", "klmno", "pqrst", "....."}},
        {"cells scrolled left leave the fill on the right",
         [](SimulatedConsole& c) {
             return scroll(c, {2, 0, 4, 1}, {0, 0});
         },
         "ok",
         {"cde..", "hij..", "klmno", "pqrst"}},
        {"cells scrolled right leave the fill on the left",
         [](SimulatedConsole& c) {
             return scroll(c, {0, 0, 3, 0}, {1, 0});
         },
         "ok",
         {".abcd", "fghij", "klmno", "pqrst"}},
        {"rows scrolled down over themselves",
         [](SimulatedConsole& c) {
             // Row 1 is both source and destination. Copying in place from the top would overwrite
             // "fghij" before it was moved and leave "abcde" in rows 1 and 2.
             return scroll(c, {0, 0, 4, 1}, {0, 1});
         },
         "ok",
         {".....", "abcde", "fghij", "pqrst"}},
        {"what lands below the buffer is lost",
         [](SimulatedConsole& c) {
             return scroll(c, {0, 2, 4, 3}, {0, 3});
         },
         "ok",
         {"abcde", "fghij", ".....", "klmno"}},
        {"what lands left of the buffer is lost",
         [](SimulatedConsole& c) {
             return scroll(c, {0, 0, 4, 0}, {-2, 0});
         },
         "ok",
         {"cde..", "fghij", "klmno", "pqrst"}},
        {"a source partly outside moves only its cells inside, each as far as the whole",
         [](SimulatedConsole& c) {
             // The shift is taken from the whole source: -2,-1 to 1,1 is 3 right and 2 down. Only
             // "a" and "b" lie inside the buffer, and they land at 3,2 and 4,2, not at the
             // destination corner.
             return scroll(c, {-2, -1, 1, 0}, {1, 1});
         },
         "ok",
         {"..cde", "fghij", "klmab", "pqrst"}},
        {"a source wholly outside is refused",
         [](SimulatedConsole& c) {
             return scroll(c, {5, 0, 7, 3}, {0, 0});
         },
         "refused", untouched},
        {"a clip rectangle is refused: the screen writer never passes one",
         [](SimulatedConsole& c) {
             const SMALL_RECT source{0, 1, 4, 3};
             const SMALL_RECT clip{0, 0, 4, 3};
             // The clip covers the whole buffer and would exclude nothing, so its presence alone
             // brings the refusal.
             return shown(c.ScrollConsoleScreenBufferA(SimulatedConsole::outputHandle, &source,
                                                       &clip, {0, 0}, &Dot));
         },
         "refused", untouched},
        {"a write inside the buffer",
         [](SimulatedConsole& c) {
             return write(c, {1, 1, 2, 2});
         },
         "ok 1,1-2,2",
         {"abcde", "fWXij", "kYZno", "pqrst"}},
        {"a write over the right and bottom edges is clipped",
         [](SimulatedConsole& c) {
             return write(c, {4, 3, 5, 4});
         },
         "ok 4,3-4,3",
         {"abcde", "fghij", "klmno", "pqrsW"}},
        {"a write over the left and top edges is clipped, the array read from its offset",
         [](SimulatedConsole& c) {
             // Only cell 0,0 survives the clipping. It lies one column and one row into the
             // region, which is Z in the array.
             return write(c, {-1, -1, 0, 0});
         },
         "ok 0,0-0,0",
         {"Zbcde", "fghij", "klmno", "pqrst"}},
        {"a region larger than the array writes only the array's cells",
         [](SimulatedConsole& c) {
             // The reported region is clipped to the buffer but not to the array, so it stays 4 x
             // 4 though four cells were written.
             return write(c, {0, 0, 3, 3});
         },
         "ok 0,0-3,3",
         {"WXcde", "YZhij", "klmno", "pqrst"}},
        {"a write wholly outside changes nothing",
         [](SimulatedConsole& c) {
             // Clipping pulls Right from 7 to 4 and leaves Left at 6: an empty region, reported
             // with success.
             return write(c, {6, 0, 7, 1});
         },
         "ok 6,0-4,1", untouched},
        {"a write to the input handle is refused",
         [](SimulatedConsole& c) {
             SMALL_RECT region{0, 0, 1, 1};
             const CHAR_INFO cells[4] = {Dot, Dot, Dot, Dot};
             return shown(c.WriteConsoleOutputA(SimulatedConsole::inputHandle, cells, {2, 2},
                                                {0, 0}, &region));
         },
         "refused", untouched},
        {"a fill runs on across rows and stops at the buffer's end",
         [](SimulatedConsole& c) {
             // Two cells remain in row 2 from column 3 and five in row 3, so 7 of the 100 are
             // written.
             return fill(c, 100, {3, 2});
         },
         "ok 7",
         {"abcde", "fghij", "klm**", "*****"}},
        {"a fill from outside the buffer is refused",
         [](SimulatedConsole& c) {
             // Column 5 is one past the last; it does not wrap to the start of the next row.
             return fill(c, 3, {5, 0});
         },
         "refused 0", untouched},
        {"the cursor placed on the last cell",
         [](SimulatedConsole& c) {
             return place(c, {4, 3});
         },
         "ok 4,3", untouched},
        {"the cursor placed outside the buffer is refused",
         [](SimulatedConsole& c) {
             const std::string right = place(c, {5, 0});
             return right + " " + place(c, {0, -1});
         },
         "refused 0,0 refused 0,0", untouched},
        {"a window inside the buffer, then moved by a relative offset",
         [](SimulatedConsole& c) {
             // A separate statement, because the operands of + may be evaluated in either order
             // and the relative move needs this window in place. Its offsets add to each edge:
             // 0,0-4,2 becomes 0,1-4,3.
             const std::string placed = moveWindow(c, 1, {0, 0, 4, 2});
             return placed + " " + moveWindow(c, 0, {0, 1, 0, 1});
         },
         "ok 0,0-4,2 ok 0,1-4,3", untouched},
        {"a window reaching outside the buffer is refused",
         [](SimulatedConsole& c) {
             // The window starts as the whole buffer, so one row down would put its bottom at row
             // 4, past the last row, 3.
             return moveWindow(c, 0, {0, 1, 0, 1});
         },
         "refused 0,0-4,3", untouched},
    };
    for (const ScreenCase& row : cases) {
        SCOPED_TRACE(row.what);
        SimulatedConsole console(5, 4);
        // Off by default; without it the output handle does not count as a console.
        console.outputIsConsole = true;
        for (std::size_t y = 0; y < 4; ++y) {
            for (std::size_t x = 0; x < 5; ++x) {
                console.cell(static_cast<int>(x), static_cast<int>(y)).Char.AsciiChar =
                    untouched[y][x];
            }
        }
        // The operation runs here, before the rows are read. A mismatch does not stop the case, so
        // the rows are still compared.
        EXPECT_EQ(row.operation(console), row.outcome);
        for (std::size_t y = 0; y < 4; ++y) {
            EXPECT_EQ(console.rowText(static_cast<int>(y)), row.rows[y]) << "row " << y;
        }
    }
}

}  // namespace
}  // namespace platform
