/*
 * Runs the view functions against a simulated console whose buffer, window and cursor each test
 * sets directly, then checks the cells, the cursor and the recorded calls. The functions remember
 * handles, geometry and view rows, so order matters: the console is set up before the first call,
 * a later change of window needs loadGeometry, and a loop that builds a new console per case calls
 * resetProgramState first. Locate adds a fixed 80 by 25 console for the placement tests.
 */
#include "console/view.h"

#include <gtest/gtest.h>

#include <string>

#include "support/program_fixture.h"

using platform::SimulatedConsole;
using platform::SMALL_RECT;

namespace {

class ConsoleView : public ProgramTest {
protected:
    // A console whose buffer of the given size shows the window rows from
    // top on, of the given height.
    void useConsole(int width, int bufferHeight, int top, int height) {
        console = SimulatedConsole(width, bufferHeight);
        console.outputIsConsole = true;
        // The rectangle is inclusive: top 40 and height 30 end at row 69. Geometry already loaded
        // is not refreshed by this, so call it before the first view function.
        console.window = SMALL_RECT{0, static_cast<short>(top), static_cast<short>(width - 1),
                                    static_cast<short>(top + height - 1)};
    }

    // Filling with something other than blanks lets blankRows tell cleared rows from untouched
    // ones.
    void fillBuffer(char c, platform::WORD attribute) {
        for (platform::CHAR_INFO& cell : console.cells) {
            cell.Char.AsciiChar = c;
            cell.Attributes = attribute;
        }
    }

    // The buffer rows that hold nothing but blanks of the attribute.
    std::string blankRows(platform::WORD attribute) {
        // One letter per buffer row, B for a row blank across its whole width, so an expected
        // result can be written as runs of dots and Bs.
        std::string rows;
        for (int y = 0; y < console.size.Y; ++y) {
            bool blank = true;
            for (int x = 0; x < console.size.X; ++x) {
                const platform::CHAR_INFO& c = console.cell(x, y);
                blank = blank && c.Char.AsciiChar == ' ' && c.Attributes == attribute;
            }
            rows += blank ? 'B' : '.';
        }
        return rows;
    }

    int fillCalls() {
        int n = 0;
        // A backward search from position 0 can match only at the start, so this is a prefix test;
        // each match adds 1.
        for (const std::string& call : console.calls) n += call.rfind("FillConsole", 0) == 0;
        return n;
    }
};

TEST_F(ConsoleView, WideBufferUnderAShortWindow) {
    useConsole(120, 100, 40, 30);
    fillBuffer('x', 0x1E);
    const ConsoleSize size = consoleSize();
    EXPECT_EQ(size.width, 120);
    EXPECT_EQ(size.height, 30);
    EXPECT_EQ(viewRows().top, 1);
    EXPECT_EQ(viewRows().bottom, 30);

    // Differs from the attribute the buffer was filled with, so the check also proves that
    // clearing takes the console's current one.
    console.attribute = 0x17;
    clearScreen(NoArgument);
    // The window covers buffer rows 40 to 69, leaving 40 untouched rows above it and 30 below.
    EXPECT_EQ(blankRows(0x17), std::string(40, '.') + std::string(30, 'B') + std::string(30, '.'));
    EXPECT_EQ(console.cursor.X, 0);
    EXPECT_EQ(console.cursor.Y, 40);
    EXPECT_EQ(cursorRow(), 1);
    EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(ConsoleView, ViewKeepsTheRowsOfItsFirstUseAfterAResize) {
    useConsole(80, 50, 0, 25);
    // This first call fixes the view at 25 rows; the rest of the test depends on it coming before
    // the resize.
    EXPECT_EQ(viewRows().bottom, 25);

    console.window = SMALL_RECT{0, 10, 79, 29};
    loadGeometry();
    EXPECT_EQ(consoleSize().height, 20);
    EXPECT_EQ(viewRows().top, 1);
    EXPECT_EQ(viewRows().bottom, 25);

    fillBuffer('x', 7);
    clearScreen(NoArgument);
    // View rows 1 to 25 now count from window top 10 and reach buffer row 34, five rows beyond the
    // window's last row, 29.
    EXPECT_EQ(blankRows(7), std::string(10, '.') + std::string(25, 'B') + std::string(15, '.'));
    EXPECT_EQ(console.cursor.Y, 10);
}

TEST_F(ConsoleView, EveryClearingModeClearsItsRows) {
    // After the resize the view (buffer rows 10 to 34) and the window (10 to
    // 29) differ, so each mode shows which rows it takes.
    struct Case {
        int mode;
        std::string rows;
    };
    const std::string view = std::string(10, '.') + std::string(25, 'B') + std::string(15, '.');
    const std::string window = std::string(10, '.') + std::string(20, 'B') + std::string(20, '.');
    const Case cases[] = {
        {NoArgument, view}, {2, view},   {1, std::string(50, '.')},
        {0, window},        {3, window}, {-1, window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Without the reset, the view rows and geometry of the previous case would carry over into
        // this one.
        resetProgramState();
        useConsole(80, 50, 0, 25);
        // Called only to fix the view at 25 rows before the window shrinks to 20. Otherwise the
        // view would first be set during clearing, and would match the window.
        viewRows();
        console.window = SMALL_RECT{0, 10, 79, 29};
        loadGeometry();
        fillBuffer('x', 7);
        clearScreen(c.mode);
        EXPECT_EQ(blankRows(7), c.rows);
    }
}

TEST_F(ConsoleView, ClearedCellsTakeTheCurrentAttributeOrSevenWhenUnreadable) {
    useConsole(80, 25, 0, 25);
    // Loads the geometry while the console can still be read; clearScreen needs it further down,
    // once reads fail.
    loadGeometry();
    fillBuffer('x', 0x4F);
    console.attribute = 0x2A;
    clearRect(SimulatedConsole::outputHandle, 2, 3, 5, 4);
    // Columns 2 to 5 inclusive are four blanks, with 2 filled cells before them and 74 after, 80
    // in all.
    EXPECT_EQ(console.rowText(3), "xx    " + std::string(74, 'x'));
    EXPECT_EQ(console.cell(5, 4).Attributes, 0x2A);
    EXPECT_EQ(console.cell(6, 4).Attributes, 0x4F);
    EXPECT_EQ(console.cursor.X, 2);
    EXPECT_EQ(console.cursor.Y, 3);

    console.stateFails = true;
    clearScreen(NoArgument);
    // The cached geometry still counts as usable, so all 25 rows are cleared, with the fallback
    // attribute 7.
    EXPECT_EQ(blankRows(7), std::string(25, 'B'));
}

TEST_F(ConsoleView, WithoutAConsoleNothingIsClearedAndTheSizeIs80By25) {
    struct Case {
        const char* what;
        int width, height;
        bool isConsole;
    };
    // The last two are consoles, but their top equals their bottom or their left equals their
    // right, so usable() treats them like the first.
    const Case cases[] = {
        {"no console", 80, 25, false},
        {"one-row window", 80, 1, true},
        {"one-column buffer", 1, 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetProgramState();
        console = SimulatedConsole(c.width, c.height);
        console.outputIsConsole = c.isConsole;
        console.cursor = platform::COORD{0, 7};
        EXPECT_FALSE(ensureGeometry().usable());
        EXPECT_EQ(consoleSize().width, 80);
        EXPECT_EQ(consoleSize().height, 25);
        EXPECT_EQ(viewRows().bottom, 25);
        const WindowRect window = windowRect();
        EXPECT_EQ(window.width + window.height + window.left + window.top, 0);
        int column = 5;
        int row = 6;
        windowToBuffer(&column, &row);
        EXPECT_EQ(column, 5);
        EXPECT_EQ(row, 6);
        clearScreen(NoArgument);
        EXPECT_EQ(fillCalls(), 0);
    }
}

TEST_F(ConsoleView, ConversionsCountFromTheWindowTop) {
    useConsole(80, 100, 30, 25);
    int column = 1;
    int row = 1;
    int column2 = 80;
    int row2 = 25;
    // Row 25 under a window top of 30 becomes 25 + 30 - 1 = 54.
    windowToBuffer(&column, &row, &column2, &row2);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 30);
    EXPECT_EQ(column2, 79);
    EXPECT_EQ(row2, 54);
    // Only column and row2 are passed, so row must keep its buffer value of 30.
    bufferToWindow(&column, nullptr, nullptr, &row2);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 30);
    EXPECT_EQ(row2, 25);

    // The cursor is read afresh at each call, so no reload is needed: buffer row 31 is window row
    // 31 + 1 - 30 = 2.
    console.cursor = platform::COORD{9, 31};
    EXPECT_EQ(cursorColumn(), 10);
    EXPECT_EQ(cursorRow(), 2);
}

// Starts the cursor at a row and column that differ from each other and from 1, so a kept
// coordinate cannot be mistaken for a default or for the other one.
class Locate : public ConsoleView {
protected:
    void SetUp() override {
        ConsoleView::SetUp();
        useConsole(80, 25, 0, 25);
        console.cursor = platform::COORD{9, 1};  // row 2, column 10
    }
};

TEST_F(Locate, AcceptsZeroAsTheCurrentRowOrColumn) {
    int packed = -1;
    EXPECT_EQ(locate(0, 5, -1, &packed), 0);
    EXPECT_EQ(console.cursor.X, 4);
    EXPECT_EQ(console.cursor.Y, 1);
    EXPECT_EQ(console.cursorInfo.bVisible, 1);
    // The 0 for the row was filled in as 2, and 65536 says the cursor was visible before the call.
    EXPECT_EQ(packed, 5 + 2 * 256 + 65536);
}

TEST_F(Locate, RefusesRowsOutsideTheViewAndColumnsOutsideTheWidth) {
    struct Case {
        int row, column, status;
    };
    // Pairs the accepted edges, column 80 and rows 1 and 25, with the values just past them,
    // column 81 and row 26. Negative values are refused and do not mean "keep" as they do for
    // setCursor.
    const Case cases[] = {{26, 1, 1}, {-1, 1, 1}, {3, 200, 1}, {3, 81, 1},
                          {3, -2, 1}, {3, 80, 0}, {25, 1, 0},  {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        console.cursor = platform::COORD{9, 1};
        // Starts at -1 so that the 0 after a refusal is seen to have been written.
        int packed = -1;
        EXPECT_EQ(locate(c.row, c.column, 0, &packed), c.status);
        if (c.status == 1) {
            EXPECT_EQ(packed, 0);
            EXPECT_EQ(console.cursor.X, 9);
            EXPECT_EQ(console.cursorInfo.bVisible, 1) << "a refused call changes nothing";
        } else {
            EXPECT_EQ(console.cursor.X, c.column - 1);
            EXPECT_EQ(console.cursor.Y, c.row - 1);
            EXPECT_EQ(console.cursorInfo.bVisible, 0);
            // Shown again, so that the next case also starts with a visible cursor.
            console.cursorInfo.bVisible = 1;
        }
    }
}

TEST_F(Locate, KeepAppliesTheVisibilityAloneWhenRefused) {
    // Row 26 is refused, so the result describes the unmoved cursor: column 10, row 2, visible
    // before this call hid it.
    EXPECT_EQ(locateOrKeep(26, 1, 0), 10 + 2 * 256 + 65536);
    EXPECT_EQ(console.cursor.X, 9);
    EXPECT_EQ(console.cursor.Y, 1);
    EXPECT_EQ(console.cursorInfo.bVisible, 0);
    // The size travels with the visibility in one structure, so hiding the cursor must hand back
    // the size that was read.
    EXPECT_EQ(console.cursorInfo.dwSize, 25u);

    // Bit 16 is missing because the previous call left the cursor hidden.
    EXPECT_EQ(locateOrKeep(0, 0, 1), 10 + 2 * 256);
    EXPECT_EQ(console.cursorInfo.bVisible, 1);
}

TEST_F(Locate, PackedResultReportsColumnRowAndVisibility) {
    EXPECT_EQ(locateOrKeep(0, 0, -1), 66058);
    EXPECT_EQ(console.cursor.X, 9);
    EXPECT_EQ(console.cursor.Y, 1);
    EXPECT_EQ(console.cursorInfo.bVisible, 1);
}

TEST_F(Locate, APlacementAsksTheConsoleOnlyWhatItNeeds) {
    // The cursor's cell in one read, its info once, and its visibility set
    // only where it changes; a placement without a result or a visibility to
    // set does not ask for the info at all, and one in place without a
    // result neither reads the cell nor places the cursor.
    const auto calls = [this](const auto& place) {
        console.calls.clear();
        place();
        std::string names;
        for (const std::string& call : console.calls) names += call + " ";
        return names;
    };
    // The handles and the geometry are fetched at the first use.
    locateOrKeep(0, 0, -1);
    EXPECT_EQ(calls([] { locateOrKeep(0, 0, 0); }),
              "GetConsoleScreenBufferInfo GetConsoleCursorInfo SetConsoleCursorInfo "
              "SetConsoleCursorPosition ");
    EXPECT_EQ(console.cursorInfo.bVisible, 0);
    // The cursor is already hidden, so its info is read but not set again.
    EXPECT_EQ(calls([] { placeOrKeep(0, 0, 0); }), "GetConsoleCursorInfo ");
    setWrapOwed(true);
    EXPECT_EQ(calls([] { placeOrKeep(0, 0, 1); }), "GetConsoleCursorInfo SetConsoleCursorInfo ");
    EXPECT_FALSE(wrapOwed());
    EXPECT_EQ(console.cursorInfo.bVisible, 1);
    EXPECT_EQ(calls([] { placeOrKeep(0, 0, -1); }), "");
    // Row and column are both given and the visibility is left alone, so there is nothing to read
    // first.
    EXPECT_EQ(calls([] { placeOrKeep(3, 7, -1); }), "SetConsoleCursorPosition ");
    EXPECT_EQ(console.cursor.X, 6);
    EXPECT_EQ(console.cursor.Y, 2);
    EXPECT_EQ(console.cursorInfo.bVisible, 1);
}

TEST_F(Locate, EveryPlacementDropsTheOwedRow) {
    setWrapOwed(true);
    // Row 26 is refused; it is the retry in place that drops the owed row.
    locateOrKeep(26, 1, -1);
    EXPECT_FALSE(wrapOwed());

    setWrapOwed(true);
    // setCursor takes buffer coordinates, so column 3 ends up as X 3, where locate would have made
    // it 2.
    setCursor(SimulatedConsole::outputHandle, -1, 3, -1);
    EXPECT_FALSE(wrapOwed());
    EXPECT_EQ(console.cursor.X, 3);
    EXPECT_EQ(console.cursor.Y, 1) << "a negative row keeps the current one";

    setWrapOwed(true);
    // Dropped through the setCursor call that ends clearRect.
    clearScreen(0);
    EXPECT_FALSE(wrapOwed());
}

}  // namespace
