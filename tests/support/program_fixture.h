// A fresh simulated console for each test, and the program's state back at
// its start.
#pragma once

#include <gtest/gtest.h>

#include "platform/platform-simulated.h"
#include "support/program_state.h"

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(console);
        resetProgramState();
    }

    platform::SimulatedConsole console;
};
