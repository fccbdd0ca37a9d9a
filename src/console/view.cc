#include "console/view.h"

using namespace platform;

namespace {

struct ConsoleHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    bool fetched = false;
};

ConsoleHandles handles;
ConsoleGeometry geometry;

const ConsoleHandles& ensureHandles() {
    if (!handles.fetched) {
        Platform& os = current();
        handles.input = os.GetStdHandle(STD_INPUT_HANDLE);
        handles.output = os.GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        if (handles.input != nullptr && os.GetConsoleMode(handles.input, &mode)) {
            os.SetConsoleMode(handles.input, mode | ENABLE_PROCESSED_INPUT);
        }
        handles.fetched = true;
    }
    return handles;
}

}  // namespace

HANDLE inputHandle() {
    return ensureHandles().input;
}

HANDLE outputHandle() {
    return ensureHandles().output;
}

void loadGeometry() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    geometry = ConsoleGeometry{};
    if (current().GetConsoleScreenBufferInfo(outputHandle(), &info)) {
        geometry.top = info.srWindow.Top;
        geometry.right = static_cast<std::int16_t>(info.dwSize.X - 1);
        geometry.bottom = info.srWindow.Bottom;
    }
    geometry.loaded = true;
}

const ConsoleGeometry& ensureGeometry() {
    if (!geometry.loaded) loadGeometry();
    return geometry;
}

WindowRect windowRect() {
    const ConsoleGeometry& g = ensureGeometry();
    if (!g.usable()) return WindowRect{0, 0, 0, 0};
    return WindowRect{g.left, g.top, g.right - g.left + 1, g.bottom - g.top + 1};
}

ConsoleSize consoleSize() {
    if (!ensureGeometry().usable()) return ConsoleSize{80, 25};
    const WindowRect window = windowRect();
    return ConsoleSize{window.width, window.height};
}

void resetViewState() {
    handles = ConsoleHandles{};
    geometry = ConsoleGeometry{};
}

// Without a console there is nothing to clear. Blanking the view's rows of a
// console is the view's coming work; until then the screen stays as it is.
void clearScreen(int /*mode*/) {
    ensureGeometry();
}
