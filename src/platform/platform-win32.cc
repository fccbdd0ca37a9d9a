// The platform layer of the Windows build: every operation is the real
// function, nothing more. The layer's types share the layouts of their
// Windows namesakes, which the checks below hold to.
//
// platform.h comes before <windows.h>: the Windows constants are macros and
// would otherwise rewrite the layer's own constants of the same names.
#include "platform/platform.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <windows.h>

namespace platform {

namespace {

template <typename Ours, typename Theirs>
constexpr bool sameLayout() {
    return sizeof(Ours) == sizeof(Theirs) && alignof(Ours) == alignof(Theirs);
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

class WindowsPlatform final : public Platform {
public:
    HANDLE GetStdHandle(DWORD stdHandle) override { return ::GetStdHandle(stdHandle); }
    BOOL GetConsoleMode(HANDLE console, DWORD* mode) override {
        ::DWORD m = 0;
        const BOOL ok = ::GetConsoleMode(console, &m);
        *mode = m;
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
        ::DWORD n = 0;
        const BOOL ok = ::PeekConsoleInputA(input, as<::INPUT_RECORD>(records), length, &n);
        *count = n;
        return ok;
    }
    BOOL ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                           DWORD* count) override {
        ::DWORD n = 0;
        const BOOL ok = ::ReadConsoleInputA(input, as<::INPUT_RECORD>(records), length, &n);
        *count = n;
        return ok;
    }
    BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) override {
        return ::SetConsoleCtrlHandler(reinterpret_cast<::PHANDLER_ROUTINE>(handler), add);
    }

    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, DWORD* written) override {
        ::DWORD count = 0;
        const BOOL ok = ::WriteFile(file, bytes, length, &count, nullptr);
        *written = count;
        return ok;
    }
    void Sleep(DWORD milliseconds) override { ::Sleep(milliseconds); }
    BOOL Beep(DWORD frequency, DWORD duration) override { return ::Beep(frequency, duration); }
    UINT MapVirtualKeyA(UINT code, UINT mapType) override {
        return ::MapVirtualKeyA(code, mapType);
    }

    std::size_t fread(void* buffer, std::size_t size, std::size_t count) override {
        return std::fread(buffer, size, count, stdin);
    }
    int atexit(ExitAction action) override { return std::atexit(action); }
    [[noreturn]] void exit(int status) override { std::exit(status); }
};

}  // namespace

Platform& native() {
    static WindowsPlatform windows;
    return windows;
}

}  // namespace platform
