#include "app/program.h"

#include <cstdlib>

#include "app/recipe_book.h"
#include "console/keyboard.h"
#include "console/view.h"
#include "dialogue/console_device.h"
#include "platform/platform.h"

void startUp() {
    platform::setFloatingPointEnvironment();
    registerDialogueCleanUp();
}

void endProgram() {
    printLine("Press any key to exit...");
    pauseOrKey(-1);
    // Without console input the wait has nothing to wait on and ends at
    // once: the screen keeps what was printed, or nobody would see it.
    if (isConsoleInput()) clearScreen(NoArgument);
    platform::current().exit(0);
    std::_Exit(0);  // not reached: exit does not return
}

void runProgram() {
    startUp();
    runRecipeBook();
    endProgram();
}
