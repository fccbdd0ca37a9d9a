// The program's run state, put back as it is at start-up between tests.
#pragma once

#include <string>

/// Puts every piece of the program's run state back as it is at start-up.
void resetProgramState();

/// The bytes with line ends, tabs, control and high bytes written as
/// escapes, for test traces.
std::string shown(const std::string& bytes);
