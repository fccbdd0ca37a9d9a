#include "platform/posix/platform-posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "app/recipe_book.h"
#include "platform/output_buffer.h"
#include "platform/posix/codec/terminal_screen.h"
#include "platform/posix/terminal_output.h"
#include "platform/posix/terminal_writer.h"
#include "support/program_state.h"
#include "support/terminal_model.h"

namespace platform {
namespace {

/// A pseudo-terminal: the program gets the terminal side, the test plays
/// the terminal emulator on the other.
class PseudoTerminal {
public:
    PseudoTerminal() {
        // POSIX names no other flags for posix_openpt.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        grantpt(master_);
        unlockpt(master_);
        // ptsname's name is copied at once, and the tests run one at a time.
        const char* name = ptsname(master_);  // NOLINT(concurrency-mt-unsafe)
        if (name != nullptr) name_ = name;
        terminal_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(terminal_, 0);
        resize(40, 12);
    }
    ~PseudoTerminal() {
        close(terminal_);
        if (master_ >= 0) close(master_);
    }

    /// The terminal side and the name to open it by.
    int fd() const { return terminal_; }
    const std::string& name() const { return name_; }

    // Not const: it changes the terminal.
    void resize(int columns, int rows) {  // NOLINT(readability-make-member-function-const)
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }

    /// A new size, and the window-size signal that the terminal's foreground
    /// processes get; true once the layer has taken on the new width.
    bool resize(Platform& posix, int columns, int rows) {
        resize(columns, rows);
        kill(getpid(), SIGWINCH);
        const HANDLE out = posix.GetStdHandle(STD_OUTPUT_HANDLE);
        for (int i = 0; i < 2000; ++i) {
            CONSOLE_SCREEN_BUFFER_INFO info{};
            posix.GetConsoleScreenBufferInfo(out, &info);
            if (info.dwSize.X == std::clamp(columns, 2, TerminalScreen::MaxColumns)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    /// Keys typed, or a terminal's answer.
    // Not const: it types on the terminal.
    void type(std::string_view bytes) {  // NOLINT(readability-make-member-function-const)
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    /// What reached the terminal since the last look.
    std::string shown() {
        std::string bytes;
        pollfd ready{master_, POLLIN, 0};
        char buffer[4096];
        while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }

    /// The next count bytes that reach the terminal, waiting a second at most
    /// for each: the echo of typed keys comes when the line discipline gets
    /// to them, not at the write. A wait a signal handler cut short (the
    /// layer's own, at a continue) goes on for the rest of its second.
    std::string awaitShown(std::size_t count) {
        using Clock = std::chrono::steady_clock;
        std::string bytes;
        auto deadline = Clock::now() + std::chrono::seconds(1);
        while (bytes.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            pollfd ready{master_, POLLIN, 0};
            const int polled = poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR) continue;
            char byte = 0;
            if (polled != 1 || read(master_, &byte, 1) != 1) break;
            bytes += byte;
            deadline = Clock::now() + std::chrono::seconds(1);
        }
        return bytes;
    }

    /// The terminal emulator goes away.
    void hangUp() {
        close(master_);
        master_ = -1;
    }

    termios settings() const {
        termios now{};
        tcgetattr(terminal_, &now);
        return now;
    }

private:
    int master_ = -1;
    int terminal_ = -1;
    std::string name_;
};

// The terminal asked to send Alt as an Esc before the key, its choice saved
// first; and its choice put back.
constexpr std::string_view AltAsEscape = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view AltAsBefore = "\x1b[?1036r";
// The screen given back: default colours and a visible cursor.
constexpr std::string_view ScreenReset = "\x1b[0m\x1b[?25h";

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

/// An environment variable set for one test, or unset for it (a null
/// value). The tests run one at a time, and the layer's thread reads no
/// environment.
// NOLINTBEGIN(concurrency-mt-unsafe)
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};
// NOLINTEND(concurrency-mt-unsafe)

class PosixConsoleTest : public ::testing::Test {
protected:
    /// The platform with the pseudo-terminal as standard input and output
    /// (two descriptors, so that the two handles differ).
    std::unique_ptr<Platform> overTerminal() {
        if (output_ >= 0) close(output_);
        output_ = dup(pty.fd());
        auto posix = createPosixPlatform(pty.fd(), output_);
        in = posix->GetStdHandle(STD_INPUT_HANDLE);
        out = posix->GetStdHandle(STD_OUTPUT_HANDLE);
        return posix;
    }
    ~PosixConsoleTest() override {
        if (output_ >= 0) close(output_);
    }

    static char keyOf(const INPUT_RECORD& record) { return record.Event.KeyEvent.uChar.AsciiChar; }

    ScopedVariable term{"TERM", "xterm-256color"};
    ScopedVariable locale{"LC_ALL", "C.UTF-8"};
    PseudoTerminal pty;
    HANDLE in = nullptr;
    HANDLE out = nullptr;

private:
    int output_ = -1;
};

TEST_F(PosixConsoleTest, AnInputTerminalIsAConsoleInKeyModeUntilTheLayerIsDone) {
    const termios before = pty.settings();
    pty.type("ab");  // typed before the program looks
    ASSERT_EQ(pty.awaitShown(2), "ab") << "the echo of the keys typed before";
    {
        const auto posix = overTerminal();
        DWORD mode = 0;
        ASSERT_TRUE(posix->GetConsoleMode(in, &mode));
        EXPECT_TRUE(mode & ENABLE_PROCESSED_INPUT);
        EXPECT_FALSE(posix->inputNeverConsole());
        const termios keys = pty.settings();
        EXPECT_EQ(keys.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
        EXPECT_NE(keys.c_lflag & ISIG, 0u);
        EXPECT_EQ(keys.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ(keys.c_cc[VSUSP], _POSIX_VDISABLE);
        EXPECT_EQ(keys.c_cc[VQUIT], _POSIX_VDISABLE);
        EXPECT_EQ(keys.c_oflag, before.c_oflag);
        // Alt with a key comes as an Esc before it, the terminal's own
        // choice saved first.
        EXPECT_EQ(pty.shown(), AltAsEscape);

        // What was typed before is kept; a peek leaves it, a read takes it.
        INPUT_RECORD records[4]{};
        DWORD count = 0;
        ASSERT_TRUE(posix->PeekConsoleInputA(in, records, 4, &count));
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(keyOf(records[0]), 'a');
        EXPECT_EQ(keyOf(records[1]), 'b');
        ASSERT_TRUE(posix->ReadConsoleInputA(in, records, 1, &count));
        EXPECT_EQ(keyOf(records[0]), 'a');
        ASSERT_TRUE(posix->PeekConsoleInputA(in, records, 4, &count));
        EXPECT_EQ(count, 1u);

        // Without processed input, Ctrl+C is a key.
        ASSERT_TRUE(posix->SetConsoleMode(in, mode & ~ENABLE_PROCESSED_INPUT));
        EXPECT_EQ(pty.settings().c_lflag & ISIG, 0u);
        pty.type("\x03");
        ASSERT_TRUE(posix->ReadConsoleInputA(in, records, 4, &count));
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(keyOf(records[1]), '\x03');
        EXPECT_EQ(records[1].Event.KeyEvent.wVirtualKeyCode, 'C');
    }
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    EXPECT_EQ(pty.shown(), AltAsBefore);
}

// A paste longer than the layer reads ahead: the rest stays in the terminal
// until the keys before it are read, and every key arrives in order.
TEST_F(PosixConsoleTest, KeysBeyondTheReadAheadStayInTheTerminal) {
    const auto posix = overTerminal();
    DWORD mode = 0;
    ASSERT_TRUE(posix->GetConsoleMode(in, &mode));
    std::string pasted;
    for (int i = 0; i < 3000; ++i) pasted += static_cast<char>('a' + i % 26);
    pty.type(pasted);
    // The terminal hands typed bytes on a moment later: wait until all are there.
    int waiting = 0;
    for (int i = 0; i < 1000 && waiting < 3000; ++i) {
        ioctl(pty.fd(), FIONREAD, &waiting);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<INPUT_RECORD> records(pasted.size());
    DWORD count = 0;
    ASSERT_TRUE(posix->PeekConsoleInputA(in, records.data(), 3000, &count));
    EXPECT_EQ(count, 512u);
    std::string keys;
    while (keys.size() < pasted.size()) {
        ASSERT_TRUE(posix->ReadConsoleInputA(in, records.data(), 100, &count));
        for (DWORD i = 0; i < count; ++i) keys += keyOf(records[i]);
    }
    EXPECT_EQ(keys, pasted);
}

TEST_F(PosixConsoleTest, TheScreenIsTheTerminalsSize) {
    pty.resize(40, 12);
    const auto posix = overTerminal();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(posix->GetConsoleScreenBufferInfo(out, &info));
    EXPECT_EQ(info.dwSize.X, 40);
    EXPECT_EQ(info.dwSize.Y, 12);
    EXPECT_EQ(info.srWindow.Left, 0);
    EXPECT_EQ(info.srWindow.Top, 0);
    EXPECT_EQ(info.srWindow.Right, 39);
    EXPECT_EQ(info.srWindow.Bottom, 11);
    EXPECT_EQ(info.wAttributes, 7);

    // A new size is seen at the next look, the cells kept top-left; a
    // shorter terminal keeps the rows around the cursor.
    ASSERT_TRUE(posix->SetConsoleCursorPosition(out, COORD{8, 4}));
    CHAR_INFO cell{};
    cell.Char.AsciiChar = 'q';
    cell.Attributes = 7;
    SMALL_RECT region{2, 1, 2, 1};
    ASSERT_TRUE(posix->WriteConsoleOutputA(out, &cell, COORD{1, 1}, COORD{0, 0}, &region));
    posix->Sleep(0);
    pty.shown();
    ASSERT_TRUE(pty.resize(*posix, 30, 10));
    ASSERT_TRUE(posix->GetConsoleScreenBufferInfo(out, &info));
    EXPECT_EQ(info.dwSize.X, 30);
    EXPECT_EQ(info.dwSize.Y, 12);
    EXPECT_EQ(info.dwCursorPosition.X, 8);
    posix->Sleep(0);
    EXPECT_NE(pty.shown().find("\x1b[2;1H\x1b[0m  q"), std::string::npos);
}

// Every cursor placement in the bytes, as "row;column".
std::vector<std::string> placements(const std::string& bytes) {
    std::vector<std::string> found;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && bytes[end] == 'H') {
            found.push_back(bytes.substr(at + 2, end - at - 2));
        }
    }
    return found;
}

TEST_F(PosixConsoleTest, FromOneCellUpTheScreenStaysDrawable) {
    const auto posix = overTerminal();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(posix->GetConsoleScreenBufferInfo(out, &info));
    CHAR_INFO cell{};
    cell.Char.AsciiChar = 'q';
    cell.Attributes = 7;
    SMALL_RECT region{3, 11, 3, 11};
    ASSERT_TRUE(posix->WriteConsoleOutputA(out, &cell, COORD{1, 1}, COORD{0, 0}, &region));
    posix->Sleep(0);
    // The terminal at this size; it keeps what it shows while it is one
    // cell, as a terminal may, so that what the program draws later must
    // draw over it.
    TerminalModel terminal(40, 12);
    terminal.take(pty.shown());
    EXPECT_EQ(terminal.row(11), U"   q");

    // One cell: the buffer keeps its rows and two columns, a console still,
    // and the terminal shows the cursor's cell, wherever the program writes.
    ASSERT_TRUE(pty.resize(*posix, 1, 1));
    ASSERT_TRUE(posix->GetConsoleScreenBufferInfo(out, &info));
    EXPECT_EQ(info.dwSize.X, 2);
    EXPECT_EQ(info.dwSize.Y, 12);
    region = SMALL_RECT{0, 5, 1, 5};
    const CHAR_INFO cells[2] = {cell, cell};
    ASSERT_TRUE(posix->WriteConsoleOutputA(out, cells, COORD{2, 1}, COORD{0, 0}, &region));
    ASSERT_TRUE(posix->SetConsoleCursorPosition(out, COORD{1, 5}));
    posix->Sleep(0);
    const std::string drawnSmall = pty.shown();
    for (const std::string& at : placements(drawnSmall)) EXPECT_EQ(at, "1;1");
    TerminalModel oneCell(1, 1);
    oneCell.take(drawnSmall);
    EXPECT_EQ(oneCell.at(0, 0), U'q') << "the first cell of the cursor's row";

    // Back at its size, the terminal shows what the program drew: the row
    // written while it was one cell, and the first row with the cell that
    // the narrow buffer cut gone.
    ASSERT_TRUE(pty.resize(*posix, 40, 12));
    posix->Sleep(0);
    const std::string shown = pty.shown();
    EXPECT_NE(shown.find("\x1b[6;1H\x1b[0mqq "), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("\x1b[6;2H")) << shown;
    terminal.take(shown);
    EXPECT_EQ(terminal.row(5), U"qq");
    EXPECT_EQ(terminal.row(11), U"");
    EXPECT_EQ(terminal.x(), 1);
    EXPECT_EQ(terminal.y(), 5);
}

// A narrower terminal leaves the cursor right of the new edge, where the
// screen writer's next text goes on at the start of the next row.
TEST_F(PosixConsoleTest, ANarrowerTerminalLeavesTheCursorPastItsEdge) {
    const auto posix = overTerminal();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(posix->SetConsoleCursorPosition(out, COORD{30, 2}));
    ASSERT_TRUE(pty.resize(*posix, 20, 12));
    ASSERT_TRUE(posix->GetConsoleScreenBufferInfo(out, &info));
    EXPECT_EQ(info.dwCursorPosition.X, 30);
    EXPECT_EQ(info.dwCursorPosition.Y, 2);
    // The terminal's own cursor stays inside it: the rows the program's
    // cursor stood on are drawn again from their first column, and the
    // cursor ends in the last one.
    posix->Sleep(0);
    const std::vector<std::string> shown = placements(pty.shown());
    for (const std::string& at : shown) {
        EXPECT_LE(std::stoi(at.substr(at.find(';') + 1)), 20) << at;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "3;20");
}

// Where the cursor starts, and whether the terminal was asked, as a program
// started on the pseudo-terminal finds it: the terminal is the controlling
// terminal of a process of its own, which has it in the foreground, with
// standard input the terminal, or a pipe when `filtered`.
struct StartingCursor {
    COORD cursor{-1, -1};
    bool asked = false;
    std::string keys;  // the keys standard input holds after the start
};

StartingCursor startOnOwnTerminal(PseudoTerminal& pty, bool filtered) {
    int results[2];
    int filter[2];
    EXPECT_EQ(pipe(results), 0);
    EXPECT_EQ(pipe(filter), 0);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int terminal = open(pty.name().c_str(), O_RDWR);  // now the controlling one
        const int input = filtered ? filter[0] : dup(terminal);
        StartingCursor found;
        {
            const auto posix = createPosixPlatform(input, terminal);
            CONSOLE_SCREEN_BUFFER_INFO info{};
            posix->GetConsoleScreenBufferInfo(posix->GetStdHandle(STD_OUTPUT_HANDLE), &info);
            found.cursor = info.dwCursorPosition;
            INPUT_RECORD records[8]{};
            DWORD count = 0;
            posix->PeekConsoleInputA(posix->GetStdHandle(STD_INPUT_HANDLE), records, 8, &count);
            for (DWORD i = 0; i < count; ++i)
                found.keys += records[i].Event.KeyEvent.uChar.AsciiChar;
        }
        const int at[2] = {found.cursor.X, found.cursor.Y};
        [[maybe_unused]] const ssize_t sent = write(results[1], at, sizeof at);
        [[maybe_unused]] const ssize_t keys =
            write(results[1], found.keys.data(), found.keys.size());
        std::_Exit(0);
    }
    close(results[1]);
    close(filter[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    StartingCursor found;
    int at[2] = {-1, -1};
    EXPECT_EQ(read(results[0], at, sizeof at), static_cast<ssize_t>(sizeof at));
    found.cursor = COORD{static_cast<SHORT>(at[0]), static_cast<SHORT>(at[1])};
    char keys[8];
    const ssize_t count = read(results[0], keys, sizeof keys);
    if (count > 0) found.keys.assign(keys, static_cast<std::size_t>(count));
    found.asked = pty.shown().find("\x1b[6n") != std::string::npos;
    close(results[0]);
    close(filter[1]);
    return found;
}

TEST_F(PosixConsoleTest, TheCursorStartsWhereTheOwnTerminalReported) {
    pty.resize(40, 12);
    // A key typed before the terminal's answer to the question stays a key.
    pty.type("x\x1b[5;9R");
    const StartingCursor found = startOnOwnTerminal(pty, false);
    EXPECT_TRUE(found.asked);
    EXPECT_EQ(found.cursor.X, 8);
    EXPECT_EQ(found.cursor.Y, 4);
    EXPECT_EQ(found.keys, "x");
}

// The answer comes on the terminal's input: where the program does not read
// that itself, the terminal is not asked, so that no answer can end up in
// another reader's input, and the cursor starts on the bottom row.
TEST_F(PosixConsoleTest, ATerminalThatOthersReadIsNotAsked) {
    pty.resize(50, 20);
    {
        SCOPED_TRACE("standard input a pipe from a filter reading the terminal");
        const StartingCursor found = startOnOwnTerminal(pty, true);
        EXPECT_FALSE(found.asked);
        EXPECT_EQ(found.cursor.X, 0);
        EXPECT_EQ(found.cursor.Y, 19);
    }
    {
        SCOPED_TRACE("a terminal that is not the program's controlling terminal");
        const auto posix = overTerminal();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ASSERT_TRUE(posix->GetConsoleScreenBufferInfo(out, &info));
        EXPECT_FALSE(pty.shown().find("\x1b[6n") != std::string::npos);
        EXPECT_EQ(info.dwCursorPosition.X, 0);
        EXPECT_EQ(info.dwCursorPosition.Y, 19);
    }
}

TEST_F(PosixConsoleTest, TextWrittenToTheConsoleReachesItAsGlyphs) {
    const auto posix = overTerminal();
    const std::string text = "a\x1b[2Jb\x01\x7f\xc8\t\n";
    DWORD written = 0;
    ASSERT_TRUE(posix->WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written));
    EXPECT_EQ(written, text.size());
    // The line feed reaches the terminal through its own output processing.
    EXPECT_EQ(pty.shown(), "a\u2190[2Jb\u263a\u2302\u255a\t\r\n");
}

// A layer done with the screen gives the terminal what is still drawn and
// not written, then its default colours and a visible cursor, and last its
// own choice for Alt.
TEST_F(PosixConsoleTest, ALayerDoneGivesTheScreenBackAfterWhatItDrew) {
    {
        const auto posix = overTerminal();
        const CONSOLE_CURSOR_INFO hidden{25, 0};
        ASSERT_TRUE(posix->SetConsoleCursorInfo(out, &hidden));
        EXPECT_EQ(pty.shown(), AltAsEscape) << "the hidden cursor is gathered";
    }
    const std::string shown = pty.shown();
    EXPECT_TRUE(shown.starts_with("\x1b[?25l")) << shown;
    EXPECT_TRUE(shown.ends_with(std::string(ScreenReset) + std::string(AltAsBefore))) << shown;
}

// A terminal whose TERM is dumb, empty or unset is no console, and it is
// shown a text as a console shows it all the same, written by WriteFile or
// into the layer's gathering: escape sequences, SO/SI and the 8-bit CSI byte
// as their glyphs, code page 437 in UTF-8 or as "?" by the locale; line ends
// and the bell keep their effect.
TEST_F(PosixConsoleTest, ADumbTerminalIsNoConsoleAndNoTextDrivesIt) {
    const std::string hostile =
        "\x1b]0;title\x07\x1b[2J\x1b[?1049h\x0e\x0f\x9b"
        "31mCaf\x82\r\n";
    const std::string utf8 =
        "\u2190]0;title\x07\u2190[2J\u2190[?1049h\u266b\u263c\u00a2"
        "31mCaf\u00e9\r\n";
    const std::string ascii = "?]0;title\x07?[2J?[?1049h???31mCaf?\r\n";
    struct Case {
        const char* term;
        const char* locale;
        const std::string& shown;
    };
    const Case cases[] = {
        {"dumb", "C.UTF-8", utf8},
        {"", "C.UTF-8", utf8},
        {nullptr, "C.UTF-8", utf8},
        {"dumb", "C", ascii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term == nullptr ? "TERM unset" : std::string("TERM=") + c.term);
        ScopedVariable terminalKind("TERM", c.term);
        ScopedVariable characters("LC_ALL", c.locale);
        const auto posix = overTerminal();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        EXPECT_FALSE(posix->GetConsoleScreenBufferInfo(out, &info));
        DWORD mode = 0;
        EXPECT_FALSE(posix->GetConsoleMode(out, &mode));
        // The keyboard is the console's all the same, and is sent nothing.
        EXPECT_TRUE(posix->GetConsoleMode(in, &mode));
        DWORD written = 0;
        ASSERT_TRUE(
            posix->WriteFile(out, hostile.data(), static_cast<DWORD>(hostile.size()), &written));
        EXPECT_EQ(written, hostile.size());
        OutputBuffer* const gathered = posix->gatheredOutput();
        ASSERT_NE(gathered, nullptr);
        gathered->write(hostile.data(), hostile.size());
        posix->Sleep(0);
        // The line feed reaches the terminal through its own output processing.
        const std::string once = c.shown.substr(0, c.shown.size() - 2) + "\r\r\n";
        EXPECT_EQ(pty.shown(), once + once);
    }
}

// The recipe book over the terminal, its dialogue on a thread of its own
// while the test types. What each step drew goes out in one write, with no
// read of the terminal's size.
TEST_F(PosixConsoleTest, EachStepOfTheDialogueIsOneWrite) {
    pty.resize(80, 25);
    const auto posix = overTerminal();
    // The terminals set up here, on the thread that owns the process's
    // signal stack.
    DWORD mode = 0;
    posix->GetConsoleMode(in, &mode);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    posix->GetConsoleScreenBufferInfo(out, &info);
    // The dialogue starts at the top-left, where a terminal that is asked
    // reports the cursor of a fresh screen.
    posix->SetConsoleCursorPosition(out, COORD{0, 0});
    install(*posix);
    resetProgramState();
    std::thread dialogue(runRecipeBook);

    std::string screen;
    // Waits until the terminal has shown `text` since the last step, and a
    // little longer, for anything the step might still send.
    const auto awaitShown = [&](std::string_view text) {
        for (int i = 0; i < 5000 && screen.find(text) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            screen += pty.shown();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        screen += pty.shown();
        EXPECT_NE(screen.find(text), std::string::npos) << text;
    };
    struct Step {
        std::string_view keys;
        std::string_view shows;  // the end of what the step shows
        std::size_t bytes;       // how many bytes it takes
    };
    const Step steps[] = {
        {"", "? ", 0},
        // A typed character at the end of the reply: itself and nothing else.
        {"1", "1", 1},
        // The line end, the next question and its marker.
        {"\r", "Recipe #1\x1b[4;1HRecipe name?\x1b[5;1H? ", 41},
        {"S", "S", 1},
        {"oup\r1\rflour\r2\rcups\rMix.\r", "Press 0 to exit.", 0},
        // The card, and the next question with its marker.
        {"1\r", "Press 0 to exit.", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.keys));
        screen.clear();
        const TerminalTraffic before = TerminalWriter::current().traffic();
        pty.type(step.keys);
        awaitShown(step.shows);
        const TerminalTraffic after = TerminalWriter::current().traffic();
        EXPECT_TRUE(screen.ends_with("? ") || step.keys.size() == 1) << shown(screen);
        if (step.keys.empty()) continue;  // the program's start
        if (step.keys.size() <= 2) {
            EXPECT_EQ(after.writes - before.writes, step.keys.empty() ? 0u : 1u) << shown(screen);
        }
        if (step.bytes != 0) {
            EXPECT_EQ(after.bytes - before.bytes, step.bytes) << shown(screen);
        }
        EXPECT_EQ(after.sizeReads, before.sizeReads);
    }
    pty.type("0\r");
    dialogue.join();
    resetProgramState();
}

// Standard output that is no console is gathered, and everything written is
// out before the program may wait: before a read of standard input that has
// to ask the system, before a sleep, and at exit.
TEST(PosixStreams, InputFoundToBeNoConsoleStaysNoneWithoutAsking) {
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    auto posix = createPosixPlatform(input[0], output[1]);
    const HANDLE in = posix->GetStdHandle(STD_INPUT_HANDLE);
    EXPECT_FALSE(posix->inputNeverConsole());  // not looked at yet
    DWORD mode = 0;
    EXPECT_FALSE(posix->GetConsoleMode(in, &mode));
    EXPECT_TRUE(posix->inputNeverConsole());
    EXPECT_FALSE(posix->GetConsoleMode(in, &mode));
    for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
}

TEST(PosixStreams, GatheredOutputIsOutBeforeEveryWait) {
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    auto posix = createPosixPlatform(input[0], output[1]);
    const HANDLE out = posix->GetStdHandle(STD_OUTPUT_HANDLE);
    auto shown = [&] {
        std::string bytes;
        char buffer[256];
        for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    };

    DWORD written = 0;
    ASSERT_TRUE(posix->WriteFile(out, "Recipe name?", 12, &written));
    ASSERT_TRUE(posix->WriteFile(out, "\r\n", 2, &written));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(shown(), "") << "gathered, not yet written";

    // The first byte needs a read, which may wait: the question goes first.
    ASSERT_EQ(write(input[1], "ab", 2), 2);
    unsigned char byte = 0;
    ASSERT_EQ(posix->fread(&byte, 1, 1), 1u);
    EXPECT_EQ(shown(), "Recipe name?\r\n");

    // The second byte was read with the first: no wait, nothing handed on.
    ASSERT_TRUE(posix->WriteFile(out, "x", 1, &written));
    ASSERT_EQ(posix->fread(&byte, 1, 1), 1u);
    EXPECT_EQ(byte, 'b');
    EXPECT_EQ(shown(), "");
    posix->Sleep(0);
    EXPECT_EQ(shown(), "x");
    for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
}

// A signal a test raises acts whatever the process was started with: a
// shell that starts the tests in the background ignores SIGINT and SIGQUIT,
// and the layer rightly keeps an ignore it inherits.
void takeDefaultAction(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

std::atomic<int> handlerCalls{0};
std::atomic<DWORD> handledType{99};
std::atomic<bool> onMainThread{true};
std::thread::id mainThread;

BOOL recordingHandler(DWORD type) {
    handledType = type;
    onMainThread = std::this_thread::get_id() == mainThread;
    ++handlerCalls;
    return 1;
}

// In a process of its own, so that the layer starts with SIGINT at its
// default action, however the tests were started; the status tells what the
// handler saw.
TEST_F(PosixConsoleTest, CtrlCReachesTheHandlerOnTheLayersOwnThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            takeDefaultAction(SIGINT);
            const auto posix = overTerminal();
            mainThread = std::this_thread::get_id();
            // The terminal taken as the console starts the signals.
            DWORD mode = 0;
            if (!posix->GetConsoleMode(in, &mode)) std::_Exit(7);
            if (!posix->SetConsoleCtrlHandler(recordingHandler, 1)) std::_Exit(1);
            raise(SIGINT);
            for (int i = 0; i < 5000 && handlerCalls == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (handlerCalls != 1) std::_Exit(2);
            if (handledType != CTRL_C_EVENT) std::_Exit(3);
            if (onMainThread) std::_Exit(4);
            if (!posix->SetConsoleCtrlHandler(recordingHandler, 0)) std::_Exit(5);
            if (posix->SetConsoleCtrlHandler(recordingHandler, 0)) std::_Exit(6);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

BOOL refusingHandler(DWORD /*type*/) {
    return 0;
}

// In a process of its own: the terminal by its name as standard input and
// output, in key mode with the cursor hidden and a cell drawn on its third
// row, then the signal. A process the signal does not end is ended by the
// alarm, which the test's check of the ending then reports.
[[noreturn]] void endBy(const std::string& terminal, int signal, PHANDLER_ROUTINE handler) {
    // A sanitizer's own handler of crashes stays: it reports the crash the
    // layer hands on to it (crashesReported, below).
    if (signal != SIGSEGV) takeDefaultAction(signal);
    takeDefaultAction(SIGALRM);
    alarm(10);
    const int input = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const int output = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const auto posix = createPosixPlatform(input, output);
    DWORD mode = 0;
    posix->GetConsoleMode(posix->GetStdHandle(STD_INPUT_HANDLE), &mode);
    const HANDLE out = posix->GetStdHandle(STD_OUTPUT_HANDLE);
    const CONSOLE_CURSOR_INFO hidden{25, 0};
    posix->SetConsoleCursorInfo(out, &hidden);
    CHAR_INFO cell{};
    cell.Char.AsciiChar = 'x';
    cell.Attributes = 7;
    SMALL_RECT region{0, 2, 0, 2};
    posix->WriteConsoleOutputA(out, &cell, COORD{1, 1}, COORD{0, 0}, &region);
    if (handler != nullptr) posix->SetConsoleCtrlHandler(handler, 1);
    if (signal == SIGABRT) std::abort();
    raise(signal);
    for (;;) pause();
}

// Whether a sanitizer catches crashes before the layer does: the layer then
// hands a crash on to it, and it reports and exits instead of the signal's
// default action.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool crashesReported = true;
#elif defined(__has_feature)
constexpr bool crashesReported =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool crashesReported = false;
#endif

/// Ended by the signal, as the shell sees it.
struct EndedBy {
    int signal;
    bool operator()(int status) const {
        if (signal == SIGSEGV && crashesReported)
            return WIFEXITED(status) && WEXITSTATUS(status) != 0;
        return WIFSIGNALED(status) && WTERMSIG(status) == signal;
    }
};

TEST_F(PosixConsoleTest, TheTerminalIsGivenBackHoweverTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Ending {
        int signal;
        PHANDLER_ROUTINE handler;
    };
    const Ending endings[] = {
        {SIGINT, nullptr},            // Ctrl+C before any handler
        {SIGINT, refusingHandler},    // Ctrl+C left to the default
        {SIGTERM, recordingHandler},  // a shut-down ends the process even when handled
        {SIGHUP, recordingHandler},   // and so does the terminal closing
        {SIGSEGV, nullptr},          {SIGABRT, nullptr},
    };
    // The process that ends starts this test anew, with a terminal of its
    // own: it is told the name of this one. The tests run one at a time, and
    // the layer's thread reads no environment.
    // NOLINTBEGIN(concurrency-mt-unsafe)
    setenv("RECIPE_BOOK_TEST_TERMINAL", pty.name().c_str(), 0);
    const char* const named = std::getenv("RECIPE_BOOK_TEST_TERMINAL");
    // NOLINTEND(concurrency-mt-unsafe)
    ASSERT_NE(named, nullptr);
    const std::string terminal = named;
    const termios before = pty.settings();
    for (const Ending& ending : endings) {
        // The signal's name is copied at once, and the tests run one at a time.
        SCOPED_TRACE(strsignal(ending.signal));  // NOLINT(concurrency-mt-unsafe)
        EXPECT_EXIT(endBy(terminal, ending.signal, ending.handler), EndedBy{ending.signal}, "");
        EXPECT_TRUE(sameSettings(pty.settings(), before));
        const std::string shown = pty.shown();
        // What was drawn is on the screen before the terminal is given back.
        EXPECT_NE(shown.find("\x1b[3;1H\x1b[0mx"), std::string::npos) << shown;
        // The terminal's choice for Alt, changed first, is put back last.
        EXPECT_TRUE(shown.starts_with(AltAsEscape)) << shown;
        EXPECT_TRUE(shown.ends_with(std::string(ScreenReset) + std::string(AltAsBefore))) << shown;
        // Ended by a control event, the cursor was hidden and the terminal's
        // cursor goes to the start of the row below the drawing, where the
        // shell goes on.
        const bool controlEvent = ending.signal != SIGSEGV && ending.signal != SIGABRT;
        EXPECT_EQ(shown.find("\x1b[?25l") != std::string::npos, controlEvent) << shown;
        const std::size_t left = shown.find("\x1b[3;1H\r");
        EXPECT_EQ(left != std::string::npos, controlEvent) << shown;
        if (left != std::string::npos) {
            EXPECT_EQ(shown.find('H', left + 6), std::string::npos) << "the cursor moved on";
        }
    }
    // As where it was set, above.
    unsetenv("RECIPE_BOOK_TEST_TERMINAL");  // NOLINT(concurrency-mt-unsafe)
}

// The main thread changes the console's input mode (Ctrl+C a signal, then a
// key, and back) while another process stops and continues this one, and
// the layer's thread puts the terminal's settings back at each continue.
// Under ThreadSanitizer this shows the two threads never touch the settings
// unguarded; in every build the terminal ends in the newest settings.
[[noreturn]] void changeModeWhileStoppedAndContinued(const std::string& terminal) {
    const int input = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const int output = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const auto posix = createPosixPlatform(input, output);
    const HANDLE in = posix->GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    posix->GetConsoleMode(in, &mode);
    int done[2];
    if (pipe(done) != 0) std::_Exit(2);
    const pid_t self = getpid();
    const pid_t signaller = fork();
    if (signaller == 0) {
        for (int i = 0; i < 100; ++i) {
            kill(self, SIGTSTP);
            usleep(1000);
            kill(self, SIGCONT);
            usleep(1000);
        }
        [[maybe_unused]] const ssize_t written = write(done[1], "x", 1);
        // The layer's thread may take a stop after the last continue: until
        // the process has ended, it is continued again.
        while (getppid() == self) {
            kill(self, SIGCONT);
            usleep(10000);
        }
        std::_Exit(0);
    }
    pollfd finished{done[0], POLLIN, 0};
    bool processed = true;
    while (poll(&finished, 1, 0) == 0) {
        processed = !processed;
        posix->SetConsoleMode(in, processed ? mode : mode & ~ENABLE_PROCESSED_INPUT);
    }
    // By exit, not _Exit: a sanitizer that reported anything then changes
    // the status. Nothing else in this process exits meanwhile.
    for (int i = 0; i < 300; ++i) {
        termios now{};
        tcgetattr(input, &now);
        if (((now.c_lflag & ISIG) != 0) == processed)
            std::exit(0);  // NOLINT(concurrency-mt-unsafe)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::exit(1);  // NOLINT(concurrency-mt-unsafe)
}

TEST_F(PosixConsoleTest, ModeChangesMeetStopsAndContinuesSafely) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // NOLINTBEGIN(concurrency-mt-unsafe): as in the test above
    setenv("RECIPE_BOOK_TEST_TERMINAL", pty.name().c_str(), 0);
    const char* const named = std::getenv("RECIPE_BOOK_TEST_TERMINAL");
    // NOLINTEND(concurrency-mt-unsafe)
    ASSERT_NE(named, nullptr);
    const std::string terminal = named;
    EXPECT_EXIT(changeModeWhileStoppedAndContinued(terminal), ::testing::ExitedWithCode(0), "");
    // As where it was set, above.
    unsetenv("RECIPE_BOOK_TEST_TERMINAL");  // NOLINT(concurrency-mt-unsafe)
}

// The process is stopped (Ctrl+Z's signal) and continued by another: the
// terminal, given back its own settings and choice for Alt at the stop, is
// in key mode again at the continue and asked again to send Alt as an Esc. A continue that follows
// no stop asks nothing: asked again, the terminal would save the mode the layer set as its own
// choice, and keep it after the program. The process reads its own terminal, and ends with status 0
// when it got exactly that.
[[noreturn]] void stopAndContinue() {
    PseudoTerminal own;
    const int output = dup(own.fd());
    const auto posix = createPosixPlatform(own.fd(), output);
    DWORD mode = 0;
    posix->GetConsoleMode(posix->GetStdHandle(STD_INPUT_HANDLE), &mode);
    const termios keyMode = own.settings();
    const pid_t self = getpid();
    if (fork() == 0) {
        // Continued again and again until it has ended, however late the
        // stop comes.
        while (getppid() == self) {
            usleep(20000);
            kill(self, SIGCONT);
        }
        std::_Exit(0);
    }
    kill(self, SIGTSTP);
    const std::string expected =
        std::string(AltAsEscape) + std::string(AltAsBefore) + std::string(AltAsEscape);
    std::string reached = own.awaitShown(expected.size());
    // The continues that follow ask nothing more.
    reached += own.awaitShown(1);
    // Given back its own settings at the stop, the key mode again.
    if (!sameSettings(own.settings(), keyMode)) std::exit(2);  // NOLINT(concurrency-mt-unsafe)
    if (reached != expected) {
        // What the terminal was sent, its escapes shown, for the failure.
        std::string shown;
        for (const char c : reached) shown += c == '\x1b' ? std::string("ESC") : std::string(1, c);
        std::fprintf(stderr, "sent: %s\n", shown.c_str());
        std::exit(1);  // NOLINT(concurrency-mt-unsafe)
    }
    std::exit(0);  // NOLINT(concurrency-mt-unsafe)
}

TEST_F(PosixConsoleTest, AltIsAskedForAgainWhenTheProcessContinuesFromAStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stopAndContinue(), ::testing::ExitedWithCode(0), "")
        << "1: Alt was not asked for again once continued, or asked at a continue after no "
           "stop; 2: the terminal was not in key mode again";
}

BOOL reportingHandler(DWORD type) {
    if (type == CTRL_CLOSE_EVENT) {
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, "closed\n", 7);
    }
    return 1;
}

// A terminal that is not the controlling one hangs up without a SIGHUP from
// the kernel, and a process may have been started with SIGHUP ignored
// (nohup, trap '' HUP): the console is gone all the same, its handlers are
// told of the close, and the process ends.
[[noreturn]] void readUntilHungUp(bool hangUpsIgnored) {
    if (hangUpsIgnored) signal(SIGHUP, SIG_IGN);
    PseudoTerminal own;
    const int output = dup(own.fd());
    const auto posix = createPosixPlatform(own.fd(), output);
    const HANDLE input = posix->GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    posix->GetConsoleMode(input, &mode);
    posix->SetConsoleCtrlHandler(reportingHandler, 1);
    own.hangUp();
    // Polled as the line editor polls; a console that outlives its terminal
    // ends the wait with status 0, which fails the test.
    for (int i = 0; i < 500; ++i) {
        INPUT_RECORD record{};
        DWORD count = 0;
        posix->PeekConsoleInputA(input, &record, 1, &count);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::_Exit(0);
}

TEST_F(PosixConsoleTest, AHungUpTerminalClosesTheConsole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readUntilHungUp(false), ::testing::KilledBySignal(SIGHUP), "closed");
}

TEST_F(PosixConsoleTest, AHungUpTerminalClosesTheConsoleWithHangUpsIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readUntilHungUp(true), ::testing::KilledBySignal(SIGHUP), "closed");
}

// As a Windows console stores them: a character the code page lacks is "?",
// or a near glyph where there is one.
TEST_F(PosixConsoleTest, CharactersTypedOutsideTheCodePageAreQuestionMarksOrNearGlyphs) {
    const auto typed = [this](const char* named, std::string_view keys) {
        ScopedVariable characterSet("LC_ALL", named);
        const auto posix = createPosixPlatform(pty.fd(), -1);
        const HANDLE input = posix->GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        posix->GetConsoleMode(input, &mode);
        pty.type(keys);
        std::string characters;
        INPUT_RECORD records[8]{};
        DWORD count = 0;
        // Up to the full stop, which is a key in every locale.
        while ((characters.empty() || characters.back() != '.') &&
               posix->ReadConsoleInputA(input, records, 8, &count)) {
            for (DWORD i = 0; i < count; ++i) characters += keyOf(records[i]);
        }
        return characters;
    };
    EXPECT_EQ(typed("C.UTF-8", "\u20ac\U0001F355\u2211."), "??\xe4.");
    // Without UTF-8, a byte beyond ASCII is no character the layer knows.
    EXPECT_EQ(typed("C", "\xe9\x80z."), "??z.");
}

}  // namespace
}  // namespace platform
