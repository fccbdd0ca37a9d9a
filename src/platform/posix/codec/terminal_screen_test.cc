#include "platform/posix/codec/terminal_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/codec/code_page_437.h"
#include "support/program_state.h"

namespace platform {
namespace {

/// A small terminal that understands exactly the sequences the screen may
/// send, and fails the test on any other byte that would drive a real one:
/// a control character, an escape sequence it does not know, or a glyph
/// written past the right edge.
class TerminalModel {
public:
    TerminalModel(int width, int height)
        : width_(width),
          height_(height),
          cells_(static_cast<std::size_t>(width * height), U' '),
          bottom_(height - 1) {}

    void take(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1B) {
                i = sequence(bytes, i);
            } else if (byte == '\n') {
                lineFeed();
                ++i;
            } else if (byte == '\r') {
                x_ = 0;
                wrapOwed_ = false;
                ++i;
            } else if (byte < 0x20 || byte == 0x7F) {
                ADD_FAILURE() << "control byte " << int{byte} << " reached the terminal";
                ++i;
            } else {
                i = character(bytes, i);
            }
        }
    }

    char32_t at(int x, int y) const { return cells_[index(x, y)]; }
    int x() const { return x_; }
    int y() const { return y_; }
    bool visible() const { return visible_; }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    std::size_t sequence(const std::string& bytes, std::size_t i) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            ADD_FAILURE() << "escape without CSI at " << i;
            return i + 1;
        }
        std::size_t end = i + 2;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x40) ++end;
        if (end == bytes.size()) {
            ADD_FAILURE() << "unfinished sequence";
            return end;
        }
        const std::string parameters = bytes.substr(i + 2, end - i - 2);
        const char final = bytes[end];
        int first = 0;
        int second = 0;
        std::sscanf(parameters.c_str(), "%d;%d", &first, &second);
        if (final == 'H') {
            y_ = first - 1;
            x_ = second - 1;
            wrapOwed_ = false;
            EXPECT_TRUE(x_ >= 0 && x_ < width_ && y_ >= 0 && y_ < height_) << parameters;
        } else if (final == 'm') {
            // Colours change nothing the model checks.
        } else if (final == 'r') {
            top_ = parameters.empty() ? 0 : first - 1;
            bottom_ = parameters.empty() ? height_ - 1 : second - 1;
            x_ = y_ = 0;
        } else if (parameters == "?25" && (final == 'l' || final == 'h')) {
            visible_ = final == 'h';
        } else {
            ADD_FAILURE() << "unknown sequence CSI " << parameters << final;
        }
        return end + 1;
    }

    void lineFeed() {
        // The tty's output processing makes LF a CR LF.
        x_ = 0;
        wrapOwed_ = false;
        if (y_ != bottom_) {
            y_ = std::min(y_ + 1, height_ - 1);
            return;
        }
        for (int y = top_; y < bottom_; ++y) {
            for (int x = 0; x < width_; ++x) cells_[index(x, y)] = at(x, y + 1);
        }
        for (int x = 0; x < width_; ++x) cells_[index(x, bottom_)] = U' ';
    }

    std::size_t character(const std::string& bytes, std::size_t i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        EXPECT_FALSE(wrapOwed_) << "a glyph written past the right edge";
        cells_[index(x_, y_)] = c;
        if (x_ == width_ - 1) {
            wrapOwed_ = true;
        } else {
            ++x_;
        }
        return i + length;
    }

    int width_;
    int height_;
    std::vector<char32_t> cells_;
    int bottom_;  // the scrolling region's last row
    int top_ = 0;
    int x_ = 0;
    int y_ = 0;
    bool wrapOwed_ = false;
    bool visible_ = true;
};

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
