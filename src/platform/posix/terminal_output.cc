#include "platform/posix/terminal_output.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/codec/code_page_437.h"
#include "platform/posix/codec/terminal_sequences.h"
#include "platform/posix/console_signals.h"
#include "platform/posix/terminal_restore.h"
#include "platform/posix/terminal_writer.h"

namespace platform {

namespace {

// The started screen, which the layer's own thread leaves when it gives
// the terminal back.
std::atomic<TerminalOutput*> leaving{nullptr};

void leaveStarted() {
    if (TerminalOutput* const output = leaving) output->leave();
}

}  // namespace

COORD terminalSize(int fd) {
    TerminalWriter::current().sizeRead();
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return COORD{80, 25};
    }
    const auto limit = [](unsigned short n) {
        return static_cast<SHORT>(std::min<int>(n, 0x7FFF));
    };
    return COORD{limit(size.ws_col), limit(size.ws_row)};
}

TerminalOutput::~TerminalOutput() {
    if (!screen_) return;
    {
        // Under the lock, so that the layer's own thread cannot be leaving
        // the screen meanwhile.
        const Drawing drawing(*this);
        followTheTerminal();
        screen_->settle(gathered_);
        writeGathered();
        terminal_restore::setScreenLeave(nullptr);
        leaving = nullptr;
    }
    writeAll(sequence::Reset);
    terminal_restore::forgetScreen();
}

bool termTakesSequences() {
    // Nothing in the program changes its environment.
    const char* term = std::getenv("TERM");  // NOLINT(concurrency-mt-unsafe)
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

bool TerminalOutput::isConsole() {
    if (!console_) console_ = isatty(fd_) == 1 && termTakesSequences();
    return *console_;
}

void TerminalOutput::start(std::optional<COORD> cursor) {
    // Caught before the size is read, so that no change of it goes unseen.
    console_signals::start();
    const COORD size = terminalSize(fd_);
    screen_.emplace(size.X, size.Y, utf8_);
    terminal_restore::saveScreen(fd_);
    leaving = this;
    terminal_restore::setScreenLeave(leaveStarted);
    const COORD at = cursor.value_or(COORD{0, static_cast<SHORT>(size.Y - 1)});
    draw([at, reported = cursor.has_value()](TerminalScreen& screen, std::string&) {
        // A report from a terminal larger than it says is kept inside it.
        const COORD inside{std::min<SHORT>(at.X, static_cast<SHORT>(screen.width() - 1)),
                           std::min<SHORT>(at.Y, static_cast<SHORT>(screen.height() - 1))};
        screen.setCursor(inside);
        // The terminal's cursor already stands where it reported it.
        if (reported && inside.X == at.X && inside.Y == at.Y) screen.cursorShown();
    });
}

void TerminalOutput::flush() {
    if (!screen_) return;
    const Drawing drawing(*this);
    followTheTerminal();
    screen_->settle(gathered_);
    writeGathered();
}

void TerminalOutput::leave() {
    if (!screen_) return;
    // What is gathered goes out first, so that leaving takes no more room
    // than the drawing had: it may be the way out of memory running out.
    writeGathered();
    screen_->settle(gathered_);
    screen_->leave(gathered_);
    writeGathered();
}

void TerminalOutput::writeGathered() {
    writeAll(gathered_);
    gathered_.clear();
    terminal_restore::setScreenPending(nullptr, 0);
}

void TerminalOutput::askCursor() {
    flush();
    writeAll(sequence::CursorQuery);
}

void TerminalOutput::info(CONSOLE_SCREEN_BUFFER_INFO& info) {
    draw([&info](TerminalScreen& screen, std::string&) {
        const COORD size{static_cast<SHORT>(screen.width()), static_cast<SHORT>(screen.height())};
        info.dwSize = size;
        info.dwCursorPosition = screen.cursor();
        info.wAttributes = 7;
        info.srWindow =
            SMALL_RECT{0, 0, static_cast<SHORT>(size.X - 1), static_cast<SHORT>(size.Y - 1)};
        info.dwMaximumWindowSize = size;
    });
}

bool TerminalOutput::cursorVisible() {
    return draw([](const TerminalScreen& screen, std::string&) { return screen.cursorVisible(); });
}

void TerminalOutput::setCursorVisible(bool visible) {
    draw([visible](TerminalScreen& screen, std::string&) { screen.setCursorVisible(visible); });
}

bool TerminalOutput::setCursor(COORD position) {
    return draw(
        [position](TerminalScreen& screen, std::string&) { return screen.setCursor(position); });
}

void TerminalOutput::write(const CHAR_INFO* cells, COORD cellsSize, COORD cellsOrigin,
                           SMALL_RECT& region) {
    draw([&](TerminalScreen& screen, std::string& out) {
        screen.write(cells, cellsSize, cellsOrigin, region, out);
    });
}

bool TerminalOutput::scroll(const SMALL_RECT& source, const SMALL_RECT* clip, COORD destination,
                            const CHAR_INFO& fill) {
    return draw([&](TerminalScreen& screen, std::string& out) {
        return screen.scroll(source, clip, destination, fill, out);
    });
}

DWORD TerminalOutput::fillAttribute(WORD attribute, DWORD length, COORD first) {
    return draw([&](TerminalScreen& screen, std::string& out) {
        return screen.fillAttribute(attribute, length, first, out);
    });
}

DWORD TerminalOutput::fillCharacter(char character, DWORD length, COORD first) {
    return draw([&](TerminalScreen& screen, std::string& out) {
        return screen.fillCharacter(character, length, first, out);
    });
}

void TerminalOutput::repaintIfLost() {
    if (!screen_) return;
    const Drawing drawing(*this);
    followTheTerminal();
}

void TerminalOutput::writeText(std::string_view bytes) {
    const Drawing drawing(*this);
    followTheTerminal();
    // The text goes where the console cursor is.
    if (screen_) screen_->settle(gathered_);
    cp437::appendText(gathered_, bytes, utf8_);
    // The text moved the terminal's cursor (anything but the bell does); the
    // console cursor stays.
    const bool moved = bytes.find_first_not_of('\a') != std::string_view::npos;
    if (moved && screen_) screen_->cursorLost();
    // Before the screen is set up nothing else gathers: out at once.
    if (!screen_) writeGathered();
}

TerminalOutput::Drawing::Drawing(TerminalOutput& o) : output(o) {
    terminal_restore::drawing().lock();
    terminal_restore::setScreenPending(nullptr, 0);
}

void TerminalOutput::followTheTerminal() {
    if (!screen_) return;
    if (console_signals::takeResized()) {
        const COORD size = terminalSize(fd_);
        screen_->resize(size.X, size.Y, gathered_);
    }
    if (terminal_restore::takeScreenLost()) screen_->repaint(gathered_);
}

TerminalOutput::Drawing::~Drawing() {
    terminal_restore::setScreenPending(output.gathered_.data(), output.gathered_.size());
    terminal_restore::drawing().unlock();
}

// A terminal that refuses bytes (hung up), or does not take them in the way
// out's time, loses them.
void TerminalOutput::writeAll(std::string_view bytes) const {
    TerminalWriter::current().write(fd_, bytes);
}

}  // namespace platform
