#include "platform/posix/codec/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/line_editor.h"
#include "dialogue/console_device.h"
#include "platform/posix/platform-posix.h"
#include "support/key_tables.h"
#include "support/program_fixture.h"
#include "support/program_state.h"

namespace platform {
namespace {

using namespace std::string_literals;
using Time = KeyDecoder::Time;

constexpr DWORD Shift = SHIFT_PRESSED;
constexpr DWORD Ctrl = LEFT_CTRL_PRESSED;
constexpr DWORD Alt = LEFT_ALT_PRESSED;
constexpr DWORD Enhanced = ENHANCED_KEY;

/// One key: the bytes a terminal sends, the record a Windows console gives
/// for the same key on the US layout, and the key code it translates to.
struct Key {
    std::string bytes;
    WORD virtualKey;
    WORD scanCode;
    unsigned char character;
    DWORD state;
    KeyCode code;
};

std::string describe(const std::string& bytes) {
    return "bytes " + shown(bytes);
}

/// The translation of the key records through the program's own key
/// translation, with the layout query of the POSIX platform.
class KeyDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const auto posix = createPosixPlatform(-1, -1);
        install(*posix);
    }

    static void expectKey(const INPUT_RECORD& record, const Key& key) {
        EXPECT_EQ(record.EventType, KEY_EVENT);
        const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        EXPECT_EQ(event.bKeyDown, 1);
        EXPECT_EQ(event.wRepeatCount, 1);
        EXPECT_EQ(event.wVirtualKeyCode, key.virtualKey);
        EXPECT_EQ(event.wVirtualScanCode, key.scanCode);
        EXPECT_EQ(static_cast<unsigned char>(event.uChar.AsciiChar), key.character);
        EXPECT_EQ(event.dwControlKeyState, key.state);
        EXPECT_EQ(translateKeyEvent(event), key.code);
    }

    /// The codes of every record decoded, taken out of the decoder.
    static std::vector<KeyCode> codes(KeyDecoder& decoder) {
        std::vector<KeyCode> out;
        for (const INPUT_RECORD& r : decoder.records())
            out.push_back(translateKeyEvent(r.Event.KeyEvent));
        decoder.records().clear();
        return out;
    }
};

const std::vector<Key> keys = {
    // Characters, and the keys a control byte stands for.
    {"a", 'A', 0x1E, 'a', 0, 0x61},
    {"A", 'A', 0x1E, 'A', Shift, 0x41},
    {"1", '1', 0x02, '1', 0, 0x31},
    {"!", '1', 0x02, '!', Shift, 0x21},
    {"~", 0xC0, 0x29, '~', Shift, 0x7E},
    {"/", 0xBF, 0x35, '/', 0, 0x2F},
    {" ", 0x20, 0x39, ' ', 0, 0x20},
    {"\r", 0x0D, 0x1C, 0x0D, 0, 0x0D},
    {"\n", 0x0D, 0x1C, 0x0A, Ctrl, 0x0A},
    {"\x7f", 0x08, 0x0E, 0x08, 0, 0x08},
    {"\b", 0x08, 0x0E, 0x08, 0, 0x08},
    {"\t", 0x09, 0x0F, 0x09, 0, 0x09},
    {"\x1b[Z", 0x09, 0x0F, 0x09, Shift, 0x0FFF},
    {"\x01", 'A', 0x1E, 0x01, Ctrl, 0x01},
    {"\x03", 'C', 0x2E, 0x03, Ctrl, 0x03},
    {"\x1a", 'Z', 0x2C, 0x1A, Ctrl, 0x1A},
    {"\x1c", 0xDC, 0x2B, 0x1C, Ctrl, 0x1C},
    {"\x1d", 0xDD, 0x1B, 0x1D, Ctrl, 0x1D},
    {"\x1e", '6', 0x07, 0x1E, Ctrl | Shift, 0x1E},
    {"\x1f", 0xBD, 0x0C, 0x1F, Ctrl | Shift, 0x1F},
    {"\0"s, 0x20, 0x39, 0x20, Ctrl, 0x20},
    // Alt as an Esc before the key.
    {"\x1b"
     "a",
     'A', 0x1E, 'a', Alt, 0x1EFF},
    {"\x1b"
     "A",
     'A', 0x1E, 'A', Alt | Shift, 0x1EFF},
    {"\x1b"
     "4",
     '4', 0x05, '4', Alt, 0x7BFF},
    {"\x1b\x7f", 0x08, 0x0E, 0x08, Alt, 0xE0FF},
    {"\x1b\r", 0x0D, 0x1C, 0x0D, Alt, 0x1CFF},
    {"\x1b\t", 0x09, 0x0F, 0x09, Shift, 0x0FFF},  // the Linux console's Shift+Tab
    {"\x1b\x1b[A", 0x26, 0x48, 0, Enhanced | Alt, 0x98FF},
    // Cursor and editing keys in their CSI, SS3 and CSI n ~ forms.
    {"\x1b[A", 0x26, 0x48, 0, Enhanced, 0x48FF},
    {"\x1bOA", 0x26, 0x48, 0, Enhanced, 0x48FF},
    {"\x1b[B", 0x28, 0x50, 0, Enhanced, 0x50FF},
    {"\x1b[C", 0x27, 0x4D, 0, Enhanced, 0x4DFF},
    {"\x1bOD", 0x25, 0x4B, 0, Enhanced, 0x4BFF},
    {"\x1b[H", 0x24, 0x47, 0, Enhanced, 0x47FF},
    {"\x1bOH", 0x24, 0x47, 0, Enhanced, 0x47FF},
    {"\x1b[1~", 0x24, 0x47, 0, Enhanced, 0x47FF},
    {"\x1b[7~", 0x24, 0x47, 0, Enhanced, 0x47FF},
    {"\x1b[F", 0x23, 0x4F, 0, Enhanced, 0x4FFF},
    {"\x1bOF", 0x23, 0x4F, 0, Enhanced, 0x4FFF},
    {"\x1b[4~", 0x23, 0x4F, 0, Enhanced, 0x4FFF},
    {"\x1b[8~", 0x23, 0x4F, 0, Enhanced, 0x4FFF},
    {"\x1b[2~", 0x2D, 0x52, 0, Enhanced, 0x52FF},
    {"\x1b[3~", 0x2E, 0x53, 0, Enhanced, 0x53FF},
    {"\x1b[5~", 0x21, 0x49, 0, Enhanced, 0x49FF},
    {"\x1b[6~", 0x22, 0x51, 0, Enhanced, 0x51FF},
    {"\x1b[E", 0x0C, 0x4C, 0, 0, 0x4CFF},
    {"\x1bOM", 0x0D, 0x1C, 0x0D, Enhanced, 0x0D},
    {"\x1bOp", 0x60, 0x52, '0', 0, 0x30},
    {"\x1bOk", 0x6B, 0x4E, '+', 0, 0x2B},
    {"\x1bOl", 0x6B, 0x4E, '+', 0, 0x2B},  // the vt100's keypad comma, where a PC has +
    {"\x1bOo", 0x6F, 0x35, '/', Enhanced, 0x2F},
    // st's forms while its keypad is in normal mode.
    {"\x1b[P", 0x2E, 0x53, 0, Enhanced, 0x53FF},
    {"\x1b[2K", 0x2E, 0x53, 0, Enhanced | Shift, 0x53FF},
    {"\x1b[M", 0x2E, 0x53, 0, Enhanced | Ctrl, 0x93FF},
    {"\x1b[4h", 0x2D, 0x52, 0, Enhanced, 0x52FF},
    {"\x1b[4l", 0x2D, 0x52, 0, Enhanced | Shift, 0x52FF},
    {"\x1b[L", 0x2D, 0x52, 0, Enhanced | Ctrl, 0x92FF},
    {"\x1b[2J", 0x24, 0x47, 0, Enhanced | Shift, 0x47FF},
    {"\x1b[K", 0x23, 0x4F, 0, Enhanced | Shift, 0x4FFF},
    {"\x1b[J", 0x23, 0x4F, 0, Enhanced | Ctrl, 0x75FF},
    // With modifiers: xterm's parameter, and rxvt's own forms.
    {"\x1b[1;5C", 0x27, 0x4D, 0, Enhanced | Ctrl, 0x74FF},
    {"\x1b[1;5D", 0x25, 0x4B, 0, Enhanced | Ctrl, 0x73FF},
    {"\x1b[1;3A", 0x26, 0x48, 0, Enhanced | Alt, 0x98FF},
    {"\x1b[1;2A", 0x26, 0x48, 0, Enhanced | Shift, 0x48FF},
    {"\x1b[1;5H", 0x24, 0x47, 0, Enhanced | Ctrl, 0x77FF},
    {"\x1b[1;7F", 0x23, 0x4F, 0, Enhanced | Ctrl | Alt, 0x9FFF},
    {"\x1b[3;5~", 0x2E, 0x53, 0, Enhanced | Ctrl, 0x93FF},
    {"\x1b[5;5~", 0x21, 0x49, 0, Enhanced | Ctrl, 0x84FF},
    {"\x1b[a", 0x26, 0x48, 0, Enhanced | Shift, 0x48FF},
    {"\x1bOc", 0x27, 0x4D, 0, Enhanced | Ctrl, 0x74FF},
    {"\x1b[3$", 0x2E, 0x53, 0, Enhanced | Shift, 0x53FF},
    {"\x1b[3^", 0x2E, 0x53, 0, Enhanced | Ctrl, 0x93FF},
    // Function keys.
    {"\x1bOP", 0x70, 0x3B, 0, 0, 0x3BFF},
    {"\x1bOQ", 0x71, 0x3C, 0, 0, 0x3CFF},
    {"\x1bOR", 0x72, 0x3D, 0, 0, 0x3DFF},
    {"\x1bOS", 0x73, 0x3E, 0, 0, 0x3EFF},
    {"\x1b[11~", 0x70, 0x3B, 0, 0, 0x3BFF},
    {"\x1b[[A", 0x70, 0x3B, 0, 0, 0x3BFF},
    {"\x1b[[E", 0x74, 0x3F, 0, 0, 0x3FFF},
    {"\x1b[15~", 0x74, 0x3F, 0, 0, 0x3FFF},
    {"\x1b[17~", 0x75, 0x40, 0, 0, 0x40FF},
    {"\x1b[21~", 0x79, 0x44, 0, 0, 0x44FF},
    {"\x1b[23~", 0x7A, 0x57, 0, 0, 0x85FF},
    {"\x1b[24~", 0x7B, 0x58, 0, 0, 0x86FF},
    {"\x1b[1;2P", 0x70, 0x3B, 0, Shift, 0x54FF},
    {"\x1b[1;5P", 0x70, 0x3B, 0, Ctrl, 0x5EFF},
    {"\x1b[1;3S", 0x73, 0x3E, 0, Alt, 0x6BFF},
    {"\x1b[1;2R", 0x72, 0x3D, 0, Shift, 0x56FF},
    {"\x1b[15;2~", 0x74, 0x3F, 0, Shift, 0x58FF},
    {"\x1b[24;5~", 0x7B, 0x58, 0, Ctrl, 0x8AFF},
    {"\x1bO2P", 0x70, 0x3B, 0, Shift, 0x54FF},  // konsole's modified SS3 form
    // The vt220's F13 to F20: Shift+F3 to Shift+F10 on a PC keyboard.
    {"\x1b[25~", 0x72, 0x3D, 0, Shift, 0x56FF},
    {"\x1b[26~", 0x73, 0x3E, 0, Shift, 0x57FF},
    {"\x1b[28~", 0x74, 0x3F, 0, Shift, 0x58FF},
    {"\x1b[29~", 0x75, 0x40, 0, Shift, 0x59FF},
    {"\x1b[31~", 0x76, 0x41, 0, Shift, 0x5AFF},
    {"\x1b[34~", 0x79, 0x44, 0, Shift, 0x5DFF},
    {"\x1b[25^", 0x72, 0x3D, 0, Shift | Ctrl, 0x60FF},  // rxvt's Ctrl with them
    // UTF-8 characters become their code page 437 byte.
    {"\xc3\xa9", 0, 0, 0x82, 0, 0x82},
    {"\xe2\x95\x9a", 0, 0, 0xC8, 0, 0xC8},
    {"\xc2\xa0", 0, 0, 0xFF, 0, 0xFF},
    // The glyphs of control bytes are those bytes, as the code page's own
    // conversion has them,
    {"\xc2\xb6", 0, 0, 0x14, 0, 0x14},
    {"\xc2\xa7", 0, 0, 0x15, 0, 0x15},
    {"\xe2\x8c\x82", 0, 0, 0x7F, 0, 0x7F},
    {"\xe2\x98\xba", 0, 0, 0x01, 0, 0x01},
    {"\xe2\x96\xbc", 0, 0, 0x1F, 0, 0x1F},
    // but not of those of Backspace, Tab, Ctrl+Enter, Enter and Esc: no
    // character is taken for a key.
    {"\xe2\x97\x98", 0, 0, '?', 0, '?'},
    {"\xe2\x97\x8b", 0, 0, '?', 0, '?'},
    {"\xe2\x97\x99", 0, 0, '?', 0, '?'},
    {"\xe2\x99\xaa", 0, 0, '?', 0, '?'},
    {"\xe2\x86\x90", 0, 0, '?', 0, '?'},
    {"\x1b\xc3\xa9", 0, 0, 0x82, Alt, 0x82},
    // A character the code page lacks is a near glyph's byte, or "?".
    {"\xe2\x88\x91", 0, 0, 0xE4, 0, 0xE4},  // the n-ary sum as the capital sigma
    {"\xc3\x83", 0, 0, 'A', 0, 'A'},
    {"\xe2\x80\x9c", 0, 0, '"', 0, '"'},
    {"\xe2\x82\xac", 0, 0, '?', 0, '?'},
    {"\xf0\x9f\x8d\x95", 0, 0, '?', 0, '?'},
};

TEST_F(KeyDecoderTest, EachKeyIsTheRecordAndKeyCodeOfTheWindowsConsole) {
    for (const Key& key : keys) {
        SCOPED_TRACE(describe(key.bytes));
        KeyDecoder decoder(true);
        decoder.feed(key.bytes, Time{0});
        ASSERT_EQ(decoder.records().size(), 1u);
        expectKey(decoder.records().front(), key);
        EXPECT_FALSE(decoder.deadline());
    }
}

// xterm's modifier parameter, 1 plus Shift 1, Alt 2, Ctrl 4 and Meta 8 (Meta
// taken as Alt), with every key that carries it: each value gives the key with
// those modifiers held, and the code of the key tables' column they pick.
TEST_F(KeyDecoderTest, EveryModifierParameterIsItsModifiersAndTheirColumnsCode) {
    using key_tables::Column;
    struct Modifier {
        int parameter;
        DWORD state;
        Column column;
    };
    const std::vector<Modifier> modifiers = {
        {1, 0, Column::Normal},        {2, Shift, Column::Shift},
        {3, Alt, Column::Alt},         {4, Alt | Shift, Column::Alt},
        {5, Ctrl, Column::Ctrl},       {6, Ctrl | Shift, Column::Ctrl},
        {7, Ctrl | Alt, Column::Alt},  {8, Ctrl | Alt | Shift, Column::Alt},
        {9, Alt, Column::Alt},         {10, Alt | Shift, Column::Alt},
        {11, Alt, Column::Alt},        {12, Alt | Shift, Column::Alt},
        {13, Ctrl | Alt, Column::Alt}, {14, Ctrl | Alt | Shift, Column::Alt},
        {15, Ctrl | Alt, Column::Alt}, {16, Ctrl | Alt | Shift, Column::Alt},
    };
    // A key's bytes around the parameter, and its row in the key tables.
    struct ModifiedKey {
        std::string before;
        std::string after;
        WORD scanCode;
        bool enhanced;
    };
    const std::vector<ModifiedKey> modified = {
        {"\x1b[1;", "A", 0x48, true},   {"\x1b[1;", "B", 0x50, true},
        {"\x1b[1;", "C", 0x4D, true},   {"\x1b[1;", "D", 0x4B, true},
        {"\x1b[1;", "H", 0x47, true},   {"\x1b[1;", "F", 0x4F, true},
        {"\x1b[2;", "~", 0x52, true},   {"\x1b[3;", "~", 0x53, true},
        {"\x1b[5;", "~", 0x49, true},   {"\x1b[6;", "~", 0x51, true},
        {"\x1b[1;", "P", 0x3B, false},  {"\x1b[1;", "Q", 0x3C, false},
        {"\x1b[1;", "R", 0x3D, false},  {"\x1b[1;", "S", 0x3E, false},
        {"\x1b[15;", "~", 0x3F, false}, {"\x1b[17;", "~", 0x40, false},
        {"\x1b[18;", "~", 0x41, false}, {"\x1b[19;", "~", 0x42, false},
        {"\x1b[20;", "~", 0x43, false}, {"\x1b[21;", "~", 0x44, false},
        {"\x1b[23;", "~", 0x57, false}, {"\x1b[24;", "~", 0x58, false},
        {"\x1bO", "P", 0x3B, false},
    };
    const auto row = [](const ModifiedKey& key) {
        if (!key.enhanced) return key_tables::scanCodeRows.at(key.scanCode);
        for (const key_tables::Row& r : key_tables::enhancedRows) {
            if (r.scanCode == key.scanCode) return r;
        }
        ADD_FAILURE() << "no enhanced key " << key.scanCode;
        return key_tables::Row{};
    };
    for (const ModifiedKey& key : modified) {
        const key_tables::Row keyRow = row(key);
        for (const Modifier& m : modifiers) {
            const std::string bytes = key.before + std::to_string(m.parameter) + key.after;
            SCOPED_TRACE(describe(bytes));
            KeyDecoder decoder(true);
            decoder.feed(bytes, Time{0});
            ASSERT_EQ(decoder.records().size(), 1u);
            const KEY_EVENT_RECORD& event = decoder.records().front().Event.KeyEvent;
            EXPECT_EQ(event.wVirtualScanCode, key.scanCode);
            EXPECT_EQ(event.dwControlKeyState, (key.enhanced ? Enhanced : 0) | m.state);
            EXPECT_EQ(translateKeyEvent(event), key_tables::keyCodeOf(keyRow.values[m.column]));
        }
    }
}

// Each key of the main block that types a character, alone, with Alt (an
// Esc before it; Alt+[ and Alt+O once the wait for a sequence has run out)
// and with Shift (its other character): the record is that key's, and its
// code the key tables' for the column.
TEST_F(KeyDecoderTest, EveryCharacterKeyAloneAndWithAltIsItsRowOfTheKeyTables) {
    using key_tables::Column;
    for (const key_tables::Row& row : key_tables::scanCodeRows) {
        const std::uint16_t normal = row.values[Column::Normal];
        const std::uint16_t shifted = row.values[Column::Shift];
        const std::uint16_t alt = row.values[Column::Alt];
        const bool keypad = row.virtualKey >= VK_NUMPAD0 && row.virtualKey <= 0x6F;
        if (normal < 0x20 || normal > 0x7E || keypad) continue;
        const std::string character(1, static_cast<char>(normal));
        struct Typed {
            std::string bytes;
            DWORD state;
            KeyCode code;
        };
        std::vector<Typed> typed = {
            {character, 0, normal},
            {"\x1b" + character, Alt, alt > 0xFF ? key_tables::keyCodeOf(alt) : normal},
        };
        // Space types a blank with Shift too, and is read as unshifted.
        if (shifted != normal)
            typed.push_back({std::string(1, static_cast<char>(shifted)), Shift, shifted});
        for (const Typed& t : typed) {
            SCOPED_TRACE(describe(t.bytes));
            KeyDecoder decoder(true);
            decoder.feed(t.bytes, Time{0});
            if (const auto due = decoder.deadline()) decoder.expire(*due);
            ASSERT_EQ(decoder.records().size(), 1u);
            const KEY_EVENT_RECORD& event = decoder.records().front().Event.KeyEvent;
            EXPECT_EQ(event.wVirtualKeyCode, row.virtualKey);
            EXPECT_EQ(event.wVirtualScanCode, row.scanCode);
            EXPECT_EQ(event.dwControlKeyState, t.state);
            EXPECT_EQ(translateKeyEvent(event), t.code);
        }
    }
}

TEST_F(KeyDecoderTest, AKeySplitAcrossReadsUpToATenthOfASecondApartIsTheSameKey) {
    for (const Key& key : keys) {
        for (std::size_t split = 1; split < key.bytes.size(); ++split) {
            // After a lone Esc only the start of a sequence is waited for.
            const char after = key.bytes[split];
            if (key.bytes[split - 1] == '\x1b' && after != '[' && after != 'O') continue;
            SCOPED_TRACE(describe(key.bytes) + " split at " + std::to_string(split));
            KeyDecoder decoder(true);
            decoder.feed(key.bytes.substr(0, split), Time{0});
            EXPECT_TRUE(decoder.records().empty());
            decoder.expire(Time{100});
            decoder.feed(key.bytes.substr(split), Time{100});
            ASSERT_EQ(decoder.records().size(), 1u);
            expectKey(decoder.records().front(), key);
        }
    }

    // A key in three pieces, each a tenth of a second after the last.
    KeyDecoder decoder(true);
    decoder.feed("\x1b", Time{0});
    decoder.expire(Time{100});
    decoder.feed("[1;", Time{100});
    decoder.expire(Time{200});
    decoder.feed("5C", Time{200});
    EXPECT_EQ(codes(decoder), std::vector<KeyCode>{0x74FF});
}

TEST_F(KeyDecoderTest, AKeyReadAfterALoneEscIsTheEscKeyAndThenThatKey) {
    struct Typed {
        std::string after;
        std::vector<KeyCode> codes;
    };
    const std::vector<Typed> typed = {
        {"a", {0x1B, 0x61}},
        {"\r", {0x1B, 0x0D}},
        {"\x1b", {0x1B, 0x1B}},
        {"\xc3\xa9", {0x1B, 0x82}},
        {"\x1b[A", {0x1B, 0x48FF}},
        // A sequence's start waits for the rest; alone it was typed too.
        {"[", {0x1B, 0x5B}},
        {"O", {0x1B, 0x4F}},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(describe(t.after));
        KeyDecoder decoder(true);
        decoder.feed("\x1b", Time{0});
        decoder.feed(t.after, Time{5});
        // The Esc key comes out at once, but before a sequence's start.
        const bool sequenceStart = t.after == "[" || t.after == "O";
        EXPECT_EQ(decoder.records().empty(), sequenceStart);
        if (const auto due = decoder.deadline()) decoder.expire(*due);
        ASSERT_FALSE(decoder.records().empty());
        expectKey(decoder.records().front(), Key{"\x1b", 0x1B, 0x01, 0x1B, 0, 0x1B});
        EXPECT_EQ(codes(decoder), t.codes);
    }

    // An Alt chord is sent in one write.
    KeyDecoder decoder(true);
    decoder.feed(
        "\x1b"
        "a\x1b[",
        Time{0});
    decoder.expire(*decoder.deadline());
    EXPECT_EQ(codes(decoder), (std::vector<KeyCode>{0x1EFF, 0x1AFF}));

    // The same after Alt+Esc waiting alone: a sequence's start read later,
    // and alone, was typed after it.
    KeyDecoder altEsc(true);
    altEsc.feed("\x1b\x1b", Time{0});
    altEsc.feed("[", Time{5});
    altEsc.expire(*altEsc.deadline());
    EXPECT_EQ(codes(altEsc), (std::vector<KeyCode>{0x01FF, 0x5B}));
}

TEST_F(KeyDecoderTest, KeysInOneReadComeOutInOrder) {
    KeyDecoder decoder(true);
    // The Linux console's F2, then Alt+[ ended by a byte of no sequence,
    // which is read afresh, and Alt before an SS3 key (Alt+F1).
    decoder.feed("ab\x1b[A\r\x1b[3~\xc3\xa9\x1bOP\x1b[[Bc\x1b[\r\x1b\x1bOP", Time{0});
    EXPECT_EQ(codes(decoder), (std::vector<KeyCode>{0x61, 0x62, 0x48FF, 0x0D, 0x53FF, 0x82, 0x3BFF,
                                                    0x3CFF, 0x63, 0x1AFF, 0x0D, 0x68FF}));
}

// The Esc key's own wait: read at 1000 ms, it is the Esc key at 1150 ms (the
// editor's look for keys included, within a fifth of a second of its typing:
// TerminalKeysInTheEditor).
TEST_F(KeyDecoderTest, ALoneEscIsTheEscKeyWithinAFifthOfASecond) {
    KeyDecoder decoder(true);
    decoder.feed("\x1b", Time{1000});
    ASSERT_EQ(decoder.deadline(), Time{1150});
    decoder.expire(Time{1149});
    EXPECT_TRUE(decoder.records().empty());
    decoder.expire(Time{1150});
    ASSERT_EQ(decoder.records().size(), 1u);
    expectKey(decoder.records().front(), Key{"\x1b", 0x1B, 0x01, 0x1B, 0, 0x1B});
    EXPECT_FALSE(decoder.deadline());

    // A key after the wait is a key of its own, not Alt with it.
    decoder.records().clear();
    decoder.feed("a", Time{2000});
    EXPECT_EQ(codes(decoder), std::vector<KeyCode>{0x61});
}

// Each start waits its time after the read, in milliseconds: two Escs (the
// Esc key with Alt, or Alt before a sequence) as long as a lone Esc; a started
// sequence or character as long as a slow link may take between its bytes.
// Then it is decided, not a millisecond before.
TEST_F(KeyDecoderTest, UnfinishedStartsAreDecidedWhenTheirWaitRunsOut) {
    struct Start {
        std::string bytes;
        int wait;
        std::vector<KeyCode> codes;
    };
    const std::vector<Start> starts = {
        {"\x1b\x1b", 150, {0x01FF}},   // Alt+Esc
        {"\x1b[", 300, {0x1AFF}},      // Alt+[
        {"\x1bO", 300, {0x18FF}},      // Alt+O
        {"\x1b[1;", 300, {}},          // a sequence cut short is dropped
        {"\x1b[[", 300, {}},           //
        {"\x1b\x1b[", 300, {0x1AFF}},  // Alt before Alt+[
        {"\xe2\x95", 300, {0x3F}},     // a character cut short is no character
        {"\xc3", 300, {0x3F}},         // its first byte alone waits as long
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(describe(start.bytes));
        KeyDecoder decoder(true);
        decoder.feed(start.bytes, Time{1000});
        EXPECT_TRUE(decoder.records().empty());
        EXPECT_EQ(decoder.deadline(), Time{1000 + start.wait});
        decoder.expire(Time{1000 + start.wait - 1});
        EXPECT_TRUE(decoder.records().empty());
        decoder.expire(Time{1000 + start.wait});
        EXPECT_EQ(codes(decoder), start.codes);
        EXPECT_FALSE(decoder.deadline());
        decoder.feed("b", Time{5000});
        EXPECT_EQ(codes(decoder), std::vector<KeyCode>{0x62});
    }
}

TEST_F(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
    const std::vector<std::string> unknown = {
        "\x1b[200~",      // paste start, never asked for
        "\x1b[I",         // focus in
        "\x1b[<0;12;5M",  // a mouse report
        "\x1b[99~",       // no such key
        "\x1b[16~",       // nor in the vt220's gaps between its F keys
        "\x1b[22~",       //
        "\x1b[35~",       // nor beyond its F20
        "\x1b[1;99A",     // no such modifier
        "\x1b[1;0A",      // nor a modifier of 0
        "\x1b[0~",        // no key numbered 0
        "\x1b[1;5;2A",    // three parameters are no key's
        "\x1b[5;3R",      // a cursor report nobody asked for: no such key either
        "\x1b[?1;2c",     // a device attributes reply
        "\x1bO5Z",        // an unknown SS3 key
        "\x1b[[F",        // the Linux console has no F6 of that form
        "\x1b[12\r",      // cut short by a byte of no sequence, which is a key again
        // Intermediate bytes among the middle bytes, '$' too where it ends
        // no rxvt key: the sequence goes on to its final byte.
        "\x1b[?1036;2$y",  // the terminal's answer about mode 1036
        "\x1b[4;1$y",      // and about a mode of its own
        "\x1b[$y",         // '$' behind no number
        "\x1b[1 q",        // a blank among them
        "\x1b[!p",         // an intermediate byte alone
        "\x1bO2$P",        // SS3 with '$'
    };
    for (const std::string& bytes : unknown) {
        SCOPED_TRACE(describe(bytes));
        KeyDecoder decoder(true);
        decoder.feed(bytes + "x", Time{0});
        const std::vector<KeyCode> expected =
            bytes.back() == '\r' ? std::vector<KeyCode>{0x0D, 0x78} : std::vector<KeyCode>{0x78};
        EXPECT_EQ(codes(decoder), expected);
        EXPECT_FALSE(decoder.deadline());
    }
}

TEST_F(KeyDecoderTest, RxvtsDollarEndsItsKeyOnlyBehindANumberAlone) {
    // Shift+Delete, then the keys after it in the same read; a '$' behind
    // anything else is an intermediate byte, and its sequence is dropped.
    KeyDecoder decoder(true);
    decoder.feed("\x1b[3$y\x1b[3;5$y\x1b[11$x", Time{0});
    EXPECT_EQ(codes(decoder), (std::vector<KeyCode>{0x53FF, 0x79, 0x54FF, 0x78}));
    EXPECT_FALSE(decoder.deadline());
}

TEST_F(KeyDecoderTest, ASequenceOfAnyLengthIsDroppedWholeAndTheKeysAfterItComeOut) {
    // The reads of a case, each at its time; the decoder is then left until
    // its deadline.
    struct Read {
        Time at;
        std::string bytes;
    };
    struct Case {
        const char* what;
        std::vector<Read> reads;
        std::vector<KeyCode> codes;
    };
    const auto csi = [](std::size_t count, char parameter) {
        return "\x1b[" + std::string(count, parameter);
    };
    const std::vector<KeyCode> okay = {0x20, 0x31, 0x32, 0x2E, 0x35, 0x20, 0x6F, 0x6B};
    const std::vector<Case> cases = {
        // Typed into a reply: ESC [ and a run of digits, nothing for a
        // second, then " 12.5 ok" (whose blank and digits could go on the
        // sequence, were its deadline not past).
        {"20 digits, then a pause", {{Time{0}, csi(20, '1')}, {Time{1000}, " 12.5 ok"}}, okay},
        {"40 digits, then a pause", {{Time{0}, csi(40, '1')}, {Time{1000}, " 12.5 ok"}}, okay},
        {"up to the final byte", {{Time{0}, csi(40, '1') + "~y"}}, {0x79}},
        {"intermediate bytes too", {{Time{0}, csi(40, ' ') + "!Ay"}}, {0x79}},
        {"a '$' among them", {{Time{0}, csi(40, '1') + "$1~y"}}, {0x79}},
        {"SS3", {{Time{0}, "\x1bO" + std::string(40, '5') + "Py"}}, {0x79}},
        {"Alt before it", {{Time{0}, "\x1b" + csi(40, '1') + "Ay"}}, {0x79}},
        {"the rest in later reads within the wait",
         {{Time{0}, csi(40, '1')}, {Time{250}, "1;1"}, {Time{500}, "1~"}, {Time{510}, "y"}},
         {0x79}},
        {"the rest after the wait is keys",
         {{Time{0}, csi(40, '1')}, {Time{400}, "1~y"}},
         {0x31, 0x7E, 0x79}},
        // A byte of no sequence ends it unfinished and is a key itself.
        {"ended by a byte of no sequence", {{Time{0}, csi(40, '1') + "\ry"}}, {0x0D, 0x79}},
        {"ended by the next sequence", {{Time{0}, csi(40, '1') + "\x1b[Ay"}}, {0x48FF, 0x79}},
        {"ended by a character", {{Time{0}, csi(40, '1') + "\xc3\xa9y"}}, {0x82, 0x79}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyDecoder decoder(true);
        for (const Read& read : c.reads) {
            decoder.expire(read.at);
            decoder.feed(read.bytes, read.at);
            EXPECT_LE(decoder.waiting(), KeyDecoder::SequenceLimit + 1);
        }
        if (const auto due = decoder.deadline()) decoder.expire(*due);
        EXPECT_FALSE(decoder.deadline());
        EXPECT_EQ(codes(decoder), c.codes);
    }

    // Read a byte at a time, the same.
    KeyDecoder bytewise(true);
    for (const char c : csi(100, '7') + "Hy") {
        bytewise.feed(std::string(1, c), Time{0});
        EXPECT_LE(bytewise.waiting(), KeyDecoder::SequenceLimit);
    }
    EXPECT_EQ(codes(bytewise), std::vector<KeyCode>{0x79});
    EXPECT_FALSE(bytewise.deadline());
}

TEST_F(KeyDecoderTest, EveryUnfinishedSequenceEndsByItsDeadlineAndTheKeysAfterItComeOut) {
    // Each start, however short or odd, is decided at its deadline.
    for (const std::string start : {"\x1b[", "\x1b[1;", "\x1b[?", "\x1bO1;2", "\x1b[1 !",
                                    "\x1b\x1b[3", "\x1b[[", "\xf0\x9f"}) {
        SCOPED_TRACE(describe(start));
        KeyDecoder d(true);
        d.feed(start, Time{0});
        ASSERT_TRUE(d.deadline());
        d.expire(*d.deadline());
        EXPECT_FALSE(d.deadline());
        d.records().clear();
        d.feed("q", Time{5000});
        EXPECT_EQ(codes(d), std::vector<KeyCode>{0x71});
    }
}

TEST_F(KeyDecoderTest, WhatIsNoCharacterOfTheCodePageIsAQuestionMark) {
    KeyDecoder decoder(true);
    decoder.feed(
        "\xe2\x98\x83"  // a character without a byte or a near glyph
        "a\x80"         // a byte that starts no character
        "b\xff"
        "c\xc3"          // a character cut short
        "d\xed\xa0\x80"  // a surrogate
        "e\xc0\xaf"      // an over-long form
        "f",
        Time{0});
    EXPECT_EQ(codes(decoder), (std::vector<KeyCode>{0x3F, 0x61, 0x3F, 0x62, 0x3F, 0x63, 0x3F, 0x64,
                                                    0x3F, 0x65, 0x3F, 0x3F, 0x66}));

    // Without UTF-8 the terminal is taken to send ASCII.
    KeyDecoder ascii(false);
    ascii.feed("\xc3\xa9z\x80", Time{0});
    EXPECT_EQ(codes(ascii), (std::vector<KeyCode>{0x3F, 0x3F, 0x7A, 0x3F}));
}

TEST_F(KeyDecoderTest, AnExpectedCursorReportIsTakenOutOfTheKeys) {
    KeyDecoder decoder(true);
    decoder.expectCursorReport();
    decoder.feed("x\x1b[12;4", Time{0});
    EXPECT_FALSE(decoder.takeCursorReport());
    decoder.feed("0Ry", Time{10});
    const auto report = decoder.takeCursorReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->X, 39);
    EXPECT_EQ(report->Y, 11);
    EXPECT_FALSE(decoder.takeCursorReport());
    EXPECT_EQ(codes(decoder), (std::vector<KeyCode>{0x78, 0x79}));

    // Once the report is in, the same form is Shift+F3 again.
    decoder.feed("\x1b[1;2R", Time{20});
    EXPECT_EQ(codes(decoder), std::vector<KeyCode>{0x56FF});
}

// A terminal's keys in the line editor, on the simulated clock: the decoder
// is given the bytes as the terminal sends them, and decides what waits at
// each look the editor takes for a key, as the terminal layer's peek does.
using TerminalKeysInTheEditor = ProgramTest;

// The Esc key is typed just after a look, so it is read a whole wait later,
// the longest it can take: it still acts within a fifth of a second of its
// typing, and only once a slow link's gap has passed since it was read.
TEST_F(TerminalKeysInTheEditor, ALoneEscActsWithinAFifthOfASecondOfItsTyping) {
    console.inputIsConsole = true;
    console.outputIsConsole = true;
    KeyDecoder decoder(true);
    const auto at = [](std::uint64_t clock) { return Time{static_cast<Time::rep>(clock)}; };
    // Hands the editor what the decoder has decided by now; true if anything.
    const auto decided = [&] {
        decoder.expire(at(console.clock));
        const bool any = !decoder.records().empty();
        for (const INPUT_RECORD& r : decoder.records()) console.pendingInput.push_back(r);
        decoder.records().clear();
        return any;
    };
    constexpr std::uint64_t EscTyped = 1001;
    std::uint64_t readAt = 0;
    std::uint64_t actedAt = 0;
    print("? ");
    decoder.feed("ab", Time{0});
    decided();
    console.onSleep = [&] {
        if (actedAt != 0) {
            EXPECT_EQ(console.rowText(0), "?") << "the Esc key blanks the line";
            decoder.feed("\r", at(console.clock));
        } else if (readAt == 0 && console.clock >= EscTyped) {
            EXPECT_EQ(console.rowText(0), "? ab");
            decoder.feed("\x1b", at(console.clock));
            readAt = console.clock;
        }
        if (decided() && readAt != 0 && actedAt == 0) actedAt = console.clock;
    };
    EXPECT_EQ(editLine("? "), "");
    EXPECT_GT(actedAt, readAt + 100) << "a slow link may take a tenth of a second for the rest";
    EXPECT_LE(actedAt, EscTyped + 200);
}

}  // namespace
}  // namespace platform
