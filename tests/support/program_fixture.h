// A fresh simulated console for each test, and the program's state back at
// its start.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/platform-simulated.h"

/// The bytes with line ends, tabs, control and high bytes written as
/// escapes, for test traces.
std::string shown(const std::string& bytes);

/// Puts every piece of the program's run state back as it is at start-up.
void resetProgramState();

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(console);
        resetProgramState();
    }

    platform::SimulatedConsole console;
};
