#include "console/screen_writer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/view.h"
#include "dialogue/console_device.h"
#include "support/program_fixture.h"

namespace {

using platform::SimulatedConsole;
using Cell = std::pair<int, int>;  // column, row in buffer coordinates

// Differs from the 7 that untouched cells hold, so a test can tell which cells a write or a scroll
// has filled.
constexpr platform::WORD PassAttribute = 0x1E;

class ScreenWriter : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        useConsole(80, 25, 25);
    }

    /// A fresh console whose window shows the top rows of its buffer.
    void useConsole(int width, int height, int windowRows) {
        resetProgramState();
        console = SimulatedConsole(width, height);
        console.outputIsConsole = true;
        // A buffer higher than windowRows keeps spare rows below the window: 80, 30, 25 leaves
        // rows 25 to 29 there, which the writer uses up before it scrolls anything.
        console.window.Bottom = static_cast<platform::SHORT>(windowRows - 1);
    }

    // A write as the output route makes it: the geometry reloaded after it.
    static void write(std::string_view text, int flags = 0) {
        writeToScreen(text.data(), static_cast<int>(text.size()), flags);
        loadGeometry();
    }

    // Sets the simulated cursor behind the program's back, so a move to the next row that is still
    // owed stays owed. A test that wants it dropped has to go through the program's own cursor
    // call.
    void placeCursor(int column, int row) {
        console.cursor = platform::COORD{static_cast<platform::SHORT>(column),
                                         static_cast<platform::SHORT>(row)};
    }

    Cell cursor() const { return {console.cursor.X, console.cursor.Y}; }

    /// Writes "r" and the row number at the start of the rows first to last,
    /// so that a test can see where each row went.
    void markRows(int first, int last) {
        for (int y = first; y <= last; ++y) {
            const std::string mark = "r" + std::to_string(y);
            for (std::size_t x = 0; x < mark.size(); ++x) {
                console.cell(static_cast<int>(x), y).Char.AsciiChar = mark[x];
            }
        }
    }

    /// Every cell of the row, trailing blanks included.
    std::string rowCells(int y) {
        std::string text;
        for (int x = 0; x < console.size.X; ++x) text += console.cell(x, y).Char.AsciiChar;
        return text;
    }

    bool rowHasAttribute(int y, platform::WORD attribute) {
        for (int x = 0; x < console.size.X; ++x) {
            if (console.cell(x, y).Attributes != attribute) return false;
        }
        return true;
    }

    long calls(std::string_view name) const {
        return std::count(console.calls.begin(), console.calls.end(), name);
    }

    /// Loads the geometry and fixes the view, then forgets the calls made.
    void settle() {
        viewRows();
        console.calls.clear();
    }
};

TEST_F(ScreenWriter, AFullBottomRowHoldsTheCursorOnItsLastCellAndOwesTheNextRow) {
    markRows(0, 24);
    placeCursor(0, 24);
    write(std::string(80, 'x'));
    EXPECT_EQ(console.rowText(24), std::string(80, 'x'));
    EXPECT_EQ(console.rowText(23), "r23");
    EXPECT_EQ(console.rowText(0), "r0");
    // After 80 cells the pass stands at column 0 of row 25, one row below the view. The end of the
    // write turns exactly that position into the last cell of row 24 and an owed move, instead of
    // scrolling.
    EXPECT_EQ(cursor(), Cell(79, 24));
    EXPECT_TRUE(wrapOwed());
    EXPECT_EQ(calls("ScrollConsoleScreenBufferA"), 0);
}

TEST_F(ScreenWriter, TheNextWriteSettlesTheOwedRowFirst) {
    struct Case {
        const char* what;
        std::string text;
        int flags;
        std::string bottomRow;
        int column;
    };
    const Case cases[] = {
        {"text", "yz", 0, "yz", 2},
        {"empty update", "", UpdateWithoutText, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useConsole(80, 25, 25);
        markRows(0, 24);
        placeCursor(0, 24);
        write(std::string(80, 'x'));
        write(c.text, c.flags);
        EXPECT_EQ(console.rowText(0), "r1");
        EXPECT_EQ(console.rowText(23), std::string(80, 'x'));
        EXPECT_EQ(console.rowText(24), c.bottomRow);
        EXPECT_EQ(cursor(), Cell(c.column, 24));
        EXPECT_FALSE(wrapOwed());
        // Filling the row scrolled nothing, so this one scroll is the settling of the owed row. It
        // happens before the text is scanned, which is why the empty update causes it too.
        EXPECT_EQ(calls("ScrollConsoleScreenBufferA"), 1);
    }
}

TEST_F(ScreenWriter, ACursorPlacedAfterwardsDropsTheOwedRow) {
    placeCursor(0, 24);
    write(std::string(80, 'x'));
    // Row and column count from 1 here, so this is column 0 of buffer row 4.
    locateOrKeep(5, 1, -1);
    write("z");
    EXPECT_EQ(console.rowText(4), "z");
    EXPECT_EQ(console.rowText(24), std::string(80, 'x'));
    EXPECT_EQ(calls("ScrollConsoleScreenBufferA"), 0);
}

TEST_F(ScreenWriter, AnEmptyWriteWithoutTheUpdateFlagDoesNothing) {
    settle();
    placeCursor(0, 24);
    write(std::string(80, 'x'));
    console.calls.clear();
    writeToScreen("", 0, 0);
    EXPECT_TRUE(console.calls.empty());
    EXPECT_TRUE(wrapOwed());
}

TEST_F(ScreenWriter, ALineEndOnTheBottomRowScrollsWithinTheWrite) {
    markRows(0, 24);
    console.attribute = PassAttribute;
    placeCursor(0, 24);
    // Unlike a filled row, a line feed with nothing after it is brought into view when the scan
    // finishes. The position is then back on row 24, so the test for an owed move no longer
    // matches.
    write("abc\r\n");
    EXPECT_EQ(console.rowText(0), "r1");
    EXPECT_EQ(console.rowText(23), "abc");
    EXPECT_EQ(console.rowText(24), "");
    EXPECT_EQ(cursor(), Cell(0, 24));
    EXPECT_FALSE(wrapOwed());
    EXPECT_EQ(calls("ScrollConsoleScreenBufferA"), 1);
    // The written cells and the row the scroll left behind take the pass
    // attribute.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(console.cell(x, 23).Attributes, PassAttribute);
    // Column 3 was never written, and the scroll carries cells up with the attributes they had.
    EXPECT_EQ(console.cell(3, 23).Attributes, 7);
    EXPECT_TRUE(rowHasAttribute(24, PassAttribute));
}

TEST_F(ScreenWriter, ALineAsWideAsTheViewFollowedByALineEndSkipsARow) {
    const std::string line(80, 'x');
    placeCursor(0, 5);
    // Filling row 5 already moves the position to the start of row 6. The carriage return changes
    // nothing there, and the line feed goes on to row 7.
    write(line + "\r\nz");
    EXPECT_EQ(console.rowText(5), line);
    EXPECT_EQ(console.rowText(6), "");
    EXPECT_EQ(console.rowText(7), "z");

    // On the bottom row the view scrolls by two rows and the row between is
    // blank.
    placeCursor(0, 24);
    write(line + "\r\n");
    write("z");
    EXPECT_EQ(console.rowText(22), line);
    EXPECT_EQ(console.rowText(23), "");
    EXPECT_EQ(console.rowText(24), "z");
    EXPECT_EQ(console.rowText(3), line);  // row 5 went up by two
}

TEST_F(ScreenWriter, ATabGoesOnToTheNextStopEveryEightColumnsFromTheLeft) {
    struct Case {
        int width;
        int column;           // 1-based, where the text starts
        std::string letters;  // written before the tabs
        int tabs;
        int zAt;  // where the z after the tabs lands, counted from the row's first cell
    };
    // Column 98 of 100 is cell 97, and 97 % 8 is 1, so the tab gives 7 blanks in cells 97 to 103
    // and z lands at 104, column 4 of the next row. A second tab counts from that row's left edge:
    // 4 more blanks lead to its column 8, which is 108. With "ab" from column 99 the row is full,
    // so the tab starts at column 0 and gives 8 blanks.
    const Case cases[] = {
        {80, 1, "", 1, 8},     {80, 6, "", 1, 8},     {80, 9, "", 1, 16},
        {80, 80, "", 1, 80},   {80, 3, "ab", 1, 8},   {100, 98, "", 1, 104},
        {100, 97, "", 1, 104}, {100, 98, "", 2, 108}, {100, 99, "ab", 1, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " columns, column " << c.column << ", "
                                        << c.letters.size() << " letters, " << c.tabs << " tabs");
        useConsole(c.width, 25, 25);
        // A fill other than blank shows that a tab really writes its blanks over old text, and
        // that cells beyond the z stay untouched.
        for (int x = 0; x < c.width; ++x) {
            console.cell(x, 3).Char.AsciiChar = '#';
            console.cell(x, 4).Char.AsciiChar = '#';
        }
        placeCursor(c.column - 1, 3);
        write(c.letters + std::string(static_cast<std::size_t>(c.tabs), '\t') + "z");

        const auto from = static_cast<std::size_t>(c.column - 1);
        const auto z = static_cast<std::size_t>(c.zAt);
        // Both rows are held as one string, so an index of c.width or more falls in row 4. At
        // width 80, zAt 80 is the first cell of that row.
        std::string expected(2 * static_cast<std::size_t>(c.width), '#');
        expected.replace(from, c.letters.size(), c.letters);
        const std::size_t blanks = from + c.letters.size();
        expected.replace(blanks, z - blanks, z - blanks, ' ');
        expected[z] = 'z';
        EXPECT_EQ(rowCells(3) + rowCells(4), expected);
        EXPECT_EQ(cursor(), Cell((c.zAt + 1) % c.width, 3 + (c.zAt + 1) / c.width));
    }
}

TEST_F(ScreenWriter, ABackspaceMovesOneColumnLeftAndErasesNothing) {
    struct Case {
        std::string text;
        std::string row;
        int column;
    };
    // In "ab\b\b\bz" the column goes 2, 1, 0 and stays at 0 for the third backspace, so z replaces
    // the a and the b remains.
    const Case cases[] = {
        {"\bz", "z", 1},        {"ab\bc", "ac", 2},     {"abc\b", "abc", 2},
        {"ab\b\b\bz", "zb", 1}, {"ab\r\b\bc", "cb", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.text));
        useConsole(80, 25, 25);
        placeCursor(0, 5);
        write(c.text);
        EXPECT_EQ(console.rowText(5), c.row);
        EXPECT_EQ(cursor(), Cell(c.column, 5));
    }
}

TEST_F(ScreenWriter, ControlBytesWithoutAMoveOfTheirOwnAreCells) {
    // The literal is split before the b, which would otherwise be read as one more hex digit of
    // \xff. The length is given because of the zero byte.
    const std::string text(
        "a\0\x0b\x0c\x1b\x7f\xff"
        "b",
        8);
    write(text);
    EXPECT_EQ(rowCells(0).substr(0, 8), text);
    EXPECT_EQ(cursor(), Cell(8, 0));
}

TEST_F(ScreenWriter, TheBellSoundsAtOnceAndTheGatheredLettersShowAfterIt) {
    write("ab\ac");
    ASSERT_EQ(console.beeps.size(), 1u);
    EXPECT_EQ(console.beeps[0].frequency, 1000u);
    EXPECT_EQ(console.beeps[0].duration, 250u);
    const auto at = [this](std::string_view name) {
        return std::find(console.calls.begin(), console.calls.end(), name) - console.calls.begin();
    };
    EXPECT_LT(at("Beep"), at("WriteConsoleOutputA"));
    // The bell does not write out the gathered bytes, so the letters on both sides of it stay one
    // run and go out in a single cell write.
    EXPECT_EQ(calls("WriteConsoleOutputA"), 1);
    EXPECT_EQ(console.rowText(0), "abc");
    EXPECT_EQ(cursor(), Cell(3, 0));
}

TEST_F(ScreenWriter, ALongTextShowsAsOnePieceWould) {
    std::string text;
    // The text is longer than the writer's 1024-byte chunk, so it goes out in several pieces. Its
    // cycle of 90 characters, none of them blank, does not match the 80 columns, so neighbouring
    // rows differ and a row one off would show.
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('!' + i % 90);
    placeCursor(7, 0);
    write(text);
    // Starting at column 7 of row 0, the text fills rows 0 to 37 of an
    // unbounded screen; the 25-row view shows rows 13 to 37.
    for (int y = 0; y < 25; ++y) {
        std::string expected;
        for (int x = 0; x < 80; ++x) {
            // View row y is row y + 13 of the unbounded screen, and the text starts 7 cells in. At
            // row 24, column 47 this gives 37 * 80 + 47 - 7 = 3000, the first cell past the text
            // and the place where the cursor ends.
            const int i = (y + 13) * 80 + x - 7;
            expected += i < 3000 ? text[static_cast<std::size_t>(i)] : ' ';
        }
        EXPECT_EQ(rowCells(y), expected) << "row " << y;
    }
    EXPECT_EQ(cursor(), Cell(47, 24));
    int cellsWritten = 0;
    for (const platform::SMALL_RECT& r : console.cellRegions) {
        EXPECT_EQ(r.Top, r.Bottom);
        EXPECT_LE(r.Left, r.Right);
        EXPECT_LE(r.Right, 79);
        cellsWritten += r.Right - r.Left + 1;
    }
    // The regions add up to the length of the text, so no cell is written twice where a chunk ends
    // in the middle of a row.
    EXPECT_EQ(cellsWritten, 3000);
}

TEST_F(ScreenWriter, WithRowsBelowTheWindowTheWindowMovesDownUntilTheBufferEnds) {
    useConsole(80, 30, 25);
    markRows(0, 23);
    placeCursor(0, 24);
    // Each line end takes the view one row further down, over rows 25 to 27, but the window itself
    // is set once, after the whole text.
    write("n0\r\nn1\r\nn2\r\n");
    EXPECT_EQ(calls("ScrollConsoleScreenBufferA"), 0);
    EXPECT_EQ(calls("SetConsoleWindowInfo"), 1);
    EXPECT_EQ(console.window.Top, 3);
    EXPECT_EQ(console.window.Bottom, 27);
    EXPECT_EQ(windowRect().top, 3);
    EXPECT_EQ(console.rowText(0), "r0");
    EXPECT_EQ(console.rowText(24), "n0");
    EXPECT_EQ(console.rowText(26), "n2");
    EXPECT_EQ(cursor(), Cell(0, 27));

    // Two rows are left below the window; then the whole buffer scrolls and
    // its top rows are lost.
    console.calls.clear();
    // The n4 and n5 lines take the last spare rows, 28 and 29. The n6 line and the line end after
    // it each need a row the buffer does not have, which makes two scrolls and carries n0 from row
    // 24 to row 22.
    write("n3\r\nn4\r\nn5\r\nn6\r\n");
    EXPECT_EQ(calls("ScrollConsoleScreenBufferA"), 2);
    EXPECT_EQ(console.window.Top, 5);
    EXPECT_EQ(console.window.Bottom, 29);
    EXPECT_EQ(console.rowText(0), "r2");
    EXPECT_EQ(console.rowText(22), "n0");
    EXPECT_EQ(console.rowText(28), "n6");
    EXPECT_EQ(console.rowText(29), "");
    EXPECT_EQ(cursor(), Cell(0, 29));
}

TEST_F(ScreenWriter, AnOwedRowWithRowsBelowMovesTheWindowByOneRow) {
    useConsole(80, 30, 25);
    placeCursor(0, 24);
    write(std::string(80, 'x'));
    // Row 25 exists below the window, yet the move is still owed: what counts is the bottom of the
    // view, not the end of the buffer.
    EXPECT_EQ(console.window.Top, 0);
    write("y");
    EXPECT_EQ(console.window.Top, 1);
    EXPECT_EQ(console.window.Bottom, 25);
    EXPECT_EQ(console.rowText(24), std::string(80, 'x'));
    EXPECT_EQ(console.rowText(25), "y");
    EXPECT_EQ(calls("ScrollConsoleScreenBufferA"), 0);
}

// The window already at the buffer's end: one write of two lines scrolls the
// whole buffer by a row at each line end, and the window, the view and the
// cursor stay on the buffer's last rows, where the next text goes on.
TEST_F(ScreenWriter, AtTheBuffersEndOneWriteOfTwoLineEndsScrollsTheBufferTwice) {
    useConsole(80, 30, 25);
    console.window.Top = 5;
    console.window.Bottom = 29;
    markRows(0, 28);
    placeCursor(0, 29);
    write("n0\r\nn1\r\n");
    EXPECT_EQ(console.window.Top, 5);
    EXPECT_EQ(console.window.Bottom, 29);
    EXPECT_EQ(windowRect().top, 5);
    // View rows count from 1 at the top of the window, so 1 to 25 stand for buffer rows 5 to 29.
    EXPECT_EQ(viewRows().top, 1);
    EXPECT_EQ(viewRows().bottom, 25);
    EXPECT_EQ(console.rowText(0), "r2");
    EXPECT_EQ(console.rowText(26), "r28");
    EXPECT_EQ(console.rowText(27), "n0");
    EXPECT_EQ(console.rowText(28), "n1");
    EXPECT_EQ(console.rowText(29), "");
    EXPECT_EQ(cursor(), Cell(0, 29));
    write("n2");
    EXPECT_EQ(console.rowText(28), "n1");
    EXPECT_EQ(console.rowText(29), "n2");
    EXPECT_EQ(cursor(), Cell(2, 29));
    // Two line ends with nothing between them scroll two rows at once.
    write("\r\n\r\n");
    EXPECT_EQ(console.window.Top, 5);
    // With no cells between the line ends the position reaches row 31 before it is brought into
    // view, so n0 goes from row 27 to 25 in one move.
    EXPECT_EQ(console.rowText(25), "n0");
    EXPECT_EQ(console.rowText(27), "n2");
    EXPECT_EQ(console.rowText(28), "");
    EXPECT_EQ(console.rowText(29), "");
    EXPECT_EQ(cursor(), Cell(0, 29));
}

// Two rows at once with one row left below the window: the window takes
// that row, and the buffer scrolls by the other.
TEST_F(ScreenWriter, ScrollingPastTheRowsLeftBelowTheWindowScrollsTheBufferByTheRest) {
    useConsole(80, 30, 25);
    console.window.Top = 4;
    console.window.Bottom = 28;
    markRows(0, 28);
    placeCursor(3, 28);
    write("x\r\n\r\ny");
    EXPECT_EQ(console.window.Top, 5);
    EXPECT_EQ(console.window.Bottom, 29);
    EXPECT_EQ(calls("ScrollConsoleScreenBufferA"), 1);
    EXPECT_EQ(console.rowText(0), "r1");
    EXPECT_EQ(console.rowText(27), "r28x");
    EXPECT_EQ(console.rowText(28), "");
    EXPECT_EQ(console.rowText(29), "y");
    EXPECT_EQ(cursor(), Cell(1, 29));
}

TEST_F(ScreenWriter, ScrollingTheWholeBufferLosesItsTopRowsAndBlanksTheRest) {
    // The counts lie on both sides of each change in how the scroll is done. At 12 the move itself
    // leaves rows 13 to 24 blank. At 13 only 12 rows move, and row 12 is neither moved onto nor
    // left behind, so it must be blanked separately. From 25 on nothing is left to move and every
    // row is blanked.
    for (const int count : {1, 12, 13, 15, 24, 25, 60}) {
        SCOPED_TRACE(testing::Message() << count << " rows");
        useConsole(80, 25, 25);
        markRows(0, 24);
        console.attribute = PassAttribute;
        placeCursor(0, 24);
        write(std::string(static_cast<std::size_t>(count), '\n'));
        for (int y = 0; y < 25; ++y) {
            const bool moved = y + count < 25;
            EXPECT_EQ(console.rowText(y), moved ? "r" + std::to_string(y + count) : "") << y;
            EXPECT_TRUE(rowHasAttribute(y, moved ? platform::WORD{7} : PassAttribute)) << y;
        }
        EXPECT_EQ(cursor(), Cell(0, 24));
    }
}

TEST_F(ScreenWriter, AfterTheWindowWasResizedOnlyTheViewScrolls) {
    for (const int count : {1, 10, 13, 24, 25, 30}) {
        SCOPED_TRACE(testing::Message() << count << " rows");
        useConsole(80, 40, 25);
        viewRows();  // the view is fixed as the 25-row window
        // The window now has 15 rows while the view keeps its 25, so the two no longer match. The
        // writer must then scroll inside rows 0 to 24 and neither move down into the free rows 25
        // to 39 nor touch the window.
        console.window.Bottom = 14;
        loadGeometry();
        markRows(0, 39);
        placeCursor(0, 24);
        write(std::string(static_cast<std::size_t>(count), '\n'));
        for (int y = 0; y < 25; ++y) {
            EXPECT_EQ(console.rowText(y), y + count < 25 ? "r" + std::to_string(y + count) : "")
                << y;
        }
        for (int y = 25; y < 40; ++y) EXPECT_EQ(console.rowText(y), "r" + std::to_string(y));
        EXPECT_EQ(cursor(), Cell(0, 24));
        EXPECT_EQ(calls("SetConsoleWindowInfo"), 0);
        EXPECT_EQ(console.window.Top, 0);
        EXPECT_EQ(console.window.Bottom, 14);
    }
}

// How many calls a write costs is counted by the console benchmark; here,
// what it shows: a text that wraps at the right edge, and moves that change
// only where the next character goes.
TEST_F(ScreenWriter, AWriteWrapsAtTheRightEdgeAndItsMovesPlaceTheNextCharacter) {
    settle();
    placeCursor(70, 3);
    // Ten cells finish row 3, eighty fill row 4 and ten begin row 5.
    write(std::string(100, 'x'));
    EXPECT_EQ(console.rowText(3), std::string(70, ' ') + std::string(10, 'x'));
    EXPECT_EQ(console.rowText(4), std::string(80, 'x'));
    EXPECT_EQ(console.rowText(5), std::string(10, 'x'));
    EXPECT_EQ(cursor(), Cell(10, 5));

    // From column 10 of row 5: a lands there, b goes back over column 0, and the line feed leads
    // to row 6. There d replaces c, the tab gives 7 blanks up to column 8, and e lands on it.
    write("a\rb\nc\bd\te");
    EXPECT_EQ(console.rowText(5), "b" + std::string(9, 'x') + "a");
    EXPECT_EQ(console.rowText(6), "d       e");
    EXPECT_EQ(cursor(), Cell(9, 6));
}

TEST_F(ScreenWriter, AnEmptyUpdateOnlyPlacesTheCursorWhereItIs) {
    settle();
    placeCursor(12, 7);
    write("", UpdateWithoutText);
    // The first query reads the cursor and attribute, the last is the geometry reload that ends
    // the write. The first loading of the geometry is missing because settle did it and cleared
    // the list.
    const std::vector<std::string> expected = {
        "GetConsoleScreenBufferInfo", "SetConsoleCursorPosition", "GetConsoleScreenBufferInfo"};
    EXPECT_EQ(console.calls, expected);
    EXPECT_EQ(cursor(), Cell(12, 7));
}

TEST_F(ScreenWriter, AnUnreadableStateWritesAtTheViewsTopLeftInAttributeSeven) {
    settle();
    console.attribute = PassAttribute;
    placeCursor(30, 10);
    // The geometry that settle loaded still stands, so the write goes ahead. Only its own query
    // fails, which leaves the pass with its starting values instead of cursor 30, 10 and the
    // attribute set above.
    console.stateFails = true;
    write("ab");
    EXPECT_EQ(console.rowText(0), "ab");
    EXPECT_EQ(console.cell(0, 0).Attributes, 7);
    EXPECT_EQ(console.cell(1, 0).Attributes, 7);
    EXPECT_EQ(cursor(), Cell(2, 0));
}

TEST_F(ScreenWriter, AFailedCellWriteEndsItsRunAndTheScanGoesOn) {
    console.cellWritesFail = true;
    write(std::string(100, 'x') + "\r\nyz");
    // The first row segment fails, so the rest of the run is not tried; the
    // line end still moves the position and the next run is tried there.
    EXPECT_EQ(calls("WriteConsoleOutputA"), 2);
    ASSERT_EQ(console.cellRegions.size(), 2u);
    EXPECT_EQ(console.cellRegions[1].Top, 1);
    // A failed cell write does not advance the position. The line end therefore leads from row 0
    // to row 1, where 100 cells written in full would have led to row 2.
    EXPECT_EQ(cursor(), Cell(0, 1));
}

TEST_F(ScreenWriter, APositionPastTheViewsRightEdgeGoesOnAtTheNextRow) {
    useConsole(100, 25, 25);
    // Each write ends by reloading the geometry, which then sees the true 100 columns, so the
    // narrow view has to be set up again before the second write.
    const auto loadAsNarrowerThanItIs = [this] {
        console.size.X = 80;
        loadGeometry();
        console.size.X = 100;
    };
    loadAsNarrowerThanItIs();
    // Column 90 is taken as 80, one past the view's last column, and the first cell written from
    // there wraps to row 4.
    placeCursor(90, 3);
    write("ab");
    EXPECT_EQ(console.rowText(4), "ab");
    EXPECT_EQ(cursor(), Cell(2, 4));

    // A backspace from there goes to the view's last column.
    loadAsNarrowerThanItIs();
    placeCursor(90, 6);
    write("\bz");
    EXPECT_EQ(console.rowText(6), std::string(79, ' ') + "z");
    EXPECT_EQ(cursor(), Cell(0, 7));
}

TEST_F(ScreenWriter, APrintedDialogueLineReachesTheScreenAsCells) {
    // Enters through the dialogue's own output rather than writeToScreen, so the checks below also
    // show that the console route was taken and nothing went to the stream.
    printLine("How many recipes?");
    EXPECT_EQ(console.rowText(0), "How many recipes?");
    EXPECT_EQ(cursor(), Cell(0, 1));
    EXPECT_EQ(calls("WriteFile"), 0);
    EXPECT_EQ(console.standardOutput, "");
}

}  // namespace
