// A fuzz target for the reply reading and the number conversion.
//
// Each input runs a short dialogue against a fresh simulated console: the
// first bytes choose the input and output routes and a cycle of questions,
// the rest is the scripted standard input, or with a console as standard
// input the keys typed (see keyOfByte). Questions are asked the way the
// dialogue asks them (the question printed as a line, the reply front, one
// reading) until the input is used up, then a few more that must all come
// back empty: once the keys are used up, each further wait gets an Enter.
// Along the way:
//
// - every item stays within its kind's limit, holds no line-end byte, and
//   reports a full stop exactly when it holds one;
// - every item, text reply and integer reply is the one that the reading
//   rules and the line editor, modelled here on their own, cut from the same
//   input, and the input is used up to the same byte or key;
// - the reply front reads nothing on the stream route and exactly one line
//   on the console route, and every reply uses up at least one byte or key;
// - a redirected output holds the question lines, plus on the console route
//   the reply marker, the editor's echo and a line end around each reply,
//   and nothing else; the bell sounds for each Delete at the end of a line;
// - on a console screen, each question, reply marker and reply line shows
//   where the cursor says, with blanks after it, and the cursor is visible
//   between replies (while no line has outgrown the window);
// - every numeric item converts to the value the C library gives for it.
//
// A broken rule prints what it saw and traps.

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <strings.h>

#include "console/keyboard.h"
#include "dialogue/console_device.h"
#include "dialogue/number.h"
#include "dialogue/reply.h"
#include "platform/platform-simulated.h"
#include "support/key_script.h"
#include "support/program_state.h"

namespace {

enum class Question { TextReply, IntegerReply, TextItem, NumericItem };

constexpr const char* questionNames[] = {"text reply", "integer reply", "text item",
                                         "numeric item"};
constexpr std::string_view questionText = "How many?";
constexpr int MostQuestions = 8;
// The most keys one wait of the line editor types: well within the 511 key
// codes that the key queue holds.
constexpr std::size_t KeysPerWait = 256;

// The keys the line editor acts on, and some that it ignores.
using namespace keys;

// The simulated console's size: the buffer, all of it in the window. The
// window is tall enough that no line of the longest input (5,120 bytes, each
// of them a Tab of 8 blanks at the most) scrolls its start above the top,
// where the editor stops the moves towards the start at the first position
// still shown; that rule is the line editor's own tests' to check, against a
// model of the screen.
constexpr int Width = 80;
constexpr int LongestInput = 5120;
constexpr int Height = (2 + 8 * LongestInput) / Width + 2;

// The key a byte of the input types on the console route: the key of its
// code for Backspace, Tab, Ctrl+Enter, Enter, Esc and the characters 32 to
// 255; the other low bytes stand for the editing keys and for keys that the
// editor ignores (0 is the code of an Alt+keypad composition of 256).
KeyCode keyOfByte(unsigned char byte) {
    static constexpr KeyCode others[] = {Home,   End,    Left, Right, Up, Down,
                                         Delete, Insert, F1,   AltF4, 0,  1};
    if (byte >= 32 || byte == Backspace || byte == Tab || byte == CtrlEnter || byte == Enter ||
        byte == Esc) {
        return byte;
    }
    return others[byte % std::size(others)];
}

// The input records of the key that a byte types, made once.
const KeyRecords& recordsOfByte(unsigned char byte) {
    static const std::vector<KeyRecords> records = [] {
        std::vector<KeyRecords> table;
        table.reserve(256);
        for (int b = 0; b < 256; ++b) {
            table.push_back(keyRecords(keyOfByte(static_cast<unsigned char>(b))));
        }
        return table;
    }();
    return records[byte];
}

void showBytes(std::string_view bytes) {
    std::fprintf(stderr, "  %zu bytes:", bytes.size());
    for (const char c : bytes) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n  text: \"");
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        std::fputc(b >= 32 && b < 127 ? b : '.', stderr);
    }
    std::fprintf(stderr, "\"\n");
}

[[noreturn]] void fail(const char* what, std::string_view bytes) {
    std::fprintf(stderr, "reply_fuzzer: %s\n", what);
    showBytes(bytes);
    __builtin_trap();
}

[[noreturn]] void failConversion(const char* path, std::string_view item, bool fractionSeen,
                                 std::int32_t got, std::int32_t expected) {
    std::fprintf(stderr,
                 "reply_fuzzer: itemToInteger on the %s path gives %d, the C library %d "
                 "(fractionSeen %d)\n",
                 path, got, expected, fractionSeen ? 1 : 0);
    showBytes(item);
    __builtin_trap();
}

std::int32_t low32(std::uint64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The base a radix prefix letter names, 0 for any other letter.
int radixOf(char letter) {
    static constexpr std::string_view letters = "HhOoBb";
    static constexpr int bases[] = {16, 16, 8, 8, 2, 2};
    const std::size_t at = letters.find(letter);
    return at == std::string_view::npos ? 0 : bases[at];
}

bool isBaseDigit(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0' < base;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Whether strtod would read the text (after white space and a sign) as a
// hexadecimal floating number, an infinity or a not-a-number.
bool beyondDecimalNotation(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    if (*text == '+' || *text == '-') ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return true;
    return strncasecmp(text, "inf", 3) == 0 || strncasecmp(text, "nan", 3) == 0;
}

// Compares the conversion of one numeric item with the C library. The
// C library sees the item after its leading blanks, ended by a byte 0.
void checkConversion(std::string_view item, bool fractionSeen) {
    const std::int32_t got = itemToInteger(item, fractionSeen);
    const bool longItem = item.size() > 11;
    const std::size_t first = item.find_first_not_of(' ');
    const std::string rest(first == std::string_view::npos ? std::string_view{}
                                                           : item.substr(first));
    if (rest.empty()) {
        if (got != 0) failConversion("empty", item, fractionSeen, got, 0);
        return;
    }

    const int base = rest.size() >= 2 && rest[0] == '&' ? radixOf(rest[1]) : 0;
    if (base != 0) {
        // The long path folds every character in; the C library has nothing
        // like it.
        if (longItem && !fractionSeen) return;
        const char* digits = rest.c_str() + 2;
        std::int32_t expected = 0;
        // strtoull would skip white space, take a sign or read 0x as a
        // prefix; the digit reading stops at all of them, so that reading
        // gives 0 (0x reads as the digit 0).
        if (isBaseDigit(digits[0], base) &&
            !(base == 16 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
            errno = 0;
            const unsigned long long value = std::strtoull(digits, nullptr, base);
            if (errno == ERANGE) return;  // the reading keeps the low 32 bits; strtoull saturates
            expected = low32(value);
        }
        if (got != expected) failConversion("radix", item, fractionSeen, got, expected);
        return;
    }

    if (fractionSeen) {
        if (beyondDecimalNotation(rest.c_str())) return;
        const double value = std::nearbyint(std::strtod(rest.c_str(), nullptr));
        const std::int32_t expected =
            std::isnan(value) || value < -2147483648.0 || value > 2147483647.0
                ? INT32_MIN
                : static_cast<std::int32_t>(value);
        if (got != expected) failConversion("fraction", item, fractionSeen, got, expected);
        return;
    }

    errno = 0;
    const long long value = std::strtoll(rest.c_str(), nullptr, 10);
    // On the short path the exact value fits in 64 bits; on the long path
    // strtoll saturates, and so does the conversion.
    if (!longItem && errno == ERANGE) fail("a short item out of the 64-bit range", item);
    const std::int32_t expected = low32(static_cast<std::uint64_t>(value));
    if (got != expected) {
        failConversion(longItem ? "long" : "short", item, fractionSeen, got, expected);
    }
}

void checkItem(const Item& item, int limit) {
    if (item.length < 0 || item.length > limit) {
        std::fprintf(stderr, "reply_fuzzer: an item of %d bytes, the limit is %d\n", item.length,
                     limit);
        __builtin_trap();
    }
    const std::string_view text = item.text();
    if (text.find_first_of("\r\n") != std::string_view::npos) fail("a line end in an item", text);
    if (item.fractionSeen != (text.find('.') != std::string_view::npos)) {
        fail(item.fractionSeen ? "fractionSeen without a full stop" : "a full stop unreported",
             text);
    }
}

// The reading rules, written out on their own: where the bytes of a reply
// come from, and how an item is cut out of them. The product's items and its
// use of the input are compared with these at every reply.
class ReplyModel {
public:
    struct Cut {
        std::string bytes;
        bool fractionSeen = false;
    };

    explicit ReplyModel(const std::string& input, bool console)
        : input_(input), console_(console) {}

    /// Bytes of the input used up, or keys on the console route.
    std::size_t position() const { return position_; }
    /// What the line editor wrote while the last reply line was typed.
    const std::string& echo() const { return echo_; }
    /// The last reply line typed on the console route.
    const std::string& replyLine() const { return line_; }
    /// The line's greatest length while it was typed.
    std::size_t longest() const { return longest_; }
    /// The bells sounded so far.
    std::size_t bells() const { return bells_; }

    /// Printing a question loses a byte given back on the input stream.
    void printed() { pushedBack_.clear(); }

    void beginReply() {
        line_.clear();
        linePosition_ = 0;
        echo_.clear();
        longest_ = 0;
        if (console_) editLine();
    }

    Cut readItem(ItemKind kind) {
        const bool text = kind == ItemKind::TextItem;
        const auto limit = static_cast<std::size_t>(text ? TextItemLimit : NumericItemLimit);
        Cut item;
        bool inQuotes = false;
        bool closePending = true;
        int c = next();
        while (c == ' ' || c == '\t') c = next();
        for (;;) {
            if (c == EndOfInput) break;
            if (c == '\n' || c == '\r') {
                if (c == '\r') lineEndAfterCr();
                closePending = false;
                break;
            }
            bool store = false;
            if (c == ',') {
                if (!inQuotes) {
                    closePending = false;
                    break;
                }
                store = true;
            } else if (c == '"') {
                if (inQuotes) {
                    inQuotes = false;
                    c = next();
                    if (text) break;
                    continue;
                }
                if (item.bytes.empty()) {
                    inQuotes = true;
                    c = next();
                    continue;
                }
                store = true;
            } else if (c == ' ' || c == '\t') {
                if (!inQuotes && !text) break;
                store = true;
            } else {
                if (c == '.') item.fractionSeen = true;
                store = true;
            }
            if (store) {
                item.bytes += static_cast<char>(c);
                if (item.bytes.size() == limit) {
                    if (c != ' ' && c != '\t') closePending = false;
                    break;
                }
                c = next();
            }
        }
        if (closePending) {
            while (c == ' ' || c == '\t') c = next();
            if (c == '\r') {
                lineEndAfterCr();
            } else if (c != '\n' && c != ',' && c != EndOfInput) {
                giveBack(c);
            }
        }
        return item;
    }

private:
    // The line editor: insert mode, the editing keys, and what it writes.
    // Keys run out into an Enter.
    void editLine() {
        std::size_t pos = 0;
        while (position_ < input_.size()) {
            const KeyCode key = keyOfByte(static_cast<unsigned char>(input_[position_++]));
            if (key == Enter || key == CtrlEnter) break;
            std::size_t deleteCount = 0;
            std::string piece;
            if (key == Backspace && pos > 0) {
                --pos;
                deleteCount = 1;
            } else if (key == Delete) {
                if (pos < line_.size()) {
                    deleteCount = 1;
                } else {
                    ++bells_;
                }
            } else if (key == Esc) {
                pos = 0;
                deleteCount = line_.size();
            } else if (key == Tab) {
                piece.assign(8 - pos % 8, ' ');
            } else if (key == Home) {
                pos = 0;
            } else if (key == End) {
                pos = line_.size();
            } else if (key == Left && pos > 0) {
                --pos;
            } else if (key == Right && pos < line_.size()) {
                ++pos;
            } else if (key == Up && pos >= Width) {
                pos -= Width;
            } else if (key == Down && pos + Width <= line_.size()) {
                pos += Width;
            } else if (key >= 32 && key <= 255) {
                piece.assign(1, static_cast<char>(key));
            }
            if (deleteCount != 0) {
                line_.erase(pos, deleteCount);
                echo_.append(line_, pos);
                echo_.append(deleteCount, ' ');
            }
            if (!piece.empty()) {
                line_.insert(pos, piece);
                echo_.append(line_, pos);
                pos += piece.size();
            }
            longest_ = std::max(longest_, line_.size());
        }
    }

    int next() {
        if (console_) {
            if (linePosition_ == line_.size()) return EndOfInput;
            return static_cast<unsigned char>(line_[linePosition_++]);
        }
        if (!pushedBack_.empty()) {
            const int c = pushedBack_.back();
            pushedBack_.pop_back();
            return c;
        }
        if (position_ == input_.size()) return EndOfInput;
        return static_cast<unsigned char>(input_[position_++]);
    }

    void giveBack(int c) {
        if (!console_) {
            pushedBack_.push_back(c);
        } else if (linePosition_ > 0) {
            --linePosition_;
        }
    }

    void lineEndAfterCr() {
        const int d = next();
        if (d != '\n' && d != EndOfInput) giveBack(d);
    }

    const std::string& input_;
    const bool console_;
    std::size_t position_ = 0;
    std::string line_;
    std::size_t linePosition_ = 0;
    std::vector<int> pushedBack_;
    std::string echo_;
    std::size_t longest_ = 0;
    std::size_t bells_ = 0;
};

void compareItems(const char* question, const Item& item, const ReplyModel::Cut& expected) {
    if (item.text() != expected.bytes || item.fractionSeen != expected.fractionSeen) {
        std::fprintf(stderr, "reply_fuzzer: the %s is not the one the reading rules cut\n",
                     question);
        std::fprintf(stderr, " read (fractionSeen %d):\n", item.fractionSeen ? 1 : 0);
        showBytes(item.text());
        std::fprintf(stderr, " expected (fractionSeen %d):\n", expected.fractionSeen ? 1 : 0);
        showBytes(expected.bytes);
        __builtin_trap();
    }
}

class Dialogue {
public:
    explicit Dialogue(platform::SimulatedConsole& console)
        : console_(console), model_(console.standardInput, console.inputIsConsole) {
        // Each wait of the editor types the keys up to the end of the next
        // line, in runs of at most KeysPerWait, so that the editor takes
        // them without waiting in between and no key waits in the queue
        // when its line comes back.
        console_.onSleep = [this] {
            const std::string& input = console_.standardInput;
            if (keysTyped_ == input.size()) {
                typeKeyOf(Enter);
                return;
            }
            for (std::size_t n = 0; n < KeysPerWait && keysTyped_ < input.size(); ++n) {
                const auto byte = static_cast<unsigned char>(input[keysTyped_++]);
                typeKeyOf(byte);
                if (byte == Enter || byte == CtrlEnter) break;
            }
        };
    }

    /// Bytes of the input used up, or keys typed on the console route.
    std::size_t used() const {
        // Bytes read from standard input but held for the next reply are not
        // used up yet.
        return console_.inputIsConsole ? keysTyped_ : console_.inputPosition - heldInputBytes();
    }

    /// Asks one question and checks the reply; afterEnd says that the input
    /// is used up, so the reply must be empty.
    void ask(Question question, bool afterEnd) {
        // The records of calls and cell writes would only grow.
        console_.calls.clear();
        console_.cellRegions.clear();

        printLine(questionText);
        model_.printed();
        if (!console_.outputIsConsole) {
            expectedOutput_ += questionText;
            expectedOutput_ += "\r\n";
        }

        const std::string_view input = console_.standardInput;
        const std::size_t before = used();
        beginReply();
        model_.beginReply();
        if (used() != model_.position()) {
            fail(console_.inputIsConsole ? "the reply front did not read exactly one line"
                                         : "the reply front read from the input stream",
                 input.substr(before));
        }
        if (console_.inputIsConsole) checkConsoleReply(input.substr(before));

        const ItemKind kind = question == Question::TextReply || question == Question::TextItem
                                  ? ItemKind::TextItem
                                  : ItemKind::NumericItem;
        const ReplyModel::Cut expected = model_.readItem(kind);
        if (afterEnd && !expected.bytes.empty()) fail("a reply after the end", expected.bytes);
        switch (question) {
            case Question::TextReply: {
                std::string destination = "left over";
                readTextReply(destination);
                const std::string_view stored =
                    std::string_view(expected.bytes).substr(0, expected.bytes.find('\0'));
                if (destination != stored) {
                    std::fprintf(stderr, "reply_fuzzer: the text reply is not the item's\n");
                    showBytes(destination);
                    fail("expected", stored);
                }
                break;
            }
            case Question::IntegerReply: {
                std::int32_t destination = 12345;
                readIntegerReply(destination);
                checkConversion(expected.bytes, expected.fractionSeen);
                const std::int32_t value = itemToInteger(expected.bytes, expected.fractionSeen);
                if (destination != value) {
                    std::fprintf(stderr,
                                 "reply_fuzzer: the integer reply %d, the item's value %d\n",
                                 destination, value);
                    fail("of the item", expected.bytes);
                }
                break;
            }
            case Question::TextItem: {
                const Item item = readItem(ItemKind::TextItem);
                checkItem(item, TextItemLimit);
                compareItems("text item", item, expected);
                break;
            }
            case Question::NumericItem: {
                const Item item = readItem(ItemKind::NumericItem);
                checkItem(item, NumericItemLimit);
                compareItems("numeric item", item, expected);
                checkConversion(item.text(), item.fractionSeen);
                break;
            }
        }

        if (used() != model_.position()) {
            std::fprintf(stderr,
                         "reply_fuzzer: a %s read up to byte %zu of the input, the reading rules "
                         "up to byte %zu\n",
                         questionNames[static_cast<int>(question)], used(), model_.position());
            fail("the input from the reply on", input.substr(before));
        }
        if (before < input.size() && used() == before) {
            std::fprintf(stderr, "reply_fuzzer: a %s used up no input\n",
                         questionNames[static_cast<int>(question)]);
            fail("the input from the reply on", input.substr(before));
        }
    }

    const std::string& expectedOutput() const { return expectedOutput_; }

private:
    void typeKeyOf(unsigned char byte) {
        for (const platform::INPUT_RECORD& record : recordsOfByte(byte)) {
            console_.pendingInput.push_back(record);
        }
    }

    // The reply line as the editor showed it: on a redirected output the
    // marker, the echo and the line end; on the screen the question, the
    // marker and the line in the rows above the cursor.
    void checkConsoleReply(std::string_view typed) {
        if (console_.beeps.size() != model_.bells()) {
            std::fprintf(stderr, "reply_fuzzer: %zu bells, the editor's keys ask for %zu\n",
                         console_.beeps.size(), model_.bells());
            fail("the keys from the reply on", typed);
        }
        if (console_.cursorInfo.bVisible == 0) fail("the cursor is hidden after a reply", typed);
        if (!console_.outputIsConsole) {
            expectedOutput_.append("? ").append(model_.echo()).append("\r\n");
            return;
        }
        // When the marker, the line at its longest and the row below it,
        // where the line end leaves the cursor, need more rows than the
        // window has, the start of the line has scrolled out above the
        // window, which no longer holds the whole line: the screen is not
        // checked again.
        if ((2 + model_.longest()) / Width + 2 > Height) screenChecked_ = false;
        if (!screenChecked_) return;
        const std::string shown = "? " + model_.replyLine();
        const int end = static_cast<int>(shown.size());
        const int markerRow = console_.cursor.Y - 1 - end / Width;
        if (console_.cursor.X != 0 || markerRow < 0)
            fail("the cursor is off the reply line", typed);
        if (markerRow > 0 && firstMismatch(markerRow - 1, questionText) >= 0) {
            fail("the question is not above the reply line", typed);
        }
        if (const int i = firstMismatch(markerRow, shown); i >= 0) {
            const auto at = static_cast<std::size_t>(i);
            std::fprintf(stderr, "reply_fuzzer: cell %d of the reply line shows %02x, not %02x\n",
                         i,
                         static_cast<unsigned char>(
                             console_.cell(i % Width, markerRow + i / Width).Char.AsciiChar),
                         static_cast<unsigned char>(at < shown.size() ? shown[at] : ' '));
            fail("the keys from the reply on", typed);
        }
        if (firstMismatch(console_.cursor.Y, "") >= 0)
            fail("the row of the cursor is not blank", typed);
    }

    // The first cell, counted along the rows from the start of row y, that
    // does not show the text followed by blanks, over the rows that hold
    // the text and the cell just after it; -1 when every cell does.
    int firstMismatch(int y, std::string_view text) const {
        const std::size_t count = (text.size() / Width + 1) * Width;
        const platform::CHAR_INFO* const cells =
            &console_.cells[static_cast<std::size_t>(y) * Width];
        for (std::size_t i = 0; i < count; ++i) {
            const char expected = i < text.size() ? text[i] : ' ';
            if (cells[i].Char.AsciiChar != expected) return static_cast<int>(i);
        }
        return -1;
    }

    platform::SimulatedConsole& console_;
    ReplyModel model_;
    std::string expectedOutput_;
    std::size_t keysTyped_ = 0;
    bool screenChecked_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // As at program start: round to nearest, ties to even.
    platform::setFloatingPointEnvironment();
    return 0;
}

// The input: one byte of routes and the number of questions, the questions
// one byte each, then standard input.
//
//   bit 0     standard input is a console (replies come as lines)
//   bit 1     standard output is a console
//   bits 2-3  the most bytes one write takes (0 for no limit)
//   bits 4-6  the number of questions, less one
//   bit 7     standard input comes in spans of 1 to 4 bytes (bits 2-3 plus
//             one) rather than all at once
//
// Each question byte picks, by its low two bits, a text reply, an integer
// reply, a text item or a numeric item; the questions are asked in a cycle.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto routes = static_cast<unsigned>(bytes.empty() ? 0 : data[0]);
    std::size_t used = bytes.empty() ? 0 : 1;
    Question questions[MostQuestions] = {};
    const int count = static_cast<int>((routes >> 4) & 7) + 1;
    for (int i = 0; i < count; ++i) {
        const auto choice = used < size ? data[used++] & 3 : 3;
        questions[i] = static_cast<Question>(choice);
    }

    // One console serves every run, copied afresh from a new one each time,
    // so that its storage (the screen's cells above all) is allocated once
    // rather than for every input.
    static const platform::SimulatedConsole fresh(Width, Height);
    static platform::SimulatedConsole console(Width, Height);
    console = fresh;
    console.recordCalls = false;
    console.inputIsConsole = (routes & 1) != 0;
    console.outputIsConsole = (routes & 2) != 0;
    console.writeLimit = (routes >> 2) & 3;
    console.spanLimit = (routes & 0x80) != 0 ? ((routes >> 2) & 3) + 1 : 0;
    console.standardInput.assign(bytes.substr(used));
    platform::install(console);
    resetProgramState();

    Dialogue dialogue(console);
    // Every reply uses up at least one byte, so this many always suffice.
    const std::size_t mostReplies = console.standardInput.size();
    std::size_t replies = 0;
    while (dialogue.used() < console.standardInput.size()) {
        if (replies == mostReplies) fail("the input was not used up", console.standardInput);
        dialogue.ask(questions[replies % static_cast<std::size_t>(count)], false);
        ++replies;
    }
    for (int i = 0; i < MostQuestions; ++i) {
        dialogue.ask(questions[static_cast<std::size_t>(i) % static_cast<std::size_t>(count)],
                     true);
    }
    for (const Question q :
         {Question::TextReply, Question::IntegerReply, Question::TextItem, Question::NumericItem}) {
        dialogue.ask(q, true);
    }

    if (console.standardOutput != dialogue.expectedOutput()) {
        std::fprintf(stderr, "reply_fuzzer: the output is not the questions and markers\n");
        showBytes(console.standardOutput);
        __builtin_trap();
    }
    return 0;
}
