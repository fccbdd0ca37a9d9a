#include "dialogue/console_device.h"

#include <algorithm>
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

TEST_F(Printing, TextAndLineEndAreTwoWrites) {
    printLine("abc");
    EXPECT_EQ(console.standardOutput, "abc\r\n");
    EXPECT_EQ(std::count(console.calls.begin(), console.calls.end(), "WriteFile"), 2);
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

TEST_F(ConsoleDevice, ConsoleInputGetsProcessedInputAtFirstUse) {
    console.inputIsConsole = true;
    console.inputMode = 0x01F6;
    EXPECT_TRUE(isConsoleInput());
    EXPECT_EQ(console.inputMode, 0x01F7u);
    const std::vector<std::string> firstCalls(console.calls.begin(), console.calls.begin() + 4);
    EXPECT_EQ(firstCalls, (std::vector<std::string>{"GetStdHandle", "GetStdHandle",
                                                    "GetConsoleMode", "SetConsoleMode"}));
}

TEST_F(ConsoleDevice, StreamInputModeIsLeftAlone) {
    EXPECT_FALSE(isConsoleInput());
    EXPECT_EQ(std::count(console.calls.begin(), console.calls.end(), "SetConsoleMode"), 0);
}

}  // namespace
