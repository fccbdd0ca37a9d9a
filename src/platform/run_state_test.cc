#include "platform/run_state.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "console/view.h"
#include "dialogue/console_device.h"
#include "platform/platform-simulated.h"

namespace {

int ownResets = 0;
const RunStateReset ownReset{[] { ++ownResets; }};

TEST(RunState, TheResetRunsTheResetOfEveryModuleThatRegistered) {
    const int before = ownResets;
    resetRunState();
    EXPECT_EQ(ownResets, before + 1);
}

// A run that has set up every piece of state, then the reset: the next run
// on another console starts as the program does, with nothing carried over.
TEST(RunState, AfterTheResetANewRunSetsEverythingUpAgain) {
    platform::SimulatedConsole first(80, 25);
    first.inputIsConsole = true;
    first.outputIsConsole = true;
    first.standardInput = "a";
    platform::install(first);
    resetRunState();
    printLine("Soup");
    setWrapOwed(true);
    pollConsoleInput();
    ASSERT_TRUE(first.raiseCtrlEvent(platform::CTRL_CLOSE_EVENT));
    pushBackInputByte('z');
    ASSERT_TRUE(isKeyPending());

    platform::SimulatedConsole second(40, 10);
    second.inputIsConsole = true;
    second.outputIsConsole = true;
    second.standardInput = "b";
    platform::install(second);
    resetRunState();

    EXPECT_EQ(consoleSize().width, 40);
    EXPECT_EQ(viewRows().bottom, 10);
    EXPECT_FALSE(wrapOwed());
    EXPECT_FALSE(isKeyPending());
    EXPECT_EQ(second.ctrlHandlers.size(), 1u);
    EXPECT_EQ(readInputByte(), 'b');
}

}  // namespace
