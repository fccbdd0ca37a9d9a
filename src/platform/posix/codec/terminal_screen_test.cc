#include "platform/posix/codec/terminal_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/posix/codec/code_page_437.h"
#include "support/program_state.h"
#include "support/terminal_model.h"

namespace platform {
namespace {

/// The y-th letter of the alphabet, counted from 0.
char letter(int y) {
    return static_cast<char>('a' + y);
}

CHAR_INFO cellOf(unsigned char byte, WORD attribute = 7) {
    CHAR_INFO cell{};
    cell.Char.AsciiChar = static_cast<char>(byte);
    cell.Attributes = attribute;
    return cell;
}

std::vector<CHAR_INFO> cellsOf(const std::string& text, WORD attribute = 7) {
    std::vector<CHAR_INFO> cells;
    for (const char c : text) cells.push_back(cellOf(static_cast<unsigned char>(c), attribute));
    return cells;
}

class TerminalScreenTest : public ::testing::Test {
protected:
    static constexpr int Width = 32;
    static constexpr int Height = 8;

    /// Writes text as cells on one row, as the screen writer does.
    void writeRow(int x, int y, const std::string& text, WORD attribute = 7) {
        const std::vector<CHAR_INFO> cells = cellsOf(text, attribute);
        SMALL_RECT region{static_cast<SHORT>(x), static_cast<SHORT>(y),
                          static_cast<SHORT>(x + static_cast<int>(text.size()) - 1),
                          static_cast<SHORT>(y)};
        out.clear();
        screen.write(cells.data(), COORD{static_cast<SHORT>(cells.size()), 1}, COORD{0, 0}, region,
                     out);
        screen.settle(out);
        model.take(out);
    }

    /// The terminal shows every cell's glyph, and its cursor is the
    /// console's.
    void expectTerminalMatches() {
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const auto byte = static_cast<unsigned char>(screen.cell(x, y).Char.AsciiChar);
                ASSERT_EQ(model.at(x, y), cp437::glyph(byte)) << "cell " << x << "," << y;
            }
        }
        EXPECT_EQ(model.x(), screen.cursor().X);
        EXPECT_EQ(model.y(), screen.cursor().Y);
        EXPECT_EQ(model.visible(), screen.cursorVisible());
    }

    std::string row(int y) const {
        std::string text;
        for (int x = 0; x < screen.width(); ++x) text += screen.cell(x, y).Char.AsciiChar;
        return text;
    }

    TerminalScreen screen{Width, Height, true};
    TerminalModel model{Width, Height};
    std::string out;
};

TEST_F(TerminalScreenTest, EveryByteOfACellReachesTheTerminalAsItsGlyph) {
    // The screen holds the 256 bytes, a row of 32 at a time.
    for (int y = 0; y < Height; ++y) {
        std::string bytes;
        for (int x = 0; x < Width; ++x) bytes += static_cast<char>(y * Width + x);
        writeRow(0, y, bytes);
    }
    expectTerminalMatches();
    EXPECT_EQ(model.at(0, 0), U' ');
    EXPECT_EQ(model.at(1, 0), U'\u263A');
    EXPECT_EQ(model.at(0x1B, 0), U'\u2190');
    EXPECT_EQ(model.at(31, 3), U'\u2302');
    EXPECT_EQ(model.at(8, 6), U'\u255A');
    EXPECT_EQ(model.at(31, 7), U'\u00A0');
}

// A text shown on a terminal that takes no sequences, byte by byte: the line
// ends, the tab, the backspace and the bell keep their effect, and every other
// byte, each control byte and DEL among them, is its glyph, in UTF-8 or, where
// the terminal takes none, as itself within ASCII and "?" beyond; no other
// control byte reaches the terminal.
TEST(CodePage437Text, OnlyLineEndsTabBackspaceAndTheBellKeepTheirEffect) {
    const std::string kept = {'\a', '\b', '\t', '\n', '\r'};
    for (const bool utf8 : {true, false}) {
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(std::to_string(b) + (utf8 ? " in UTF-8" : " in ASCII"));
            const auto byte = static_cast<unsigned char>(b);
            std::string shown;
            cp437::appendText(shown, std::string(1, static_cast<char>(byte)), utf8);
            std::string glyph;
            const char32_t character = cp437::glyph(byte);
            if (utf8) {
                cp437::appendUtf8(glyph, character);
            } else {
                glyph = character < 0x80 ? std::string(1, static_cast<char>(character)) : "?";
            }
            const bool keeps = kept.find(static_cast<char>(byte)) != std::string::npos;
            EXPECT_EQ(shown, keeps ? std::string(1, static_cast<char>(byte)) : glyph);
            if (keeps) continue;
            for (const char c : shown) {
                const auto out = static_cast<unsigned char>(c);
                EXPECT_TRUE(out >= 0x20 && out != 0x7F) << "control byte " << +out;
            }
        }
    }
}

TEST_F(TerminalScreenTest, WithoutUtf8GlyphsBeyondAsciiAreQuestionMarks) {
    TerminalScreen ascii(4, 1, false);
    const std::vector<CHAR_INFO> cells =
        cellsOf(std::string("\0\x01"
                            "a\xe9",
                            4));
    SMALL_RECT region{0, 0, 3, 0};
    ascii.write(cells.data(), COORD{4, 1}, COORD{0, 0}, region, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[0m ?a?");
}

TEST_F(TerminalScreenTest, TheBytesOfEachOperation) {
    // The cursor goes where it belongs when the bytes settle, and only when
    // the terminal's cursor is not there already.
    EXPECT_TRUE(screen.setCursor(COORD{3, 2}));
    screen.settle(out);
    EXPECT_EQ(out, "\x1b[3;4H");
    out.clear();
    screen.settle(out);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(screen.setCursor(COORD{Width, 0}));
    EXPECT_EQ(screen.cursor().X, 3);

    // A change undone before the bytes settle sends nothing.
    screen.setCursorVisible(false);
    screen.setCursor(COORD{0, 0});
    screen.setCursorVisible(true);
    screen.setCursor(COORD{3, 2});
    screen.settle(out);
    EXPECT_EQ(out, "");
    screen.setCursorVisible(false);
    screen.settle(out);
    EXPECT_EQ(out, "\x1b[?25l");

    // Cells go where they belong and the cursor goes back where it was.
    out.clear();
    std::vector<CHAR_INFO> cells = cellsOf("ab");
    SMALL_RECT region{5, 1, 6, 1};
    screen.write(cells.data(), COORD{2, 1}, COORD{0, 0}, region, out);
    screen.settle(out);
    EXPECT_EQ(out, "\x1b[2;6H\x1b[0mab\x1b[3;4H");
    EXPECT_EQ(region.Left, 5);
    EXPECT_EQ(region.Right, 6);

    // A character typed where the terminal's cursor stands is the character
    // alone.
    out.clear();
    cells = cellsOf("c");
    region = SMALL_RECT{3, 2, 3, 2};
    screen.write(cells.data(), COORD{1, 1}, COORD{0, 0}, region, out);
    screen.setCursor(COORD{4, 2});
    screen.settle(out);
    EXPECT_EQ(out, "c");

    // The whole screen up by one: line feeds on the bottom row.
    out.clear();
    const CHAR_INFO blank = cellOf(' ');
    EXPECT_TRUE(
        screen.scroll(SMALL_RECT{0, 1, Width - 1, Height - 1}, nullptr, COORD{0, 0}, blank, out));
    screen.settle(out);
    EXPECT_EQ(out, "\x1b[8;1H\n\x1b[3;5H");

    // A band of rows up by two: a scrolling region around it, which leaves
    // the cursor at the top-left.
    out.clear();
    EXPECT_TRUE(screen.scroll(SMALL_RECT{0, 3, Width - 1, 4}, nullptr, COORD{0, 1}, blank, out));
    screen.settle(out);
    EXPECT_EQ(out, "\x1b[2;5r\x1b[5;1H\n\n\x1b[r\x1b[3;5H");

    // A run of fills crossing a row end.
    out.clear();
    EXPECT_EQ(screen.fillCharacter('x', 3, COORD{Width - 1, 0}, out), 3u);
    screen.settle(out);
    EXPECT_EQ(out, "\x1b[1;32Hx\x1b[2;1Hxx\x1b[3;5H");

    out.clear();
    EXPECT_EQ(screen.fillCharacter('x', 3, COORD{0, Height}, out), 0u);
    EXPECT_EQ(out, "");
}

TEST_F(TerminalScreenTest, AttributesBecomeTheirColours) {
    const std::vector<CHAR_INFO> cells = {cellOf('a', 0x1E), cellOf('b', 0x1E), cellOf('c', 0x70),
                                          cellOf('d', 0x07), cellOf('e', 0x8007)};
    SMALL_RECT region{0, 0, 4, 0};
    screen.write(cells.data(), COORD{5, 1}, COORD{0, 0}, region, out);
    EXPECT_EQ(out,
              "\x1b[1;1H"
              "\x1b[0;93;44mab"
              "\x1b[0;30;47mc"
              "\x1b[0md"
              "\x1b[0;37;40;4me");
}

TEST_F(TerminalScreenTest, ScrollsAndFillsLeaveTheTerminalShowingTheCells) {
    for (int y = 0; y < Height; ++y)
        writeRow(0, y, "row " + std::to_string(y) + " " + std::string(12, letter(y)));
    out.clear();
    screen.setCursor(COORD{4, 5});
    screen.settle(out);
    model.take(out);
    expectTerminalMatches();

    struct Scroll {
        SMALL_RECT source;
        COORD destination;
        CHAR_INFO fill;
    };
    const std::vector<Scroll> scrolls = {
        {{0, 1, Width - 1, Height - 1}, {0, 0}, cellOf(' ')},        // the whole screen, one row
        {{0, 3, Width - 1, Height - 1}, {0, 0}, cellOf(' ')},        // three rows
        {{0, 2, Width - 1, 4}, {0, 1}, cellOf(' ')},                 // a band inside the screen
        {{0, 1, Width - 1, Height - 1}, {0, 0}, cellOf('#', 0x17)},  // a fill that is not blank
        {{2, 1, 9, 3}, {5, 2}, cellOf('.')},                         // a block, down and right
        {{0, 0, Width - 1, Height - 1}, {0, -2}, cellOf(' ')},       // partly off the screen
    };
    for (const Scroll& s : scrolls) {
        out.clear();
        ASSERT_TRUE(screen.scroll(s.source, nullptr, s.destination, s.fill, out));
        screen.settle(out);
        model.take(out);
        expectTerminalMatches();
    }

    out.clear();
    EXPECT_EQ(screen.fillCharacter('z', 2 * Width + 3, COORD{7, 1}, out), DWORD{2 * Width + 3});
    EXPECT_EQ(screen.fillAttribute(0x4F, 5, COORD{0, 0}, out), 5u);
    EXPECT_EQ(screen.fillCharacter('y', 1000, COORD{Width - 2, Height - 1}, out), 2u);
    screen.settle(out);
    model.take(out);
    expectTerminalMatches();
}

TEST_F(TerminalScreenTest, AClipRectangleKeepsTheRestOfTheScreen) {
    for (int y = 0; y < Height; ++y) writeRow(0, y, std::string(Width, letter(y)));
    out.clear();
    const SMALL_RECT clip{0, 0, Width - 1, 2};
    ASSERT_TRUE(screen.scroll(SMALL_RECT{0, 1, Width - 1, Height - 1}, &clip, COORD{0, 0},
                              cellOf(' '), out));
    screen.settle(out);
    model.take(out);
    expectTerminalMatches();
    EXPECT_EQ(row(0), std::string(Width, 'b'));
    EXPECT_EQ(row(2), std::string(Width, 'd'));
    EXPECT_EQ(row(3), std::string(Width, 'd'));
}

TEST_F(TerminalScreenTest, AShorterTerminalShowsTheRowsAroundTheCursor) {
    for (int y = 0; y < Height; ++y) writeRow(0, y, std::string(Width, letter(y)));
    out.clear();
    screen.setCursor(COORD{Width - 1, Height - 1});
    screen.setCursorVisible(false);
    screen.settle(out);
    model.take(out);

    // Narrower cuts the rows; shorter keeps the buffer's rows, of which the
    // terminal shows the last three, where the cursor is.
    out.clear();
    screen.resize(8, 3, out);
    screen.settle(out);
    TerminalModel smaller(8, 3);
    smaller.take(out);
    EXPECT_EQ(screen.width(), 8);
    EXPECT_EQ(screen.height(), Height);
    EXPECT_EQ(screen.cursor().X, Width - 1) << "the cursor stays right of the new edge";
    EXPECT_EQ(screen.cursor().Y, Height - 1);
    EXPECT_EQ(row(2), "cccccccc");
    EXPECT_EQ(smaller.at(0, 0), U'f');
    EXPECT_EQ(smaller.at(7, 2), U'h');
    EXPECT_EQ(smaller.x(), 7);
    EXPECT_EQ(smaller.y(), 2);
    EXPECT_FALSE(smaller.visible());

    // What scrolls the buffer scrolls what the terminal shows of it.
    out.clear();
    ASSERT_TRUE(
        screen.scroll(SMALL_RECT{0, 1, 7, Height - 1}, nullptr, COORD{0, 0}, cellOf(' '), out));
    const std::vector<CHAR_INFO> typed = cellsOf("xyz");
    SMALL_RECT region{0, Height - 1, 2, Height - 1};
    screen.write(typed.data(), COORD{3, 1}, COORD{0, 0}, region, out);
    screen.settle(out);
    smaller.take(out);
    EXPECT_EQ(smaller.at(0, 0), U'g');
    EXPECT_EQ(smaller.at(0, 1), U'h');
    EXPECT_EQ(smaller.at(2, 2), U'z');
    EXPECT_EQ(smaller.at(3, 2), U' ');

    // The cursor's row comes into view wherever it goes.
    out.clear();
    screen.setCursor(COORD{1, 0});
    screen.settle(out);
    smaller.take(out);
    EXPECT_EQ(smaller.at(0, 0), U'b');
    EXPECT_EQ(smaller.at(0, 2), U'd');
    EXPECT_EQ(smaller.x(), 1);
    EXPECT_EQ(smaller.y(), 0);

    // Taller and wider again: the cells the narrower screen cut are blank.
    out.clear();
    screen.resize(10, 4, out);
    EXPECT_EQ(screen.height(), Height);
    EXPECT_EQ(row(0), "bbbbbbbb  ");
}

// A terminal made shorter shows the rows around the cursor; made taller
// again, it shows the rows above the cursor once more, and the rows below
// the program's are blank, whatever the terminal pulled in or pushed down.
TEST_F(TerminalScreenTest, ATallerTerminalShowsTheRowsAboveTheCursorAndBlankBelow) {
    for (int y = 0; y < 4; ++y) writeRow(0, y, std::string(Width, letter(y)));
    screen.setCursor(COORD{0, 4});
    out.clear();
    screen.resize(Width, 2, out);
    screen.settle(out);
    TerminalModel shorter(Width, 2);
    shorter.take(out);
    EXPECT_EQ(shorter.at(0, 0), static_cast<char32_t>(letter(3)));

    // The terminal's own idea of a grow: its old rows pushed down, stale.
    // The buffer stays taller than the terminal.
    constexpr int Rows = Height - 2;
    TerminalModel taller(Width, Rows);
    taller.take("pulled\r\npulled\r\npulled\r\npulled\r\nstale\r\nstale");
    out.clear();
    screen.resize(Width, Rows, out);
    screen.settle(out);
    taller.take(out);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(taller.row(y), std::u32string(Width, static_cast<char32_t>(letter(y)))) << y;
    }
    for (int y = 4; y < Rows; ++y) EXPECT_EQ(taller.row(y), U"") << y;
    EXPECT_EQ(taller.y(), 4);
}

// A terminal one column wide shows the first of the buffer's two columns
// (a console has at least two): whatever changes the cells, the glyphs of
// that column reach the terminal, and none lands past its edge.
TEST(TerminalScreenOneColumnTest, TheTerminalShowsTheFirstColumnsGlyphs) {
    constexpr int Rows = 4;
    TerminalScreen screen(1, Rows, true);
    TerminalModel terminal(1, Rows);
    ASSERT_EQ(screen.width(), 2);
    const auto write = [&screen](int x, int y, const std::string& text, std::string& out) {
        const std::vector<CHAR_INFO> cells = cellsOf(text);
        SMALL_RECT region{static_cast<SHORT>(x), static_cast<SHORT>(y),
                          static_cast<SHORT>(x + static_cast<int>(text.size()) - 1),
                          static_cast<SHORT>(y)};
        screen.write(cells.data(), COORD{static_cast<SHORT>(cells.size()), 1}, COORD{0, 0}, region,
                     out);
    };
    struct Step {
        const char* what;
        std::function<void(std::string&)> operation;
    };
    const std::vector<Step> steps = {
        {"a row of two cells", [&](std::string& out) { write(0, 0, "ab", out); }},
        {"a glyph beyond ASCII", [&](std::string& out) { write(0, 1, "\x01\xdb", out); }},
        {"a cell in the column the terminal does not show",
         [&](std::string& out) { write(1, 2, "z", out); }},
        {"a fill that starts in the second column and runs on",
         [&](std::string& out) {
             screen.fillCharacter('y', 3, COORD{1, 2}, out);
         }},
        {"the second column moved onto the first",
         [&](std::string& out) {
             screen.scroll(SMALL_RECT{1, 0, 1, Rows - 1}, nullptr, COORD{0, 0}, cellOf('.'), out);
         }},
        {"every row up by one",
         [&](std::string& out) {
             screen.scroll(SMALL_RECT{0, 1, 1, Rows - 1}, nullptr, COORD{0, 0}, cellOf(' '), out);
         }},
        {"the cursor right of the edge",
         [&](std::string&) {
             screen.setCursor(COORD{1, 1});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::string out;
        step.operation(out);
        screen.settle(out);
        terminal.take(out);
        for (int y = 0; y < Rows; ++y) {
            const auto byte = static_cast<unsigned char>(screen.cell(0, y).Char.AsciiChar);
            EXPECT_EQ(terminal.at(0, y), cp437::glyph(byte)) << "row " << y;
        }
        EXPECT_EQ(terminal.x(), 0);
        EXPECT_EQ(terminal.y(), screen.cursor().Y);
    }
    // What the steps leave, as the terminal shows it: the fill's cells, the
    // block glyph and the rows moved up.
    EXPECT_EQ(terminal.row(0), U"\u2588");
    EXPECT_EQ(terminal.row(1), U"y");
    EXPECT_EQ(terminal.row(2), U"y");
    EXPECT_EQ(terminal.row(3), U"");
}

TEST_F(TerminalScreenTest, ARepaintDrawsTheProgramsEmptyLinesAndTheRowsBelowThemBlank) {
    // The program drew rows 1 and 3; row 2 is an empty line its cursor
    // passed, row 0 the shell's, row 5 below its cursor one it never used:
    // blank in the buffer, whatever the terminal made of it.
    writeRow(0, 1, "Pancakes");
    screen.setCursor(COORD{0, 2});
    writeRow(0, 3, "Mix.");
    screen.setCursor(COORD{0, 4});
    // Something else filled the terminal's screen, as its own reflow of the
    // rows does when it changes its width.
    TerminalModel reflowed(Width, Height);
    reflowed.take("shell\r\nreflowed\r\nreflowed\r\nreflowed\r\nreflowed\r\nreflowed");
    out.clear();
    screen.repaint(out);
    screen.settle(out);
    reflowed.take(out);
    EXPECT_EQ(reflowed.row(0), U"shell");
    EXPECT_EQ(reflowed.row(1), U"Pancakes");
    EXPECT_EQ(reflowed.row(2), U"");
    EXPECT_EQ(reflowed.row(3), U"Mix.");
    EXPECT_EQ(reflowed.row(4), U"");
    EXPECT_EQ(reflowed.row(5), U"");

    // An empty line is no row drawn on: leaving puts the cursor below the
    // last one that is.
    out.clear();
    screen.leave(out);
    reflowed.take(out);
    EXPECT_EQ(reflowed.x(), 0);
    EXPECT_EQ(reflowed.y(), 4);
}

TEST_F(TerminalScreenTest, ARepaintLeavesTheRowsTheProgramNeverDrew) {
    // The shell's lines above where the program starts.
    model.take("$ recipe-book");
    writeRow(0, 1, "How many?");
    writeRow(0, 2, "? 1");
    out.clear();
    screen.repaint(out);
    screen.settle(out);
    TerminalModel blank(Width, Height);
    blank.take(out);
    EXPECT_EQ(blank.at(0, 0), U' ') << "row 0 drawn over";
    EXPECT_EQ(blank.at(0, 1), U'H');
    EXPECT_EQ(blank.at(2, 2), U'1');

    // Leaving puts the cursor at the start of the row below the last drawn.
    screen.setCursor(COORD{1, 1});
    out.clear();
    screen.settle(out);
    screen.leave(out);
    model.take(out);
    EXPECT_EQ(model.x(), 0);
    EXPECT_EQ(model.y(), 3);
    EXPECT_EQ(model.at(0, 0), U'$');
}

TEST_F(TerminalScreenTest, AHugeTerminalShowsABoundedScreenInItsCorner) {
    TerminalScreen huge(32767, 32767, true);
    EXPECT_EQ(huge.width(), TerminalScreen::MaxColumns);
    EXPECT_EQ(huge.height(), TerminalScreen::MaxRows);
    // The buffer's last row is not the terminal's: a whole-buffer scroll is
    // a scrolling region.
    out.clear();
    ASSERT_TRUE(huge.scroll(SMALL_RECT{0, 1, 1023, 1023}, nullptr, COORD{0, 0}, cellOf(' '), out));
    EXPECT_EQ(out.rfind("\x1b[1;1024r", 0), 0u) << out;
}

}  // namespace
}  // namespace platform
