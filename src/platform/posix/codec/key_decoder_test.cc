#include "platform/posix/codec/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "platform/posix/platform-posix.h"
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
    {"\x1b\t", 0x09, 0x0F, 0x09, Alt, 0x0FFF},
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
    // UTF-8 characters become their code page 437 byte.
    {"\xc3\xa9", 0, 0, 0x82, 0, 0x82},
    {"\xe2\x95\x9a", 0, 0, 0xC8, 0, 0xC8},
    {"\xc2\xa0", 0, 0, 0xFF, 0, 0xFF},
    {"\x1b\xc3\xa9", 0, 0, 0x82, Alt, 0x82},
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

TEST_F(KeyDecoderTest, AKeySplitAcrossReadsIsTheSameKey) {
    for (const Key& key : keys) {
        for (std::size_t split = 1; split < key.bytes.size(); ++split) {
            SCOPED_TRACE(describe(key.bytes) + " split at " + std::to_string(split));
            KeyDecoder decoder(true);
            decoder.feed(key.bytes.substr(0, split), Time{0});
            EXPECT_TRUE(decoder.records().empty());
            decoder.expire(Time{KeyDecoder::EscapeWait.count() - 1});
            decoder.feed(key.bytes.substr(split), Time{KeyDecoder::EscapeWait.count() - 1});
            ASSERT_EQ(decoder.records().size(), 1u);
            expectKey(decoder.records().front(), key);
        }
    }
}

TEST_F(KeyDecoderTest, KeysInOneReadComeOutInOrder) {
    KeyDecoder decoder(true);
    decoder.feed("ab\x1b[A\r\x1b[3~\xc3\xa9\x1bOP", Time{0});
    EXPECT_EQ(codes(decoder),
              (std::vector<KeyCode>{0x61, 0x62, 0x48FF, 0x0D, 0x53FF, 0x82, 0x3BFF}));
}

TEST_F(KeyDecoderTest, ALoneEscIsTheEscKeyOnceItsWaitHasRunOut) {
    KeyDecoder decoder(true);
    decoder.feed("\x1b", Time{1000});
    ASSERT_EQ(decoder.deadline(), Time{1000} + KeyDecoder::EscapeWait);
    decoder.expire(Time{1000} + KeyDecoder::EscapeWait - Time{1});
    EXPECT_TRUE(decoder.records().empty());
    decoder.expire(Time{1000} + KeyDecoder::EscapeWait);
    ASSERT_EQ(decoder.records().size(), 1u);
    expectKey(decoder.records().front(), Key{"\x1b", 0x1B, 0x01, 0x1B, 0, 0x1B});
    EXPECT_FALSE(decoder.deadline());

    // A key after the wait is a key of its own, not Alt with it.
    decoder.records().clear();
    decoder.feed("a", Time{2000});
    EXPECT_EQ(codes(decoder), std::vector<KeyCode>{0x61});
}

TEST_F(KeyDecoderTest, UnfinishedStartsAreDecidedWhenTheirWaitRunsOut) {
    struct Start {
        std::string bytes;
        std::vector<KeyCode> codes;
    };
    const std::vector<Start> starts = {
        {"\x1b\x1b", {0x01FF}},                    // Alt+Esc
        {"\x1b[", {0x1AFF}},                       // Alt+[
        {"\x1bO", {0x18FF}},                       // Alt+O
        {"\x1b[1;", {}},                           // a sequence cut short is dropped
        {"\x1b[[", {}},         {"\xe2\x95", {}},  // and so is a character cut short
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(describe(start.bytes));
        KeyDecoder decoder(true);
        decoder.feed(start.bytes, Time{0});
        EXPECT_TRUE(decoder.records().empty());
        ASSERT_TRUE(decoder.deadline());
        decoder.expire(*decoder.deadline());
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
        "\x1b[1;99A",     // no such modifier
        "\x1b[5;3R",      // a cursor report nobody asked for: no such key either
        "\x1b[?1;2c",     // a device attributes reply
        "\x1bO5Z",        // an unknown SS3 key
        "\x1b[" + std::string(40, '1') + "~",  // longer than any key
        "\x1b[12\r",  // cut short by a byte of no sequence, which is a key again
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

    // A sequence too long to keep is dropped up to its end, however it is
    // split.
    KeyDecoder decoder(true);
    decoder.feed("\x1b[" + std::string(KeyDecoder::SequenceLimit, '1'), Time{0});
    decoder.feed(std::string(10, ';'), Time{1});
    decoder.feed("2~y", Time{2});
    EXPECT_EQ(codes(decoder), std::vector<KeyCode>{0x79});
}

TEST_F(KeyDecoderTest, CharactersOutsideTheCodePageAndStrayBytesAreDropped) {
    KeyDecoder decoder(true);
    decoder.feed(
        "\xe2\x98\xba"
        "a\x80"
        "b\xff"
        "c\xc3"
        "d\xed\xa0\x80"
        "e",
        Time{0});
    EXPECT_EQ(codes(decoder), (std::vector<KeyCode>{0x61, 0x62, 0x63, 0x64, 0x65}));

    // Without UTF-8 the character set of a byte beyond ASCII is unknown.
    KeyDecoder ascii(false);
    ascii.feed("\xc3\xa9z", Time{0});
    EXPECT_EQ(codes(ascii), std::vector<KeyCode>{0x7A});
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

}  // namespace
}  // namespace platform
