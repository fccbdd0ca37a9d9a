#include "platform/posix/terminal_output.h"

#include <algorithm>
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
    console_signals::start();
    const COORD at = cursor.value_or(COORD{0, static_cast<SHORT>(size.Y - 1)});
    draw([at, reported = cursor.has_value()](TerminalScreen& screen, std::string& out) {
        // A report from a terminal larger than it says is kept inside it.
        const COORD inside{std::min<SHORT>(at.X, static_cast<SHORT>(screen.width() - 1)),
                           std::min<SHORT>(at.Y, static_cast<SHORT>(screen.height() - 1))};
        // The terminal's cursor already stands where it reported it.
        std::string unsent;
        screen.setCursor(inside, reported ? unsent : out);
    });
}

void TerminalOutput::send(std::string_view bytes) {
    writeAll(bytes);
}

void TerminalOutput::info(CONSOLE_SCREEN_BUFFER_INFO& info) {
    const COORD size = terminalSize(fd_);
    draw([&info, size](TerminalScreen& screen, std::string& out) {
        screen.resize(size.X, size.Y, out);
        const auto right = static_cast<SHORT>(size.X - 1);
        const auto bottom = static_cast<SHORT>(size.Y - 1);
        info.dwSize = size;
        info.dwCursorPosition = screen.cursor();
        info.wAttributes = 7;
        info.srWindow = SMALL_RECT{0, 0, right, bottom};
        info.dwMaximumWindowSize = size;
    });
}

void TerminalOutput::writeText(std::string_view bytes) {
    Drawing drawing(*this);
    cp437::appendText(drawing.bytes, bytes, utf8_);
}

TerminalOutput::Drawing::Drawing(TerminalOutput& o) : output(o) {
    terminal_restore::drawing().lock();
    if (terminal_restore::takeScreenLost() && output.screen_) output.screen_->repaint(bytes);
}

TerminalOutput::Drawing::~Drawing() {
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
