#include "dialogue/reply.h"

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

// After a CR, a LF belongs to the same line end; any other byte is given back.
void finishLineEnd() {
    const int d = reply.nextByte();
    if (d != LF && d != EndOfInput) reply.pushBack(d);
}

// Consumes what separates an item from the next one: blanks and tabs, then
// one comma or line end. A byte of anything else is given back.
void closeItem(int c) {
    while (isBlankOrTab(c)) c = reply.nextByte();
    if (c == CR) {
        finishLineEnd();
    } else if (c != LF && c != Comma && c != EndOfInput) {
        reply.pushBack(c);
    }
}

}  // namespace

int ReplyContext::nextByte() {
    if (source == Source::InputStream) return readInputByte();
    if (position >= static_cast<int>(line.size())) return EndOfInput;
    return static_cast<unsigned char>(line[static_cast<std::size_t>(position++)]);
}

void ReplyContext::pushBack(int byte) {
    if (source == Source::InputStream) {
        pushBackInputByte(static_cast<unsigned char>(byte));
    } else if (position > 0) {
        --position;
    }
}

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
    int c = reply.nextByte();
    while (isBlankOrTab(c)) c = reply.nextByte();
    for (;;) {
        if (c == EndOfInput) break;
        if (c == LF) return item;
        if (c == CR) {
            finishLineEnd();
            return item;
        }
        if (c == Comma && !inQuotes) return item;
        if (c == Quote && inQuotes) {
            inQuotes = false;
            c = reply.nextByte();
            if (text) break;
            continue;
        }
        if (c == Quote && item.length == 0) {
            inQuotes = true;
            c = reply.nextByte();
            continue;
        }
        if (isBlankOrTab(c) && !inQuotes && !text) break;
        if (c == FullStop) item.fractionSeen = true;
        item.bytes[static_cast<std::size_t>(item.length++)] = static_cast<char>(c);
        if (item.length == limit) {
            if (isBlankOrTab(c)) break;
            return item;
        }
        c = reply.nextByte();
    }
    closeItem(c);
    return item;
}

bool readTextReply(std::string& destination) {
    const Item item = readItem(ItemKind::TextItem);
    const std::string_view text = item.text();
    destination.assign(text.substr(0, text.find('\0')));
    return true;
}
