// Runs a shell command on a pseudo-terminal of its own, as a terminal
// window would, and does what a test asks of the terminal meanwhile:
//
//   terminal-session [OPTION...] -- COMMAND
//
//   --size COLUMNSxROWS  the terminal's size (80x25)
//   --report ROW;COLUMN  answer each cursor position query with this report
//   --output FILE        every byte the command wrote to the terminal
//   --timeout SECONDS    how long the command may take in all (30)
//
// and then the steps, in order:
//
//   --wait TEXT          until the output holds TEXT (from where the last
//                        wait matched on)
//   --wait-keys          until the terminal echoes no more: the program reads
//                        its keys one by one
//   --type TEXT          TEXT typed on the terminal's keyboard
//   --stop-reading       the terminal reads nothing more, a frozen window
//   --sleep MS           a pause
//   --signal NAME        the signal (INT, TERM, HUP) to the command's process
//
// COMMAND runs under /bin/sh -c as the leader of a new session whose
// controlling terminal this is; `exec` in front of the program makes the
// program itself that leader. Once the command has ended, it prints its
// status ("status N" or "signal NAME") and whether the terminal's settings
// are those it had before the command started ("settings kept" or
// "settings changed"), and exits with 0. When a step or the end does not
// come in time, it says which, ends the command's session by SIGKILL, and
// exits with 1.
#ifndef _XOPEN_SOURCE
// NOLINTNEXTLINE(bugprone-reserved-identifier): POSIX's feature test macro, the program's to set
#define _XOPEN_SOURCE 700
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Step {
    std::string kind;
    std::string text;
};

struct Options {
    unsigned short columns = 80;
    unsigned short rows = 25;
    std::string report;
    std::string outputFile;
    int timeoutSeconds = 30;
    std::vector<Step> steps;
    std::string command;
};

// What keeps the session from starting, which ends the program with status 2.
struct Refused {
    std::string why;
};

// What the system says of the last failure, after what failed.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);  // NOLINT(concurrency-mt-unsafe): one thread
}

[[noreturn]] void usage(const char* why) {
    throw Refused{why};
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view option = argv[i];
        if (option == "--stop-reading" || option == "--wait-keys") {
            options.steps.push_back({std::string(option.substr(2)), ""});
            continue;
        }
        if (i + 1 >= argc) usage("an option without its value");
        const std::string value = argv[++i];
        if (option == "--size") {
            if (std::sscanf(value.c_str(), "%hux%hu", &options.columns, &options.rows) != 2) {
                usage("--size takes COLUMNSxROWS");
            }
        } else if (option == "--report") {
            options.report = value;
        } else if (option == "--output") {
            options.outputFile = value;
        } else if (option == "--timeout") {
            options.timeoutSeconds = std::atoi(value.c_str());
        } else if (option == "--wait" || option == "--type" || option == "--sleep" ||
                   option == "--signal") {
            options.steps.push_back({std::string(option.substr(2)), value});
        } else {
            usage("an unknown option");
        }
    }
    if (i + 1 >= argc) usage("no command after --");
    options.command = argv[i + 1];
    return options;
}

int signalNamed(const std::string& name) {
    if (name == "INT") return SIGINT;
    if (name == "TERM") return SIGTERM;
    if (name == "HUP") return SIGHUP;
    usage("--signal takes INT, TERM or HUP");
}

std::string statusText(int status) {
    if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
    const int number = WTERMSIG(status);
    switch (number) {
        case SIGINT: return "signal INT";
        case SIGTERM: return "signal TERM";
        case SIGHUP: return "signal HUP";
        case SIGPIPE: return "signal PIPE";
        case SIGKILL: return "signal KILL";
        case SIGABRT: return "signal ABRT";
        default: return "signal " + std::to_string(number);
    }
}

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class Session {
public:
    explicit Session(const Options& options) : options_(options) {}

    int run() {
        open();
        start();
        deadline_ = Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
        for (const Step& step : options_.steps) {
            if (!perform(step)) return giveUp("the step --" + step.kind + " " + step.text);
        }
        while (!ended_) {
            if (Clock::now() >= deadline_) return giveUp("the command to end");
            pump(20);
        }
        // What the command wrote last, after its end.
        if (reading_) drain();
        termios after{};
        tcgetattr(slave_, &after);
        writeOutput();
        std::printf("%s\n%s\n", statusText(status_).c_str(),
                    sameSettings(before_, after) ? "settings kept" : "settings changed");
        return 0;
    }

private:
    void open() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            throw Refused{systemError("posix_openpt")};
        }
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the program has one thread
        slaveName_ = ptsname(master_);
        // Held open here, so that the terminal outlives the command and its
        // settings can be read after it.
        slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0) {
            throw Refused{systemError("the terminal's device")};
        }
        const winsize size{options_.rows, options_.columns, 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
        tcgetattr(slave_, &before_);
    }

    void start() {
        child_ = fork();
        if (child_ < 0) throw Refused{systemError("fork")};
        if (child_ > 0) return;
        setsid();
        const int terminal = ::open(slaveName_.c_str(), O_RDWR);
        if (terminal < 0) _exit(126);
#ifdef TIOCSCTTY
        ioctl(terminal, TIOCSCTTY, 0);
#endif
        for (int fd = 0; fd < 3; ++fd) dup2(terminal, fd);
        if (terminal > 2) close(terminal);
        close(master_);
        close(slave_);
        execl("/bin/sh", "sh", "-c", options_.command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    bool perform(const Step& step) {
        if (step.kind == "wait") return waitFor(step.text);
        if (step.kind == "wait-keys") return waitForKeyMode();
        if (step.kind == "type") return typeText(step.text);
        if (step.kind == "stop-reading") {
            reading_ = false;
            return true;
        }
        if (step.kind == "sleep") {
            const auto until =
                Clock::now() + std::chrono::milliseconds(std::atoi(step.text.c_str()));
            while (Clock::now() < until) pump(10);
            return true;
        }
        if (step.kind == "signal") {
            if (!ended_) kill(child_, signalNamed(step.text));
            return true;
        }
        return false;
    }

    bool waitFor(const std::string& text) {
        for (;;) {
            const std::size_t found = output_.find(text, matched_);
            if (found != std::string::npos) {
                matched_ = found + text.size();
                return true;
            }
            if (Clock::now() >= deadline_) return false;
            if (ended_) {
                // Whatever the command wrote is all there is to read.
                if (!reading_ || drained_) return false;
                drain();
                drained_ = true;
                continue;
            }
            pump(20);
        }
    }

    bool waitForKeyMode() {
        termios now{};
        while (tcgetattr(slave_, &now) == 0 && (now.c_lflag & ECHO) != 0) {
            if (Clock::now() >= deadline_ || ended_) return false;
            pump(20);
        }
        return true;
    }

    // Keys of any number: while the terminal has no room for more, what the
    // command writes is read, as a terminal goes on showing it.
    bool typeText(std::string_view text) {
        while (!text.empty()) {
            if (!typeSome(text)) return false;
            if (!text.empty()) {
                if (Clock::now() >= deadline_) return false;
                pump(10);
            }
        }
        return true;
    }

    // As many of the bytes as the terminal takes now; false on an error.
    bool typeSome(std::string_view& text) {
        pollfd room{master_, POLLOUT, 0};
        if (poll(&room, 1, 0) <= 0 || (room.revents & POLLOUT) == 0) return true;
        const ssize_t count =
            ::write(master_, text.data(), std::min<std::size_t>(text.size(), 256));
        if (count < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (count > 0) text.remove_prefix(static_cast<std::size_t>(count));
        return true;
    }

    // A report, small enough for the terminal to take without the command
    // reading first.
    void sendReport(std::string_view text) {
        while (!text.empty() && Clock::now() < deadline_) {
            if (!typeSome(text)) return;
            if (!text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Reads what the command wrote for up to `milliseconds`, answers cursor
    // position queries, and notes the command's end.
    void pump(int milliseconds) {
        if (!ended_) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                ended_ = true;
                status_ = status;
            }
        }
        if (!reading_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return;
        }
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0 || (ready.revents & POLLIN) == 0) {
            if (ready.revents != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        char bytes[4096];
        const ssize_t count = ::read(master_, bytes, sizeof bytes);
        if (count <= 0) return;
        const std::size_t before = output_.size();
        output_.append(bytes, static_cast<std::size_t>(count));
        answerQueries(before);
    }

    void drain() {
        const int flags = fcntl(master_, F_GETFL);
        fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        char bytes[4096];
        for (;;) {
            const ssize_t count = ::read(master_, bytes, sizeof bytes);
            if (count <= 0) break;
            output_.append(bytes, static_cast<std::size_t>(count));
        }
        fcntl(master_, F_SETFL, flags);
    }

    void answerQueries(std::size_t from) {
        if (options_.report.empty()) return;
        constexpr std::string_view query = "\x1b[6n";
        std::size_t at = from >= query.size() ? from - query.size() + 1 : 0;
        while ((at = output_.find(query, at)) != std::string::npos) {
            at += query.size();
            if (at <= answered_) continue;
            answered_ = at;
            sendReport("\x1b[" + options_.report + "R");
        }
    }

    int giveUp(const std::string& what) {
        std::printf("FAILED: waited %d s for %s\n", options_.timeoutSeconds, what.c_str());
        writeOutput();
        kill(-child_, SIGKILL);
        kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
        return 1;
    }

    void writeOutput() {
        if (options_.outputFile.empty()) return;
        std::ofstream(options_.outputFile, std::ios::binary) << output_;
    }

    const Options& options_;
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    termios before_{};
    pid_t child_ = -1;
    bool ended_ = false;
    bool reading_ = true;
    int status_ = 0;
    Clock::time_point deadline_;
    std::string output_;
    std::size_t matched_ = 0;
    bool drained_ = false;
    std::size_t answered_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        // A command that ends while a write to it is under way is no failure.
        std::signal(SIGPIPE, SIG_IGN);
        return Session(options).run();
    } catch (const Refused& refused) {
        std::fprintf(stderr, "terminal-session: %s\n", refused.why.c_str());
        return 2;
    }
}
