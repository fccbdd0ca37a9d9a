#include "dialogue/console_device.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/view.h"
#include "support/program_fixture.h"

namespace {

using Printing = ProgramTest;

TEST_F(Printing, EmptyTextWritesOnlyTheLineEndOrNothing) {
    printLine("");
    EXPECT_EQ(console.standardOutput, "\r\n");
    print("");
    EXPECT_EQ(console.standardOutput, "\r\n");
}

// The line end is a write of its own: a text whose write takes nothing is
// lost, but the line still ends.
TEST_F(Printing, ALostTextStillEndsItsLine) {
    printLine("abc");
    EXPECT_EQ(console.standardOutput, "abc\r\n");
    console.emptyWrites = 1;
    printLine("def");
    EXPECT_EQ(console.standardOutput, "abc\r\n\r\n");
}

// Pieces are joined into one text before they are written: one write, and
// the line end a write of its own, as for a text printed whole.
TEST_F(Printing, PiecesAreOneTextAndItsLineEnd) {
    printLine({"ab", "", "cd"});
    EXPECT_EQ(console.standardOutput, "abcd\r\n");
    console.emptyWrites = 1;
    printLine({"ef", "gh"});
    EXPECT_EQ(console.standardOutput, "abcd\r\n\r\n");
}

TEST_F(Printing, EveryWriteDiscardsThePushedBackBytes) {
    console.standardInput = "z";
    pushBackInputByte('a');
    print("");  // writes nothing, so discards nothing
    EXPECT_EQ(readInputByte(), 'a');
    pushBackInputByte('b');
    printLine("");
    EXPECT_EQ(readInputByte(), 'z');
    pushBackInputByte('c');
    print("q");
    EXPECT_EQ(readInputByte(), EndOfInput);
}

TEST_F(Printing, PushedBackBytesComeBackNewestFirst) {
    console.standardInput = "z";
    pushBackInputByte('a');
    pushBackInputByte('b');
    EXPECT_EQ(readInputByte(), 'b');
    EXPECT_EQ(readInputByte(), 'a');
    EXPECT_EQ(readInputByte(), 'z');
    EXPECT_EQ(readInputByte(), EndOfInput);
    EXPECT_EQ(readInputByte(), EndOfInput);
}

using ConsoleDevice = ProgramTest;

// Whichever use of the device comes first, Ctrl+C is a break from then on
// (processed input added), and the console's other input modes are kept.
TEST_F(ConsoleDevice, ConsoleInputGetsProcessedInputAtFirstUse) {
    struct FirstUse {
        const char* what;
        std::function<void()> use;
    };
    const std::vector<FirstUse> uses = {
        {"asking whether input is a console", [] { isConsoleInput(); }},
        {"printing", [] { printLine("abc"); }},
        {"reading a byte", [] { readInputByte(); }},
    };
    for (const FirstUse& first : uses) {
        SCOPED_TRACE(first.what);
        console = platform::SimulatedConsole{};
        resetProgramState();
        console.inputIsConsole = true;
        console.inputMode = 0x01F6;
        first.use();
        EXPECT_EQ(console.inputMode, 0x01F7u);
        EXPECT_TRUE(isConsoleInput());
        EXPECT_EQ(console.inputMode, 0x01F7u);
    }
}

TEST_F(ConsoleDevice, StreamInputModeIsLeftAlone) {
    EXPECT_FALSE(isConsoleInput());
    EXPECT_EQ(std::count(console.calls.begin(), console.calls.end(), "SetConsoleMode"), 0);
}

}  // namespace
