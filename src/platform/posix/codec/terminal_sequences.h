// The control sequences the program sends a terminal, each with what it is
// for, and nothing else ever goes out but text: the one list. The terminal
// writer (terminal_writer.h) sends the whole ones; the terminal screen puts
// together those with numbers in them from their parts here. Constant data,
// so that the restore may read it in a signal handler.
#pragma once

#include <string_view>

namespace platform::sequence {

/// CSI, the start of every sequence with numbers in it:
///   CSI row ; column H   the cursor placed (1-based)
///   CSI top ; bottom r   the scrolling region, with LF at its bottom row to
///                        scroll it up
///   CSI 0 ; fg ; bg m    an attribute's colours (30-37/90-97 and
///                        40-47/100-107), with ";4" for underscore and ";7"
///                        for reverse
constexpr std::string_view Csi = "\x1b[";
constexpr char PlaceEnd = 'H';
constexpr char RegionEnd = 'r';
constexpr std::string_view ColoursStart = "\x1b[0;";
constexpr std::string_view Underscore = ";4";
constexpr std::string_view Reverse = ";7";
constexpr char ColoursEnd = 'm';

/// The scrolling region reset to the whole screen (it homes the cursor).
constexpr std::string_view WholeRegion = "\x1b[r";
/// The terminal's own colours: attribute 7.
constexpr std::string_view DefaultColours = "\x1b[0m";
/// The cursor hidden and shown.
constexpr std::string_view CursorHidden = "\x1b[?25l";
constexpr std::string_view CursorShown = "\x1b[?25h";
/// The rows below the cursor's made blank, when the program draws its rows
/// again.
constexpr std::string_view BlankBelow = "\x1b[J";
/// The cursor to the start of the next row, on leaving the screen.
constexpr std::string_view NextRow = "\r\n";

/// The end of the terminal's use as a console: default colours and a
/// visible cursor.
constexpr std::string_view Reset = "\x1b[0m\x1b[?25h";

/// Where the cursor stands: the terminal answers CSI row ; column R on its
/// input.
constexpr std::string_view CursorQuery = "\x1b[6n";

/// Alt (Meta) with a key sent as an Esc before the key's bytes, not as the
/// key's character with its eighth bit set: xterm's private mode 1036, the
/// terminal's own choice saved first. A terminal without the mode ignores
/// it.
constexpr std::string_view AltAsEscape = "\x1b[?1036s\x1b[?1036h";
/// The terminal's own choice for Alt put back.
constexpr std::string_view AltAsBefore = "\x1b[?1036r";

/// The bell, for Beep: the terminal has no tone of a pitch or a length.
constexpr std::string_view Bell = "\a";

}  // namespace platform::sequence
