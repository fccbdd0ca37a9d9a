#include "platform/posix/terminal_input.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include "platform/posix/console_signals.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/terminal_output.h"

namespace platform {

TerminalInput::TerminalInput(int fd, bool utf8) : fd_(fd), decoder_(utf8) {}

TerminalInput::~TerminalInput() {
    if (!entered_) return;
    // Forgotten first, so that a continue after a stop cannot take the
    // terminal back once it is given back.
    terminal_restore::forget();
    tcsetattr(fd_, TCSANOW, &original_);
}

bool TerminalInput::isConsole() {
    if (!console_) console_ = isatty(fd_) == 1 && tcgetattr(fd_, &original_) == 0;
    return *console_;
}

void TerminalInput::enter() {
    if (entered_ || !isConsole()) return;
    settings_ = original_;
    settings_.c_iflag &=
        ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | INPCK | ISTRIP);
    settings_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    if (mode_ & ENABLE_PROCESSED_INPUT) {
        settings_.c_lflag |= ISIG;
    } else {
        settings_.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    settings_.c_cflag |= CS8;
    const long disabled = fpathconf(fd_, _PC_VDISABLE);
    const auto off = static_cast<cc_t>(disabled == -1 ? _POSIX_VDISABLE : disabled);
    settings_.c_cc[VQUIT] = off;
    settings_.c_cc[VSUSP] = off;
#ifdef VDSUSP
    settings_.c_cc[VDSUSP] = off;
#endif
    settings_.c_cc[VMIN] = 1;
    settings_.c_cc[VTIME] = 0;

    // Recorded before the change, so that every way out gives it back.
    terminal_restore::save(fd_, original_, settings_);
    console_signals::start();
    // TCSADRAIN, not TCSAFLUSH: keys typed before now stay input.
    tcsetattr(fd_, TCSADRAIN, &settings_);
    // Alt with a letter or a digit is then a chord, as on a console, rather
    // than a character of the upper half.
    if (termTakesSequences()) terminal_restore::sendAltAsEscape();
    entered_ = true;
}

void TerminalInput::setMode(DWORD mode) {
    const bool signals = (mode & ENABLE_PROCESSED_INPUT) != 0;
    const bool signalled = (mode_ & ENABLE_PROCESSED_INPUT) != 0;
    mode_ = mode;
    if (!entered_ || signals == signalled) return;
    if (signals) {
        settings_.c_lflag |= ISIG;
    } else {
        settings_.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    terminal_restore::apply(settings_);
}

DWORD TerminalInput::peek(INPUT_RECORD* records, DWORD length) {
    pump(0);
    const auto& waiting = decoder_.records();
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(length, waiting.size()));
    std::copy_n(waiting.begin(), count, records);
    return count;
}

DWORD TerminalInput::read(INPUT_RECORD* records, DWORD length) {
    auto& waiting = decoder_.records();
    bool readable = pump(0);
    while (waiting.empty() && readable) {
        // Without a key, wait for the next byte, or for the moment the
        // waiting bytes (a lone Esc) are decided.
        int timeout = -1;
        if (const auto due = decoder_.deadline()) {
            timeout = static_cast<int>(std::max<KeyDecoder::Time::rep>((*due - now()).count(), 0));
        }
        readable = pump(timeout);
    }
    const auto count = static_cast<std::ptrdiff_t>(std::min<std::size_t>(length, waiting.size()));
    std::copy_n(waiting.begin(), count, records);
    waiting.erase(waiting.begin(), waiting.begin() + count);
    return static_cast<DWORD>(count);
}

std::optional<COORD> TerminalInput::awaitCursorReport(KeyDecoder::Time deadline) {
    for (;;) {
        if (auto report = decoder_.takeCursorReport()) return report;
        const KeyDecoder::Time left = deadline - now();
        if (left.count() <= 0 || decoder_.records().size() >= RecordRoom ||
            !pump(static_cast<int>(left.count()))) {
            return std::nullopt;
        }
    }
}

KeyDecoder::Time TerminalInput::now() {
    return std::chrono::duration_cast<KeyDecoder::Time>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool TerminalInput::pump(int timeout) {
    bool readable = true;
    for (;;) {
        // Keys beyond the room stay in the terminal, which holds back its
        // sender in turn: a paste of any length arrives whole and in order.
        const std::size_t room = RecordRoom - std::min(RecordRoom, decoder_.records().size());
        if (room == 0) break;
        const int count = descriptor::waitFor(fd_, descriptor::Readiness::Readable, timeout);
        if (count < 0 && errno == EINTR) continue;
        if (count == 0) break;
        if (count < 0) {
            // The descriptor itself is refused: no terminal to read any more.
            readable = false;
            break;
        }
        // No byte makes more than one record.
        char bytes[256];
        const ssize_t got = ::read(fd_, bytes, std::min(sizeof bytes, room));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Without canonical input, only a hung-up terminal reads nothing
            // or fails (a wait says a hung-up terminal can be read).
            readable = got < 0 && descriptor::wouldWait(errno);
            break;
        }
        // A lone Esc whose wait ran out before these bytes were read is the
        // Esc key, not Alt with them: a terminal sends an Alt chord at once.
        const KeyDecoder::Time readAt = now();
        decoder_.expire(readAt);
        decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(got)), readAt);
        timeout = 0;
    }
    decoder_.expire(now());
    if (!readable && !hungUp_) {
        hungUp_ = true;
        console_signals::terminalClosed();
    }
    return readable;
}

}  // namespace platform
