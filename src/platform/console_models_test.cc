// The simulated console that the console routes are tested against, and the
// terminal screen that stands for the console on a POSIX terminal, keep
// their cells under the same rules (the screen cells). Each must hand every
// operation to them and report the answer: the same operations leave the
// same cells and cursor in both, and the terminal shows what the terminal
// screen holds.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform-simulated.h"
#include "platform/posix/codec/code_page_437.h"
#include "platform/posix/codec/terminal_screen.h"
#include "support/terminal_model.h"

namespace platform {
namespace {

constexpr int Width = 6;
constexpr int Height = 4;

// The array that writes take their cells from: larger than the screen, each
// cell with a character and an attribute of its own.
constexpr SHORT ArrayWidth = 8;
constexpr SHORT ArrayHeight = 5;

std::vector<CHAR_INFO> makeArray() {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(ArrayWidth * ArrayHeight));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].Char.AsciiChar = static_cast<char>('A' + i);
        cells[i].Attributes = static_cast<WORD>((i * 37) & 0xFF);
    }
    return cells;
}

const std::vector<CHAR_INFO> Array = makeArray();

CHAR_INFO cellOf(char character, WORD attribute) {
    CHAR_INFO c{};
    c.Char.AsciiChar = character;
    c.Attributes = attribute;
    return c;
}

/// One console operation, as both models take it.
struct Operation {
    enum Kind { Write, Scroll, FillCharacter, FillAttribute, Place, Visibility } kind;
    SMALL_RECT rect{};  ///< the region written, or the source scrolled
    COORD at{};         ///< the array origin, scroll destination, first cell filled or cursor
    DWORD length = 0;   ///< cells filled
    CHAR_INFO cell{};   ///< the scroll's fill cell, the fill's character or attribute
    bool visible = true;
};

Operation write(SMALL_RECT region, COORD origin) {
    return {Operation::Write, region, origin};
}
Operation scroll(SMALL_RECT source, COORD destination, WORD fillAttribute = 7) {
    return {Operation::Scroll, source, destination, 0, cellOf(' ', fillAttribute)};
}
Operation fillCharacter(char character, DWORD length, COORD first) {
    return {Operation::FillCharacter, {}, first, length, cellOf(character, 0)};
}
Operation fillAttribute(WORD attribute, DWORD length, COORD first) {
    return {Operation::FillAttribute, {}, first, length, cellOf(0, attribute)};
}
Operation place(COORD at) {
    return {Operation::Place, {}, at};
}
Operation show(bool visible) {
    return {Operation::Visibility, {}, {}, 0, {}, visible};
}

std::string shown(const SMALL_RECT& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) +
           "," + std::to_string(r.Bottom);
}

// Each model's answer: the region a write reports, whether a scroll or a
// placement was taken, how many cells a fill changed.
std::string apply(SimulatedConsole& console, const Operation& op) {
    const HANDLE out = SimulatedConsole::outputHandle;
    DWORD written = 0;
    switch (op.kind) {
        case Operation::Write: {
            SMALL_RECT region = op.rect;
            console.WriteConsoleOutputA(out, Array.data(), {ArrayWidth, ArrayHeight}, op.at,
                                        &region);
            return shown(region);
        }
        case Operation::Scroll:
            return std::to_string(
                console.ScrollConsoleScreenBufferA(out, &op.rect, nullptr, op.at, &op.cell) != 0);
        case Operation::FillCharacter:
            console.FillConsoleOutputCharacterA(out, op.cell.Char.AsciiChar, op.length, op.at,
                                                &written);
            return std::to_string(written);
        case Operation::FillAttribute:
            console.FillConsoleOutputAttribute(out, op.cell.Attributes, op.length, op.at, &written);
            return std::to_string(written);
        case Operation::Place:
            return std::to_string(console.SetConsoleCursorPosition(out, op.at) != 0);
        case Operation::Visibility: {
            const CONSOLE_CURSOR_INFO info{25, op.visible ? 1 : 0};
            console.SetConsoleCursorInfo(out, &info);
            return "";
        }
    }
    return "";
}

std::string apply(TerminalScreen& screen, const Operation& op, std::string& terminal) {
    switch (op.kind) {
        case Operation::Write: {
            SMALL_RECT region = op.rect;
            screen.write(Array.data(), {ArrayWidth, ArrayHeight}, op.at, region, terminal);
            return shown(region);
        }
        case Operation::Scroll:
            return std::to_string(screen.scroll(op.rect, nullptr, op.at, op.cell, terminal));
        case Operation::FillCharacter:
            return std::to_string(
                screen.fillCharacter(op.cell.Char.AsciiChar, op.length, op.at, terminal));
        case Operation::FillAttribute:
            return std::to_string(
                screen.fillAttribute(op.cell.Attributes, op.length, op.at, terminal));
        case Operation::Place: return std::to_string(screen.setCursor(op.at));
        case Operation::Visibility: screen.setCursorVisible(op.visible); return "";
    }
    return "";
}

// The bytes that show the operation go to the terminal, its cursor settled.
std::string apply(TerminalScreen& screen, const Operation& op, TerminalModel& display) {
    std::string terminal;
    std::string answer = apply(screen, op, terminal);
    screen.settle(terminal);
    display.take(terminal);
    return answer;
}

void expectSameScreen(SimulatedConsole& console, const TerminalScreen& screen,
                      const TerminalModel& display) {
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const CHAR_INFO& simulated = console.cell(x, y);
            const CHAR_INFO& terminal = screen.cell(x, y);
            EXPECT_EQ(simulated.Char.AsciiChar, terminal.Char.AsciiChar) << "at " << x << "," << y;
            EXPECT_EQ(simulated.Attributes, terminal.Attributes) << "at " << x << "," << y;
            const auto byte = static_cast<unsigned char>(terminal.Char.AsciiChar);
            EXPECT_EQ(display.at(x, y), cp437::glyph(byte)) << "shown at " << x << "," << y;
        }
    }
    EXPECT_EQ(console.cursor.X, screen.cursor().X);
    EXPECT_EQ(console.cursor.Y, screen.cursor().Y);
    EXPECT_EQ(console.cursorInfo.bVisible != 0, screen.cursorVisible());
    EXPECT_EQ(display.x(), screen.cursor().X);
    EXPECT_EQ(display.y(), screen.cursor().Y);
    EXPECT_EQ(display.visible(), screen.cursorVisible());
}

TEST(ConsoleModelsTest, TheSimulatedConsoleAndTheTerminalScreenAgreeOnEveryOperation) {
    struct Script {
        const char* what;
        std::vector<Operation> operations;
    };
    const std::vector<Script> scripts = {
        {"writes clipped at every edge and by the array",
         {write({-2, -1, 2, 1}, {1, 1}), write({4, 2, 9, 6}, {0, 0}), write({7, 0, 9, 1}, {0, 0}),
          write({0, 0, 5, 3}, {5, 3}), write({1, 1, 1, 1}, {7, 4})}},
        {"whole rows scrolled up, as the view scrolls",
         {scroll({0, 1, 5, 3}, {0, 0}), scroll({0, 2, 5, 3}, {0, 0}),
          scroll({0, 1, 5, 3}, {0, 0}, 0x1F), scroll({0, 2, 5, 3}, {0, 1}),
          scroll({0, 0, 5, 3}, {0, -4})}},
        {"rectangles moved every way, over each other and off the edges",
         {scroll({2, 0, 5, 3}, {0, 0}), scroll({0, 0, 4, 1}, {1, 0}), scroll({0, 0, 5, 2}, {0, 1}),
          scroll({1, 1, 3, 2}, {2, 2}, 0x4E), scroll({0, 0, 5, 3}, {-3, 2}),
          scroll({0, 0, 5, 3}, {4, -2}), scroll({-2, -1, 2, 1}, {2, 2}),
          scroll({6, 0, 8, 3}, {0, 0}), scroll({3, 3, 1, 1}, {0, 0})}},
        {"fills across rows, to the end of the screen and from outside it",
         {fillCharacter('x', 5, {4, 1}), fillCharacter('y', 1000, {2, 3}),
          fillCharacter('z', 0, {0, 0}), fillCharacter('w', 3, {6, 0}),
          fillCharacter('v', 3, {0, -1}), fillAttribute(0x2E, 9, {3, 2}),
          fillAttribute(0x70, 100, {0, 0}), fillAttribute(0x01, 2, {0, 4})}},
        {"the cursor placed inside and refused outside, hidden and shown",
         {place({5, 3}), place({6, 0}), place({0, 4}), place({-1, 0}), show(false), place({2, 1}),
          show(true), place({0, 0})}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        SimulatedConsole console(Width, Height);
        console.outputIsConsole = true;
        TerminalScreen screen(Width, Height, true);
        TerminalModel display(Width, Height);
        // Every cell different, so that a cell moved to the wrong place shows.
        const Operation cover = write({0, 0, Width - 1, Height - 1}, {1, 0});
        apply(console, cover);
        apply(screen, cover, display);
        for (std::size_t i = 0; i < script.operations.size(); ++i) {
            SCOPED_TRACE("after operation " + std::to_string(i + 1));
            const Operation& op = script.operations[i];
            EXPECT_EQ(apply(console, op), apply(screen, op, display));
            expectSameScreen(console, screen, display);
        }
    }
}

}  // namespace
}  // namespace platform
