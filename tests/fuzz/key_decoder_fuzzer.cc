// A fuzz target for the terminal key decoder: any bytes, read in any pieces,
// with any time between the reads. The input is a series of pieces, each a
// length byte, a byte of milliseconds that pass before the read, and the
// bytes read. Along the way:
//
// - every record is a key press of one repeat, and the decoder never makes
//   more records than it was given bytes;
// - the decoder never keeps more bytes waiting than the longest sequence;
// - once the waits have run out nothing waits any more, and every record
//   translates to a key code or to none without harm.
//
// A broken rule prints what it saw and traps.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "console/keyboard.h"
#include "platform/posix/codec/key_decoder.h"
#include "platform/posix/platform-posix.h"

namespace {

using platform::KeyDecoder;

[[noreturn]] void broken(const char* rule, std::size_t value) {
    std::fprintf(stderr, "broken: %s (%zu)\n", rule, value);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto posix = platform::createPosixPlatform(-1, -1);
    platform::install(*posix);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    KeyDecoder decoder(size > 0 && (data[0] & 1) != 0);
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
        if (decoder.waiting() > KeyDecoder::SequenceLimit + 1) {
            broken("no more bytes waiting than the longest sequence", decoder.waiting());
        }
        take();
    }
    if (const auto due = decoder.deadline()) decoder.expire(*due);
    take();
    if (decoder.deadline()) broken("nothing waits once the waits have run out", fed);
    return 0;
}
