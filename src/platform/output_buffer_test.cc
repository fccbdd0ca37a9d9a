#include "platform/output_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::OutputBuffer;

// A stream that takes at most `limit` bytes a write (0: all), and fails the
// writes whose numbers (from 1) are listed.
struct Stream {
    std::string bytes;
    std::size_t limit = 0;
    std::vector<int> failing;
    int writes = 0;

    // The sink keeps a pointer to this Stream, so the Stream must outlive the buffer and stay in
    // place; the tests declare it first.
    OutputBuffer::Sink sink() {
        return [this](const char* data, std::size_t length, std::size_t* written) {
            ++writes;
            *written = 0;
            for (const int n : failing) {
                if (n == writes) return false;
            }
            *written = limit != 0 && limit < length ? limit : length;
            bytes.append(data, *written);
            return true;
        };
    }
};

TEST(OutputBuffer, GathersUntilFlushedAndKeepsTheOrder) {
    Stream stream;
    OutputBuffer out(stream.sink());
    out.write("How many?", 9);
    out.write("\r\n", 2);
    EXPECT_EQ(stream.writes, 0);
    out.flush();
    EXPECT_EQ(stream.writes, 1);
    EXPECT_EQ(stream.bytes, "How many?\r\n");
    out.flush();
    EXPECT_EQ(stream.writes, 1) << "nothing gathered, nothing written";
}

TEST(OutputBuffer, ALineIsItsTextThenCrLfWhereverTheBufferFills) {
    // Lines that end just short of the room, on it and past it.
    for (const std::size_t filled : {OutputBuffer::Capacity - 5, OutputBuffer::Capacity - 4,
                                     OutputBuffer::Capacity - 3, OutputBuffer::Capacity - 1}) {
        // With Capacity - 4 filled, "ab" and its line end need exactly the 4 bytes left, which is
        // not below the room, so the text and CR LF are written separately and the buffer is
        // handed on. With Capacity - 5 that line fits and leaves one byte, so the next CR LF is
        // split across two sink writes.
        Stream stream;
        OutputBuffer out(stream.sink());
        const std::string start(filled, 'x');
        out.write(start.data(), start.size());
        out.writeLine("ab", 2, true);
        out.writeLine("", 0, true);
        out.writeLine("cd", 2, false);
        out.flush();
        EXPECT_EQ(stream.bytes, start + "ab\r\n\r\ncd") << filled;
    }
}

// Short pieces are copied by a few moves of fixed size that overlap: every
// byte of every length around those sizes arrives, by each way of writing,
// and nothing past a piece is changed.
TEST(OutputBuffer, EveryLengthOfPieceArrivesWhole) {
    std::string source;
    for (int i = 0; i < 40; ++i) source += static_cast<char>('A' + i);
    for (std::size_t length = 0; length <= 33; ++length) {
        SCOPED_TRACE(length);
        const std::string_view piece(source.data(), length);
        const std::string_view other(source.data() + 7, 33 - length);
        Stream stream;
        OutputBuffer out(stream.sink());
        out.write(piece.data(), piece.size());
        out.write("|", 1);
        out.writeLine(piece.data(), piece.size(), false);
        out.writeLine(piece.data(), piece.size(), true);
        out.writeLine({piece, other, piece});
        out.flush();
        std::string expected(piece);
        expected += '|';
        expected += piece;
        expected += piece;
        expected += "\r\n";
        expected += piece;
        expected += other;
        expected += piece;
        expected += "\r\n";
        EXPECT_EQ(stream.bytes, expected);
    }
}

TEST(OutputBuffer, AFullBufferIsHandedOnInOneWrite) {
    Stream stream;
    OutputBuffer out(stream.sink());
    std::string text;
    for (std::size_t i = 0; i < OutputBuffer::Capacity * 2 + 5; ++i) {
        text += static_cast<char>(i * 7);
    }
    out.write(text.data(), 3);
    out.write(text.data() + 3, text.size() - 3);
    // The second write adds Capacity - 3 bytes to the 3 gathered, then fills the buffer once more;
    // the last 5 bytes wait for the flush.
    EXPECT_EQ(stream.writes, 2);
    EXPECT_EQ(stream.bytes.size(), OutputBuffer::Capacity * 2);
    out.flush();
    EXPECT_EQ(stream.bytes, text);
}

TEST(OutputBuffer, AShortWriteGoesOnWhereItStopped) {
    Stream stream;
    stream.limit = 4;
    OutputBuffer out(stream.sink());
    out.write("Recipe name?\r\n", 14);
    out.flush();
    EXPECT_EQ(stream.bytes, "Recipe name?\r\n");
    // 14 bytes at 4 a write go out as 4, 4, 4 and 2.
    EXPECT_EQ(stream.writes, 4);
}

TEST(OutputBuffer, AFailedWriteDropsTheRestAndTheNextStartsAfresh) {
    Stream stream;
    stream.limit = 3;
    // The first write takes "abc", the second fails and "defgh" is dropped; "ij" then goes out as
    // write 3.
    stream.failing = {2};
    OutputBuffer out(stream.sink());
    out.write("abcdefgh", 8);
    out.flush();
    EXPECT_EQ(stream.bytes, "abc");
    EXPECT_TRUE(out.empty());
    out.write("ij", 2);
    out.flush();
    EXPECT_EQ(stream.bytes, "abcij");
}

TEST(OutputBuffer, AWriteThatTakesNothingCountsAsFailed) {
    Stream stream;
    // A buffer that retried would write for ever: the sink fails from its
    // second call on, so that the retry shows as a count rather than a hang.
    OutputBuffer out([&stream](const char*, std::size_t, std::size_t* written) {
        ++stream.writes;
        *written = 0;
        return stream.writes == 1;
    });
    out.write("abc", 3);
    out.flush();
    EXPECT_EQ(stream.writes, 1);
    EXPECT_TRUE(out.empty());
}

}  // namespace
