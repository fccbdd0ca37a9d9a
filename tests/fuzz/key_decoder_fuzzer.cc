// A fuzz target for the terminal key decoder: any bytes, read in any pieces,
// with any time between the reads. The input is a series of pieces, each a
// length byte, a byte of milliseconds that pass before the read, and the
// bytes read. Along the way:
//
// - every record is a key press of one repeat, and the decoder never makes
//   more records than it was given bytes;
// - the decoder never keeps more bytes waiting than the longest sequence;
// - once the waits have run out nothing waits any more, and every record
//   translates to a key code or to none without harm;
// - a key typed once the wait has run out always comes out, whatever came
//   before it;
// - the parameter and intermediate bytes of a sequence (the input's bytes
//   made into them), read one at a time with less than the wait between
//   them, make no key however many they are: only the key after its final
//   byte comes out, or, without one, the key after its deadline;
// - the same bytes read whole, or in the same pieces with less than a tenth
//   of a second between them, give the same keys. A piece that ends in an
//   Esc is the one exception, by design: a key read after a lone Esc is the
//   Esc key and then that key, unless it starts a sequence. The pieces are
//   joined there unless what follows the Esc is an introducer and a byte of
//   the sequence.
//
// A broken rule prints what it saw and traps.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "platform/posix/codec/key_decoder.h"
#include "platform/posix/platform-posix.h"

namespace {

using platform::KeyDecoder;

[[noreturn]] void broken(const char* rule, std::size_t value) {
    std::fprintf(stderr, "broken: %s (%zu)\n", rule, value);
    __builtin_trap();
}

bool sameRecords(const std::deque<platform::INPUT_RECORD>& a,
                 const std::deque<platform::INPUT_RECORD>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& x = a[i].Event.KeyEvent;
        const auto& y = b[i].Event.KeyEvent;
        if (x.wVirtualKeyCode != y.wVirtualKeyCode || x.wVirtualScanCode != y.wVirtualScanCode ||
            x.uChar.AsciiChar != y.uChar.AsciiChar || x.dwControlKeyState != y.dwControlKeyState) {
            return false;
        }
    }
    return true;
}

// Whether a read may end after bytes[0, end) without changing the keys.
bool splitKeepsTheKeys(std::string_view bytes, std::size_t end) {
    if (end == 0 || end >= bytes.size() || bytes[end - 1] != '\x1b') return true;
    const char next = bytes[end];
    if (next != '[' && next != 'O') return false;
    if (end + 1 >= bytes.size()) return false;
    const auto continued = static_cast<unsigned char>(bytes[end + 1]);
    return continued >= 0x20 && continued <= 0x7E;
}

// A read: where its bytes end, and the milliseconds that passed before it.
struct Read {
    std::size_t end;
    unsigned gap;
};

// Decodes the bytes whole, and in the pieces with the gaps cut below 100 ms.
void compareWholeAndSplit(bool utf8, std::string_view bytes, const std::vector<Read>& reads) {
    KeyDecoder whole(utf8);
    whole.feed(bytes, KeyDecoder::Time{0});
    if (const auto due = whole.deadline()) whole.expire(*due);

    KeyDecoder split(utf8);
    KeyDecoder::Time now{0};
    std::size_t start = 0;
    for (const Read& read : reads) {
        if (read.end <= start || !splitKeepsTheKeys(bytes, read.end)) continue;
        now += KeyDecoder::Time{read.gap % 100};
        split.expire(now);
        split.feed(bytes.substr(start, read.end - start), now);
        start = read.end;
    }
    if (const auto due = split.deadline()) split.expire(*due);
    if (!sameRecords(whole.records(), split.records())) {
        broken("the same keys whole and split", bytes.size());
    }
}

// Sends ESC [ 1, then a parameter or intermediate byte for each byte of the
// input, each read on its own after as many milliseconds as the byte's
// value; then the final byte y (no key's) or the deadline, and the key z.
void checkSequenceMakesNoKey(bool utf8, std::string_view input) {
    for (const bool finished : {true, false}) {
        KeyDecoder decoder(utf8);
        KeyDecoder::Time now{0};
        decoder.feed("\x1b[1", now);
        for (const char c : input) {
            const auto byte = static_cast<unsigned char>(c);
            now += KeyDecoder::Time{byte};
            decoder.expire(now);
            // '$' is rxvt's final byte.
            const auto parameter = static_cast<char>(0x20 + byte % 0x20);
            decoder.feed(parameter == '$' ? "0" : std::string_view(&parameter, 1), now);
            if (!decoder.records().empty()) {
                broken("no key from a sequence's parameter bytes", decoder.records().size());
            }
        }
        if (finished) {
            decoder.feed("y", now);
        } else if (const auto due = decoder.deadline()) {
            now = *due;
            decoder.expire(now);
        }
        decoder.feed("z", now);
        if (decoder.records().size() != 1 ||
            decoder.records().back().Event.KeyEvent.uChar.AsciiChar != 'z') {
            broken("only the key after a sequence comes out", decoder.records().size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto posix = platform::createPosixPlatform(-1, -1);
    platform::install(*posix);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool utf8 = size > 0 && (data[0] & 1) != 0;
    KeyDecoder decoder(utf8);
    KeyDecoder::Time now{0};
    std::size_t fed = 0;
    std::size_t records = 0;
    const auto take = [&] {
        for (const platform::INPUT_RECORD& record : decoder.records()) {
            const auto& key = record.Event.KeyEvent;
            if (record.EventType != platform::KEY_EVENT || key.bKeyDown != 1 ||
                key.wRepeatCount != 1) {
                broken("a key press of one repeat", records);
            }
            translateKeyEvent(key);
            ++records;
        }
        decoder.records().clear();
        if (records > fed) broken("no more records than bytes", records);
    };

    std::string bytes;
    std::vector<Read> reads;
    std::size_t at = size > 0 ? 1 : 0;
    while (at + 2 <= size) {
        const std::size_t length = data[at];
        now += KeyDecoder::Time{data[at + 1]};
        at += 2;
        const std::string_view piece = input.substr(at, length);
        at += piece.size();
        decoder.expire(now);
        decoder.feed(piece, now);
        fed += piece.size();
        bytes.append(piece);
        reads.push_back({bytes.size(), data[at - piece.size() - 1]});
        if (decoder.waiting() > KeyDecoder::SequenceLimit + 1) {
            broken("no more bytes waiting than the longest sequence", decoder.waiting());
        }
        take();
    }
    // A key typed once the wait has run out.
    if (const auto due = decoder.deadline()) now = *due;
    decoder.expire(now);
    take();
    if (decoder.deadline()) broken("nothing waits once the waits have run out", fed);
    decoder.feed("z", now);
    fed += 1;
    if (decoder.records().size() != 1 ||
        decoder.records().back().Event.KeyEvent.uChar.AsciiChar != 'z') {
        broken("a key typed after the wait comes out", decoder.records().size());
    }
    take();

    compareWholeAndSplit(utf8, bytes, reads);
    checkSequenceMakesNoKey(utf8, input);
    return 0;
}
