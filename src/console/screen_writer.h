// The console route of text output: bytes placed cell by cell in the screen
// buffer, with the writer's own wrapping, control bytes and scrolling.
#pragma once

/// Flag of writeToScreen: settle an owed move to the next row and place the
/// cursor even when there is no text.
constexpr int UpdateWithoutText = 8;

/// Writes text to the console screen at the cursor. Called by writeText only,
/// and only while the console geometry is usable.
void writeToScreen(const char* text, int length, int flags);

/// Sounds the bell: 1000 Hz for 250 ms.
void bell();
