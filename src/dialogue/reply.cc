#include "dialogue/reply.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "console/line_editor.h"
#include "console/view.h"
#include "dialogue/console_device.h"
#include "platform/run_state.h"

ReplyContext ReplyContext::current_;
const RunStateReset ReplyContext::reset_{ReplyContext::forget};

void ReplyContext::forget() {
    current_.source_ = Source::InputStream;
    current_.line_ = std::string();
    current_.position_ = 0;
}

namespace {

using common_reply::Blank;
using common_reply::Comma;
using common_reply::CR;
using common_reply::LF;
using common_reply::Quote;
namespace word = common_reply::word;
constexpr int Tab = 9;
constexpr int FullStop = 46;

// Shown in front of every reply typed on a console.
constexpr std::string_view ReplyMarker = "? ";

bool isBlankOrTab(int c) {
    return c == Blank || c == Tab;
}

// The bytes that end a run of bytes taken as they come, and the table of
// those the run takes, made from them: the one place of each run's rule.
struct RunRule {
    static constexpr std::size_t MostEnds = 8;
    std::array<unsigned char, MostEnds> ends{};  // the likeliest end first
    std::size_t endCount = 0;
    std::array<bool, 256> takes{};

    constexpr RunRule(std::initializer_list<int> endBytes) {
        takes.fill(true);
        for (const int c : endBytes) {
            ends[endCount++] = static_cast<unsigned char>(c);
            takes[static_cast<std::size_t>(c)] = false;
        }
    }
    bool taken(int c) const { return c >= 0 && takes[static_cast<std::size_t>(c)]; }
};

// The bytes that no rule of the reply's syntax treats apart: stored as they
// come, wherever they stand.
constexpr RunRule OrdinaryBytes{LF, CR, Blank, Tab, Comma, Quote, FullStop};

bool isOrdinary(int c) {
    return OrdinaryBytes.taken(c);
}

// The bytes that a text reply takes in runs: the ordinary ones and those
// that a text item stores as they come (blanks, tabs, full stops), but byte 0,
// which ends what the reply keeps.
constexpr RunRule TextRunBytes{LF, CR, Comma, Quote, 0};

// Where the run of the bytes from at on that rule takes ends, at stop at the
// latest. Most runs are a few bytes long and taken byte by byte: where the
// first LookedUpWithoutEndTest bytes are all at hand, each is looked up with
// no test for the end of the bytes between them. Beyond them, the C library's
// scan looks for each byte that ends the run, each search ending at the
// earliest end found so far.
constexpr std::ptrdiff_t LookedUpWithoutEndTest = 16;

const unsigned char* runEnd(const RunRule& rule, const unsigned char* at,
                            const unsigned char* stop) {
    if (stop - at <= LookedUpWithoutEndTest) {
        while (at != stop && rule.takes[*at]) ++at;
        return at;
    }
    for (std::ptrdiff_t i = 0; i != LookedUpWithoutEndTest; ++i) {
        if (!rule.takes[at[i]]) return at + i;
    }
    at += LookedUpWithoutEndTest;
    for (std::size_t e = 0; e < rule.endCount; ++e) {
        const void* const found =
            std::memchr(at, rule.ends[e], static_cast<std::size_t>(stop - at));
        if (found != nullptr) stop = static_cast<const unsigned char*>(found);
    }
    return stop;
}

// The bytes of the current reply as one item reads them: a run of bytes at
// hand (the rest of the reply line, or of what the input stream holds), taken
// one by one without a call, and more from the input stream only when the run
// is used up. What the item leaves unread goes back to its source when the
// item is done.
class ReplyBytes {
public:
    ReplyBytes() {
        const ReplyContext& context = ReplyContext::current();
        if (context.source() == ReplyContext::Source::ReplyLine) {
            begin_ = reinterpret_cast<const unsigned char*>(context.line().data());
            at_ = begin_ + context.position();
            end_ = begin_ + context.line().size();
        }
    }
    ReplyBytes(const ReplyBytes&) = delete;
    ReplyBytes& operator=(const ReplyBytes&) = delete;
    ~ReplyBytes() {
        ReplyContext& context = ReplyContext::current();
        if (context.source() == ReplyContext::Source::ReplyLine) {
            context.readUpTo(static_cast<int>(at_ - begin_));
        } else if (at_ != nullptr) {
            returnInput(at_);
        }
    }

    /// The next byte of the reply (0 to 255), or EndOfInput.
    int nextByte() { return at_ != end_ ? *at_++ : more(); }

    /// The next byte that is no blank or tab, or EndOfInput: the blanks and
    /// tabs before it are skipped eight at a time where eight are at hand.
    int firstAfterBlanks() {
        for (;;) {
            while (end_ - at_ >= static_cast<std::ptrdiff_t>(word::Bytes)) {
                const word::Word w = word::load(at_);
                const word::Word others =
                    ~(word::zeros(w ^ (word::Ones * Blank)) | word::zeros(w ^ (word::Ones * Tab))) &
                    word::Highs;
                if (others != 0) {
                    at_ += word::first(others);
                    return *at_++;
                }
                at_ += word::Bytes;
            }
            while (at_ != end_ && isBlankOrTab(*at_)) ++at_;
            if (at_ != end_) return *at_++;
            const int c = more();
            if (!isBlankOrTab(c)) return c;
        }
    }

    /// The byte just read (one of runBytes) and the run of runBytes at hand
    /// that follows it, at most room bytes in all, taken without asking for
    /// more input.
    std::string_view takeRun(const RunRule& rule, int room) {
        const unsigned char* const start = at_ - 1;
        const unsigned char* const stop = start + std::min<std::ptrdiff_t>(room, end_ - start);
        at_ = runEnd(rule, at_, stop);
        return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(at_ - start)};
    }

    /// Gives back the byte just read. On the input stream it becomes a
    /// pushed-back byte, which the next print discards.
    void pushBack(int byte) {
        if (ReplyContext::current().source() == ReplyContext::Source::ReplyLine) {
            if (at_ > begin_) --at_;
            return;
        }
        if (at_ != nullptr) returnInput(at_);
        at_ = end_ = nullptr;
        pushBackInputByte(static_cast<unsigned char>(byte));
    }

private:
    int more() {
        if (ReplyContext::current().source() == ReplyContext::Source::ReplyLine) {
            return EndOfInput;
        }
        // Every read at the end of the input asks standard input again.
        const platform::InputSpan span = takeInput();
        at_ = span.first;
        end_ = span.end;
        if (at_ == end_) {
            at_ = end_ = nullptr;
            return EndOfInput;
        }
        return *at_++;
    }

    const unsigned char* begin_ = nullptr;
    const unsigned char* at_ = nullptr;
    const unsigned char* end_ = nullptr;
};

// After a CR, a LF belongs to the same line end; any other byte is given back.
void finishLineEnd(ReplyBytes& bytes) {
    const int d = bytes.nextByte();
    if (d != LF && d != EndOfInput) bytes.pushBack(d);
}

// Consumes what separates an item from the next one: blanks and tabs, then
// one comma or line end. A byte of anything else is given back.
void closeItem(ReplyBytes& bytes, int c) {
    while (isBlankOrTab(c)) c = bytes.nextByte();
    if (c == CR) {
        finishLineEnd(bytes);
    } else if (c != LF && c != Comma && c != EndOfInput) {
        bytes.pushBack(c);
    }
}

// Where the bytes of an item go, and which of them are taken in runs. Item
// keeps every byte in its own room, the ordinary ones in runs. A text reply
// is copied straight into the room it is given up to its first byte 0; its
// runs end one byte short of the limit (LimitByteByRule), so that the byte at
// the limit meets its rule.
template <std::size_t Room>
struct ItemBytes {
    static constexpr const RunRule& Run = OrdinaryBytes;
    static constexpr bool LimitByteByRule = false;

    CutItem<Room>& item;

    int length() const { return item.length; }
    void add(char c) { item.bytes[static_cast<std::size_t>(item.length++)] = c; }
    void add(std::string_view run) {
        std::memcpy(item.bytes.data() + item.length, run.data(), run.size());
        item.length += static_cast<int>(run.size());
    }
    void fraction() { item.fractionSeen = true; }
};

struct TextBytes {
    static constexpr const RunRule& Run = TextRunBytes;
    static constexpr bool LimitByteByRule = true;

    char* into;
    int count = 0;
    std::size_t kept = 0;
    bool ended = false;

    int length() const { return count; }
    void add(char c) {
        ++count;
        if (c == '\0') ended = true;
        if (!ended) into[kept++] = c;
    }
    // A run holds no byte 0 (TextRunBytes leaves it out).
    void add(std::string_view run) {
        count += static_cast<int>(run.size());
        if (!ended) {
            std::memcpy(into + kept, run.data(), run.size());
            kept += run.size();
        }
    }
    void fraction() {}
};

// One pass over the item's bytes, a case for each rule of the reply's syntax
// in the order the rules apply; split up, the order would be lost.
// c is the item's first byte after the blanks and tabs in front of it.
template <typename Bytes>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one pass, as said above
void cutItem(ItemKind kind, Bytes& item, ReplyBytes& bytes, int c) {
    const bool text = kind == ItemKind::TextItem;
    const int limit = text ? TextItemLimit : NumericItemLimit;
    bool inQuotes = false;
    for (;;) {
        if (Bytes::Run.taken(c)) {
            const int room = limit - item.length() - (Bytes::LimitByteByRule ? 1 : 0);
            if (room > 0) {
                item.add(bytes.takeRun(Bytes::Run, room));
                if (item.length() == limit) return;
                c = bytes.nextByte();
                continue;
            }
        }
        if (isOrdinary(c)) {
            item.add(static_cast<char>(c));
            if (item.length() == limit) return;
            c = bytes.nextByte();
            continue;
        }
        if (c == EndOfInput) break;
        if (c == LF) return;
        if (c == CR) {
            finishLineEnd(bytes);
            return;
        }
        if (c == Comma && !inQuotes) return;
        if (c == Quote && inQuotes) {
            inQuotes = false;
            c = bytes.nextByte();
            if (text) break;
            continue;
        }
        if (c == Quote && item.length() == 0) {
            inQuotes = true;
            c = bytes.nextByte();
            continue;
        }
        if (isBlankOrTab(c) && !inQuotes && !text) break;
        if (c == FullStop) item.fraction();
        item.add(static_cast<char>(c));
        if (item.length() == limit) {
            if (isBlankOrTab(c)) break;
            return;
        }
        c = bytes.nextByte();
    }
    closeItem(bytes, c);
}

}  // namespace

bool beginConsoleReply() {
    ReplyContext& context = ReplyContext::current();
    context.readFromLine({});
    writeOutput(nullptr, 0, true);
    print(ReplyMarker);
    std::optional<std::string> line = editLine(ReplyMarker);
    printLine("");
    if (!line) return false;
    context.readFromLine(std::move(*line));
    return true;
}

Item readItem(ItemKind kind) {
    Item item;
    ItemBytes<TextItemLimit> into{item};
    ReplyBytes bytes;
    cutItem(kind, into, bytes, bytes.firstAfterBlanks());
    return item;
}

NumericItemBytes readNumericItem() {
    NumericItemBytes item;
    ItemBytes<NumericItemLimit> into{item};
    ReplyBytes bytes;
    cutItem(ItemKind::NumericItem, into, bytes, bytes.firstAfterBlanks());
    return item;
}

bool readTextReply(std::string& destination) {
    std::array<char, TextItemLimit> text;
    destination.assign(text.data(), readTextReply(text));
    return true;
}

std::size_t readTextReplyByRule(std::span<char, TextItemLimit> into) {
    TextBytes text{into.data()};
    ReplyBytes bytes;
    cutItem(ItemKind::TextItem, text, bytes, bytes.firstAfterBlanks());
    return text.kept;
}
