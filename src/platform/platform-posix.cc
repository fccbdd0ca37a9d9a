// The platform layer of the native POSIX build. Standard input and standard
// output are plain byte streams here: neither is ever a console, so every
// console function fails and the program takes its stream routes.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
        return std::fread(buffer, size, count, stdin);
    }
    int atexit(ExitAction action) override { return std::atexit(action); }
    [[noreturn]] void exit(int status) override { std::exit(status); }
};

}  // namespace

Platform& native() {
    static PosixPlatform posix;
    return posix;
}

}  // namespace platform
