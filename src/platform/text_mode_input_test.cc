#include "platform/text_mode_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::InputSpan;
using platform::TextModeInput;

using namespace std::string_literals;

/// What reading the whole input one byte at a time in text mode gives.
std::string byteAtATime(std::string_view raw) {
    std::string bytes;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\x1a') break;
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        bytes += raw[i];
    }
    return bytes;
}

/// Raw input handed out read by read: each read gives the next of the sizes
/// (as a pipe gives what its writer wrote), or as much as asked for once
/// they are used up, as a disk file does; then the end.
class ScriptedReads {
public:
    ScriptedReads(std::string raw, std::vector<std::size_t> sizes = {})
        : raw_(std::move(raw)), sizes_(std::move(sizes)) {}

    std::size_t operator()(unsigned char* bytes, std::size_t length) {
        ++reads_;
        std::size_t n = std::min(length, raw_.size() - at_);
        if (next_ < sizes_.size()) n = std::min(n, sizes_[next_++]);
        std::memcpy(bytes, raw_.data() + at_, n);
        at_ += n;
        return n;
    }

    void append(std::string_view more) { raw_ += more; }
    int reads() const { return reads_; }

private:
    std::string raw_;
    std::vector<std::size_t> sizes_;
    std::size_t at_ = 0;
    std::size_t next_ = 0;
    int reads_ = 0;
};

/// Every byte the spans give up to the first empty one.
std::string allSpans(TextModeInput& input) {
    std::string bytes;
    for (InputSpan span = input.span(); span.first != span.end; span = input.span()) {
        bytes.append(reinterpret_cast<const char*>(span.first),
                     static_cast<std::size_t>(span.end - span.first));
    }
    return bytes;
}

std::string translated(const std::string& raw, std::size_t blockSize,
                       std::vector<std::size_t> sizes = {}) {
    ScriptedReads reads(raw, std::move(sizes));
    TextModeInput input(
        [&reads](unsigned char* bytes, std::size_t length) { return reads(bytes, length); },
        blockSize);
    return allSpans(input);
}

TEST(TextModeInput, EachSpecialByteAtABlocksEdgeGivesWhatByteAtATimeReadingGives) {
    // Blocks of 4 bytes: the byte of each case stands at the end of the
    // first block, at the start of the second, or across the edge.
    struct Case {
        const char* name;
        std::string raw;
        std::string bytes;
    };
    const Case cases[] = {
        {"CR at the end of a block, its LF at the start of the next", "abc\r\nxyz", "abc\nxyz"},
        {"CR LF at the start of a block", "abcd\r\nxy", "abcd\nxy"},
        {"CR LF at the end of a block", "ab\r\nxyz", "ab\nxyz"},
        {"a lone CR at the end of a block", "abc\rxyz", "abc\rxyz"},
        {"a lone CR at the start of a block", "abcd\rxy", "abcd\rxy"},
        {"CR at the end of a block, CR LF after it", "abc\r\r\nx", "abc\r\nx"},
        {"CR CR across the edge, then LF", "abc\r\r\nxy", "abc\r\nxy"},
        {"CR as the last byte of the input, at a block's end", "abc\r", "abc\r"},
        {"CR as the last byte of the input, inside a block", "ab\r", "ab\r"},
        {"CR at a block's end, Ctrl+Z after it", "abc\r\x1axyz", "abc\r"},
        {"Ctrl+Z at the end of a block", "abc\x1axyz", "abc"},
        {"Ctrl+Z at the start of a block", "abcd\x1axyz", "abcd"},
        {"Ctrl+Z first of all",
         "\x1a"
         "abc",
         ""},
        {"Ctrl+Z blocks before the end", "abcdefgh\x1aijklmnop\r\nq", "abcdefgh"},
        {"LF alone at the start of a block", "abcd\nxy", "abcd\nxy"},
        {"byte 0 at the end and the start of blocks", "abc\0\0xyz"s, "abc\0\0xyz"s},
        {"byte 255 at the end and the start of blocks", "abc\xff\xffxyz", "abc\xff\xffxyz"},
        {"CR at a block's end, byte 0 after it", "abc\r\0xy"s, "abc\r\0xy"s},
        {"CR at a block's end, byte 255 after it", "abc\r\xffxy", "abc\r\xffxy"},
        {"a block of CRs, then LF", "\r\r\r\r\n", "\r\r\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translated(c.raw, 4), c.bytes) << c.name;
        EXPECT_EQ(byteAtATime(c.raw), c.bytes) << c.name;
    }
}

TEST(TextModeInput, EveryShortInputReadInEverySplitGivesWhatByteAtATimeReadingGives) {
    // Every input of up to five bytes drawn from CR, LF, Ctrl+Z, 0, 255 and
    // a letter, read in every split into reads (each read one piece, as a
    // pipe delivers what was written), from blocks of 1 byte on.
    const char alphabet[] = {'\r', '\n', '\x1a', '\0', '\xff', 'a'};
    std::vector<std::string> inputs{""};
    for (std::size_t start = 0, length = 1; length <= 5; ++length) {
        const std::size_t end = inputs.size();
        for (std::size_t i = start; i < end; ++i) {
            for (const char c : alphabet) inputs.push_back(inputs[i] + c);
        }
        start = end;
    }
    for (const std::string& raw : inputs) {
        const std::string expected = byteAtATime(raw);
        const std::size_t cuts = raw.empty() ? 0 : raw.size() - 1;
        for (unsigned split = 0; split < (1u << cuts); ++split) {
            std::vector<std::size_t> sizes;
            std::size_t piece = 1;
            for (std::size_t cut = 0; cut < cuts; ++cut) {
                if ((split >> cut & 1u) != 0) {
                    sizes.push_back(piece);
                    piece = 0;
                }
                ++piece;
            }
            sizes.push_back(piece);
            for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
                ASSERT_EQ(translated(raw, block, sizes), expected)
                    << "input of " << raw.size() << " bytes, split " << split << ", blocks of "
                    << block;
            }
        }
    }
}

TEST(TextModeInput, LongInputsInFullBlocksAndInReadsOfAnySizeGiveByteAtATimeReading) {
    // Seeded: a failure happens again. Lines with both line ends, lone CRs,
    // bytes 0 and 255, in blocks of 64 KiB and in reads of 1 byte to 70 KiB;
    // once without a Ctrl+Z, once with one far into the input.
    std::mt19937 random(30);
    const char pieces[] = {'\r', '\n', '\0', '\xff', 'a', 'b', ' '};
    std::string raw;
    for (int i = 0; i < 300000; ++i) raw += pieces[random() % sizeof pieces];
    for (const bool marker : {false, true}) {
        if (marker) raw[250000] = '\x1a';
        std::vector<std::size_t> sizes;
        for (std::size_t total = 0; total < raw.size(); total += sizes.back()) {
            sizes.push_back(1 + random() % 70000);
        }
        EXPECT_EQ(translated(raw, TextModeInput::BlockSize), byteAtATime(raw));
        EXPECT_EQ(translated(raw, TextModeInput::BlockSize, sizes), byteAtATime(raw));
    }
}

TEST(TextModeInput, AReadOfALoneCarriageReturnWaitsForTheNextByteInsteadOfEndingTheInput) {
    ScriptedReads reads("ab\r\nc", {2, 1, 2});
    TextModeInput input(
        [&reads](unsigned char* bytes, std::size_t length) { return reads(bytes, length); });
    InputSpan span = input.span();
    EXPECT_EQ(std::string(span.first, span.end), "ab");
    span = input.span();
    EXPECT_EQ(std::string(span.first, span.end), "\nc");
    EXPECT_EQ(reads.reads(), 3);
}

TEST(TextModeInput, TheEndOfTheInputIsAskedAgainButACtrlZEndsItForGood) {
    ScriptedReads reads("ab");
    TextModeInput input(
        [&reads](unsigned char* bytes, std::size_t length) { return reads(bytes, length); });
    EXPECT_EQ(allSpans(input), "ab");
    // Input that comes after an end, as from a pipe's next writer, is read.
    reads.append(
        "cd\x1a"
        "ef");
    EXPECT_EQ(allSpans(input), "cd");
    const int readsAtTheMarker = reads.reads();
    reads.append("gh");
    EXPECT_EQ(allSpans(input), "");
    EXPECT_EQ(reads.reads(), readsAtTheMarker);
}

TEST(TextModeInput, ReadsTakeBytesInAnyCountBetweenSpans) {
    ScriptedReads reads("abc\r\ndef\r", {4, 3});
    TextModeInput input(
        [&reads](unsigned char* bytes, std::size_t length) { return reads(bytes, length); });
    unsigned char two[2];
    ASSERT_EQ(input.read(two, 2), 2u);
    EXPECT_EQ(std::string(two, two + 2), "ab");
    const InputSpan rest = input.span();
    EXPECT_EQ(std::string(rest.first, rest.end), "c");
    unsigned char more[10];
    ASSERT_EQ(input.read(more, 10), 5u);
    EXPECT_EQ(std::string(more, more + 5), "\ndef\r");
}

}  // namespace
