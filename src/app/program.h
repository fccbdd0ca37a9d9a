// The program as a whole: start-up, the recipe book, and the end sequence.
#pragma once

/// Settings made before the first question.
void startUp();

/// Prints the closing line, waits for a key, clears the screen and ends the
/// process with exit status 0. Without console input there is no key to wait
/// for and the screen is left as it is.
[[noreturn]] void endProgram();

/// Start-up, the recipe book, then the end sequence.
[[noreturn]] void runProgram();
