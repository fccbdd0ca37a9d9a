// Reading replies: the reply front, the source of the current reply, and the
// rules that cut one item out of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/view.h"

enum class ItemKind { TextItem, NumericItem };

constexpr int TextItemLimit = 4096;
constexpr int NumericItemLimit = 22;

/// One item as the reading rules cut it: at most the kind's limit of bytes,
/// and whether a full stop was stored; room for Room bytes.
template <std::size_t Room>
struct CutItem {
    std::array<char, Room> bytes;
    int length = 0;
    bool fractionSeen = false;

    std::string_view text() const {
        return std::string_view(bytes.data(), static_cast<std::size_t>(length));
    }
};

/// An item of either kind.
using Item = CutItem<TextItemLimit>;
/// A numeric item, in room of its own size.
using NumericItemBytes = CutItem<NumericItemLimit>;

/// Where the bytes of the current reply come from: a reply line typed on the
/// console, or the input stream.
struct ReplyContext {
    enum class Source { ReplyLine, InputStream };

    Source source = Source::InputStream;
    std::string line;
    int position = 0;
};

/// The reply context of the run: set by the reply front, read by the reading
/// rules, changed by nothing else.
extern ReplyContext replyContext;

/// beginReply where standard input is a console.
bool beginConsoleReply();

/// Prepares the reply context for one reply. On a console it shows the
/// reply marker, collects a line with the line editor and ends the screen
/// line; otherwise it shows nothing and the reply is read on from the input
/// stream. False only when the editor could deliver no line. The stream's
/// case costs no call where the layer knows that standard input is no
/// console.
inline bool beginReply() {
    if (!isConsoleInput()) {
        // Nothing reads the reply line on the input stream: it is let go
        // once, where the reply before came from the console.
        if (replyContext.source != ReplyContext::Source::InputStream) {
            replyContext.source = ReplyContext::Source::InputStream;
            replyContext.line.clear();
            replyContext.position = 0;
        }
        return true;
    }
    return beginConsoleReply();
}

/// Cuts the next item of the given kind out of the current reply.
Item readItem(ItemKind kind);
/// readItem of a numeric item.
NumericItemBytes readNumericItem();
/// The common stream reply to a numeric question, an optional sign and at
/// most 18 digits ended by a line end or a comma, all held from the input
/// stream, converted as it is read: its value, the one itemToInteger gives
/// for the item, goes to value. False, with nothing read, for any other
/// reply, which readNumericItem then cuts.
bool readCommonNumber(std::int32_t& value);

/// Reads a text item into destination, up to its first byte 0.
bool readTextReply(std::string& destination);
/// readTextReply into room of its own; gives the length kept. The common
/// stream reply (ordinary bytes ended by a line end or a comma, all held
/// from the input stream) is taken at once; any other is read by the rule.
std::size_t readTextReply(std::span<char, TextItemLimit> into);
/// readTextReply by the general rule alone, which cuts every reply: the
/// reference that the common reply's shortcut is held to.
std::size_t readTextReplyByRule(std::span<char, TextItemLimit> into);
