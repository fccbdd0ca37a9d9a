// Code page 437, the console's code page: the character every byte shows as
// in a cell, and the byte a typed character becomes.
#pragma once

#include <string>
#include <string_view>

namespace platform::cp437 {

/// The character a cell holding the byte shows, as a Unicode code point.
/// Every byte shows as something printable: 0 as a blank, 1 to 31 and 127
/// as their glyphs (1 is the smiling face), 32 to 126 as themselves.
char32_t glyph(unsigned char byte);

/// The byte 0x80 to 0xFF that shows the character, or -1 when the code page
/// has no such byte. Characters below 0x80 are not looked up here: they are
/// their own bytes.
int byteOf(char32_t character);

/// The byte a console of this code page stores for a typed character beyond
/// ASCII: the character's own byte (for a glyph of a control byte, such as
/// the pilcrow or the house, that byte: 1 to 31 or 127), else the byte of a
/// near glyph (an accented letter without its accent, a typographic quote or
/// dash as the plain one, a mathematical sign as the Greek letter it is
/// drawn as), else "?".
unsigned char typedByte(char32_t character);

/// Appends the code point in UTF-8.
void appendUtf8(std::string& out, char32_t character);

/// Appends the glyph of the byte as a terminal is sent it: in UTF-8, or,
/// when the terminal takes no UTF-8, as itself within ASCII and "?" beyond.
void appendGlyph(std::string& out, unsigned char byte, bool utf8);

/// Appends a text as a console's processed output shows it on a terminal:
/// BEL, BS, TAB, LF and CR keep their effect, every other byte is its glyph
/// (appendGlyph), so that no byte of the text reaches the terminal as a
/// control or the start of a sequence.
void appendText(std::string& out, std::string_view text, bool utf8);

}  // namespace platform::cp437
