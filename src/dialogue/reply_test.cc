#include "dialogue/reply.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogue/console_device.h"
#include "dialogue/number.h"
#include "support/key_script.h"
#include "support/program_fixture.h"

namespace {

using namespace std::string_literals;

constexpr ItemKind Text = ItemKind::TextItem;
constexpr ItemKind Numeric = ItemKind::NumericItem;

/// One question: the kind of item it reads and the item expected.
struct Read {
    ItemKind kind;
    std::string item;
    bool fractionSeen = false;
};

struct ReplyCase {
    std::string input;
    std::vector<Read> reads;
};

std::string digits(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>('0' + (i + 1) % 10);
    return out;
}

// The reads of standard input, as the sizes of the spans in turn: every
// split of a short input, and for a longer one every split into two or three
// reads and reads of one size.
std::vector<std::vector<std::size_t>> readSplits(std::size_t size) {
    std::vector<std::vector<std::size_t>> all;
    if (size <= 12) {
        for (std::size_t cuts = 0; cuts < (std::size_t{1} << size); cuts += 2) {
            std::vector<std::size_t> spans;
            std::size_t from = 0;
            for (std::size_t i = 1; i <= size; ++i) {
                if (i == size || ((cuts >> i) & 1) != 0) {
                    spans.push_back(i - from);
                    from = i;
                }
            }
            all.push_back(spans);
        }
        return all;
    }
    for (std::size_t cut = 1; cut < size; ++cut) {
        all.push_back({cut, 0});
        for (std::size_t second = 1; cut + second < size; ++second) {
            all.push_back({cut, second, 0});
        }
    }
    for (std::size_t span = 1; span <= 9; ++span) all.emplace_back(size, span);
    return all;
}

/// The replies to questions asked in turn, and how far the input was used up
/// after each.
struct Answers {
    std::vector<std::string> replies;
    std::vector<std::size_t> used;
    bool operator==(const Answers&) const = default;
};

class ReplyTest : public ProgramTest {
protected:
    /// Fresh program state over a fresh standard input, or with the input
    /// typed as keys on the console.
    void feed(const std::string& input, bool inputIsConsole) {
        resetProgramState();
        ASSERT_EQ(typist.keysLeft(), 0u);
        console.standardInput = inputIsConsole ? "" : input;
        console.inputPosition = 0;
        console.inputIsConsole = inputIsConsole;
        console.standardOutput.clear();
        if (inputIsConsole) typist.type(input);
    }

    /// Asks the questions of kinds in turn (T a text, N a number) until the
    /// input, read in spans of the sizes given, is used up, and two after
    /// that; by the dialogue's readers, or by the general rule alone.
    Answers askInTurn(const std::string& input, std::string_view kinds,
                      const std::vector<std::size_t>& spans, bool byRule) {
        feed(input, false);
        console.spanSizes = spans;
        Answers answers;
        for (std::size_t q = 0, after = 0; after < 2 && q <= input.size() + 2; ++q) {
            printLine("Question");
            beginReply();
            if (kinds[q % kinds.size()] == 'T') {
                std::array<char, TextItemLimit> text;
                const std::size_t length = byRule ? readTextReplyByRule(text) : readTextReply(text);
                answers.replies.emplace_back(text.data(), length);
            } else {
                std::int32_t number = 0;
                if (byRule) {
                    const NumericItemBytes item = readNumericItem();
                    number = itemToInteger(item.text(), item.fractionSeen);
                } else {
                    readIntegerReply(number);
                }
                answers.replies.push_back(std::to_string(number));
            }
            answers.used.push_back(console.inputPosition - heldInputBytes());
            if (answers.used.back() == input.size()) ++after;
        }
        return answers;
    }

    /// Whether the dialogue's readers and the general rule give the same
    /// answers; where they do not, the test fails and says where.
    bool readersAgree(const std::string& input, std::string_view kinds,
                      const std::vector<std::size_t>& spans) {
        const Answers byRule = askInTurn(input, kinds, spans, true);
        const Answers read = askInTurn(input, kinds, spans, false);
        if (read == byRule) return true;
        std::string cut;
        for (const std::size_t span : spans) cut += " " + std::to_string(span);
        ADD_FAILURE() << "input \"" << shown(input) << "\", questions " << kinds << ", reads of"
                      << cut;
        EXPECT_EQ(read.replies, byRule.replies);
        EXPECT_EQ(read.used, byRule.used);
        return false;
    }

    Typist typist{console};

    /// Asks the questions of a row as the dialogue does: the question is
    /// printed as a line, then the reply front runs and one item is read.
    static void askAll(const ReplyCase& row) {
        for (std::size_t i = 0; i < row.reads.size(); ++i) {
            const Read& expected = row.reads[i];
            SCOPED_TRACE("question " + std::to_string(i + 1));
            printLine("Question");
            EXPECT_TRUE(beginReply());
            const Item item = readItem(expected.kind);
            EXPECT_EQ(std::string(item.text()), expected.item);
            EXPECT_EQ(item.length, static_cast<int>(expected.item.size()));
            EXPECT_EQ(item.fractionSeen, expected.fractionSeen);
        }
    }
};

TEST_F(ReplyTest, StreamAnswersQuestionsInTurn) {
    const std::vector<ReplyCase> cases = {
        // Separators: a comma or a line end is consumed with the blanks before it.
        {"12,34\r\n", {{Numeric, "12"}, {Numeric, "34"}, {Numeric, ""}}},
        {"5 , 7\r\n", {{Numeric, "5"}, {Numeric, "7"}}},
        {"5\t,7\r\n", {{Numeric, "5"}, {Numeric, "7"}}},
        {"a,b\r\n", {{Text, "a"}, {Text, "b"}}},
        {"a, b\r\n", {{Text, "a"}, {Text, "b"}}},
        {"5,abc\r\n", {{Numeric, "5"}, {Text, "abc"}}},
        // A byte read after a blank is given back, and the next question's
        // printing discards it.
        {"5 7\r\n", {{Numeric, "5"}, {Numeric, ""}}},
        {"5 789\r\n", {{Numeric, "5"}, {Numeric, "89"}}},
        {"5 abc\r\n", {{Text, "5 abc"}, {Text, ""}}},
        {"5 abc\r\n", {{Numeric, "5"}, {Text, "bc"}}},
        {"1 2\r\n6\r\n", {{Numeric, "1"}, {Numeric, ""}, {Numeric, "6"}}},
        {"abc 12\r\n7\r\n", {{Text, "abc 12"}, {Numeric, "7"}}},
        // Line ends: CR LF and LF are one line end each; a lone CR costs the
        // first byte of the next line.
        {"12\r\n34\r\n", {{Numeric, "12"}, {Numeric, "34"}, {Numeric, ""}}},
        {"12\n34\n", {{Numeric, "12"}, {Numeric, "34"}, {Numeric, ""}}},
        {"12\r34\r", {{Numeric, "12"}, {Numeric, "4"}, {Numeric, ""}}},
        {"a\r\n\r\nb\r\n", {{Text, "a"}, {Text, ""}, {Text, "b"}}},
        {"a\n\nb\n", {{Text, "a"}, {Text, ""}, {Text, "b"}}},
        {"\r\n5\r\n", {{Numeric, ""}, {Numeric, "5"}}},
        {"12\r", {{Numeric, "12"}, {Numeric, ""}}},
        {"5 \r\n7", {{Numeric, "5"}, {Numeric, "7"}}},
        // Blanks and tabs in front are skipped; inside a text item they stay.
        {"  two  words  \r\n", {{Text, "two  words  "}}},
        {" \t \tx\ty\r\n", {{Text, "x\ty"}}},
        {"\t 42\r\n", {{Numeric, "42"}}},
        // Quotes in a text item: the closing quote ends it.
        {"\"Smith, John\"\r\n", {{Text, "Smith, John"}}},
        {"say \"hi\"\r\n", {{Text, "say \"hi\""}}},
        {"\"open to the end, really\r\nnext\r\n",
         {{Text, "open to the end, really"}, {Text, "next"}}},
        {"\"\"\r\n5\r\n", {{Text, ""}, {Numeric, "5"}}},
        {"\"a\"b\r\nc\r\n", {{Text, "a"}, {Text, ""}, {Text, "c"}}},
        {"\"a\"  ,b\r\n", {{Text, "a"}, {Text, "b"}}},
        {"\"a\"\tb\r\n", {{Text, "a"}, {Text, ""}}},
        {"\"  padded  \"\r\n", {{Text, "  padded  "}}},
        // Quotes in a numeric item: the item goes on after the closing quote.
        {"\"12\"3\r\n", {{Numeric, "123"}}},
        {"\"1 2\"\r\n", {{Numeric, "1 2"}}},
        {"\"1,2\",3\r\n", {{Numeric, "1,2"}, {Numeric, "3"}}},
        {"\"1\"\"2\"\r\n", {{Numeric, "1\"2\""}}},
        {"4\"5\r\n", {{Numeric, "4\"5"}}},
        {"\"1 2\" 9\r\n", {{Numeric, "1 2"}, {Numeric, ""}}},
        // The full stop, inside quotes or not, and in either kind of item.
        {"3.25\r\n12\r\n", {{Numeric, "3.25", true}, {Numeric, "12"}}},
        {"\"1.\"\r\n", {{Numeric, "1.", true}}},
        {"a.b\r\n", {{Text, "a.b", true}}},
        {".\r\n", {{Numeric, ".", true}}},
        // Byte 255 is an ordinary byte and byte 0 is stored in the item.
        {"a\xFF"
         "b\r\nc\r\n",
         {{Text,
           "a\xFF"
           "b"},
          {Text, "c"}}},
        {"\xFF\r\n", {{Numeric, "\xFF"}}},
        {"a\0b\r\n"s, {{Text, "a\0b"s}}},
        {"\0,5"s, {{Numeric, "\0"s}, {Numeric, "5"}}},
        // End of input: every further item is empty.
        {"", {{Text, ""}, {Numeric, ""}, {Text, ""}}},
        {"7", {{Numeric, "7"}, {Numeric, ""}, {Text, ""}}},
        {"\"unclosed", {{Text, "unclosed"}, {Text, ""}}},
        // Limits: a numeric item stops at 22 bytes and the rest of the reply
        // answers the next question.
        {digits(30) + "\r\n", {{Numeric, digits(22)}, {Numeric, digits(30).substr(22)}}},
        {digits(22) + "\r\n5\r\n", {{Numeric, digits(22)}, {Numeric, ""}, {Numeric, "5"}}},
        {digits(22) + ",7\r\n", {{Numeric, digits(22)}, {Numeric, ""}, {Numeric, "7"}}},
        {digits(21) + " 7\r\n", {{Numeric, digits(21)}, {Numeric, ""}}},
        // ... and when the 22nd byte is a blank, the separator after it is
        // consumed as usual.
        {"\"" + digits(21) + "  ,7\r\n", {{Numeric, digits(21) + " "}, {Numeric, "7"}}},
        {"\"" + digits(21) + " 9\r\n6\r\n",
         {{Numeric, digits(21) + " "}, {Numeric, ""}, {Numeric, "6"}}},
        // A text item stops at 4096 bytes.
        {std::string(5000, 'x') + "\r\n",
         {{Text, std::string(4096, 'x')}, {Text, std::string(5000 - 4096, 'x')}}},
        {std::string(4096, 'x') + ",y\r\n",
         {{Text, std::string(4096, 'x')}, {Text, ""}, {Text, "y"}}},
        {std::string(4095, 'x') + "   ,y\r\n", {{Text, std::string(4095, 'x') + " "}, {Text, "y"}}},
        {std::string(4095, 'x') + " z\r\n", {{Text, std::string(4095, 'x') + " "}, {Text, ""}}},
    };
    // Standard input read in spans of every size: an item, a line end or a
    // given-back byte may be cut at the end of a span.
    for (const std::size_t span : {0u, 1u, 2u, 3u, 7u}) {
        for (const ReplyCase& row : cases) {
            SCOPED_TRACE("input \"" + shown(row.input) + "\" in spans of " + std::to_string(span));
            feed(row.input, false);
            console.spanLimit = span;
            askAll(row);
        }
    }
}

// The readers the dialogue asks with, readTextReply and readIntegerReply,
// at the item limits: a text whose last stored byte is a blank still has the
// blanks and the comma after it consumed, and every answer after it is read.
TEST_F(ReplyTest, TheDialoguesReadersMeetTheLimitsAsTheItemsDo) {
    struct Answer {
        bool text;
        std::string item;  // a text reply's item, or a numeric one's digits
    };
    struct LimitCase {
        std::string input;
        std::vector<Answer> answers;
    };
    const std::string x4095(4095, 'x');
    const std::vector<LimitCase> cases = {
        {x4095 + " ,next\r\n7\r\n", {{true, x4095 + " "}, {true, "next"}, {false, "7"}}},
        {x4095 + "   ,y\r\n8\r\n", {{true, x4095 + " "}, {true, "y"}, {false, "8"}}},
        {x4095 + "\t,y\r\n", {{true, x4095 + "\t"}, {true, "y"}}},
        {x4095 + " z\r\n9\r\n", {{true, x4095 + " "}, {true, ""}, {false, "9"}}},
        {x4095 + "x,y\r\n", {{true, x4095 + "x"}, {true, ""}, {true, "y"}}},
        {std::string(5000, 'x') + "\r\n3\r\n",
         {{true, std::string(4096, 'x')}, {true, std::string(904, 'x')}, {false, "3"}}},
        {"\"" + digits(21) + "  ,7\r\n", {{false, digits(21)}, {false, "7"}}},
    };
    for (const std::size_t span : {0u, 1u, 3u, 4095u, 4096u}) {
        for (const LimitCase& row : cases) {
            SCOPED_TRACE("input of " + std::to_string(row.input.size()) + " bytes in spans of " +
                         std::to_string(span));
            feed(row.input, false);
            console.spanLimit = span;
            for (std::size_t i = 0; i < row.answers.size(); ++i) {
                SCOPED_TRACE("question " + std::to_string(i + 1));
                const Answer& expected = row.answers[i];
                printLine("Question");
                EXPECT_TRUE(beginReply());
                if (expected.text) {
                    std::string text = "old";
                    EXPECT_TRUE(readTextReply(text));
                    EXPECT_EQ(text, expected.item);
                } else {
                    std::int32_t number = -1;
                    EXPECT_TRUE(readIntegerReply(number));
                    EXPECT_EQ(number, itemToInteger(expected.item, false));
                }
            }
        }
    }
}

// Texts longer than a few words are searched for each byte that ends their
// run: whichever of them comes first ends it, wherever the others lie.
TEST_F(ReplyTest, LongTextRepliesEndAtTheFirstByteThatEndsThem) {
    const std::string w = "Stir the batter well and let it rest";
    struct LongCase {
        std::string input;
        std::vector<std::string> texts;
    };
    const std::vector<LongCase> cases = {
        {w + "," + w + "\n" + w + "\r\n", {w, w, w}},
        {w + "\n" + w + "," + w + "\r\n", {w, w, w}},
        {w + "\r\n" + w + "\"" + w + "\r\n", {w, w + "\"" + w}},
        // The byte after a closing quote is given back, and lost.
        {"\"" + w + "," + w + "\"" + w + "\r\n", {w + "," + w, w.substr(1)}},
        {w + "\0"s + w + ",next\r\n", {w, "next"}},
        {w + "\r" + w + "\n" + w + "\n", {w, w.substr(1), w}},
        {w + w + w + w, {w + w + w + w, ""}},
    };
    for (const std::size_t span : {0u, 5u, 40u}) {
        for (const LongCase& row : cases) {
            SCOPED_TRACE("input \"" + shown(row.input) + "\" in spans of " + std::to_string(span));
            feed(row.input, false);
            console.spanLimit = span;
            for (std::size_t i = 0; i < row.texts.size(); ++i) {
                SCOPED_TRACE("question " + std::to_string(i + 1));
                printLine("Question");
                EXPECT_TRUE(beginReply());
                std::string text = "old";
                EXPECT_TRUE(readTextReply(text));
                EXPECT_EQ(text, row.texts[i]);
            }
        }
    }
}

// A run's first bytes are looked at one by one, the rest searched: each byte
// that ends a run ends it wherever it stands, among the first bytes, at their
// edge or beyond, whether the bytes after it are at hand or not.
TEST_F(ReplyTest, EachByteThatEndsARunEndsItAtEveryPlace) {
    struct EndCase {
        ItemKind kind;
        std::string tail;   // the input after a run of letters or digits
        std::string after;  // the first item is the run, then this
        std::string next;   // the item the next question reads
    };
    const std::vector<EndCase> cases = {
        {Text, "\nrest\n", "", "rest"},        // a line end
        {Text, "\r\nrest\n", "", "rest"},      // a line end of two bytes
        {Text, ",rest\n", "", "rest"},         // the next item of the line
        {Text, "\"rest\n7\n", "\"rest", "7"},  // a quote inside a text is kept
        {Text, "\0rest\n7\n"s, "", "7"},       // byte 0 ends what is kept
        {Numeric, " \n7\n", "", "7"},          // a blank ends a number
        {Numeric, "\t\n7\n", "", "7"},         // and so does a tab
        {Numeric, ".5\n7\n", ".5", "7"},       // a fraction goes on
        {Numeric, ",7\n", "", "7"},            // the next item of the line
        {Numeric, "\r\n7\n", "", "7"},         // a line end of two bytes
        {Numeric, "\"x\n7\n", "\"x", "7"},     // a quote inside a number is kept
    };
    // Numeric runs stay short of their item's limit of 22 with what follows.
    for (const EndCase& row : cases) {
        const bool text = row.kind == Text;
        for (std::size_t length = 1; length <= (text ? 21u : 19u); ++length) {
            const std::string run = text ? std::string(length, 'a') : digits(length);
            const std::string input = run + row.tail;
            for (const std::size_t span : {std::size_t{0}, length, length + 1}) {
                SCOPED_TRACE("input \"" + shown(input) + "\" in spans of " + std::to_string(span));
                feed(input, false);
                console.spanLimit = span;
                const std::vector<std::string> expected = {run + row.after, row.next};
                for (const std::string& item : expected) {
                    printLine("Question");
                    EXPECT_TRUE(beginReply());
                    if (text) {
                        std::string read = "old";
                        EXPECT_TRUE(readTextReply(read));
                        EXPECT_EQ(read, item);
                    } else {
                        const Item read = readItem(Numeric);
                        EXPECT_EQ(std::string(read.text()), item);
                        EXPECT_EQ(read.fractionSeen, item.find('.') != std::string::npos);
                    }
                }
            }
        }
    }
}

// The dialogue's readers take the common stream reply at once and leave
// every other to the general rule: whatever the reply and wherever the reads
// of standard input cut it, they give what the general rule gives and use
// up the input to the same byte.
TEST_F(ReplyTest, TheDialoguesReadersGiveWhatTheGeneralRuleGives) {
    const std::string x70(70, 'x');
    const std::vector<std::string> replies = {
        // Texts: ended by each line end and a comma, with blanks, tabs and
        // quotes where they count, byte 0, bytes above 127, control bytes,
        // and around the most bytes taken at once.
        "Recipe name\n", "a,b,c\r\n", "  lead\tblank\n", "\tx\n", "\"Smith, John\" x\n",
        "say \"hi\"\n", "  x\n", "ab\0cd\n"s, "lone\rCR\n", "ends at CR\r", "CR LF\r\nnext\r\n",
        "no line end", "", "a\tb\n", "\xE9t\xE9,\n", "a\001b\013c\n", x70 + "\n",
        x70 + "xxxxxxxxxx,y\n", x70 + "\r",
        // Numbers: signs, digits up to and past the most taken at once,
        // blanks, fractions, radix forms, quotes, and texts after them.
        "12,34\r\n", "-7\n", "+5\n", "-\n", "5 789\n", "5 , 7\n", "1.5e3\n", "&HFF\n", "\"12\"3\n",
        std::string(20, ' ') + "\t \t5\n", digits(18) + "\n", digits(19) + "\n",
        std::string(19, '9') + "\n", "-" + digits(18) + "\r\n", digits(25) + "\n", "12abc\n",
        "\n\n", "4294967296\n", "99999999999,\n", "5,abc\r\n", "3\rx\n", "7\r"};
    for (const std::string& reply : replies) {
        // The first reply reads standard input; those after it find bytes held
        // from that read, with more after the reply or not.
        for (const std::string& input : {"1," + reply, "1," + reply + "\nmore, and more\n"}) {
            for (const std::string_view kinds : {"T", "N", "TN", "NT"}) {
                for (const std::vector<std::size_t>& spans : readSplits(input.size())) {
                    if (!readersAgree(input, kinds, spans)) return;
                }
            }
        }
    }
}

TEST_F(ReplyTest, InputThatArrivesAfterAnEndIsRead) {
    feed("12\n", false);
    auto ask = [] {
        printLine("Question");
        beginReply();
        std::int32_t number = -1;
        readIntegerReply(number);
        return number;
    };
    EXPECT_EQ(ask(), 12);
    EXPECT_EQ(ask(), 0);
    console.standardInput += "34\n";
    EXPECT_EQ(ask(), 34);
    EXPECT_EQ(ask(), 0);
}

TEST_F(ReplyTest, ConsoleUsesOnlyTheFirstItemOfEachLine) {
    const std::vector<ReplyCase> cases = {
        // Typed keys: Enter (CR) or Ctrl+Enter (LF) ends each line.
        {"12,34\r56\r", {{Numeric, "12"}, {Numeric, "56"}}},
        {"5 789\r1\r", {{Numeric, "5"}, {Numeric, "1"}}},
        {"5 , 7\r\r", {{Numeric, "5"}, {Numeric, ""}}},
        {"abc 12\rx\r", {{Text, "abc 12"}, {Text, "x"}}},
        {"  two  words  \r", {{Text, "two  words  "}}},
        {"\"a\"b\rc\r", {{Text, "a"}, {Text, "c"}}},
        {"\"12\"3\r", {{Numeric, "123"}}},
        {"\"Smith, John\"\r", {{Text, "Smith, John"}}},
        {"12\n34\r", {{Numeric, "12"}, {Numeric, "34"}}},
        {"1.5\r", {{Numeric, "1.5", true}}},
        {"a\tb\r", {{Text, "a       b"}}},
        {"\xFF"
         "z\r",
         {{Text,
           "\xFF"
           "z"}}},
        {digits(30) + "\r7\r", {{Numeric, digits(22)}, {Numeric, "7"}}},
        {std::string(5000, 'x') + "\rnext\r", {{Text, std::string(4096, 'x')}, {Text, "next"}}},
        {"\r\r", {{Text, ""}, {Numeric, ""}}},
    };
    for (const ReplyCase& row : cases) {
        SCOPED_TRACE("typed \"" + shown(row.input) + "\"");
        feed(row.input, true);
        askAll(row);
    }
}

TEST_F(ReplyTest, GivenBackByteIsLostOnlyToWritesOfPrintText) {
    struct Between {
        const char* name;
        void (*action)();
        bool discards;
    };
    const std::vector<Between> actions = {
        {"nothing", [] {}, false},
        {"empty text without line end", [] { print(""); }, false},
        {"writeOutput", [] { writeOutput("Q", 1, false); }, false},
        {"text without line end", [] { print("Q"); }, true},
        {"empty text with line end", [] { printLine(""); }, true},
    };
    struct GivenBack {
        std::string input;
        ItemKind kind;
        std::string first;
        std::string secondKept;
        std::string secondLost;
    };
    const std::vector<GivenBack> cases = {
        {"5 789\r\n", Numeric, "5", "789", "89"},
        {"12\r34\r\n", Numeric, "12", "34", "4"},
        {"\"a\"bc\r\n", Text, "a", "bc", "c"},
    };
    for (const GivenBack& row : cases) {
        for (const Between& between : actions) {
            SCOPED_TRACE("input \"" + shown(row.input) + "\", then " + between.name);
            feed(row.input, false);
            beginReply();
            EXPECT_EQ(std::string(readItem(row.kind).text()), row.first);
            between.action();
            beginReply();
            EXPECT_EQ(std::string(readItem(row.kind).text()),
                      between.discards ? row.secondLost : row.secondKept);
        }
    }
}

// A line typed on the console can hold no byte 0, and the keyboard has no
// end: both cases are the input stream's.
TEST_F(ReplyTest, TextReplyEndsAtByteZero) {
    feed("ab\0cd\n\0xyz\nplain\n"s, false);
    std::string destination = "old";
    EXPECT_TRUE(beginReply());
    EXPECT_TRUE(readTextReply(destination));
    EXPECT_EQ(destination, "ab");
    printLine("Question");
    EXPECT_TRUE(beginReply());
    EXPECT_TRUE(readTextReply(destination));
    EXPECT_EQ(destination, "");
    printLine("Question");
    EXPECT_TRUE(beginReply());
    EXPECT_TRUE(readTextReply(destination));
    EXPECT_EQ(destination, "plain");
}

TEST_F(ReplyTest, EndOfInputGivesEmptyTextsAndZeroFromThenOn) {
    feed("word", false);
    std::string text;
    std::int32_t number = 0;
    printLine("Question");
    beginReply();
    readTextReply(text);
    EXPECT_EQ(text, "word");
    for (int i = 0; i < 3; ++i) {
        text = "old";
        number = 99;
        printLine("Question");
        beginReply();
        EXPECT_TRUE(readTextReply(text));
        EXPECT_EQ(text, "");
        printLine("Question");
        beginReply();
        EXPECT_TRUE(readIntegerReply(number));
        EXPECT_EQ(number, 0);
    }
}

TEST_F(ReplyTest, ReplyFrontShowsMarkerEchoAndLineEndOnlyForConsoleInput) {
    feed("12\r\n34\r\n", false);
    EXPECT_TRUE(beginReply());
    readItem(Numeric);
    EXPECT_TRUE(beginReply());
    readItem(Numeric);
    EXPECT_EQ(console.standardOutput, "");

    feed("12\r34\r", true);
    EXPECT_TRUE(beginReply());
    EXPECT_EQ(console.standardOutput, "? 12\r\n");
    EXPECT_EQ(std::string(readItem(Numeric).text()), "12");
    EXPECT_TRUE(beginReply());
    EXPECT_EQ(console.standardOutput, "? 12\r\n? 34\r\n");
    EXPECT_EQ(std::string(readItem(Numeric).text()), "34");
}

}  // namespace
