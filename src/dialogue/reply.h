// Reading replies: the reply front, the source of the current reply, and the
// rules that cut one item out of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/view.h"
#include "dialogue/common_reply.h"
#include "dialogue/console_device.h"
#include "dialogue/number.h"
#include "platform/run_state.h"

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
/// console, with the position of its next byte, or the input stream. The run
/// has one, reached through current(): the reply front says where each reply
/// comes from, and the reading rules move along the line.
class ReplyContext {
public:
    enum class Source { ReplyLine, InputStream };

    ReplyContext(const ReplyContext&) = delete;
    ReplyContext& operator=(const ReplyContext&) = delete;

    static ReplyContext& current() { return current_; }

    Source source() const { return source_; }
    const std::string& line() const { return line_; }
    int position() const { return position_; }

    /// The reply comes from the input stream. Nothing reads the reply line
    /// there: it is let go once, where the reply before came from the
    /// console.
    void readFromInputStream() {
        if (source_ == Source::InputStream) return;
        source_ = Source::InputStream;
        line_.clear();
        position_ = 0;
    }
    /// The reply comes from line, from its first byte on.
    void readFromLine(std::string line) {
        source_ = Source::ReplyLine;
        line_ = std::move(line);
        position_ = 0;
    }
    /// The reading rules have read the line up to position.
    void readUpTo(int position) { position_ = position; }

private:
    ReplyContext() = default;
    // Back to the start: no reply read yet.
    static void forget();

    static ReplyContext current_;
    static const RunStateReset reset_;

    Source source_ = Source::InputStream;
    std::string line_;
    int position_ = 0;
};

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
        ReplyContext::current().readFromInputStream();
        return true;
    }
    return beginConsoleReply();
}

/// Cuts the next item of the given kind out of the current reply.
Item readItem(ItemKind kind);
/// readItem of a numeric item.
NumericItemBytes readNumericItem();

/// Reads a text item into destination, up to its first byte 0.
bool readTextReply(std::string& destination);
/// readTextReply by the general rule alone, which cuts every reply: the
/// reference that the common reply's shortcut is held to.
std::size_t readTextReplyByRule(std::span<char, TextItemLimit> into);

// The readers the dialogue asks with take the common stream reply at once,
// where it starts the bytes held from the input stream and ends within them:
// a text of ordinary bytes, or a number of a sign and digits, ended by a line
// end or a comma. They give the same reply as the general rule, which reads
// every other one; the reply tests and the reply fuzzer hold the two to that.
// They are defined here, so that the common reply costs no call.
static_assert(common_reply::MostTakenAtOnce + common_reply::word::Bytes <= TextItemLimit);
static_assert(common_reply::MostCommonDigits + 1 < NumericItemLimit);

/// The bytes held from the input stream where the current reply comes from
/// it; empty otherwise.
inline platform::InputSpan heldStreamReply() {
    if (ReplyContext::current().source() != ReplyContext::Source::InputStream) return {};
    return heldInput();
}

/// The common stream reply to a numeric question, an optional sign and at
/// most 18 digits ended by a line end or a comma, all held from the input
/// stream, converted as it is read: its value, the one itemToInteger gives
/// for the item, goes to value. False, with nothing read, for any other
/// reply, which readNumericItem then cuts.
inline bool readCommonNumber(std::int32_t& value) {
    const platform::InputSpan held = heldStreamReply();
    if (held.first == held.end) return false;
    const common_reply::CommonNumber number = common_reply::commonNumber(held.first, held.end);
    const unsigned char* const next = common_reply::afterEnd(number.end, held.end);
    if (next == nullptr) return false;
    useHeldInput(next);
    value = number.value;
    return true;
}

/// Reads a numeric item of the current reply into destination: the common
/// stream reply at once, any other by the general rule.
inline bool readIntegerReply(std::int32_t& destination) {
    return readCommonNumber(destination) || readIntegerReplyByRule(destination);
}

/// readTextReply into room of its own; gives the length kept. The common
/// stream reply (ordinary bytes ended by a line end or a comma, all held
/// from the input stream) is taken at once; any other is read by the rule.
inline std::size_t readTextReply(std::span<char, TextItemLimit> into) {
    const platform::InputSpan held = heldStreamReply();
    if (held.first != held.end) {
        const unsigned char* const end =
            common_reply::commonTextEnd(held.first, held.end, into.data());
        if (const unsigned char* const next = common_reply::afterEnd(end, held.end)) {
            useHeldInput(next);
            return static_cast<std::size_t>(end - held.first);
        }
    }
    return readTextReplyByRule(into);
}
