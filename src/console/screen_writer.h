// The console route of text output.
#pragma once

/// Flag of writeToScreen: settle an owed move to the next row and place the
/// cursor even when there is no text.
constexpr int UpdateWithoutText = 8;

/// Writes text to the console screen. Called by writeText only, and only
/// while the console geometry is usable.
void writeToScreen(const char* text, int length, int flags);
