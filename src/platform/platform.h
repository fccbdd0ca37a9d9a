// The platform layer: every operating-system and runtime call the program
// makes, behind one interface. The Windows build hands each call to the real
// function, the POSIX build supplies the same behaviour of its own, and the
// tests run against a simulated console.
//
// Types, constants and operations carry their Windows names and layouts, so
// the logic above this layer reads like the Windows program it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class OutputBuffer;

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using UINT = unsigned int;
using HANDLE = void*;

struct COORD {
    SHORT X;
    SHORT Y;
};

struct SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};

struct CONSOLE_CURSOR_INFO {
    DWORD dwSize;
    BOOL bVisible;
};

struct CHAR_INFO {
    union {
        std::uint16_t UnicodeChar;
        char AsciiChar;
    } Char;
    WORD Attributes;
};

struct KEY_EVENT_RECORD {
    BOOL bKeyDown;
    WORD wRepeatCount;
    WORD wVirtualKeyCode;
    WORD wVirtualScanCode;
    union {
        std::uint16_t UnicodeChar;
        char AsciiChar;
    } uChar;
    DWORD dwControlKeyState;
};

struct MOUSE_EVENT_RECORD {
    COORD dwMousePosition;
    DWORD dwButtonState;
    DWORD dwControlKeyState;
    DWORD dwEventFlags;
};

struct INPUT_RECORD {
    WORD EventType;
    union {
        KEY_EVENT_RECORD KeyEvent;
        MOUSE_EVENT_RECORD MouseEvent;
    } Event;
};

/// Bytes of standard input, from first up to (not including) end.
struct InputSpan {
    const unsigned char* first = nullptr;
    const unsigned char* end = nullptr;
};

/// The one line the program writes to standard error, when memory runs out,
/// before the layer's own line end.
constexpr const char* OutOfMemoryMessage = "recipe-book: out of memory";

using PHANDLER_ROUTINE = BOOL (*)(DWORD ctrlType);
using ExitAction = void (*)();

constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD ENABLE_PROCESSED_INPUT = 0x0001;
constexpr WORD KEY_EVENT = 0x0001;
constexpr WORD MOUSE_EVENT = 0x0002;
constexpr UINT MAPVK_VK_TO_CHAR = 2;

// Console key events: the control-key state bits, the virtual-key codes the
// program names, and the console control event types.
constexpr DWORD RIGHT_ALT_PRESSED = 0x0001;
constexpr DWORD LEFT_ALT_PRESSED = 0x0002;
constexpr DWORD RIGHT_CTRL_PRESSED = 0x0004;
constexpr DWORD LEFT_CTRL_PRESSED = 0x0008;
constexpr DWORD SHIFT_PRESSED = 0x0010;
constexpr DWORD ENHANCED_KEY = 0x0100;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_CLEAR = 0x0C;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_CAPITAL = 0x14;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_NUMPAD0 = 0x60;
constexpr WORD VK_NUMPAD9 = 0x69;
constexpr WORD VK_MULTIPLY = 0x6A;
constexpr WORD VK_ADD = 0x6B;
constexpr WORD VK_SUBTRACT = 0x6D;
constexpr WORD VK_DECIMAL = 0x6E;
constexpr WORD VK_DIVIDE = 0x6F;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F11 = 0x7A;
constexpr WORD VK_NUMLOCK = 0x90;
constexpr WORD VK_SCROLL = 0x91;
constexpr WORD VK_OEM_1 = 0xBA;  // ; and :
constexpr WORD VK_OEM_PLUS = 0xBB;
constexpr WORD VK_OEM_COMMA = 0xBC;
constexpr WORD VK_OEM_MINUS = 0xBD;
constexpr WORD VK_OEM_PERIOD = 0xBE;
constexpr WORD VK_OEM_2 = 0xBF;  // / and ?
constexpr WORD VK_OEM_3 = 0xC0;  // ` and ~
constexpr WORD VK_OEM_4 = 0xDB;  // [ and {
constexpr WORD VK_OEM_5 = 0xDC;  // \ and |
constexpr WORD VK_OEM_6 = 0xDD;  // ] and }
constexpr WORD VK_OEM_7 = 0xDE;  // ' and "
constexpr DWORD CTRL_C_EVENT = 0;
constexpr DWORD CTRL_BREAK_EVENT = 1;
constexpr DWORD CTRL_CLOSE_EVENT = 2;
constexpr DWORD CTRL_LOGOFF_EVENT = 5;
constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

/// Every call the program makes below its own logic. Results follow the
/// Windows conventions: a BOOL of 0 is failure.
class Platform {
public:
    virtual ~Platform() = default;

    // Console functions of kernel32.
    virtual HANDLE GetStdHandle(DWORD stdHandle) = 0;
    virtual BOOL GetConsoleMode(HANDLE console, DWORD* mode) = 0;
    virtual BOOL SetConsoleMode(HANDLE console, DWORD mode) = 0;
    virtual BOOL GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) = 0;
    virtual BOOL GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) = 0;
    virtual BOOL SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) = 0;
    virtual BOOL SetConsoleCursorPosition(HANDLE output, COORD position) = 0;
    virtual BOOL WriteConsoleOutputA(HANDLE output, const CHAR_INFO* cells, COORD cellsSize,
                                     COORD cellsOrigin, SMALL_RECT* region) = 0;
    virtual BOOL ScrollConsoleScreenBufferA(HANDLE output, const SMALL_RECT* source,
                                            const SMALL_RECT* clip, COORD destination,
                                            const CHAR_INFO* fill) = 0;
    virtual BOOL FillConsoleOutputAttribute(HANDLE output, WORD attribute, DWORD length,
                                            COORD first, DWORD* written) = 0;
    virtual BOOL FillConsoleOutputCharacterA(HANDLE output, char character, DWORD length,
                                             COORD first, DWORD* written) = 0;
    virtual BOOL SetConsoleWindowInfo(HANDLE output, BOOL absolute, const SMALL_RECT* window) = 0;
    virtual BOOL PeekConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                                   DWORD* count) = 0;
    virtual BOOL ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                                   DWORD* count) = 0;
    virtual BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) = 0;

    // Other functions of kernel32 and user32.
    virtual BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, DWORD* written) = 0;
    virtual void Sleep(DWORD milliseconds) = 0;
    virtual BOOL Beep(DWORD frequency, DWORD duration) = 0;
    virtual UINT MapVirtualKeyA(UINT code, UINT mapType) = 0;

    // The C runtime: standard input in its default (text) mode, and the
    // process exit with its exit actions.
    virtual std::size_t fread(void* buffer, std::size_t size, std::size_t count) = 0;
    /// The next bytes of standard input as fread would deliver them, as many
    /// as come without a second read of the system: a view that stays valid
    /// until the next call, its bytes taken from the stream. Empty at the end
    /// of the input or on an error, which the next call asks about again.
    virtual InputSpan readSpan() = 0;
    virtual int atexit(ExitAction action) = 0;
    [[noreturn]] virtual void exit(int status) = 0;

    /// Memory has run out (std::bad_alloc reached the main function): what
    /// was written goes out as far as it can, the console is given back, the
    /// line OutOfMemoryMessage goes to standard error, and the process ends
    /// with status 1, without the exit actions and without a core.
    [[noreturn]] virtual void endOutOfMemory() = 0;

    /// The layer's own gathering of standard output, where it gathers it:
    /// bytes written into it go out exactly as a WriteFile of them on the
    /// standard output handle would send them, and the layer hands them on
    /// before anything may wait. Null where every write goes out at once; it
    /// does not change during the run.
    virtual OutputBuffer* gatheredOutput() { return nullptr; }

    /// True once the layer has found that standard input is no console and
    /// knows it cannot become one during the run: GetConsoleMode on the
    /// input handle fails from then on, and this answers the same without a
    /// call. False while the layer does not know, or its input is a console.
    bool inputNeverConsole() const { return inputNeverConsole_; }

protected:
    /// For a layer whose standard input was found to be no console, for good.
    void settleInputNeverConsole() { inputNeverConsole_ = true; }

private:
    bool inputNeverConsole_ = false;
};

/// The platform of the run: the native one in the program, a simulated one in
/// the tests. It is set by install alone; current is inline, for the calls
/// on every path.
class InstalledPlatform {
    static inline Platform* platform_ = nullptr;
    friend Platform& current();
    friend void install(Platform& platform);
};

inline Platform& current() {
    return *InstalledPlatform::platform_;
}
inline void install(Platform& platform) {
    InstalledPlatform::platform_ = &platform;
}

/// The platform the program is built for.
Platform& native();

/// Sets the floating-point environment of the run: rounding to nearest with
/// ties to even and, where the processor has the x87 unit, its full 64-bit
/// significand. Nothing else is changed.
void setFloatingPointEnvironment();

}  // namespace platform
