#include "console/line_editor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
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

using namespace keys;

/// The editor's rule between keys, with a model of what each key does: the
/// line, the editing position pos, and the line's start cell, counted in
/// cells from the window's top-left cell (negative once the start has
/// scrolled above the window). The view must show the marker and the line
/// from the start cell on, as far as they are still in it, blanks after the
/// line, and the cursor on the cell of pos; the rows below the view stay
/// blank. Without a console (one column or one row) nothing is drawn.
class EditorRule {
public:
    static constexpr std::string_view Marker = "? ";

    /// The rule in a view of the rows of the console, which is width wide.
    /// Without a console the editor goes by the width of 80 that the console
    /// size then reports.
    EditorRule(int width, int rows) : width_(width), rows_(rows), console_(width > 1 && rows > 1) {
        if (!console_) width_ = 80;
    }

    /// The line starts at the cell, as the editor begins.
    void startAt(int cell) { start_ = cell; }

    /// What the editor does with the key (Enter aside).
    void apply(KeyCode key) {
        const int shown = firstShown();
        const int length = static_cast<int>(line_.size());
        if (key >= 32 && key <= 255) {
            insert(std::string(1, static_cast<char>(key)));
        } else if (key == Tab) {
            insert(std::string(static_cast<std::size_t>(8 - pos_ % 8), ' '));
        } else if (key == Backspace && pos_ > shown) {
            line_.erase(static_cast<std::size_t>(--pos_), 1);
        } else if (key == Delete && pos_ < length) {
            line_.erase(static_cast<std::size_t>(pos_), 1);
        } else if (key == Esc) {
            // A start that has scrolled away: the marker goes on the top row.
            if (shown > 0) start_ = static_cast<int>(Marker.size());
            line_.clear();
            pos_ = 0;
        } else if (key == Home) {
            pos_ = shown;
        } else if (key == End) {
            pos_ = length;
        } else if (key == Left && pos_ > shown) {
            --pos_;
        } else if (key == Right && pos_ < length) {
            ++pos_;
        } else if (key == Up && pos_ - width_ >= shown) {
            pos_ -= width_;
        } else if (key == Down && pos_ + width_ <= length) {
            pos_ += width_;
        }
        scroll();
    }

    /// The console has taken another size, now width wide: the editor draws
    /// the marker anew at the start of its row, or of the top row once it has
    /// scrolled away, and the line after it.
    void resized(int width) {
        const int marker = start_ - static_cast<int>(Marker.size());
        const int row = marker < 0 ? 0 : marker / width_;
        width_ = width;
        start_ = row * width + static_cast<int>(Marker.size());
        scroll();
    }

    /// Empty when the console keeps the rule, else what is wrong.
    std::string mismatch(platform::SimulatedConsole& console) const {
        const int cells = console.size.X * console.size.Y;
        const int viewCells = console_ ? width_ * rows_ : 0;
        const int length = static_cast<int>(line_.size());
        for (int at = 0; at < cells; ++at) {
            const int i = at - start_;
            char expected = ' ';
            if (at < viewCells && i < 0) {
                // Before the line: the marker, and above it what was printed.
                if (i < -static_cast<int>(Marker.size())) continue;
                expected = Marker[Marker.size() + static_cast<std::size_t>(i)];
            } else if (at < viewCells && i < length) {
                expected = line_[static_cast<std::size_t>(i)];
            }
            const char shown =
                console.cell(at % console.size.X, at / console.size.X).Char.AsciiChar;
            if (shown != expected) {
                return "cell " + std::to_string(at % console.size.X) + "," +
                       std::to_string(at / console.size.X) + " shows '" + shown + "', not '" +
                       expected + "'";
            }
        }
        if (!console_) return "";
        const int at = start_ + pos_;
        if (console.cursor.X != at % width_ || console.cursor.Y != at / width_) {
            return "the cursor stands on " + std::to_string(console.cursor.X) + "," +
                   std::to_string(console.cursor.Y) + ", pos " + std::to_string(pos_) + " is on " +
                   std::to_string(at % width_) + "," + std::to_string(at / width_);
        }
        if (console.cursorInfo.bVisible == 0) return "the cursor is hidden";
        return "";
    }

    const std::string& line() const { return line_; }

private:
    // The moves towards the start stop at the first position the view shows.
    int firstShown() const { return console_ && start_ < 0 ? -start_ : 0; }

    void insert(const std::string& piece) {
        line_.insert(static_cast<std::size_t>(pos_), piece);
        pos_ += static_cast<int>(piece.size());
    }

    // The view scrolls until it shows the line's last byte and the cell of
    // pos: the cell after the line when pos is at its end. A pos that the
    // scroll took above the view goes on to the first position shown.
    void scroll() {
        if (!console_) return;
        while (start_ + std::max(pos_, static_cast<int>(line_.size()) - 1) >= width_ * rows_) {
            start_ -= width_;
        }
        pos_ = std::max(pos_, firstShown());
    }

    std::string line_;
    int pos_ = 0;
    int start_ = 0;
    int width_;
    int rows_;
    bool console_;
};

/// A key typed, or the console resized (width above 0).
struct EditStep {
    KeyCode key = NoKey;
    int width = 0;
    int height = 0;
};

// The names of the keys in scripts, besides the characters.
constexpr std::pair<KeyCode, std::string_view> KeyNames[] = {
    {Tab, "Tab"},
    {Backspace, "Backspace"},
    {Esc, "Esc"},
    {Home, "Home"},
    {End, "End"},
    {Left, "Left"},
    {Right, "Right"},
    {Up, "Up"},
    {Down, "Down"},
    {Delete, "Delete"},
    {Insert, "Insert"},
    {F1, "F1"},
    {0x7F, "CtrlBackspace"},
};

std::string keyName(KeyCode key) {
    for (const auto& [code, name] : KeyNames) {
        if (code == key) return "{" + std::string(name) + "}";
    }
    return std::string(1, static_cast<char>(key));
}

/// The keys of a script of characters and {names}, as steps.
std::vector<EditStep> keySteps(std::string_view script) {
    std::vector<EditStep> steps;
    for (std::size_t i = 0; i < script.size(); ++i) {
        KeyCode key = static_cast<unsigned char>(script[i]);
        if (script[i] == '{') {
            const std::size_t close = script.find('}', i);
            const std::string_view name = script.substr(i + 1, close - i - 1);
            for (const auto& [code, keyName] : KeyNames) {
                if (keyName == name) key = code;
            }
            i = close;
        }
        steps.push_back(EditStep{key});
    }
    return steps;
}

int pickBelow(std::mt19937& random, int count) {
    return static_cast<int>(random() % static_cast<unsigned>(count));
}

/// Ten to seventy keys for a view of the size, letters and editing keys
/// alike. Now and then the console takes another size, never fewer rows than
/// the view has.
std::vector<EditStep> randomSteps(std::mt19937& random, int width, int height) {
    const KeyCode editing[] = {Tab, Left, Right, Home,   End, Backspace, Delete,
                               Esc, Up,   Down,  Insert, F1,  0x7F};
    constexpr int editingCount = static_cast<int>(std::size(editing));
    std::vector<EditStep> steps(static_cast<std::size_t>(10 + pickBelow(random, 60)));
    int columns = width;
    int rows = height;
    for (EditStep& step : steps) {
        step.key = pickBelow(random, 2) == 0 ? 'a' + pickBelow(random, 26)
                                             : editing[pickBelow(random, editingCount)];
        if (width > 1 && height > 1 && pickBelow(random, 20) == 0) {
            step.width = 2 + pickBelow(random, 11);
            step.height = rows + pickBelow(random, 7 - rows);
            if (step.width == columns && step.height == rows) ++step.width;
            columns = step.width;
            rows = step.height;
        }
    }
    return steps;
}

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
        print("? ");
        typist.type(keys);
        const std::optional<std::string> line = editLine("? ");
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

    /// Shows the reply marker and edits one line with the steps, checking
    /// the rule as the editor waits for its first key and after every step;
    /// then Enter, and the line must be the rule's.
    void editKeepingTheRule(EditorRule& rule, const std::vector<EditStep>& steps) {
        print("? ");
        std::size_t next = 0;
        std::string typed;
        std::string failure;
        console.onSleep = [&] {
            if (next == 0 && typed.empty()) {
                rule.startAt(console.cursor.Y * console.size.X + console.cursor.X);
            }
            failure = rule.mismatch(console);
            if (!failure.empty()) throw std::runtime_error(failure);
            KeyCode key = Enter;
            if (next < steps.size()) {
                const EditStep& step = steps[next++];
                if (step.width > 0) {
                    console.resize(step.width, step.height);
                    rule.resized(step.width);
                    typed += "{resized to " + std::to_string(step.width) + "x" +
                             std::to_string(step.height) + "}";
                    return;
                }
                key = step.key;
                rule.apply(key);
            }
            typed += keyName(key);
            for (const platform::INPUT_RECORD& record : keyRecords(key)) {
                console.pendingInput.push_back(record);
            }
        };
        try {
            EXPECT_EQ(editLine("? "), rule.line()) << "after " << typed;
        } catch (const std::runtime_error&) {
            ADD_FAILURE() << failure << " after " << (typed.empty() ? "no key" : typed);
        }
        // The steps end here; a sleep after them types nothing.
        console.onSleep = nullptr;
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

// Between keys the editor sleeps a fortieth of a second at a time, so that a
// key shows within 25 ms of its typing, and no wait spins.
TEST_F(LineEditorTest, AKeyShowsWithinTheEditorsWaitOf25Milliseconds) {
    print("? ");
    std::vector<std::uint64_t> waits;
    std::uint64_t lastWake = 0;
    std::uint64_t seenAt = 0;
    console.onSleep = [&] {
        waits.push_back(console.clock - lastWake);
        lastWake = console.clock;
        if (seenAt == 0 && console.clock >= 110) {
            // Typed at 110 ms, while the editor slept: it finds the key as
            // it wakes.
            for (const auto& record : keyRecords('a')) console.pendingInput.push_back(record);
            seenAt = console.clock;
        } else if (seenAt != 0) {
            EXPECT_EQ(console.rowText(0), "? a") << "shown before the next wait";
            for (const auto& record : keyRecords(Enter)) console.pendingInput.push_back(record);
        }
    };
    EXPECT_EQ(editLine("? "), "a");
    EXPECT_EQ(seenAt, 125u);
    for (const std::uint64_t wait : waits) EXPECT_EQ(wait, 25u);
}

TEST_F(LineEditorTest, KeysTypedAfterTheEndingKeyWaitForTheNextLine) {
    for (const KeyRecords& key : keyScript("ab\rcd\n")) {
        console.pendingInput.insert(console.pendingInput.end(), key.begin(), key.end());
    }
    // The first poll queues every key, so nothing is waited for.
    console.onSleep = [] { throw std::runtime_error("a wait with keys in the queue"); };
    EXPECT_EQ(editLine(""), "ab");
    EXPECT_EQ(editLine(""), "cd");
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
    print("? ");
    const std::vector<std::string> callsBefore = console.calls;
    typist.type("{Esc}\r");
    EXPECT_EQ(editLine("? "), "");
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
    print("? ");
    typist.type("ab\r");
    const std::function<void()> typing = console.onSleep;
    bool closed = false;
    console.onSleep = [&] {
        if (typist.keysLeft() == 1 && !closed) closed = console.raiseCtrlEvent(2);
        typing();
    };
    EXPECT_EQ(editLine("? "), "ab");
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
    printLine("one");
    printLine("two");
    printLine("three");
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
    printLine("one");
    printLine("two");
    printLine("three");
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
        // A Tab appended on the bottom row: its six blanks scroll the view
        // and end on its last cell. The cell after them is the first of the
        // row below, where the x goes once the view has scrolled again.
        {"a Tab appended whose blanks scroll and end on the last cell",
         5,
         3,
         {"1", "2"},
         "ab\tx\r",
         {"? ab", "", "x"},
         {1, 2},
         "ab      x"},
    };
    for (const NarrowCase& row : cases) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        resize(row.width, row.height);
        for (const std::string& text : row.printed) printLine(text);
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

TEST_F(LineEditorTest, AConsoleOfAnotherSizeGetsTheLineDrawnAnewFromTheMarker) {
    struct ResizeCase {
        const char* what;
        int width;
        int height;
        std::string before;  ///< keys typed before the resize
        int newWidth;
        int newHeight;
        std::string after;                ///< keys typed after it
        std::vector<std::string> screen;  ///< every row after the last key
        std::string line;
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123";
    const std::vector<ResizeCase> cases = {
        // The marker's row is drawn anew at 20 columns, and the line wraps
        // onto the row below; the keys then edit it in place.
        {"narrower",
         40,
         6,
         letters,
         20,
         6,
         "{Home}X{End}Y{Left}{Left}{Left}{Backspace}",
         {"Recipe name?", "? Xabcdefghijklmnopq", "rstuvwxyz023Y", "", "", ""},
         "Xabcdefghijklmnopqrstuvwxyz023Y"},
        // The line's two rows at 20 columns become one at 40, and the row it
        // leaves is blanked; Up then goes by the new width.
        {"wider",
         20,
         6,
         letters,
         40,
         6,
         "ABCDEFGHIJKLMNOPQRST{Home}{End}{Up}V",
         {"Recipe name?", "? abcdefghijVklmnopqrstuvwxyz0123ABCDEFG", "HIJKLMNOPQRST", "", "", ""},
         "abcdefghijVklmnopqrstuvwxyz0123ABCDEFGHIJKLMNOPQRST"},
        // More rows: the view keeps its four, in which the writer scrolls,
        // and the rows below it stay empty.
        {"taller",
         10,
         4,
         letters.substr(0, 5),
         10,
         6,
         letters.substr(5) + "{Home}{Right}X",
         {"? aXbcdefg", "hijklmnopq", "rstuvwxyz0", "123", "", ""},
         "aXbcdefghijklmnopqrstuvwxyz0123"},
        // The marker has scrolled away: the line is drawn anew from the top
        // row, with the marker in front of it, and scrolls as far as it must.
        {"narrower with the marker gone",
         10,
         3,
         std::string(35, 'a'),
         5,
         3,
         "{Home}X{End}Y",
         {"Xaaaa", "aaaaa", "aaaY"},
         std::string(23, 'a') + "X" + std::string(12, 'a') + "Y"},
    };
    for (const ResizeCase& row : cases) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        resize(row.width, row.height);
        printLine("Recipe name?");
        std::vector<EditStep> steps = keySteps(row.before);
        steps.push_back(EditStep{NoKey, row.newWidth, row.newHeight});
        for (const EditStep& step : keySteps(row.after)) steps.push_back(step);
        EditorRule rule(row.width, row.height);
        editKeepingTheRule(rule, steps);
        EXPECT_EQ(rule.line(), row.line);
        for (int y = 0; y < row.newHeight; ++y) {
            EXPECT_EQ(console.rowText(y), row.screen.at(static_cast<std::size_t>(y)))
                << "row " << y;
        }
    }
}

TEST_F(LineEditorTest, AViewFixedBeforeTheWindowGrewIsWhereTheLineScrolls) {
    // Made taller after the view was fixed, before the reply: the editor
    // goes by the view's four rows, not the window's six.
    resize(10, 4);
    printLine("one");
    console.resize(10, 6);
    EditorRule rule(10, 4);
    std::string keys;
    for (int i = 0; i < 88; ++i) keys += static_cast<char>('a' + i % 26);
    editKeepingTheRule(rule, keySteps(keys + "{Home}X{End}Y"));
    EXPECT_EQ(console.rowText(4), "");
    EXPECT_EQ(console.rowText(5), "");
}

TEST_F(LineEditorTest, MovesTowardsAStartThatScrolledAwayStopAtTheFirstPositionShown) {
    // 40 bytes in a 10 x 3 view: the marker and 18 bytes scroll away, and
    // the view begins with position 18. Home goes there, and no move or
    // Backspace goes further; what is typed there shows where it goes.
    resize(10, 3);
    EXPECT_EQ(edit(std::string(40, 'a') + "{Home}X{Up}{Left}{Backspace}Z\r"),
              std::string(18, 'a') + "ZX" + std::string(22, 'a'));
    EXPECT_EQ(cursorAfterKeys(41), Spot(0, 0));
    EXPECT_EQ(cursorAfterKeys(42), Spot(1, 0));
    EXPECT_EQ(cursorAfterKeys(43), Spot(1, 0));
    EXPECT_EQ(cursorAfterKeys(44), Spot(0, 0));
    EXPECT_EQ(cursorAfterKeys(45), Spot(0, 0));
    EXPECT_EQ(console.rowText(0), "ZX" + std::string(8, 'a'));
    EXPECT_EQ(console.rowText(1), std::string(10, 'a'));
    EXPECT_EQ(console.rowText(2), "aaaa");
    EXPECT_EQ(cursor(), Spot(4, 2));
    EXPECT_TRUE(console.beeps.empty());
}

TEST_F(LineEditorTest, EscOnALineWhoseStartScrolledAwayDrawsTheMarkerOnTheTopRow) {
    resize(10, 3);
    EXPECT_EQ(edit(std::string(40, 'a') + "{Esc}bc{Left}{Home}Y\r"), "Ybc");
    EXPECT_EQ(cursorAfterKeys(41), Spot(2, 0));
    EXPECT_EQ(console.rowText(0), "? Ybc");
    EXPECT_EQ(console.rowText(1), "");
    EXPECT_EQ(console.rowText(2), "");
    EXPECT_EQ(cursor(), Spot(5, 0));
}

TEST_F(LineEditorTest, RandomEditsAtEverySizeKeepTheLineOnTheScreenAndTheCursorOnPos) {
    // Seeded: a failure names the size and the keys, and happens again.
    std::mt19937 random(22);
    const auto pick = [&random](int count) { return pickBelow(random, count); };
    for (int width = 1; width <= 12; ++width) {
        for (int height = 1; height <= 6; ++height) {
            for (int session = 0; session < 20; ++session) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", session " +
                             std::to_string(session));
                resetProgramState();
                resize(width, height);
                console.recordCalls = false;
                // Lines printed before the marker put it on any row.
                const int printed = pick(height + 1);
                for (int i = 0; i < printed; ++i) {
                    printLine(std::string(static_cast<std::size_t>(pick(2 * width + 1)), 'p'));
                }
                EditorRule rule(width, height);
                editKeepingTheRule(rule, randomSteps(random, width, height));
                if (HasFailure()) return;
            }
        }
    }
}

/// What an edit left: the line, every cell, the cursor and the window.
struct EditOutcome {
    std::string line;
    std::vector<std::string> rows;
    Spot cursor;
    int windowTop;

    bool operator==(const EditOutcome&) const = default;

    friend void PrintTo(const EditOutcome& outcome, std::ostream* out) {
        *out << "line \"" << outcome.line << "\", cursor " << outcome.cursor.first << ","
             << outcome.cursor.second << ", window top " << outcome.windowTop << ", rows";
        for (const std::string& row : outcome.rows) *out << " \"" << row << "\"";
    }
};

/// An edit with the window over other rows than the ones the cursor and the
/// line are on: a fresh console width x rows wide whose window of height
/// rows starts at windowTop, the cursor at the start of the row cursorRow,
/// where the marker is shown; then the keys, the window placed at
/// movedTo(i) (when that is 0 or more) as the editor waits for key i.
class WindowAwayTest : public ProgramTest {
protected:
    EditOutcome edit(int width, int rows, int height, int windowTop, int cursorRow,
                     const std::vector<KeyRecords>& keys,
                     const std::function<int(std::size_t)>& movedTo = {}) {
        resetProgramState();
        console = platform::SimulatedConsole(width, rows);
        console.inputIsConsole = true;
        console.outputIsConsole = true;
        console.recordCalls = false;
        placeWindow(height, windowTop);
        console.cursor = platform::COORD{0, static_cast<platform::SHORT>(cursorRow)};
        print("? ");
        std::size_t next = 0;
        console.onSleep = [&] {
            if (next == keys.size()) throw std::runtime_error("no key is left to type");
            const int top = movedTo ? movedTo(next) : -1;
            if (top >= 0) placeWindow(height, top);
            for (const platform::INPUT_RECORD& record : keys[next]) {
                console.pendingInput.push_back(record);
            }
            ++next;
        };
        EditOutcome outcome;
        try {
            outcome.line = editLine("? ").value_or("(no line)");
        } catch (const std::exception& e) {
            outcome.line = std::string("(") + e.what() + ")";
        }
        console.onSleep = nullptr;
        for (int y = 0; y < rows; ++y) outcome.rows.push_back(console.rowText(y));
        outcome.cursor = Spot(console.cursor.X, console.cursor.Y);
        outcome.windowTop = console.window.Top;
        return outcome;
    }

private:
    void placeWindow(int height, int top) {
        console.window = platform::SMALL_RECT{0, static_cast<platform::SHORT>(top),
                                              static_cast<platform::SHORT>(console.size.X - 1),
                                              static_cast<platform::SHORT>(top + height - 1)};
    }
};

TEST_F(WindowAwayTest, AReplyBegunWithTheWindowBelowTheCursorBringsTheWindowBack) {
    // A 40 x 10 window over rows 20 to 29 of a 30-row buffer, the cursor on
    // the top row; and a 2 x 6 window over rows 3 to 8 of an 11-row buffer,
    // where "? h gc" takes three rows.
    const EditOutcome wide = edit(40, 30, 10, 20, 0, keyScript("ab\r"));
    EXPECT_EQ(wide.line, "ab");
    EXPECT_EQ(wide.rows.at(0), "? ab");
    EXPECT_EQ(wide.cursor, Spot(4, 0));
    EXPECT_EQ(wide.windowTop, 0);

    const EditOutcome narrow = edit(2, 11, 6, 3, 0, keyScript("h gc\r"));
    EXPECT_EQ(narrow.line, "h gc");
    EXPECT_EQ(std::vector<std::string>(narrow.rows.begin(), narrow.rows.begin() + 4),
              (std::vector<std::string>{"?", "h", "gc", ""}));
    EXPECT_EQ(narrow.cursor, Spot(0, 3));
    EXPECT_EQ(narrow.windowTop, 0);
}

TEST_F(WindowAwayTest, EveryWindowPositionEditsAsTheWindowOnTheCursorDoes) {
    // A 5 x 3 window in a 5 x 8 buffer, at every top and with the marker on
    // every row: the window comes to the cursor's row, the cursor's row on
    // its bottom row or as near as the buffer's top allows, and the edit is
    // then the one made with the window there from the start. Short lines,
    // and one that scrolls its start away.
    constexpr int Width = 5;
    constexpr int Rows = 8;
    constexpr int Height = 3;
    // An empty line where the window decides what the line becomes.
    const std::pair<std::string_view, std::string_view> scripts[] = {
        {"ab\r", "ab"},
        {"abc{Left}{Left}X{End}{Backspace}{Home}Y\r", "YaXb"},
        {"abcdefghijklmno{Home}X{Up}{Left}{Backspace}Z{End}{Esc}q\r", "q"},
        {"abcdefghijklmno{Home}XY\r", ""},
    };
    for (const auto& [script, line] : scripts) {
        const std::vector<KeyRecords> keys = keyScript(script);
        for (int cursorRow = 0; cursorRow < Rows; ++cursorRow) {
            const int shown = std::max(cursorRow - (Height - 1), 0);
            const EditOutcome expected = edit(Width, Rows, Height, shown, cursorRow, keys);
            if (!line.empty()) {
                EXPECT_EQ(expected.line, line) << script;
            }
            for (int top = 0; top + Height <= Rows; ++top) {
                SCOPED_TRACE(std::string(script) + ", the marker on row " +
                             std::to_string(cursorRow) + ", the window's top on row " +
                             std::to_string(top));
                const EditOutcome outcome = edit(Width, Rows, Height, top, cursorRow, keys);
                if (cursorRow >= top && cursorRow < top + Height) {
                    // Shown already: the window stays where the output
                    // takes it.
                    if (!line.empty()) {
                        EXPECT_EQ(outcome.line, line);
                    }
                } else {
                    EXPECT_EQ(outcome, expected);
                }
            }
        }
    }
}

TEST_F(WindowAwayTest, AWindowMovedAwayWhileAKeyIsAwaitedGoesBackBeforeTheKey) {
    // The same edits with the window moved to every other top before each
    // key: the line, the screen, the cursor and the window all end as they
    // do with the window left alone.
    constexpr int Width = 5;
    constexpr int Rows = 8;
    constexpr int Height = 3;
    for (const std::string_view script :
         {"abc{Left}{Left}X{End}{Backspace}{Home}Y\r",
          "abcdefghijklmno{Home}X{Up}{Left}{Backspace}Z{End}{Left}{Delete}{Esc}qr\t{Left}s\r"}) {
        const std::vector<KeyRecords> keys = keyScript(script);
        for (int cursorRow = 0; cursorRow < Rows; ++cursorRow) {
            const int shown = std::max(cursorRow - (Height - 1), 0);
            const EditOutcome alone = edit(Width, Rows, Height, shown, cursorRow, keys);
            for (int step = 1; step < Rows - Height + 1; ++step) {
                SCOPED_TRACE(std::string(script) + ", the marker on row " +
                             std::to_string(cursorRow) + ", the window moved by " +
                             std::to_string(step));
                const EditOutcome moved =
                    edit(Width, Rows, Height, shown, cursorRow, keys, [&](std::size_t key) {
                        return static_cast<int>((key + 1) * static_cast<std::size_t>(step) %
                                                (Rows - Height + 1));
                    });
                EXPECT_EQ(moved, alone);
            }
        }
    }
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
    printLine("How many?");
    typist.type("12,34\r");
    EXPECT_TRUE(beginReply());
    EXPECT_EQ(console.rowText(0), "How many?");
    EXPECT_EQ(console.rowText(1), "? 12,34");
    EXPECT_EQ(cursor(), Spot(0, 2));
    EXPECT_EQ(std::string(readItem(ItemKind::NumericItem).text()), "12");

    printLine("And now?");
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
