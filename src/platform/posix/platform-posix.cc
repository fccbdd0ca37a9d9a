// The platform layer of the native POSIX build: standard streams over their
// descriptors, and the console operations over the terminal (termios and
// xterm sequences) when standard input or output is one.
#include "platform/posix/platform-posix.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <string_view>

#include <langinfo.h>
// NOLINTNEXTLINE(modernize-deprecated-headers): newlocale and locale_t are POSIX's, not <clocale>'s
#include <locale.h>
#if __has_include(<xlocale.h>)
// Where newlocale and nl_langinfo_l have a header of their own (macOS), after
// the headers whose functions it extends.
#include <xlocale.h>
#endif
#include <unistd.h>

#include "platform/output_buffer.h"
#include "platform/posix/codec/code_page_437.h"
#include "platform/posix/codec/terminal_sequences.h"
#include "platform/posix/console_signals.h"
#include "platform/posix/cursor_query.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/standard_input.h"
#include "platform/posix/terminal_input.h"
#include "platform/posix/terminal_output.h"
#include "platform/posix/terminal_writer.h"
#include "platform/us_keyboard.h"

namespace platform {

namespace {

// A handle is the file descriptor plus one, so that no handle is null.
HANDLE handleOf(int fd) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle is a number, never dereferenced
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1);
}

// Whether the terminal takes and sends UTF-8, by the locale the environment
// names; the program's own locale stays the default one.
bool localeIsUtf8() {
    const locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (named == static_cast<locale_t>(nullptr)) return false;
    const bool utf8 = std::string_view(nl_langinfo_l(CODESET, named)) == "UTF-8";
    freelocale(named);
    return utf8;
}

// Standard output that is no console. A terminal (TERM dumb, empty or unset)
// is shown the text as a console shows it, here, where every byte bound for
// it passes: nothing in the text drives it. A pipe or a file takes the bytes
// as they are; a pipe or a socket whose reader has gone ends the program.
OutputBuffer::Sink streamOf(int fd, bool utf8) {
    if (isatty(fd) != 1) {
        return [fd](const char* bytes, std::size_t length, std::size_t* written) {
            const descriptor::Written out =
                descriptor::writeAll(fd, std::string_view(bytes, length));
            if (out.error == EPIPE) console_signals::readerGone();
            *written = out.bytes;
            return *written == length;
        };
    }
    return [fd, utf8, shown = std::string()](const char* bytes, std::size_t length,
                                             std::size_t* written) mutable {
        shown.clear();
        cp437::appendText(shown, std::string_view(bytes, length), utf8);
        const bool all = TerminalWriter::current().writeWhole(fd, shown).bytes == shown.size();
        // Part of a text shown is no count of its bytes: all or none.
        *written = all ? length : 0;
        return all;
    };
}

class PosixPlatform final : public Platform {
public:
    PosixPlatform(int inputFd, int outputFd, bool utf8)
        : in_(inputFd),
          out_(outputFd),
          input_(inputFd, utf8),
          output_(outputFd, utf8),
          gathered_(streamOf(outputFd, utf8)),
          stream_(inputFd, [this] {
              gathered_.flush();
              output_.flush();
          }) {
        // A write to a pipe without a reader fails, as WriteFile does, rather
        // than end the process where it stands: the layer gives the terminal
        // back first, and then ends it by SIGPIPE all the same.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }

    HANDLE GetStdHandle(DWORD stdHandle) override {
        if (stdHandle == STD_INPUT_HANDLE) return handleOf(in_);
        if (stdHandle == STD_OUTPUT_HANDLE) return handleOf(out_);
        return nullptr;
    }

    BOOL GetConsoleMode(HANDLE console, DWORD* mode) override {
        if (keys(console)) {
            *mode = input_.mode();
            return 1;
        }
        if (isOutput(console)) {
            *mode = 0x0003;  // ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT
            return 1;
        }
        return 0;
    }

    BOOL SetConsoleMode(HANDLE console, DWORD mode) override {
        if (keys(console)) input_.setMode(mode);
        return keys(console) || isOutput(console);
    }

    BOOL GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) override {
        if (!screen(output)) return 0;
        output_.info(*info);
        return 1;
    }

    BOOL GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) override {
        if (!screen(output)) return 0;
        info->dwSize = cursorSize_;
        info->bVisible = output_.cursorVisible();
        return 1;
    }

    BOOL SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) override {
        if (!screen(output) || info->dwSize < 1 || info->dwSize > 100) return 0;
        cursorSize_ = info->dwSize;
        output_.setCursorVisible(info->bVisible != 0);
        return 1;
    }

    BOOL SetConsoleCursorPosition(HANDLE output, COORD position) override {
        if (!screen(output)) return 0;
        return output_.setCursor(position);
    }

    BOOL WriteConsoleOutputA(HANDLE output, const CHAR_INFO* cells, COORD cellsSize,
                             COORD cellsOrigin, SMALL_RECT* region) override {
        if (!screen(output)) return 0;
        output_.write(cells, cellsSize, cellsOrigin, *region);
        return 1;
    }

    BOOL ScrollConsoleScreenBufferA(HANDLE output, const SMALL_RECT* source, const SMALL_RECT* clip,
                                    COORD destination, const CHAR_INFO* fill) override {
        if (!screen(output)) return 0;
        return output_.scroll(*source, clip, destination, *fill);
    }

    BOOL FillConsoleOutputAttribute(HANDLE output, WORD attribute, DWORD length, COORD first,
                                    DWORD* written) override {
        *written = 0;
        if (!screen(output)) return 0;
        *written = output_.fillAttribute(attribute, length, first);
        return *written != 0 || length == 0;
    }

    BOOL FillConsoleOutputCharacterA(HANDLE output, char character, DWORD length, COORD first,
                                     DWORD* written) override {
        *written = 0;
        if (!screen(output)) return 0;
        *written = output_.fillCharacter(character, length, first);
        return *written != 0 || length == 0;
    }

    BOOL SetConsoleWindowInfo(HANDLE output, BOOL absolute, const SMALL_RECT* window) override {
        // The window is the whole screen and cannot move or change its size.
        if (!screen(output)) return 0;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        output_.info(info);
        const SMALL_RECT whole = info.srWindow;
        const SMALL_RECT asked =
            absolute ? *window
                     : SMALL_RECT{static_cast<SHORT>(whole.Left + window->Left),
                                  static_cast<SHORT>(whole.Top + window->Top),
                                  static_cast<SHORT>(whole.Right + window->Right),
                                  static_cast<SHORT>(whole.Bottom + window->Bottom)};
        return asked.Left == whole.Left && asked.Top == whole.Top && asked.Right == whole.Right &&
               asked.Bottom == whole.Bottom;
    }

    BOOL PeekConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                           DWORD* count) override {
        *count = 0;
        if (!keys(input)) return 0;
        gathered_.flush();
        output_.repaintIfLost();
        *count = input_.peek(records, length);
        return 1;
    }

    BOOL ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                           DWORD* count) override {
        *count = 0;
        if (!keys(input)) return 0;
        output_.repaintIfLost();
        // The read waits when no key is waiting: what is drawn goes first.
        INPUT_RECORD waiting{};
        if (input_.peek(&waiting, 1) == 0) flush();
        *count = input_.read(records, length);
        return *count != 0;
    }

    BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) override {
        return console_signals::setHandler(handler, add != 0);
    }

    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, DWORD* written) override {
        *written = 0;
        if (isOutput(file)) {
            // Text written to the console goes through its output processing:
            // no byte reaches the terminal as a control it does not know.
            output_.writeText(std::string_view(static_cast<const char*>(bytes), length));
            *written = length;
            return 1;
        }
        // Standard input is for reading, as on Windows; no other handle is
        // the layer's.
        if (file != handleOf(out_)) return 0;
        // Gathered, and out before anything may wait.
        gathered_.write(static_cast<const char*>(bytes), length);
        *written = length;
        return 1;
    }

    void Sleep(DWORD milliseconds) override {
        flush();
        timespec rest{static_cast<time_t>(milliseconds / 1000),
                      static_cast<long>(milliseconds % 1000) * 1000000L};
        while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
        }
    }

    BOOL Beep(DWORD /*frequency*/, DWORD duration) override {
        gathered_.flush();
        // The terminal's bell, on whichever side is a terminal, after what
        // is drawn; it has no pitch or length of its own, so the call lasts
        // the tone's time.
        if (output_.isConsole()) {
            output_.writeText(sequence::Bell);
            output_.flush();
        } else if (keys(handleOf(in_))) {
            TerminalWriter::current().writeWhole(in_, sequence::Bell);
        }
        Sleep(duration);
        return 1;
    }

    UINT MapVirtualKeyA(UINT code, UINT mapType) override {
        return mapType == MAPVK_VK_TO_CHAR ? us_keyboard::characterOf(code) : 0;
    }

    std::size_t fread(void* buffer, std::size_t size, std::size_t count) override {
        // Whole items only, as the C function counts them; the reads here are
        // of one byte, so no item is ever split.
        if (size == 0) return 0;
        return stream_.read(static_cast<unsigned char*>(buffer), size * count) / size;
    }
    InputSpan readSpan() override { return stream_.span(); }
    int atexit(ExitAction action) override { return std::atexit(action); }
    [[noreturn]] void exit(int status) override {
        // The end is a way out: a terminal that reads nothing cannot hold it.
        TerminalWriter::current().beginWayOut();
        flush();
        // Only ever on the main thread: the layer's own thread ends the
        // process by raise and _Exit, never by exit.
        std::exit(status);  // NOLINT(concurrency-mt-unsafe)
    }

    [[noreturn]] void endOutOfMemory() override {
        // Standard output that is no console takes what was printed; a
        // terminal's drawing goes out with its restore. Showing a text on a
        // terminal that takes no sequences needs room of its own.
        try {
            gathered_.flush();
        } catch (const std::bad_alloc&) {
        }
        console_signals::outOfMemory();
    }

    OutputBuffer* gatheredOutput() override { return output_.isConsole() ? nullptr : &gathered_; }

private:
    // Everything written and drawn goes out: before the program may wait,
    // and before it ends.
    void flush() {
        gathered_.flush();
        output_.flush();
    }

    bool isOutput(HANDLE handle) { return handle == handleOf(out_) && output_.isConsole(); }

    // The console input behind the handle, made the console's at its first
    // use. Standard input found to be no terminal is settled as no console
    // for good: a descriptor that was none never becomes one.
    bool keys(HANDLE handle) {
        if (handle != handleOf(in_)) return false;
        if (!input_.isConsole()) {
            settleInputNeverConsole();
            return false;
        }
        input_.enter();
        return true;
    }

    // The console screen behind the handle, set up at its first use.
    bool screen(HANDLE handle) {
        if (!isOutput(handle)) return false;
        if (!output_.started()) output_.start(askCursor(input_, output_));
        return true;
    }

    int in_;
    int out_;
    TerminalInput input_;
    TerminalOutput output_;
    OutputBuffer gathered_;  // standard output when it is no console
    StandardInput stream_;
    DWORD cursorSize_ = 25;
};

}  // namespace

std::unique_ptr<Platform> createPosixPlatform(int inputFd, int outputFd) {
    return std::make_unique<PosixPlatform>(inputFd, outputFd, localeIsUtf8());
}

Platform& native() {
    descriptor::openClosedStandardOnes();
    static PosixPlatform posix(STDIN_FILENO, STDOUT_FILENO, localeIsUtf8());
    return posix;
}

}  // namespace platform
