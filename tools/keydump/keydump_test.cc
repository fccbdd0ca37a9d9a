// keydump in a pseudo-terminal of its own: keys typed at it show their bytes
// and the key the program reads, Ctrl+C ends it, and the terminal is given
// back as it was. Every wait is bounded and fails with what was shown.
//
//     keydump_test KEYDUMP
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

int failures = 0;

void fail(const std::string& what, const std::string& shown) {
    std::fprintf(stderr, "FAIL: %s\n  shown so far: ", what.c_str());
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            std::fputc(byte, stderr);
        } else {
            std::fprintf(stderr, "\\x%02X", byte);
        }
    }
    std::fputc('\n', stderr);
    ++failures;
}

// The terminal's master side and everything it has shown.
class Terminal {
public:
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        // The test has one thread.
        const char* const name = ptsname(master_);  // NOLINT(concurrency-mt-unsafe)
        if (name != nullptr) name_ = name;
    }
    ~Terminal() { close(master_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    /// Empty when the test could have no pseudo-terminal.
    const std::string& name() const { return name_; }
    termios settings() const {
        termios now{};
        tcgetattr(master_, &now);
        return now;
    }
    void type(std::string_view bytes) const {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::perror("keydump_test: typing");
        }
    }
    // Reads what is shown until it holds `text` at `from` or after it, for five
    // seconds at most; false, with a failure, when it does not.
    bool awaitShown(std::string_view text, std::size_t from = 0) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (shown_.find(text, from) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd readable{master_, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                fail("within 5 s, no \"" + std::string(text) + "\"", shown_.substr(from));
                return false;
            }
            char bytes[512];
            const ssize_t count = read(master_, bytes, sizeof bytes);
            if (count <= 0) {
                fail("the terminal closed before \"" + std::string(text) + "\"",
                     shown_.substr(from));
                return false;
            }
            // keydump ends its lines in CR LF, which the terminal's output
            // processing may make CR CR LF: the lines are kept without CR.
            for (const char c : std::string_view(bytes, static_cast<std::size_t>(count))) {
                if (c != '\r') shown_ += c;
            }
        }
        return true;
    }
    const std::string& shown() const { return shown_; }

private:
    int master_ = -1;
    std::string name_;
    std::string shown_;
};

// keydump started on the terminal as its controlling terminal, with a
// terminal type and a UTF-8 locale.
pid_t start(const char* keydump, const std::string& terminal) {
    const pid_t child = fork();
    if (child != 0) return child;
    setsid();
    const int fd = open(terminal.c_str(), O_RDWR);
    if (fd < 0) _exit(3);
    for (int standard = 0; standard <= 2; ++standard) dup2(fd, standard);
    if (fd > 2) close(fd);
    // The child of a test of one thread.
    // NOLINTBEGIN(concurrency-mt-unsafe)
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // NOLINTEND(concurrency-mt-unsafe)
    execl(keydump, keydump, static_cast<char*>(nullptr));
    _exit(4);
}

// The child's exit status, waited for five seconds at most; -1 when it
// outlives them, and is then killed.
int exitStatus(pid_t child) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: keydump_test KEYDUMP\n", stderr);
        return 2;
    }
    Terminal terminal;
    if (terminal.name().empty()) {
        std::perror("keydump_test: no pseudo-terminal");
        return 2;
    }
    const termios before = terminal.settings();
    const pid_t keydump = start(argv[1], terminal.name());
    if (!terminal.awaitShown("Ctrl+C ends.")) return 1;
    // The program's key mode: no echo, keys one at a time, Alt as an Esc.
    const termios during = terminal.settings();
    if ((during.c_lflag & (ICANON | ECHO)) != 0) fail("the key mode is on", "");
    if (terminal.shown().find("\x1b[?1036h") == std::string::npos) {
        fail("Alt is asked for as an Esc", terminal.shown());
    }

    // Each key typed, and what keydump shows for it: its bytes, then the
    // key the program reads.
    struct Typed {
        const char* what;
        std::string_view bytes;
        std::string_view shown;
    };
    const Typed typed[] = {
        {"a letter", "a", "bytes 61   a \n  key 61 'a'"},
        {"Up", "\x1b[A", "bytes 1B 5B 41   ESC [ A \n  key 48FF (extended code 48)"},
        {"Alt+x", "\x1bx", "bytes 1B 78   ESC x \n  key 2DFF (extended code 2D)"},
        {"a character beyond ASCII", "\xc3\xa9", "bytes C3 A9   \\xC3 \\xA9 \n  key 82 '\xc3\xa9'"},
        // A lone Esc is the Esc key once its wait has run out.
        {"Esc", "\x1b", "bytes 1B   ESC \n  key 1B"},
    };
    for (const Typed& key : typed) {
        const std::size_t from = terminal.shown().size();
        terminal.type(key.bytes);
        if (!terminal.awaitShown(key.shown, from)) std::fprintf(stderr, "  typing %s\n", key.what);
    }
    // A sequence that is no key shows its bytes and no key: the next line
    // is the bytes of the key typed after it.
    std::size_t from = terminal.shown().size();
    terminal.type("\x1b[?1036;2$y");
    if (terminal.awaitShown("ESC [ ? 1 0 3 6 ; 2 $ y \n", from)) {
        from = terminal.shown().size();
        terminal.type("b");
        if (terminal.awaitShown("  key 62", from) &&
            terminal.shown().compare(from, 8, "bytes 62") != 0) {
            fail("no key for the answer about a mode", terminal.shown().substr(from));
        }
    }

    from = terminal.shown().size();
    terminal.type("\x03");
    terminal.awaitShown("the program ends there.", from);
    if (exitStatus(keydump) != 0) fail("keydump ends by Ctrl+C with status 0", terminal.shown());
    // Given back: the settings as before, and the terminal's own choice for
    // Alt.
    const termios after = terminal.settings();
    if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag) {
        fail("the terminal's settings are given back", "");
    }
    terminal.awaitShown("\x1b[?1036r", from);
    return failures == 0 ? 0 : 1;
}
