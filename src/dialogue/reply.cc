#include "dialogue/reply.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "console/line_editor.h"
#include "console/run_state.h"
#include "dialogue/console_device.h"

namespace {

ReplyContext reply;

// Back to the start: no reply read yet.
const RunStateReset replyReset{[] { reply = ReplyContext{}; }};

constexpr int LF = 10;
constexpr int CR = 13;
constexpr int Blank = 32;
constexpr int Tab = 9;
constexpr int Comma = 44;
constexpr int Quote = 34;
constexpr int FullStop = 46;

bool isBlankOrTab(int c) {
    return c == Blank || c == Tab;
}

// The bytes that no rule of the reply's syntax treats apart: stored as they
// come, wherever they stand.
constexpr std::array<bool, 256> OrdinaryBytes = [] {
    std::array<bool, 256> ordinary{};
    ordinary.fill(true);
    for (const int c : {LF, CR, Blank, Tab, Comma, Quote, FullStop}) {
        ordinary[static_cast<std::size_t>(c)] = false;
    }
    return ordinary;
}();

bool isOrdinary(int c) {
    return c >= 0 && OrdinaryBytes[static_cast<std::size_t>(c)];
}

// The bytes of the current reply as one item reads them: a run of bytes at
// hand (the rest of the reply line, or of what the input stream holds), taken
// one by one without a call, and more from the input stream only when the run
// is used up. What the item leaves unread goes back to its source when the
// item is done.
class ReplyBytes {
public:
    ReplyBytes() {
        if (reply.source == ReplyContext::Source::ReplyLine) {
            begin_ = reinterpret_cast<const unsigned char*>(reply.line.data());
            at_ = begin_ + reply.position;
            end_ = begin_ + reply.line.size();
        }
    }
    ReplyBytes(const ReplyBytes&) = delete;
    ReplyBytes& operator=(const ReplyBytes&) = delete;
    ~ReplyBytes() {
        if (reply.source == ReplyContext::Source::ReplyLine) {
            reply.position = static_cast<int>(at_ - begin_);
        } else if (at_ != nullptr) {
            returnInput(at_);
        }
    }

    /// The next byte of the reply (0 to 255), or EndOfInput.
    int nextByte() { return at_ != end_ ? *at_++ : more(); }

    /// Copies the ordinary bytes at hand that come next into `into`, at most
    /// room of them, and says how many: a run that asks for no more input.
    int takeOrdinary(char* into, int room) {
        const unsigned char* const start = at_;
        const unsigned char* const stop = at_ + std::min<std::ptrdiff_t>(room, end_ - at_);
        while (at_ != stop && OrdinaryBytes[*at_]) *into++ = static_cast<char>(*at_++);
        return static_cast<int>(at_ - start);
    }

    /// Gives back the byte just read. On the input stream it becomes a
    /// pushed-back byte, which the next print discards.
    void pushBack(int byte) {
        if (reply.source == ReplyContext::Source::ReplyLine) {
            if (at_ > begin_) --at_;
            return;
        }
        if (at_ != nullptr) returnInput(at_);
        at_ = end_ = nullptr;
        pushBackInputByte(static_cast<unsigned char>(byte));
    }

private:
    int more() {
        if (reply.source == ReplyContext::Source::ReplyLine) return EndOfInput;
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

}  // namespace

bool beginReply() {
    if (!isConsoleInput()) {
        reply.source = ReplyContext::Source::InputStream;
        reply.line.clear();
        reply.position = 0;
        return true;
    }
    reply.source = ReplyContext::Source::ReplyLine;
    reply.line.clear();
    reply.position = 0;
    writeText(nullptr, 0, true);
    printText("? ", false);
    std::optional<std::string> line = editLine();
    printText("", true);
    if (!line) return false;
    reply.line = std::move(*line);
    return true;
}

// One pass over the item's bytes, a case for each rule of the reply's syntax
// in the order the rules apply; split up, the order would be lost.
Item readItem(ItemKind kind) {  // NOLINT(readability-function-cognitive-complexity)
    const bool text = kind == ItemKind::TextItem;
    const int limit = text ? TextItemLimit : NumericItemLimit;
    Item item;
    bool inQuotes = false;
    ReplyBytes bytes;
    int c = bytes.nextByte();
    while (isBlankOrTab(c)) c = bytes.nextByte();
    for (;;) {
        if (isOrdinary(c)) {
            item.bytes[static_cast<std::size_t>(item.length++)] = static_cast<char>(c);
            item.length += bytes.takeOrdinary(item.bytes.data() + item.length, limit - item.length);
            if (item.length == limit) return item;
            c = bytes.nextByte();
            continue;
        }
        if (c == EndOfInput) break;
        if (c == LF) return item;
        if (c == CR) {
            finishLineEnd(bytes);
            return item;
        }
        if (c == Comma && !inQuotes) return item;
        if (c == Quote && inQuotes) {
            inQuotes = false;
            c = bytes.nextByte();
            if (text) break;
            continue;
        }
        if (c == Quote && item.length == 0) {
            inQuotes = true;
            c = bytes.nextByte();
            continue;
        }
        if (isBlankOrTab(c) && !inQuotes && !text) break;
        if (c == FullStop) item.fractionSeen = true;
        item.bytes[static_cast<std::size_t>(item.length++)] = static_cast<char>(c);
        if (item.length == limit) {
            if (isBlankOrTab(c)) break;
            return item;
        }
        c = bytes.nextByte();
    }
    closeItem(bytes, c);
    return item;
}

bool readTextReply(std::string& destination) {
    const Item item = readItem(ItemKind::TextItem);
    const std::string_view text = item.text();
    destination.assign(text.substr(0, text.find('\0')));
    return true;
}
