#include "platform/posix/console_signals.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <termios.h>
#include <unistd.h>

#include "platform/posix/terminal_restore.h"
#include "platform/posix/terminal_writer.h"

namespace platform {
namespace {

// A process started with signals ignored (a background job of a shell
// without job control ignores SIGINT and SIGQUIT, `trap '' TERM` ignores
// SIGTERM) keeps them ignored once the layer catches the console's signals
// and arranges the terminal's restore: each still does nothing at all.
TEST(ConsoleSignals, SignalsIgnoredAtTheStartStayIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr std::array<int, 5> ignored = {SIGINT, SIGTERM, SIGQUIT, SIGABRT, SIGTSTP};
    EXPECT_EXIT(
        {
            for (const int signal : ignored) std::signal(signal, SIG_IGN);
            console_signals::start();
            termios settings{};
            terminal_restore::save(STDIN_FILENO, settings, settings);
            for (const int signal : ignored) {
                struct sigaction action {};
                sigaction(signal, nullptr, &action);
                if (action.sa_handler != SIG_IGN) std::_Exit(10 + signal);
                raise(signal);
            }
            // Time for the layer's own thread to act on anything relayed.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A stop gives the terminal back and the process goes on afterwards: its
// writes must not come under the way out's time, which only an end begins.
TEST(TerminalRestore, OnlyAnEndBeginsTheWayOut) {
    terminal_restore::restore();
    EXPECT_EQ(TerminalWriter::current().wayOutTimeLeft(), -1);
    TerminalWriter::current().beginWayOut();
    const int left = TerminalWriter::current().wayOutTimeLeft();
    EXPECT_GT(left, 0);
    EXPECT_LE(left, TerminalWriter::WayOutTime.count());
}

}  // namespace
}  // namespace platform
