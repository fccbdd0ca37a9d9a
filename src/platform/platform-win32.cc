// The platform layer of the Windows build: every console operation is the
// real function. Around the streams it does what the runtime would do more
// slowly: standard input's kind is asked once (a disk file or a pipe never
// becomes a console), standard input that is no console is read in blocks
// with the runtime's text mode applied here, and standard output that is no
// console is gathered into large writes, ending the program once its reader
// has gone. The layer's types share the layouts of their Windows namesakes,
// which the checks below hold to.
//
// platform.h comes before <windows.h>: the Windows constants are macros and
// would otherwise rewrite the layer's own constants of the same names.
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include <windows.h>

#include "platform/output_buffer.h"
#include "platform/text_mode_input.h"

namespace platform {

namespace {

template <typename Ours, typename Theirs>
constexpr bool sameLayout() {
    constexpr bool sameSize = sizeof(Ours) == sizeof(Theirs);
    constexpr bool sameAlignment = alignof(Ours) == alignof(Theirs);
    return sameSize && sameAlignment;
}

static_assert(sameLayout<COORD, ::COORD>());
static_assert(sameLayout<SMALL_RECT, ::SMALL_RECT>());
static_assert(sameLayout<CONSOLE_SCREEN_BUFFER_INFO, ::CONSOLE_SCREEN_BUFFER_INFO>());
static_assert(offsetof(CONSOLE_SCREEN_BUFFER_INFO, srWindow) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, srWindow));
static_assert(sameLayout<CONSOLE_CURSOR_INFO, ::CONSOLE_CURSOR_INFO>());
static_assert(sameLayout<CHAR_INFO, ::CHAR_INFO>());
static_assert(sameLayout<KEY_EVENT_RECORD, ::KEY_EVENT_RECORD>());
static_assert(offsetof(KEY_EVENT_RECORD, dwControlKeyState) ==
              offsetof(::KEY_EVENT_RECORD, dwControlKeyState));
static_assert(sameLayout<INPUT_RECORD, ::INPUT_RECORD>());
static_assert(offsetof(INPUT_RECORD, Event) == offsetof(::INPUT_RECORD, Event));

template <typename Theirs, typename Ours>
Theirs* as(Ours* ours) {
    return reinterpret_cast<Theirs*>(ours);
}

template <typename Theirs, typename Ours>
const Theirs* as(const Ours* ours) {
    return reinterpret_cast<const Theirs*>(ours);
}

::COORD as(COORD c) {
    return ::COORD{c.X, c.Y};
}

// Key events read from the console with the scan code that the key
// translation looks keys up by: some console hosts deliver key events with
// none (scan code 0), which get the scan code of their virtual-key code.
void giveScanCodes(INPUT_RECORD* records, ::DWORD count) {
    for (INPUT_RECORD& record : std::span(records, count)) {
        if (record.EventType != KEY_EVENT) continue;
        KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (key.wVirtualScanCode == 0) {
            key.wVirtualScanCode =
                static_cast<WORD>(::MapVirtualKeyA(key.wVirtualKeyCode, MAPVK_VK_TO_VSC));
        }
    }
}

// The console control handler the program installed, which the system calls
// through forwardControlEvent: a function of the system's own type, whose
// calling convention (stdcall on 32-bit x86) the layer's handler type does
// not carry.
std::atomic<PHANDLER_ROUTINE> installedHandler{nullptr};

BOOL WINAPI forwardControlEvent(::DWORD ctrlType) {
    const PHANDLER_ROUTINE handler = installedHandler.load();
    return handler != nullptr ? handler(ctrlType) : 0;
}

// What standard input is, asked of the system once: a disk file and a pipe
// stay what they are for the whole run, so neither ever becomes a console.
enum class InputKind { Disk, Pipe, Other };

InputKind standardInputKind() {
    static const InputKind kind = [] {
        const ::DWORD type = ::GetFileType(::GetStdHandle(STD_INPUT_HANDLE));
        return type == FILE_TYPE_DISK   ? InputKind::Disk
               : type == FILE_TYPE_PIPE ? InputKind::Pipe
                                        : InputKind::Other;
    }();
    return kind;
}

// Standard output whose reader has gone (a pipe closed at its other end)
// ends the program at once rather than let it write on into nothing, with
// the status a POSIX shell shows for a program killed by SIGPIPE, as the
// native build ends: the same figure for a script that runs either.
constexpr int ReaderGoneStatus = 141;

// After a failed WriteFile on standard output. A pipe whose reader has gone
// answers ERROR_NO_DATA (being closed) or ERROR_BROKEN_PIPE; wine answers
// ERROR_PIPE_NOT_CONNECTED for a POSIX pipe without its reader, as Windows
// does for a named pipe whose other end has gone.
void endIfReaderGone() {
    const ::DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED) {
        std::_Exit(ReaderGoneStatus);
    }
}

// Standard output, when it is no console, gathered into large writes; only
// where the layer can tell when a read of standard input would wait (a disk
// file never waits, a pipe says what it holds), so that everything written is
// out before the program waits for input. Elsewhere every write goes out at
// once.
class StandardOutput {
public:
    /// Writes bytes to standard output, gathered where that is possible.
    BOOL write(HANDLE file, const void* bytes, DWORD length, DWORD* written) {
        const bool standard = file == ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (!standard || !gathering()) {
            ::DWORD count = 0;
            const BOOL ok = ::WriteFile(file, bytes, length, &count, nullptr);
            if (!ok && standard) endIfReaderGone();
            *written = count;
            return ok;
        }
        buffer_->write(static_cast<const char*>(bytes), length);
        *written = length;
        return 1;
    }

    /// Before a read of standard input: hands on what was gathered when the
    /// read may wait. A disk file never waits, and a read of a pipe that holds
    /// bytes returns at once with those it holds.
    void beforeRead() {
        if (!buffer_ || buffer_->empty()) return;
        const InputKind input = standardInputKind();
        if (input == InputKind::Disk) return;
        if (input == InputKind::Pipe) {
            ::DWORD waiting = 0;
            if (::PeekNamedPipe(::GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &waiting,
                                nullptr) &&
                waiting > 0) {
                return;
            }
        }
        buffer_->flush();
    }

    /// The gathering of standard output, where there is one.
    OutputBuffer* gathered() { return gathering() ? &*buffer_ : nullptr; }

    /// Hands on what was gathered: before a sleep, a console call, or exit.
    void flush() {
        if (buffer_) buffer_->flush();
    }

private:
    bool gathering() {
        if (!decided_) {
            decided_ = true;
            const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
            ::DWORD mode = 0;
            const bool knownInput = standardInputKind() != InputKind::Other;
            // Console input is only ever awaited in sleeps, which flush.
            ::DWORD inputMode = 0;
            const bool consoleInput =
                !knownInput && ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &inputMode) != 0;
            if (!::GetConsoleMode(out, &mode) && (knownInput || consoleInput)) {
                buffer_.emplace([out](const char* bytes, std::size_t length, std::size_t* written) {
                    ::DWORD count = 0;
                    const BOOL ok =
                        ::WriteFile(out, bytes, static_cast<::DWORD>(length), &count, nullptr);
                    if (!ok) endIfReaderGone();
                    *written = count;
                    return ok != 0;
                });
            }
        }
        return buffer_.has_value();
    }

    bool decided_ = false;
    std::optional<OutputBuffer> buffer_;
};

class WindowsPlatform final : public Platform {
public:
    HANDLE GetStdHandle(DWORD stdHandle) override { return ::GetStdHandle(stdHandle); }
    BOOL GetConsoleMode(HANDLE console, DWORD* mode) override {
        ::DWORD m = 0;
        const BOOL ok = ::GetConsoleMode(console, &m);
        *mode = m;
        // Standard input found to be a disk file or a pipe is no console for
        // the rest of the run, and the question is not asked again.
        if (ok == 0 && console == ::GetStdHandle(STD_INPUT_HANDLE) &&
            standardInputKind() != InputKind::Other) {
            settleInputNeverConsole();
        }
        return ok;
    }
    BOOL SetConsoleMode(HANDLE console, DWORD mode) override {
        return ::SetConsoleMode(console, mode);
    }
    BOOL GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) override {
        return ::GetConsoleScreenBufferInfo(output, as<::CONSOLE_SCREEN_BUFFER_INFO>(info));
    }
    BOOL GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) override {
        return ::GetConsoleCursorInfo(output, as<::CONSOLE_CURSOR_INFO>(info));
    }
    BOOL SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) override {
        return ::SetConsoleCursorInfo(output, as<::CONSOLE_CURSOR_INFO>(info));
    }
    BOOL SetConsoleCursorPosition(HANDLE output, COORD position) override {
        return ::SetConsoleCursorPosition(output, as(position));
    }
    BOOL WriteConsoleOutputA(HANDLE output, const CHAR_INFO* cells, COORD cellsSize,
                             COORD cellsOrigin, SMALL_RECT* region) override {
        return ::WriteConsoleOutputA(output, as<::CHAR_INFO>(cells), as(cellsSize), as(cellsOrigin),
                                     as<::SMALL_RECT>(region));
    }
    BOOL ScrollConsoleScreenBufferA(HANDLE output, const SMALL_RECT* source, const SMALL_RECT* clip,
                                    COORD destination, const CHAR_INFO* fill) override {
        return ::ScrollConsoleScreenBufferA(output, as<::SMALL_RECT>(source),
                                            as<::SMALL_RECT>(clip), as(destination),
                                            as<::CHAR_INFO>(fill));
    }
    BOOL FillConsoleOutputAttribute(HANDLE output, WORD attribute, DWORD length, COORD first,
                                    DWORD* written) override {
        ::DWORD count = 0;
        const BOOL ok = ::FillConsoleOutputAttribute(output, attribute, length, as(first), &count);
        *written = count;
        return ok;
    }
    BOOL FillConsoleOutputCharacterA(HANDLE output, char character, DWORD length, COORD first,
                                     DWORD* written) override {
        ::DWORD count = 0;
        const BOOL ok = ::FillConsoleOutputCharacterA(output, character, length, as(first), &count);
        *written = count;
        return ok;
    }
    BOOL SetConsoleWindowInfo(HANDLE output, BOOL absolute, const SMALL_RECT* window) override {
        return ::SetConsoleWindowInfo(output, absolute, as<::SMALL_RECT>(window));
    }
    BOOL PeekConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                           DWORD* count) override {
        standardOutput_.flush();
        ::DWORD n = 0;
        const BOOL ok = ::PeekConsoleInputA(input, as<::INPUT_RECORD>(records), length, &n);
        if (ok) giveScanCodes(records, n);
        *count = n;
        return ok;
    }
    BOOL ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                           DWORD* count) override {
        standardOutput_.flush();
        ::DWORD n = 0;
        const BOOL ok = ::ReadConsoleInputA(input, as<::INPUT_RECORD>(records), length, &n);
        if (ok) giveScanCodes(records, n);
        *count = n;
        return ok;
    }
    /// One handler at a time: adding a second one, or removing one that is
    /// not installed, fails, and so does a null handler.
    BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) override {
        if (handler == nullptr) return 0;
        if (add) {
            PHANDLER_ROUTINE none = nullptr;
            if (!installedHandler.compare_exchange_strong(none, handler)) return 0;
            if (::SetConsoleCtrlHandler(forwardControlEvent, TRUE)) return 1;
            installedHandler.store(nullptr);
            return 0;
        }
        if (installedHandler.load() != handler) return 0;
        if (!::SetConsoleCtrlHandler(forwardControlEvent, FALSE)) return 0;
        installedHandler.store(nullptr);
        return 1;
    }

    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, DWORD* written) override {
        return standardOutput_.write(file, bytes, length, written);
    }
    void Sleep(DWORD milliseconds) override {
        standardOutput_.flush();
        ::Sleep(milliseconds);
    }
    BOOL Beep(DWORD frequency, DWORD duration) override {
        standardOutput_.flush();
        return ::Beep(frequency, duration);
    }
    UINT MapVirtualKeyA(UINT code, UINT mapType) override {
        return ::MapVirtualKeyA(code, mapType);
    }

    std::size_t fread(void* buffer, std::size_t size, std::size_t count) override {
        // Whole items only, as the C function counts them.
        if (size == 0) return 0;
        return standardInput_.read(static_cast<unsigned char*>(buffer), size * count) / size;
    }
    InputSpan readSpan() override { return standardInput_.span(); }
    int atexit(ExitAction action) override { return std::atexit(action); }
    [[noreturn]] void exit(int status) override {
        standardOutput_.flush();
        // Only ever on the main thread: the control handler's thread only
        // queues a key.
        std::exit(status);  // NOLINT(concurrency-mt-unsafe)
    }

    [[noreturn]] void endOutOfMemory() override {
        try {
            standardOutput_.flush();
        } catch (const std::bad_alloc&) {
        }
        const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
        const std::string_view message = OutOfMemoryMessage;
        ::DWORD count = 0;
        ::WriteFile(error, message.data(), static_cast<::DWORD>(message.size()), &count, nullptr);
        ::WriteFile(error, "\r\n", 2, &count, nullptr);
        std::_Exit(1);
    }

    OutputBuffer* gatheredOutput() override { return standardOutput_.gathered(); }

private:
    StandardOutput standardOutput_;
    // Standard input read in blocks with ReadFile, past the C runtime's
    // stream, and given the runtime's text mode by the layer itself: the
    // runtime's stream shows no view of its buffer, and a byte at a time
    // cost a call for every byte.
    TextModeInput standardInput_{[this](unsigned char* bytes, std::size_t length) {
        standardOutput_.beforeRead();
        ::DWORD count = 0;
        if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), bytes, static_cast<::DWORD>(length),
                        &count, nullptr)) {
            return std::size_t{0};
        }
        return std::size_t{count};
    }};
};

}  // namespace

Platform& native() {
    static WindowsPlatform windows;
    return windows;
}

}  // namespace platform
