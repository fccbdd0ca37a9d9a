#include "console/line_editor.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/console_device.h"
#include "dialogue/reply.h"
#include "support/key_script.h"
#include "support/program_fixture.h"

namespace {

using namespace std::string_literals;

/// A buffer cell as (column, row), 0-based; the window shows the whole buffer.
using Spot = std::pair<int, int>;

class LineEditorTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        console.inputIsConsole = true;
        console.outputIsConsole = true;
    }

    /// A fresh console of another size, before anything has used the first.
    void resize(int width, int height) {
        console = platform::SimulatedConsole(width, height);
        console.inputIsConsole = true;
        console.outputIsConsole = true;
    }

    /// Shows the reply marker, types the keys and edits one line.
    std::string edit(std::string_view keys) {
        printText("? ", false);
        typist.type(keys);
        const std::optional<std::string> line = editLine();
        EXPECT_TRUE(line.has_value());
        EXPECT_EQ(typist.keysLeft(), 0u);
        return line.value_or("");
    }

    Spot cursor() const { return {console.cursor.X, console.cursor.Y}; }
    /// The cursor as the editor waited for key i + 1, that is after i keys.
    Spot cursorAfterKeys(std::size_t i) const {
        const platform::COORD at = typist.waits().at(i).cursor;
        return {at.X, at.Y};
    }

    Typist typist{console};
};

TEST_F(LineEditorTest, TypedCharactersAreEchoedAndReturnedWithoutTheEnter) {
    EXPECT_EQ(edit("abc\r"), "abc");
    EXPECT_EQ(console.rowText(0), "? abc");
    EXPECT_EQ(cursorAfterKeys(0), Spot(2, 0));
    EXPECT_EQ(cursorAfterKeys(3), Spot(5, 0));
    // The line end is the caller's: the cursor stays after the c.
    EXPECT_EQ(cursor(), Spot(5, 0));
    EXPECT_EQ(console.rowText(1), "");
}

TEST_F(LineEditorTest, EnterInTheMiddleReturnsTheWholeLineWithTheCursorAfterIt) {
    EXPECT_EQ(edit("abc{Left}{Left}{Enter}"), "abc");
    EXPECT_EQ(cursorAfterKeys(5), Spot(3, 0));
    EXPECT_EQ(cursor(), Spot(5, 0));
}

TEST_F(LineEditorTest, CtrlEnterEndsTheLineLikeEnter) {
    EXPECT_EQ(edit("abc{CtrlEnter}"), "abc");
    EXPECT_EQ(cursor(), Spot(5, 0));
}

TEST_F(LineEditorTest, KeysTypedAfterTheEndingKeyWaitForTheNextLine) {
    for (const KeyRecords& key : keyScript("ab\rcd\n")) {
        console.pendingInput.insert(console.pendingInput.end(), key.begin(), key.end());
    }
    // The first poll queues every key, so nothing is waited for.
    console.onSleep = [] { throw std::runtime_error("a wait with keys in the queue"); };
    EXPECT_EQ(editLine(), "ab");
    EXPECT_EQ(editLine(), "cd");
}

TEST_F(LineEditorTest, KeysWithNothingToDoChangeNothingAndOnlyDeleteAtTheEndBeeps) {
    EXPECT_EQ(edit("{Backspace}{Left}{Up}ab{Right}{End}{Down}{Delete}\r"), "ab");
    EXPECT_EQ(console.rowText(0), "? ab");
    for (std::size_t keys : {0u, 1u, 2u, 3u}) EXPECT_EQ(cursorAfterKeys(keys), Spot(2, 0));
    for (std::size_t keys : {5u, 6u, 7u, 8u, 9u}) EXPECT_EQ(cursorAfterKeys(keys), Spot(4, 0));
    ASSERT_EQ(console.beeps.size(), 1u);
    EXPECT_EQ(console.beeps[0].frequency, 1000u);
    EXPECT_EQ(console.beeps[0].duration, 250u);
}

TEST_F(LineEditorTest, DeleteTakesTheByteAtTheCursorAndBlanksTheOldEnd) {
    EXPECT_EQ(edit("abc{Home}{Delete}\r"), "bc");
    EXPECT_EQ(console.rowText(0), "? bc");
    EXPECT_EQ(cursorAfterKeys(5), Spot(2, 0));
    EXPECT_TRUE(console.beeps.empty());
}

TEST_F(LineEditorTest, HomeThenACharacterInsertsInFrontAndRewritesTheRest) {
    EXPECT_EQ(edit("abc{Home}X\r"), "Xabc");
    EXPECT_EQ(console.rowText(0), "? Xabc");
    EXPECT_EQ(cursorAfterKeys(4), Spot(2, 0));
    EXPECT_EQ(cursorAfterKeys(5), Spot(3, 0));
    EXPECT_EQ(cursor(), Spot(6, 0));
}

TEST_F(LineEditorTest, BackspaceMovesAWrappedTailBackAcrossTheRowBoundary) {
    resize(10, 5);
    // "? abcdefgh" fills the first row, "ijkl" starts the second; four Lefts
    // put the cursor on the i at column 1 of the second row.
    EXPECT_EQ(edit("abcdefghijkl{Left}{Left}{Left}{Left}{Backspace}\r"), "abcdefgijkl");
    EXPECT_EQ(cursorAfterKeys(16), Spot(0, 1));
    EXPECT_EQ(cursorAfterKeys(17), Spot(9, 0));
    EXPECT_EQ(console.rowText(0), "? abcdefgi");
    EXPECT_EQ(console.rowText(1), "jkl");
    EXPECT_EQ(cursor(), Spot(3, 1));
}

TEST_F(LineEditorTest, TabFillsWithBlanksUpToTheNextMultipleOfEightLinePositions) {
    struct TabCase {
        std::string keys;
        std::string line;
    };
    const std::vector<TabCase> cases = {
        {"\t|\r", std::string(8, ' ') + "|"},
        {"abcde\t|\r", "abcde   |"},
        {"abcdefgh\t|\r", "abcdefgh" + std::string(8, ' ') + "|"},
        {"ab{Left}{Tab}\r", "a" + std::string(7, ' ') + "b"},
    };
    for (const TabCase& row : cases) {
        SCOPED_TRACE(row.keys);
        resetProgramState();
        resize(80, 25);
        EXPECT_EQ(edit(row.keys), row.line);
        // The stops count bytes of the line, not screen columns.
        EXPECT_EQ(console.rowText(0), "? " + row.line);
        EXPECT_EQ(cursor(), Spot(2 + static_cast<int>(row.line.size()), 0));
    }
}

TEST_F(LineEditorTest, EscBlanksTheWholeLineAndPutsTheCursorOnItsStart) {
    EXPECT_EQ(edit(std::string(30, 'x') + "{Esc}ok\r"), "ok");
    EXPECT_EQ(cursorAfterKeys(31), Spot(2, 0));
    EXPECT_EQ(console.rowText(0), "? ok");
}

TEST_F(LineEditorTest, EscOnAnEmptyLineDoesNothingVisible) {
    printText("? ", false);
    const std::vector<std::string> callsBefore = console.calls;
    typist.type("{Esc}\r");
    EXPECT_EQ(editLine(), "");
    EXPECT_EQ(cursorAfterKeys(1), Spot(2, 0));
    EXPECT_EQ(console.rowText(0), "?");
    EXPECT_EQ(std::count(console.calls.begin() + static_cast<std::ptrdiff_t>(callsBefore.size()),
                         console.calls.end(), "WriteConsoleOutputA"),
              0);
}

TEST_F(LineEditorTest, UpAndDownMoveByTheWidthWithinTheLine) {
    // 100 bytes after the marker in 80 columns: positions 0 to 77 on the
    // first row, 78 to 99 on the second.
    std::string line;
    for (int i = 0; i < 100; ++i) line += static_cast<char>('0' + i % 10);
    const std::string keys = line + "{Left}{Left}{Left}{Left}{Left}{Left}{Left}{Left}{Left}{Left}" +
                             "{Up}{Up}X{Down}{Down}Y\r";
    std::string expected = line;
    expected.insert(10, "X");
    expected.insert(91, "Y");
    EXPECT_EQ(edit(keys), expected);
    // Position 90 is at column 12 of the second row; Up goes to position 10
    // in the same column of the first; the second Up is ignored.
    EXPECT_EQ(cursorAfterKeys(110), Spot(12, 1));
    EXPECT_EQ(cursorAfterKeys(111), Spot(12, 0));
    EXPECT_EQ(cursorAfterKeys(112), Spot(12, 0));
    // After the X, position 11; Down goes to 91; the second Down is ignored.
    EXPECT_EQ(cursorAfterKeys(114), Spot(13, 1));
    EXPECT_EQ(cursorAfterKeys(115), Spot(13, 1));
    EXPECT_EQ(console.rowText(0), "? " + expected.substr(0, 78));
    EXPECT_EQ(console.rowText(1), expected.substr(78));
}

TEST_F(LineEditorTest, UpAndDownGoExactlyAsFarAsALineOfTheWidthAllows) {
    // A line of 15 bytes in 10 columns; the key is pressed at the position,
    // and a | then typed shows where it went.
    struct MoveCase {
        const char* key;
        int position;
        int after;
    };
    const std::vector<MoveCase> cases = {
        {"{Up}", 10, 0},    // a position of exactly the width has a row above it
        {"{Up}", 9, 9},     // one less has none
        {"{Down}", 5, 15},  // a row below that ends exactly at the line's end
        {"{Down}", 6, 6},   // one more would run past it
    };
    const std::string line = "0123456789abcde";
    for (const MoveCase& row : cases) {
        SCOPED_TRACE(std::string(row.key) + " at " + std::to_string(row.position));
        resetProgramState();
        resize(10, 5);
        const std::size_t firstWait = typist.waits().size();
        std::string keys = line + "{Home}";
        for (int i = 0; i < row.position; ++i) keys += "{Right}";
        std::string expected = line;
        expected.insert(static_cast<std::size_t>(row.after), "|");
        EXPECT_EQ(edit(keys + row.key + "|\r"), expected);
        // The marker takes the first two cells.
        const std::size_t keysBefore = line.size() + 1 + static_cast<std::size_t>(row.position);
        EXPECT_EQ(cursorAfterKeys(firstWait + keysBefore + 1),
                  Spot((2 + row.after) % 10, (2 + row.after) / 10));
    }
}

TEST_F(LineEditorTest, OtherKeysAreIgnored) {
    EXPECT_EQ(edit("a{Insert}{PageUp}{PageDown}{F1}{F10}{AltF4}\x01\x1f" + "b\r"s), "ab");
    EXPECT_EQ(console.rowText(0), "? ab");
    for (std::size_t keys = 1; keys <= 9; ++keys) EXPECT_EQ(cursorAfterKeys(keys), Spot(3, 0));
    EXPECT_TRUE(console.beeps.empty());
}

TEST_F(LineEditorTest, AltF4QueuedForAClosedWindowIsIgnored) {
    printText("? ", false);
    typist.type("ab\r");
    const std::function<void()> typing = console.onSleep;
    bool closed = false;
    console.onSleep = [&] {
        if (typist.keysLeft() == 1 && !closed) closed = console.raiseCtrlEvent(2);
        typing();
    };
    EXPECT_EQ(editLine(), "ab");
    EXPECT_TRUE(closed);
}

TEST_F(LineEditorTest, CtrlBackspaceAndAltKeypadCharactersAreInserted) {
    EXPECT_EQ(edit("{CtrlBackspace}{Alt+200}{Alt+256}z\r"), "\x7F\xC8z");
    EXPECT_EQ(console.rowText(0), "? \x7F\xC8z");
    // The composition of 256 is the code 0: ignored.
    EXPECT_EQ(cursorAfterKeys(3), Spot(4, 0));
}

TEST_F(LineEditorTest, TypingIntoTheLastCellOfTheBottomRowScrollsTheView) {
    resize(10, 4);
    printText("one", true);
    printText("two", true);
    printText("three", true);
    // "? abcdefg" leaves the cursor on the bottom row's last cell; the h
    // fills it, and the view scrolls so that the cursor stands at column 1 of
    // the bottom row.
    EXPECT_EQ(edit("abcdefghi\r"), "abcdefghi");
    EXPECT_EQ(cursorAfterKeys(7), Spot(9, 3));
    EXPECT_EQ(cursorAfterKeys(8), Spot(0, 3));
    EXPECT_EQ(console.rowText(0), "two");
    EXPECT_EQ(console.rowText(1), "three");
    EXPECT_EQ(console.rowText(2), "? abcdefgh");
    EXPECT_EQ(console.rowText(3), "i");
    EXPECT_EQ(cursor(), Spot(1, 3));
}

TEST_F(LineEditorTest, InsertingWhoseTailRunsPastTheBottomScrollsAndKeepsTheCursorOnThePiece) {
    resize(10, 4);
    printText("one", true);
    printText("two", true);
    printText("three", true);
    // "? abcdef" on the bottom row; X and Y in front still fit (Y's tail ends
    // on the last cell), Z pushes the f onto a row below the view.
    EXPECT_EQ(edit("abcdef{Home}XYZ\r"), "XYZabcdef");
    EXPECT_EQ(cursorAfterKeys(8), Spot(3, 3));
    EXPECT_EQ(cursorAfterKeys(9), Spot(4, 3));
    EXPECT_EQ(cursorAfterKeys(10), Spot(5, 2));
    EXPECT_EQ(console.rowText(1), "three");
    EXPECT_EQ(console.rowText(2), "? XYZabcde");
    EXPECT_EQ(console.rowText(3), "f");
    EXPECT_EQ(cursor(), Spot(1, 3));
}

/// The rows of a view that shows the text wrapped every width cells and has
/// scrolled just so far that the cell after the text is on its bottom row;
/// trailing blanks removed.
std::vector<std::string> wrappedTail(const std::string& text, int width, int height) {
    const int bottom = static_cast<int>(text.size()) / width;
    std::vector<std::string> rows;
    for (int row = bottom - height + 1; row <= bottom; ++row) {
        std::string cells =
            text.substr(static_cast<std::size_t>(row) * static_cast<std::size_t>(width),
                        static_cast<std::size_t>(width));
        cells.erase(cells.find_last_not_of(' ') + 1);
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(LineEditorTest, NarrowConsolesKeepTheCursorOnTheCellOfItsPosition) {
    struct NarrowCase {
        const char* what;
        int width;
        int height;
        std::vector<std::string> printed;  ///< lines printed before the marker
        std::string keys;
        std::vector<std::string> screen;  ///< every buffer row
        Spot cursor;                      ///< as the editor returns
        std::string line;
    };
    std::string rights;
    for (int i = 0; i < 7; ++i) rights += "{Right}";
    const std::vector<NarrowCase> cases = {
        // The X makes the tail end on the view's last cell; the Tab at
        // position 8 pushes it one row further, so that its rewrite scrolls
        // and ends on the last cell again, the next row owed. The cursor
        // belongs on the a after the blanks, where the Z then goes.
        {"a tail rewritten onto the last cell after a scroll",
         8,
         3,
         {},
         std::string(21, 'a') + "{Home}X" + rights + "{Tab}Z\r",
         {"  Zaaaaa", "aaaaaaaa", "a"},
         {1, 2},
         "X" + std::string(7, 'a') + std::string(8, ' ') + "Z" + std::string(14, 'a')},
        // The marker fills the bottom row of a console 2 columns wide: the
        // line starts on the row below it, not over the marker's blank.
        {"the marker's owed row", 2, 3, {"1", "2"}, "ab\r", {"?", "ab", ""}, {0, 2}, "ab"},
    };
    for (const NarrowCase& row : cases) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        resize(row.width, row.height);
        for (const std::string& text : row.printed) printText(text, true);
        EXPECT_EQ(edit(row.keys), row.line);
        for (int y = 0; y < row.height; ++y) {
            EXPECT_EQ(console.rowText(y), row.screen.at(static_cast<std::size_t>(y)))
                << "row " << y;
        }
        EXPECT_EQ(cursor(), row.cursor);
    }
}

TEST_F(LineEditorTest, ATabWhoseRewriteEndsOnTheLastCellAfterAScrollLeavesTheCursorAfterIt) {
    // The typed a's and the X in front fill the view from the marker to its
    // last cell; the Tab at position 8 then pushes the tail on by 8 cells,
    // whole rows where the width divides 8, so that its rewrite scrolls and
    // ends on the last cell again. At 9 columns no Tab is that wide: the
    // rewrite scrolls and ends one cell short. One column is no console at
    // all: the echo goes to the output stream.
    for (const auto& [width, height] : {std::pair{1, 24}, {2, 6}, {8, 6}, {9, 6}}) {
        SCOPED_TRACE("width " + std::to_string(width));
        resetProgramState();
        resize(width, height);
        const int count = width * height - 3;
        const std::string rest(static_cast<std::size_t>(count - 7), 'a');
        std::string keys = std::string(static_cast<std::size_t>(count), 'a') + "{Home}X";
        for (int i = 0; i < 7; ++i) keys += "{Right}";
        const std::string line = "X" + std::string(7, 'a') + std::string(8, ' ') + "Z" + rest;
        EXPECT_EQ(edit(keys + "{Tab}Z\r"), line);
        if (width == 1) {
            for (int y = 0; y < height; ++y) EXPECT_EQ(console.rowText(y), "");
            const std::string run(static_cast<std::size_t>(count), 'a');
            std::string echoed = "? ";
            echoed.append(run).append("X").append(run).append(8, ' ');
            echoed.append(rest).append("Z").append(rest);
            EXPECT_EQ(console.standardOutput, echoed);
            continue;
        }
        const std::string marked = "? " + line;
        const std::vector<std::string> rows = wrappedTail(marked, width, height);
        for (int y = 0; y < height; ++y) {
            EXPECT_EQ(console.rowText(y), rows[static_cast<std::size_t>(y)]) << "row " << y;
        }
        EXPECT_EQ(cursor(), Spot(static_cast<int>(marked.size()) % width, height - 1));
        EXPECT_EQ(console.standardOutput, "");
    }
}

TEST_F(LineEditorTest, ALineWhoseStartScrolledAboveTheWindowStillHoldsWhatWasTyped) {
    // 40 bytes in a 10 x 3 view: the marker and the first rows scroll away,
    // and the moves back to the start find no row for it. The cursor stays
    // in the view, and the line is what the keys made of it.
    resize(10, 3);
    EXPECT_EQ(edit(std::string(40, 'a') + "{Home}X{Up}{Esc}bc{Left}{Home}Y\r"), "Ybc");
    EXPECT_GE(console.cursor.Y, 0);
    EXPECT_LT(console.cursor.Y, 3);
    EXPECT_TRUE(console.beeps.empty());
}

TEST_F(LineEditorTest, TheCursorGetsBackTheVisibilityItHadBefore) {
    for (const int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible before" : "hidden before");
        resetProgramState();
        resize(80, 25);
        console.cursorInfo.bVisible = visible;
        const std::size_t firstWait = typist.waits().size();
        EXPECT_EQ(edit("ab{Left}c\r"), "acb");
        EXPECT_EQ(console.cursorInfo.bVisible, visible);
        // Shown while the line is edited.
        for (std::size_t wait = firstWait; wait < typist.waits().size(); ++wait) {
            EXPECT_TRUE(typist.waits()[wait].cursorVisible)
                << "after " << wait - firstWait << " keys";
        }
    }
}

TEST_F(LineEditorTest, ConsoleReplyShowsTheMarkerAndUsesOnlyTheFirstItem) {
    printText("How many?", true);
    typist.type("12,34\r");
    EXPECT_TRUE(beginReply());
    EXPECT_EQ(console.rowText(0), "How many?");
    EXPECT_EQ(console.rowText(1), "? 12,34");
    EXPECT_EQ(cursor(), Spot(0, 2));
    EXPECT_EQ(std::string(readItem(ItemKind::NumericItem).text()), "12");

    printText("And now?", true);
    typist.type("56\r");
    EXPECT_TRUE(beginReply());
    EXPECT_EQ(std::string(readItem(ItemKind::NumericItem).text()), "56");
    EXPECT_EQ(console.rowText(3), "? 56");
    EXPECT_EQ(console.standardOutput, "");
}

TEST_F(LineEditorTest, RedirectedOutputGetsTheMarkerTheEchoAndTheLineEnd) {
    console.outputIsConsole = false;
    typist.type("ab{Backspace}c{Home}X\r");
    EXPECT_TRUE(beginReply());
    EXPECT_EQ(std::string(readItem(ItemKind::TextItem).text()), "Xac");
    // Every redraw goes out as plain bytes: the b's cell blanked, the c
    // appended, the X and the rest of the line rewritten.
    EXPECT_EQ(console.standardOutput,
              "? ab c"
              "Xac"
              "\r\n");
}

TEST_F(LineEditorTest, RedirectedOutputGetsNoLineEndFromCursorMoves) {
    // Without a console the cursor reads as column 0, row 0, and a move by
    // 2081 cells would land just after the last cell of an 80 x 25 view.
    console.outputIsConsole = false;
    const std::string line(2081, 'x');
    typist.type(line + "{Home}{End}\r");
    EXPECT_TRUE(beginReply());
    EXPECT_EQ(console.standardOutput, "? " + line + "\r\n");
}

}  // namespace
