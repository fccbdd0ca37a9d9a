/*
 * Answers the platform calls from plain public fields, so that a test sets the fields, runs the
 * program and reads back what changed. Console calls first check the handle against the test's
 * choice of console or stream, then work on the cells, window, cursor and input queue; the drawing
 * calls go through a view built afresh over the cells and the size, so those two must always
 * agree. Stream calls move one read position through the scripted input and append to the captured
 * output. Ending the program throws, which unwinds to the test.
 */
#include "platform/platform-simulated.h"

#include <algorithm>
#include <cstring>

#include "platform/us_keyboard.h"

namespace platform {

// Window corners are inclusive: an 80 by 25 buffer gets the window {0, 0, 79, 24}. The cells start
// as blanks in the current attribute rather than as zero bytes, so rowText can trim them.
SimulatedConsole::SimulatedConsole(int width, int height)
    : size{static_cast<SHORT>(width), static_cast<SHORT>(height)},
      window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)},
      cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    for (CHAR_INFO& c : cells) {
        c.Char.AsciiChar = ' ';
        c.Attributes = attribute;
    }
}

// The reference points into the cell vector, which resize replaces: do not keep one across a
// resize.
CHAR_INFO& SimulatedConsole::cell(int x, int y) {
    return screen().at(x, y);
}

std::string SimulatedConsole::rowText(int y) {
    std::string text;
    for (int x = 0; x < size.X; ++x) text += cell(x, y).Char.AsciiChar;
    // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased. For "ab  " it gives 1, and erasing starts at 2.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void SimulatedConsole::resize(int width, int height) {
    CHAR_INFO blank{};
    blank.Char.AsciiChar = ' ';
    blank.Attributes = attribute;
    std::vector<CHAR_INFO> kept(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                blank);
    // Copies the overlap of both sizes. The new index uses the new width while cell() still reads
    // by the old size, so the size may change only after this loop.
    for (int y = 0; y < std::min<int>(height, size.Y); ++y) {
        for (int x = 0; x < std::min<int>(width, size.X); ++x) {
            kept[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)] = cell(x, y);
        }
    }
    cells = std::move(kept);
    size = COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)};
    window = SMALL_RECT{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    // A cursor at (79, 24) in a buffer cut to 40 by 10 lands on (39, 9).
    cursor = COORD{static_cast<SHORT>(std::min(cursor.X, static_cast<SHORT>(width - 1))),
                   static_cast<SHORT>(std::min(cursor.Y, static_cast<SHORT>(height - 1)))};
}

void SimulatedConsole::logCall(const char* name) {
    calls.emplace_back(name);
}

bool SimulatedConsole::raiseCtrlEvent(DWORD type) {
    // Stops at the first handler that returns nonzero; older ones are then not called.
    return std::any_of(ctrlHandlers.rbegin(), ctrlHandlers.rend(),
                       [type](PHANDLER_ROUTINE handler) { return handler(type) != 0; });
}

HANDLE SimulatedConsole::GetStdHandle(DWORD stdHandle) {
    record("GetStdHandle");
    // Handles are given out whether or not the streams are consoles; isInput and isOutput make
    // that distinction in the console calls.
    if (stdHandle == STD_INPUT_HANDLE) return inputHandle;
    if (stdHandle == STD_OUTPUT_HANDLE) return outputHandle;
    return nullptr;
}

BOOL SimulatedConsole::GetConsoleMode(HANDLE console, DWORD* mode) {
    record("GetConsoleMode");
    if (!isInput(console) && !isOutput(console)) return 0;
    *mode = isInput(console) ? inputMode : 0x0003;
    return 1;
}

BOOL SimulatedConsole::SetConsoleMode(HANDLE console, DWORD mode) {
    record("SetConsoleMode");
    // The output handle is refused even when it is a console: only the input mode is stored, and
    // GetConsoleMode answers a fixed value for output.
    if (!isInput(console)) return 0;
    inputMode = mode;
    return 1;
}

BOOL SimulatedConsole::GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    record("GetConsoleScreenBufferInfo");
    if (!isOutput(output) || stateFails) return 0;
    *info = CONSOLE_SCREEN_BUFFER_INFO{size, cursor, attribute, window, size};
    return 1;
}

BOOL SimulatedConsole::GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) {
    record("GetConsoleCursorInfo");
    if (!isOutput(output)) return 0;
    *info = cursorInfo;
    return 1;
}

BOOL SimulatedConsole::SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) {
    record("SetConsoleCursorInfo");
    // The cursor size is a percentage of the cell, 1 to 100; a refused value leaves the old cursor
    // as it was.
    if (!isOutput(output) || info->dwSize < 1 || info->dwSize > 100) return 0;
    cursorInfo = *info;
    return 1;
}

BOOL SimulatedConsole::SetConsoleCursorPosition(HANDLE output, COORD position) {
    record("SetConsoleCursorPosition");
    if (!isOutput(output) || !screen().inside(position)) return 0;
    cursor = position;
    return 1;
}

BOOL SimulatedConsole::WriteConsoleOutputA(HANDLE output, const CHAR_INFO* source, COORD sourceSize,
                                           COORD sourceOrigin, SMALL_RECT* region) {
    record("WriteConsoleOutputA");
    // Logged before the checks, so refused writes are listed too, and before the write is handed
    // the region itself.
    cellRegions.push_back(*region);
    if (!isOutput(output) || cellWritesFail) return 0;
    screen().write(source, sourceSize, sourceOrigin, *region);
    return 1;
}

BOOL SimulatedConsole::ScrollConsoleScreenBufferA(HANDLE output, const SMALL_RECT* source,
                                                  const SMALL_RECT* clip, COORD destination,
                                                  const CHAR_INFO* fill) {
    record("ScrollConsoleScreenBufferA");
    // The screen writer never passes a clip rectangle: one is refused, so
    // that a test sees it.
    if (!isOutput(output) || clip != nullptr) return 0;
    return screen().scroll(*source, nullptr, destination, *fill).has_value();
}

BOOL SimulatedConsole::FillConsoleOutputAttribute(HANDLE output, WORD value, DWORD length,
                                                  COORD first, DWORD* written) {
    record("FillConsoleOutputAttribute");
    *written = 0;
    if (!isOutput(output)) return 0;
    return filled(screen().fillAttribute(value, length, first), written);
}

BOOL SimulatedConsole::FillConsoleOutputCharacterA(HANDLE output, char character, DWORD length,
                                                   COORD first, DWORD* written) {
    record("FillConsoleOutputCharacterA");
    *written = 0;
    if (!isOutput(output)) return 0;
    return filled(screen().fillCharacter(character, length, first), written);
}

// Success depends on there being a count, not on its size: a fill of 0 cells still succeeds, while
// a refusal reports 0 written and fails.
BOOL SimulatedConsole::filled(std::optional<DWORD> count, DWORD* written) {
    *written = count.value_or(0);
    return count.has_value();
}

BOOL SimulatedConsole::SetConsoleWindowInfo(HANDLE output, BOOL absolute, const SMALL_RECT* rect) {
    record("SetConsoleWindowInfo");
    if (!isOutput(output)) return 0;
    SMALL_RECT next = *rect;
    // A relative rectangle holds an offset for each edge: {0, 5, 0, 5} moves the window {0, 0, 79,
    // 24} to {0, 5, 79, 29}, which needs a buffer of at least 30 rows.
    if (!absolute) {
        next = SMALL_RECT{static_cast<SHORT>(window.Left + rect->Left),
                          static_cast<SHORT>(window.Top + rect->Top),
                          static_cast<SHORT>(window.Right + rect->Right),
                          static_cast<SHORT>(window.Bottom + rect->Bottom)};
    }
    if (next.Left < 0 || next.Top < 0 || next.Right >= size.X || next.Bottom >= size.Y ||
        next.Left > next.Right || next.Top > next.Bottom) {
        return 0;
    }
    window = next;
    return 1;
}

BOOL SimulatedConsole::PeekConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                                         DWORD* count) {
    record("PeekConsoleInputA");
    *count = 0;
    if (!isInput(input)) return 0;
    // Copies without removing, so a later read gets the same records. An empty queue is a success
    // with a count of 0 here, whereas ReadConsoleInputA fails on it.
    for (; *count < length && *count < pendingInput.size(); ++*count) {
        records[*count] = pendingInput[*count];
    }
    return 1;
}

BOOL SimulatedConsole::ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, DWORD length,
                                         DWORD* count) {
    record("ReadConsoleInputA");
    *count = 0;
    // The real function waits for an event; the simulation refuses instead
    // of hanging a test.
    if (!isInput(input) || pendingInput.empty()) return 0;
    for (; *count < length && !pendingInput.empty(); ++*count) {
        records[*count] = pendingInput.front();
        pendingInput.pop_front();
    }
    return 1;
}

BOOL SimulatedConsole::SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    record("SetConsoleCtrlHandler");
    if (add) {
        ctrlHandlers.push_back(handler);
        return 1;
    }
    const auto found = std::find(ctrlHandlers.rbegin(), ctrlHandlers.rend(), handler);
    if (found == ctrlHandlers.rend()) return 0;
    // The base of a reverse iterator lies one past its element, hence the step on before taking
    // it. With handlers A, B, A, removing A erases the last one and leaves A, B.
    ctrlHandlers.erase(std::next(found).base());
    return 1;
}

BOOL SimulatedConsole::WriteFile(HANDLE file, const void* bytes, DWORD length, DWORD* written) {
    record("WriteFile");
    *written = 0;
    // Compares the bare handle, so output is captured whether or not it is a console. A failing
    // write returns before emptyWrites is counted down.
    if (file != outputHandle || writesFail) return 0;
    if (emptyWrites > 0) {
        --emptyWrites;
        return 1;
    }
    const DWORD count = writeLimit != 0 ? std::min(length, writeLimit) : length;
    standardOutput.append(static_cast<const char*>(bytes), count);
    *written = count;
    return 1;
}

void SimulatedConsole::Sleep(DWORD milliseconds) {
    record("Sleep");
    // The clock moves first, so the hook sees the time after the sleep.
    clock += milliseconds;
    if (onSleep) onSleep();
}

BOOL SimulatedConsole::Beep(DWORD frequency, DWORD duration) {
    record("Beep");
    // Stamped with the starting time, before the duration is added: two beeps of 100 from clock 0
    // are at 0 and 100.
    beeps.push_back(Tone{frequency, duration, clock});
    clock += duration;
    return 1;
}

UINT SimulatedConsole::MapVirtualKeyA(UINT code, UINT mapType) {
    record("MapVirtualKeyA");
    // The US layout, as the terminal backend answers it.
    return mapType == MAPVK_VK_TO_CHAR ? us_keyboard::characterOf(code) : 0;
}

std::size_t SimulatedConsole::fread(void* buffer, std::size_t itemSize, std::size_t count) {
    if (itemSize == 0) return 0;
    // Whole items only: with 5 bytes left, asking for 4 items of 2 bytes delivers 2 items and
    // leaves 1 byte unread. The read position must not be past the end, or the unsigned difference
    // wraps.
    const std::size_t items = std::min(count, (standardInput.size() - inputPosition) / itemSize);
    std::memcpy(buffer, standardInput.data() + inputPosition, items * itemSize);
    inputPosition += items * itemSize;
    return items;
}

// Shares the read position with fread. The span stays valid until the next call, which overwrites
// the copy. At the end of input it returns before taking a size from spanSizes.
InputSpan SimulatedConsole::readSpan() {
    // A copy, so that a test may add input while a span is still in use.
    if (inputPosition >= standardInput.size()) return {};
    const std::size_t rest = standardInput.size() - inputPosition;
    std::size_t most = spanLimit;
    if (!spanSizes.empty()) {
        most = spanSizes.front();
        spanSizes.erase(spanSizes.begin());
    }
    spanBytes_.assign(standardInput, inputPosition, most != 0 ? std::min(rest, most) : rest);
    inputPosition += spanBytes_.size();
    const auto* first = reinterpret_cast<const unsigned char*>(spanBytes_.data());
    return InputSpan{first, first + spanBytes_.size()};
}

int SimulatedConsole::atexit(ExitAction action) {
    record("atexit");
    exitActions.push_back(action);
    return 0;
}

OutputBuffer* SimulatedConsole::gatheredOutput() {
    if (!gathers || outputIsConsole) return nullptr;
    if (!gathered_.buffer) {
        // Passes through WriteFile, so that gathered output meets the same limits, failures and
        // call log as a direct write.
        gathered_.buffer = std::make_unique<OutputBuffer>(
            [this](const char* bytes, std::size_t length, std::size_t* written) {
                DWORD taken = 0;
                const BOOL ok = WriteFile(outputHandle, bytes, static_cast<DWORD>(length), &taken);
                *written = taken;
                return ok != 0;
            });
    }
    return gathered_.buffer.get();
}

void SimulatedConsole::exit(int status) {
    record("exit");
    // Comes before the actions run, so the bytes gathered so far precede whatever an action
    // writes.
    flushGathered();
    exitStatus = status;
    while (!exitActions.empty()) {
        const ExitAction action = exitActions.back();
        // Removed before it runs: an action that registers another has that one run next, and one
        // that calls exit is not run again. The size after removal plus one is the action's place
        // in the list, so three actions log as 3, 2, 1.
        exitActions.pop_back();
        if (recordCalls) calls.push_back("exit action " + std::to_string(exitActions.size() + 1));
        action();
    }
    throw SimulatedExit{status};
}

void SimulatedConsole::endOutOfMemory() {
    record("endOutOfMemory");
    // The registered actions stay in exitActions, where a test can see that they did not run.
    flushGathered();
    exitStatus = 1;
    throw SimulatedExit{1};
}

}  // namespace platform
