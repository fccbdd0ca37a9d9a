/*
 * Runs the program's end sequence against a simulated console and checks what is left on the
 * screen and which exit actions ran. The fixture fills the screen with a marker character, so that
 * printing and clearing both show in the cells. The simulated exit throws, which hands control and
 * the exit status back to the test. One test supplies a key from the sleep hook; the other leaves
 * console input off and expects neither a wait nor a clear.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "support/program_fixture.h"

namespace {

using platform::INPUT_RECORD;

INPUT_RECORD keyEvent(bool down) {
    INPUT_RECORD record{};
    record.EventType = platform::KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? 1 : 0;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'A';
    record.Event.KeyEvent.wVirtualScanCode = 0x1E;
    record.Event.KeyEvent.uChar.AsciiChar = 'a';
    return record;
}

class ProgramEndOnConsole : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        console.outputIsConsole = true;
        for (platform::CHAR_INFO& cell : console.cells) cell.Char.AsciiChar = 'x';
        // Column 12 of row 20: the closing line starts in the middle of a row, with markers on
        // both sides of it.
        console.cursor = platform::COORD{12, 20};
    }

    // Runs the end sequence after the start-up; the exit status.
    static int runEnd() {
        startUp();
        try {
            // The exception leaves endProgram before its std::_Exit, which would otherwise end the
            // test process itself.
            endProgram();
        } catch (const platform::SimulatedExit& exit) {
            return exit.status;
        }
        ADD_FAILURE() << "the end sequence returned";
        return -1;
    }

    bool screenIsBlank() {
        return std::all_of(console.cells.begin(), console.cells.end(),
                           [](const platform::CHAR_INFO& c) { return c.Char.AsciiChar == ' '; });
    }

    std::vector<std::string> callsAfterExit() {
        const auto exit = std::find(console.calls.begin(), console.calls.end(), "exit");
        // Steps over the "exit" entry itself; if there is none, nothing is added to the end
        // iterator and the result is empty.
        return std::vector<std::string>(exit + (exit != console.calls.end()), console.calls.end());
    }
};

TEST_F(ProgramEndOnConsole, WaitsForAKeyThenClearsTheScreenAndExitsWithZero) {
    console.inputIsConsole = true;
    // Called while the end sequence waits, so the screen is checked during the wait and the key
    // arrives only once the clock reads 1000.
    console.onSleep = [this] {
        EXPECT_FALSE(console.calls.empty() || screenIsBlank()) << "cleared before the key";
        if (console.clock == 1000) {
            console.pendingInput.push_back(keyEvent(true));
            console.pendingInput.push_back(keyEvent(false));
        }
    };
    EXPECT_EQ(runEnd(), 0);
    EXPECT_EQ(console.clock, 1000u) << "the wait ends at the first check after the key";
    EXPECT_TRUE(screenIsBlank());
    EXPECT_EQ(console.cursor.X, 0);
    EXPECT_EQ(console.cursor.Y, 0);
    // The break handler, installed at the first poll after the start-up, is
    // removed first among the exit actions.
    EXPECT_TRUE(console.ctrlHandlers.empty());
    const std::vector<std::string> expected = {"exit action 2", "SetConsoleCtrlHandler",
                                               "exit action 1"};
    EXPECT_EQ(callsAfterExit(), expected);
    EXPECT_TRUE(isKeyPending()) << "the key that ends the wait stays queued";
}

TEST_F(ProgramEndOnConsole, WithoutConsoleInputTheScreenKeepsWhatWasPrinted) {
    EXPECT_EQ(runEnd(), 0);
    EXPECT_EQ(console.clock, 0u) << "no wait";
    // 12 markers, the 24 characters of the closing line and 44 markers make up the 80 columns.
    EXPECT_EQ(console.rowText(20), "xxxxxxxxxxxxPress any key to exit..." + std::string(44, 'x'));
    EXPECT_EQ(console.rowText(0), std::string(80, 'x'));
    EXPECT_EQ(console.cursor.X, 0);
    EXPECT_EQ(console.cursor.Y, 21);
    EXPECT_TRUE(console.ctrlHandlers.empty());
}

}  // namespace
