// The platform layer of the native POSIX build. Standard input and standard
// output are plain byte streams here: neither is ever a console, so every
// console function fails and the program takes its stream routes.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "platform/platform.h"

namespace platform {

namespace {

// A handle is the file descriptor plus one, so that no handle is null.
HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1);
}

int fdOf(HANDLE handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1);
}

// Standard input read from its descriptor through a buffer of its own. An
// empty buffer always means a new read: end of input is not remembered, so
// input that arrives after an end of file (a pipe opened by a new writer, a
// file that grew) is read like any other.
class StandardInput {
public:
    std::size_t read(unsigned char* bytes, std::size_t length) {
        std::size_t delivered = 0;
        while (delivered < length) {
            if (next_ == end_ && !refill()) break;
            const std::size_t count = std::min(length - delivered, end_ - next_);
            std::memcpy(bytes + delivered, buffer_ + next_, count);
            next_ += count;
            delivered += count;
        }
        return delivered;
    }

private:
    bool refill() {
        for (;;) {
            const ssize_t count = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
            if (count > 0) {
                next_ = 0;
                end_ = static_cast<std::size_t>(count);
                return true;
            }
            if (count == 0 || errno != EINTR) return false;
        }
    }

    unsigned char buffer_[4096];
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

class PosixPlatform final : public Platform {
public:
    PosixPlatform() {
        // A write to a closed pipe must fail like WriteFile does instead of
        // ending the process.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }

    HANDLE GetStdHandle(DWORD stdHandle) override {
        if (stdHandle == STD_INPUT_HANDLE) return handleOf(STDIN_FILENO);
        if (stdHandle == STD_OUTPUT_HANDLE) return handleOf(STDOUT_FILENO);
        return nullptr;
    }
    BOOL GetConsoleMode(HANDLE, DWORD*) override { return 0; }
    BOOL SetConsoleMode(HANDLE, DWORD) override { return 0; }
    BOOL GetConsoleScreenBufferInfo(HANDLE, CONSOLE_SCREEN_BUFFER_INFO*) override { return 0; }
    BOOL GetConsoleCursorInfo(HANDLE, CONSOLE_CURSOR_INFO*) override { return 0; }
    BOOL SetConsoleCursorInfo(HANDLE, const CONSOLE_CURSOR_INFO*) override { return 0; }
    BOOL SetConsoleCursorPosition(HANDLE, COORD) override { return 0; }
    BOOL WriteConsoleOutputA(HANDLE, const CHAR_INFO*, COORD, COORD, SMALL_RECT*) override {
        return 0;
    }
    BOOL ScrollConsoleScreenBufferA(HANDLE, const SMALL_RECT*, const SMALL_RECT*, COORD,
                                    const CHAR_INFO*) override {
        return 0;
    }
    BOOL FillConsoleOutputAttribute(HANDLE, WORD, DWORD, COORD, DWORD* written) override {
        *written = 0;
        return 0;
    }
    BOOL FillConsoleOutputCharacterA(HANDLE, char, DWORD, COORD, DWORD* written) override {
        *written = 0;
        return 0;
    }
    BOOL SetConsoleWindowInfo(HANDLE, BOOL, const SMALL_RECT*) override { return 0; }
    BOOL PeekConsoleInputA(HANDLE, INPUT_RECORD*, DWORD, DWORD* count) override {
        *count = 0;
        return 0;
    }
    BOOL ReadConsoleInputA(HANDLE, INPUT_RECORD*, DWORD, DWORD* count) override {
        *count = 0;
        return 0;
    }
    BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE, BOOL) override { return 0; }

    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, DWORD* written) override {
        *written = 0;
        for (;;) {
            const ssize_t count = ::write(fdOf(file), bytes, length);
            if (count >= 0) {
                *written = static_cast<DWORD>(count);
                return 1;
            }
            if (errno != EINTR) return 0;
        }
    }

    void Sleep(DWORD milliseconds) override {
        timespec rest{static_cast<time_t>(milliseconds / 1000),
                      static_cast<long>(milliseconds % 1000) * 1000000L};
        while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
        }
    }

    BOOL Beep(DWORD, DWORD) override { return 0; }
    UINT MapVirtualKeyA(UINT, UINT) override { return 0; }

    std::size_t fread(void* buffer, std::size_t size, std::size_t count) override {
        // Whole items only, as the C function counts them; the reads here are
        // of one byte, so no item is ever split.
        if (size == 0) return 0;
        return input_.read(static_cast<unsigned char*>(buffer), size * count) / size;
    }
    int atexit(ExitAction action) override { return std::atexit(action); }
    [[noreturn]] void exit(int status) override { std::exit(status); }

private:
    StandardInput input_;
};

}  // namespace

Platform& native() {
    static PosixPlatform posix;
    return posix;
}

}  // namespace platform
