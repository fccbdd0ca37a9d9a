// A simulated console for the tests: scripted standard input, captured
// standard output, a screen buffer of cells with a window and a cursor, a
// queue of input records, a clock that only Sleep moves, and a record of the
// calls made.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/output_buffer.h"
#include "platform/platform.h"
#include "platform/screen_cells.h"

namespace platform {

/// Thrown by SimulatedConsole::exit once the exit actions have run, so that a
/// test can watch the program end without the test process ending.
struct SimulatedExit {
    int status;
};

class SimulatedConsole final : public Platform {
public:
    // Handles are numbers, never dereferenced.
    // NOLINTBEGIN(performance-no-int-to-ptr)
    static inline const HANDLE inputHandle = reinterpret_cast<HANDLE>(std::uintptr_t{0x10});
    static inline const HANDLE outputHandle = reinterpret_cast<HANDLE>(std::uintptr_t{0x20});
    // NOLINTEND(performance-no-int-to-ptr)

    /// A console of the given buffer size whose window shows all of it.
    SimulatedConsole(int width = 80, int height = 25);

    // Standard input: the bytes fread delivers, and whether it is a console.
    std::string standardInput;
    std::size_t inputPosition = 0;
    std::size_t spanLimit = 0;  ///< most bytes one readSpan delivers; 0 for no limit
    /// The most bytes of each readSpan in turn, each taken off the front as
    /// a span is read (a size of 0 delivers a span of whatever is left);
    /// once they are used up, spanLimit holds.
    std::vector<std::size_t> spanSizes;
    bool inputIsConsole = false;
    DWORD inputMode = 0x01F6;

    // Standard output: the bytes WriteFile took, whether it is a console, and
    // how writes go wrong when a test wants them to.
    std::string standardOutput;
    bool outputIsConsole = false;
    bool writesFail = false;
    DWORD writeLimit = 0;  ///< most bytes one WriteFile takes; 0 for no limit
    int emptyWrites = 0;   ///< this many WriteFile calls report success and take nothing
    /// Standard output is gathered, as the native layers gather a stream, and
    /// handed on by WriteFile at exit, or when a test calls flushGathered.
    bool gathers = false;
    // Not const: it hands the gathered bytes on to standardOutput.
    void flushGathered() {  // NOLINT(readability-make-member-function-const)
        if (gathered_.buffer) gathered_.buffer->flush();
    }

    // The console's screen buffer.
    COORD size{};
    SMALL_RECT window{};
    COORD cursor{};
    WORD attribute = 7;
    CONSOLE_CURSOR_INFO cursorInfo{25, 1};
    std::vector<CHAR_INFO> cells;
    std::deque<INPUT_RECORD> pendingInput;
    bool stateFails = false;  ///< GetConsoleScreenBufferInfo fails on a console too
    /// WriteConsoleOutputA fails.
    bool cellWritesFail = false;

    // What happened.
    std::uint64_t clock = 0;  ///< milliseconds, moved only by Sleep
    std::function<void()> onSleep;
    struct Tone {
        DWORD frequency;
        DWORD duration;
        std::uint64_t at;
    };
    std::vector<Tone> beeps;
    std::vector<PHANDLER_ROUTINE> ctrlHandlers;
    /// Every call but fread, by name; "exit action N" where exit runs the
    /// action registered N-th.
    std::vector<std::string> calls;
    bool recordCalls = true;  ///< false keeps the call log empty, for speed
    /// The target region of every WriteConsoleOutputA, as it was passed.
    std::vector<SMALL_RECT> cellRegions;
    std::vector<ExitAction> exitActions;
    int exitStatus = -1;

    /// The cell at buffer column x, row y.
    CHAR_INFO& cell(int x, int y);
    /// The characters of buffer row y, trailing blanks removed.
    std::string rowText(int y);

    /// The buffer takes a new size, its window showing all of it, as a
    /// terminal's screen does when the terminal is dragged to that size: every
    /// cell keeps its place, those outside the new size are lost and new ones
    /// are blank, and the cursor keeps its cell, brought inside the buffer.
    void resize(int width, int height);

    /// Delivers a console control event to the installed handlers, newest
    /// first; true when one of them handled it.
    bool raiseCtrlEvent(DWORD type);

    HANDLE GetStdHandle(DWORD stdHandle) override;
    BOOL GetConsoleMode(HANDLE console, DWORD* mode) override;
    BOOL SetConsoleMode(HANDLE console, DWORD mode) override;
    BOOL GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) override;
    BOOL GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) override;
    BOOL SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) override;
    BOOL SetConsoleCursorPosition(HANDLE output, COORD position) override;
    BOOL WriteConsoleOutputA(HANDLE output, const CHAR_INFO* source, COORD sourceSize,
                             COORD sourceOrigin, SMALL_RECT* region) override;
    BOOL ScrollConsoleScreenBufferA(HANDLE output, const SMALL_RECT* source, const SMALL_RECT* clip,
                                    COORD destination, const CHAR_INFO* fill) override;
    BOOL FillConsoleOutputAttribute(HANDLE output, WORD value, DWORD length, COORD first,
                                    DWORD* written) override;
    BOOL FillConsoleOutputCharacterA(HANDLE output, char character, DWORD length, COORD first,
                                     DWORD* written) override;
    BOOL SetConsoleWindowInfo(HANDLE output, BOOL absolute, const SMALL_RECT* rect) override;
    BOOL PeekConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                           DWORD* count) override;
    BOOL ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                           DWORD* count) override;
    BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) override;
    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, DWORD* written) override;
    void Sleep(DWORD milliseconds) override;
    BOOL Beep(DWORD frequency, DWORD duration) override;
    UINT MapVirtualKeyA(UINT code, UINT mapType) override;
    std::size_t fread(void* buffer, std::size_t itemSize, std::size_t count) override;
    InputSpan readSpan() override;
    OutputBuffer* gatheredOutput() override;
    int atexit(ExitAction action) override;
    [[noreturn]] void exit(int status) override;
    /// Records the call, hands on what was gathered and ends the run with
    /// status 1, without the exit actions.
    [[noreturn]] void endOutOfMemory() override;

private:
    // The test of the switch stays inline in every call; the logging,
    // which makes a string, does not.
    void record(const char* name) {
        if (recordCalls) logCall(name);
    }
    void logCall(const char* name);
    bool isOutput(HANDLE handle) const { return outputIsConsole && handle == outputHandle; }
    bool isInput(HANDLE handle) const { return inputIsConsole && handle == inputHandle; }
    /// The cells under the console's rules.
    ScreenCells screen() { return ScreenCells(cells, size.X, size.Y); }
    /// A fill's result: its count of cells, or its refusal.
    static BOOL filled(std::optional<DWORD> count, DWORD* written);

    // The gathering of standard output, set up at its first use; a copy of
    // the console starts without one, so that its bytes go to its own output.
    struct Gathering {
        std::unique_ptr<OutputBuffer> buffer;
        Gathering() = default;
        Gathering(const Gathering& /*other*/) {}
        Gathering& operator=(const Gathering& other) {
            if (this != &other) buffer.reset();
            return *this;
        }
        ~Gathering() = default;
    };
    Gathering gathered_;
    std::string spanBytes_;  // the span readSpan handed out last, a copy of its own
};

}  // namespace platform
