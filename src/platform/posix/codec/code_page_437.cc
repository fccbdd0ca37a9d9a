/*
 * Converts both ways between the bytes of a 256-character code page and Unicode. On the way out,
 * appendText passes bytes to appendGlyph, which looks up the character with glyph and writes it as
 * UTF-8, ASCII or "?". On the way in, typedByte tries byteOf first, then the control glyphs, then
 * the near glyphs. Both directions read the same constant tables, so a changed entry alters what
 * is shown as well as what is typed. Nothing else is kept between calls, so their order is free.
 */
#include "platform/posix/codec/code_page_437.h"

#include <array>

namespace platform::cp437 {

namespace {

// The glyphs of the control bytes 0 to 31; 0 shows as a blank.
constexpr std::array<char16_t, 32> controlGlyphs = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Byte 127 lies outside both tables, so glyph and typedByte each test for it separately.
constexpr char16_t deleteGlyph = u'\u2302';

// The characters of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> upperHalf = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// The near glyphs of characters the code page lacks, in the order of the
// characters: the letters of Latin-1 and of the Central European and Turkish
// alphabets without their accents, the typographic punctuation as the plain
// one, and the signs drawn as a Greek letter of the code page (the n-ary sum
// as the capital sigma). Everything else without a byte of its own is "?".
struct NearGlyph {
    char16_t character;
    // A byte of the code page, not a Unicode value: 0xE1 is 0x80 + 97, the place of U+00DF in
    // upperHalf, so a beta is stored as the sharp s.
    unsigned char byte;
};
// typedByte scans this from the front, so the sorted order only helps the reader. The count must
// follow the rows: too small does not compile, too large leaves zeroed entries at the end.
constexpr std::array<NearGlyph, 95> nearGlyphs = {{
    {u'\u00A6', '|'},  {u'\u00A9', 'c'},  {u'\u00AD', '-'}, {u'\u00AE', 'R'},  {u'\u00B3', '3'},
    {u'\u00B4', '\''}, {u'\u00B8', ','},  {u'\u00B9', '1'}, {u'\u00C0', 'A'},  {u'\u00C1', 'A'},
    {u'\u00C2', 'A'},  {u'\u00C3', 'A'},  {u'\u00C8', 'E'}, {u'\u00CA', 'E'},  {u'\u00CB', 'E'},
    {u'\u00CC', 'I'},  {u'\u00CD', 'I'},  {u'\u00CE', 'I'}, {u'\u00CF', 'I'},  {u'\u00D0', 'D'},
    {u'\u00D2', 'O'},  {u'\u00D3', 'O'},  {u'\u00D4', 'O'}, {u'\u00D5', 'O'},  {u'\u00D7', 'x'},
    {u'\u00D8', 'O'},  {u'\u00D9', 'U'},  {u'\u00DA', 'U'}, {u'\u00DB', 'U'},  {u'\u00DD', 'Y'},
    {u'\u00E3', 'a'},  {u'\u00F0', 'd'},  {u'\u00F5', 'o'}, {u'\u00F8', 'o'},  {u'\u00FD', 'y'},
    {u'\u0102', 'A'},  {u'\u0103', 'a'},  {u'\u0104', 'A'}, {u'\u0105', 'a'},  {u'\u0106', 'C'},
    {u'\u0107', 'c'},  {u'\u010C', 'C'},  {u'\u010D', 'c'}, {u'\u010E', 'D'},  {u'\u010F', 'd'},
    {u'\u0110', 'D'},  {u'\u0111', 'd'},  {u'\u0118', 'E'}, {u'\u0119', 'e'},  {u'\u011A', 'E'},
    {u'\u011B', 'e'},  {u'\u011E', 'G'},  {u'\u011F', 'g'}, {u'\u0130', 'I'},  {u'\u0131', 'i'},
    {u'\u0141', 'L'},  {u'\u0142', 'l'},  {u'\u0143', 'N'}, {u'\u0144', 'n'},  {u'\u0147', 'N'},
    {u'\u0148', 'n'},  {u'\u0150', 'O'},  {u'\u0151', 'o'}, {u'\u0158', 'R'},  {u'\u0159', 'r'},
    {u'\u015A', 'S'},  {u'\u015B', 's'},  {u'\u015E', 'S'}, {u'\u015F', 's'},  {u'\u0160', 'S'},
    {u'\u0161', 's'},  {u'\u0162', 'T'},  {u'\u0163', 't'}, {u'\u0164', 'T'},  {u'\u0165', 't'},
    {u'\u016E', 'U'},  {u'\u016F', 'u'},  {u'\u0170', 'U'}, {u'\u0171', 'u'},  {u'\u0179', 'Z'},
    {u'\u017A', 'z'},  {u'\u017B', 'Z'},  {u'\u017C', 'z'}, {u'\u017D', 'Z'},  {u'\u017E', 'z'},
    {u'\u03B2', 0xE1}, {u'\u03BC', 0xE6}, {u'\u2013', '-'}, {u'\u2014', '-'},  {u'\u2018', '\''},
    {u'\u2019', '\''}, {u'\u201C', '"'},  {u'\u201D', '"'}, {u'\u2126', 0xEA}, {u'\u2211', 0xE4},
}};

}  // namespace

char32_t glyph(unsigned char byte) {
    if (byte < 0x20) return controlGlyphs[byte];
    if (byte == 0x7F) return deleteGlyph;
    if (byte < 0x80) return byte;
    // Only 0x80 and above get here, so the index stays within 0 to 127: byte 0x82 reads entry 2,
    // U+00E9.
    return upperHalf[byte - 0x80u];
}

// Searches upperHalf and turns the index back into a byte: U+00E9 is found at 2 and gives 0x82.
// The result is an int so that -1 stays distinct from all bytes.
int byteOf(char32_t character) {
    for (unsigned i = 0; i < upperHalf.size(); ++i) {
        if (upperHalf[i] == character) return static_cast<int>(0x80 + i);
    }
    return -1;
}

unsigned char typedByte(char32_t character) {
    if (const int byte = byteOf(character); byte >= 0) return static_cast<unsigned char>(byte);
    // The glyphs of the control bytes stand for those bytes, as in the code
    // page's own conversion: the pilcrow is 20, the house 127.
    for (unsigned char byte = 1; byte < 0x20; ++byte) {
        if (controlGlyphs[byte] == character) return byte;
    }
    if (character == deleteGlyph) return 0x7F;
    for (const NearGlyph& near : nearGlyphs) {
        if (near.character == character) return near.byte;
    }
    // ASCII characters end here too, since no table above is searched for them as themselves;
    // KeyDecoder sends those through asciiKey instead.
    return '?';
}

// The range of the code point picks the length, one to four bytes. The value is not checked, so
// the caller must pass a valid code point; those from glyph need three bytes at most.
void appendUtf8(std::string& out, char32_t c) {
    const auto byte = [&out](char32_t b) {
        out += static_cast<char>(static_cast<unsigned char>(b));
    };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Four bits go in the lead byte and six in each that follows: U+2302 becomes E2 8C 82.
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

void appendGlyph(std::string& out, unsigned char byte, bool utf8) {
    const char32_t shown = glyph(byte);
    // Tests the glyph, not the byte: byte 0 goes out as a space, while byte 0x1B has the glyph
    // U+2190 and so becomes E2 86 90 or "?", never a raw Esc.
    if (shown < 0x80) {
        out += static_cast<char>(shown);
    } else if (utf8) {
        appendUtf8(out, shown);
    } else {
        out += '?';
    }
}

void appendText(std::string& out, std::string_view text, bool utf8) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // These five go out raw and skip the glyph lookup. A zero byte does not end the text; it
        // becomes a space like any other byte 0.
        if (byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13) {
            out += c;
        } else {
            appendGlyph(out, byte, utf8);
        }
    }
}

}  // namespace platform::cp437
