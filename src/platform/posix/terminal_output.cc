#include "platform/posix/terminal_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/codec/code_page_437.h"
#include "platform/posix/console_signals.h"
#include "platform/posix/terminal_restore.h"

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
    terminal_restore::setScreenLeave(nullptr);
    leaving = nullptr;
    writeAll(TerminalScreen::resetSequence);
    terminal_restore::forgetScreen();
}

bool TerminalOutput::isConsole() {
    if (!console_) {
        // Nothing in the program changes its environment.
        const char* term = std::getenv("TERM");  // NOLINT(concurrency-mt-unsafe)
        console_ = isatty(fd_) == 1 && term != nullptr && *term != '\0' &&
                   std::string_view(term) != "dumb";
    }
    return *console_;
}

void TerminalOutput::start(std::optional<COORD> cursor) {
    const COORD size = terminalSize(fd_);
    screen_.emplace(size.X, size.Y, utf8_);
    terminal_restore::saveScreen(fd_);
    leaving = this;
    terminal_restore::setScreenLeave(leaveStarted);
    console_signals::start();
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

void TerminalOutput::leave() {
    if (!screen_) return;
    std::string bytes;
    screen_->leave(bytes);
    writeAll(bytes);
}

void TerminalOutput::send(std::string_view bytes) {
    writeAll(bytes);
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

void TerminalOutput::writeText(std::string_view bytes) {
    Drawing drawing(*this);
    bool moved = false;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool processed = byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13;
        if (processed) {
            drawing.bytes += c;
        } else {
            cp437::appendGlyph(drawing.bytes, byte, utf8_);
        }
        moved = moved || byte != 7;
    }
    // The text moved the terminal's cursor; the console cursor stays.
    drawing.settles = false;
    if (moved && screen_) screen_->cursorLost();
}

TerminalOutput::Drawing::Drawing(TerminalOutput& o) : output(o) {
    terminal_restore::drawing().lock();
    if (!output.screen_) return;
    // A terminal of a new size, or one something else has drawn on since
    // (the process was stopped), is drawn anew first.
    const COORD size = terminalSize(output.fd_);
    output.screen_->resize(size.X, size.Y, bytes);
    if (terminal_restore::takeScreenLost()) output.screen_->repaint(bytes);
}

TerminalOutput::Drawing::~Drawing() {
    if (settles && output.screen_) output.screen_->settle(bytes);
    output.writeAll(bytes);
    terminal_restore::drawing().unlock();
}

// One write, continued after a short one; a terminal that refuses bytes
// (hung up) loses them.
void TerminalOutput::writeAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EAGAIN) {
            pollfd ready{fd_, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (count == 0 || errno != EINTR) {
            return;
        }
    }
}

}  // namespace platform
