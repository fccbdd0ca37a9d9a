// The console route of reply input: one line typed at the cursor and edited
// in place, in insert mode, with the program's own editing keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Collects one line from the keyboard, echoing and editing it on the screen
/// from the cursor onwards (wrapped at the right edge, the view scrolling at
/// its bottom), and returns it when Enter or Ctrl+Enter is pressed, without
/// that key and without a line end; no line end is written either. The
/// cursor then stands after the line's last byte with the visibility it had
/// before the call. Keys typed after the ending key stay queued. No line when
/// storage for it cannot be had.
///
/// The marker is what the caller has just shown in front of the line, at the
/// start of a row: when the console changes its size, the editor draws the
/// marker and the line anew at the new width, and when Esc clears a line
/// whose start has scrolled away, it draws the marker again on the top row.
std::optional<std::string> editLine(std::string_view marker);
