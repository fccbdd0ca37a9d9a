// The common stream replies, read straight from the bytes held from the
// input stream: the byte tests they are made of, a word at a time, and the
// two shapes taken at once. reply.h's readers use them where the dialogue
// asks, so that the common reply costs no call; every other reply goes to
// the general rule of reply.cc.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace common_reply {

constexpr int LF = 10;
constexpr int CR = 13;
constexpr int Blank = 32;
constexpr int Comma = 44;
constexpr int Quote = 34;

// Eight bytes looked at as one word: the bytes in the order they stand, the
// first in the word's low bits where the processor keeps words so, else in
// its high bits. Each test gives a word with the top bit of the bytes it
// finds set.
namespace word {

using Word = std::uint64_t;
constexpr std::size_t Bytes = sizeof(Word);
constexpr Word Ones = 0x0101010101010101;
constexpr Word Highs = Ones * 0x80;
constexpr Word Lows = ~Highs;

inline Word load(const unsigned char* at) {
    Word w;
    std::memcpy(&w, at, Bytes);
    return w;
}

// The bytes that are 0, each of them: no carry crosses from one byte to the
// next.
inline Word zeros(Word w) {
    return ~(((w & Lows) + Lows) | w) & Highs;
}

// The bytes below bound (at most 128), and maybe some after the first of
// them: only the first found is sure.
inline Word firstBelow(Word w, unsigned char bound) {
    return (w - Ones * bound) & ~w & Highs;
}

// The bytes equal to byte, and maybe some after the first of them.
inline Word firstEqual(Word w, unsigned char byte) {
    return firstBelow(w ^ (Ones * byte), 1);
}

// Where the first byte found stands, 0 to 7; found is not 0.
inline std::size_t first(Word found) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(found)) / Bytes;
    } else {
        return static_cast<std::size_t>(std::countl_zero(found)) / Bytes;
    }
}

}  // namespace word

// The readers the dialogue asks with take the common stream reply at once,
// where it starts the bytes held from the input stream and ends within them:
// a text of ordinary bytes, or a number of a sign and digits, ended by a line
// end or a comma. They give the same reply as the general rule of cutItem,
// which reads every other one; the reply tests and the reply fuzzer hold the
// two to that.

// The most bytes of a text taken at once: a longer one is searched by the
// general rule's run.
constexpr std::size_t MostTakenAtOnce = 64;

// The byte after the line end or comma at end, which lies before stop; null
// where the line end is a CR whose LF is not at hand, or where end is null.
inline const unsigned char* afterEnd(const unsigned char* end, const unsigned char* stop) {
    if (end == nullptr || *end != CR) return end == nullptr ? nullptr : end + 1;
    return end + 1 != stop && end[1] == LF ? end + 2 : nullptr;
}

// Where the line end or comma that ends the common text at start lies, its
// bytes copied to into on the way (and up to a word beyond); null where the
// text is no common one or its end is not at hand: it starts with a blank, a
// tab or a quote, a byte below 14 other than a line end (byte 0, a tab)
// comes first, or more than MostTakenAtOnce bytes.
inline const unsigned char* commonTextEnd(const unsigned char* start, const unsigned char* stop,
                                          char* into) {
    if (*start == Blank || *start == Quote) return nullptr;
    const std::size_t atHand =
        std::min(static_cast<std::size_t>(stop - start), MostTakenAtOnce + word::Bytes);
    for (std::size_t k = 0; k + word::Bytes <= atHand; k += word::Bytes) {
        const word::Word w = word::load(start + k);
        std::memcpy(into + k, &w, word::Bytes);
        const word::Word found = word::firstBelow(w, CR + 1) | word::firstEqual(w, Comma);
        if (found != 0) {
            const unsigned char* const at = start + k + word::first(found);
            return *at == LF || *at == CR || *at == Comma ? at : nullptr;
        }
    }
    return nullptr;
}

// The longest run of digits of a number that cannot pass 64 bits, nor the
// numeric item's limit with its sign.
constexpr std::ptrdiff_t MostCommonDigits = 18;

struct CommonNumber {
    const unsigned char* end = nullptr;  // the line end or comma after it; null for none
    std::int32_t value = 0;
};

// The common number at start: an optional sign and up to MostCommonDigits
// digits ended by a line end or a comma before stop. Its value is the low 32
// bits of the exact one, as itemToInteger gives it on either path that such
// an item takes.
inline CommonNumber commonNumber(const unsigned char* start, const unsigned char* stop) {
    const unsigned char* at = start;
    const bool negative = *at == '-';
    if (negative || *at == '+') ++at;
    const unsigned char* const digitsEnd = at + std::min(MostCommonDigits, stop - at);
    std::uint32_t magnitude = 0;
    for (; at != digitsEnd; ++at) {
        const unsigned digit = static_cast<unsigned>(*at) - '0';
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
    }
    if (at == stop || (*at != LF && *at != CR && *at != Comma)) return {};
    return {at, static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude)};
}

}  // namespace common_reply
