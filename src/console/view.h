// What the console routes know about the screen: the standard handles, the
// cached window geometry and the console's size.
#pragma once

#include <cstdint>

#include "platform/platform.h"

/// The standard handles, fetched together at the first call of either
/// function and kept for the rest of the run. When standard input is a
/// console, ENABLE_PROCESSED_INPUT is added to its mode at that moment, so
/// that Ctrl+C arrives as a break event rather than as a key.
platform::HANDLE inputHandle();
platform::HANDLE outputHandle();

/// Where the console window lies in the screen buffer, in buffer
/// coordinates: all columns of the buffer, the rows of the window. All four
/// values are 0 when standard output is not a console.
struct ConsoleGeometry {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    bool loaded = false;

    /// False for no console at all, and for a one-column buffer or a one-row
    /// window, which count as no console either.
    bool usable() const { return left != right && top != bottom; }
};

/// The geometry, loaded at its first use.
const ConsoleGeometry& ensureGeometry();
/// Reads the geometry from the console again.
void loadGeometry();

struct WindowRect {
    int left;
    int top;
    int width;
    int height;
};
/// The window's left and top buffer cell, the buffer width and the window
/// height; all 0 when the geometry is not usable.
WindowRect windowRect();

struct ConsoleSize {
    int width;
    int height;
};
/// The buffer width and the window height, or 80 x 25 without a console.
ConsoleSize consoleSize();

/// Back to the state at program start: nothing fetched, nothing loaded.
void resetViewState();

/// The clearing mode used when none is given.
constexpr int NoArgument = -65536;

/// Clears the screen by the mode; does nothing when standard output is not
/// a console.
void clearScreen(int mode);
