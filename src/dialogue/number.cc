#include "dialogue/number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "dialogue/reply.h"

namespace {

constexpr std::int32_t OutOfRange = std::numeric_limits<std::int32_t>::min();

// White space as the C library's default locale knows it: blank, tab, LF,
// VT, FF and CR.
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::int32_t low32(std::uint64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

int radixOf(char letter) {
    switch (letter) {
        case 'H':
        case 'h': return 16;
        case 'O':
        case 'o': return 8;
        case 'B':
        case 'b': return 2;
        default: return 0;
    }
}

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Digits of the base up to the first other character, modulo 2^32.
std::int32_t readRadixDigits(std::string_view digits, int base) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = digitValue(c);
        if (digit >= base) break;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

// A byte as the signed 8-bit value its bits stand for in two's complement,
// whether char is signed or not: 0xFF is -1.
int signedByteValue(char byte) {
    const int value = static_cast<unsigned char>(byte);
    return value < 128 ? value : value - 256;
}

// Every character folded in as a digit, modulo 2^64; characters that are no
// digit of the base count by the same formulas (Z is 3 in base 16), and bytes
// above 127 count as the negative values of signed bytes.
std::int32_t foldRadixDigits(std::string_view digits, int base) {
    std::uint64_t value = 0;
    for (const char byte : digits) {
        const int c = signedByteValue(byte);
        int digit = c - 48;
        if (base == 16) {
            if (digit > 9) digit = c - 55;
            if (digit > 16) digit -= 32;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return low32(value);
}

struct Digits {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// For each digit, the largest magnitude that it may follow without passing
// Cap: (Cap - digit) / 10, worked out once.
template <std::uint64_t Cap>
constexpr std::array<std::uint64_t, 10> digitRoom() {
    std::array<std::uint64_t, 10> room{};
    for (std::size_t digit = 0; digit < room.size(); ++digit) room[digit] = (Cap - digit) / 10;
    return room;
}

template <std::uint64_t Cap>
constexpr std::array<std::uint64_t, 10> DigitRoom = digitRoom<Cap>();

// No cap: digits too few to pass 64 bits.
constexpr std::uint64_t Uncapped = std::numeric_limits<std::uint64_t>::max();

// Optional white space, an optional sign, then decimal digits up to the
// first other character; the magnitude stops growing at Cap.
template <std::uint64_t Cap>
Digits readDecimal(std::string_view text) {
    Digits result;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end && isSpace(*at)) ++at;
    if (at != end && (*at == '+' || *at == '-')) result.negative = *at++ == '-';
    for (; at != end && isDigit(*at); ++at) {
        const auto digit = static_cast<std::size_t>(*at - '0');
        // Without a cap the digits are too few to pass 64 bits.
        if constexpr (Cap != Uncapped) {
            if (result.magnitude > DigitRoom<Cap>[digit]) {
                result.magnitude = Cap;
                continue;
            }
        }
        result.magnitude = result.magnitude * 10 + digit;
    }
    return result;
}

std::int32_t shortDecimal(std::string_view text) {
    // At most 11 characters: the exact value always fits, and its low 32 bits
    // are the result.
    const Digits number = readDecimal<Uncapped>(text);
    return low32(number.negative ? 0 - number.magnitude : number.magnitude);
}

std::int32_t longDecimal(std::string_view text) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    Digits number = readDecimal<largest + 1>(text);
    if (!number.negative && number.magnitude > largest) number.magnitude = largest;
    return low32(number.negative ? 0 - number.magnitude : number.magnitude);
}

// The exponent at the start of text: e or E, an optional sign and digits; 0
// when there is none. Its magnitude stops growing past a million, far beyond
// every exponent that can matter.
long readExponent(std::string_view text) {
    if (text.empty() || (text[0] != 'e' && text[0] != 'E')) return 0;
    std::size_t i = 1;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long written = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (written < 1000000) written = written * 10 + (text[i] - '0');
    }
    return negative ? -written : written;
}

// An unsigned integer of 128 bits in two 64-bit halves, with the few
// operations that the rounding of a decimal fraction needs. Ordered as
// numbers are: by the high half, then by the low one.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    // Member by member, the high half first, is the numbers' order; nothing
    // here is a pointer.
    // NOLINTNEXTLINE(modernize-use-nullptr)
    friend auto operator<=>(const Wide&, const Wide&) = default;
};

// For a >= b.
Wide operator-(Wide a, Wide b) {
    return {a.high - b.high - std::uint64_t{a.low < b.low}, a.low - b.low};
}

// a x 2^bits, for bits from 0 to 63; the bits shifted out are lost.
Wide shiftedLeft(Wide a, int bits) {
    if (bits == 0) return a;
    return {(a.high << bits) | (a.low >> (64 - bits)), a.low << bits};
}

// a x 10 + digit, for a digit below 10: the low half multiplied 32 bits at a
// time, each product's carry taken into the next.
Wide timesTenPlus(Wide a, unsigned digit) {
    constexpr std::uint64_t low32Bits = 0xFFFFFFFF;
    const std::uint64_t bottom = (a.low & low32Bits) * 10 + digit;
    const std::uint64_t middle = (a.low >> 32) * 10 + (bottom >> 32);
    return {a.high * 10 + (middle >> 32), (middle << 32) | (bottom & low32Bits)};
}

Wide timesPowerOfTen(Wide a, long exponent) {
    for (; exponent > 0; --exponent) a = timesTenPlus(a, 0);
    return a;
}

int bitWidth(Wide a) {
    return a.high != 0 ? 64 + static_cast<int>(std::bit_width(a.high))
                       : static_cast<int>(std::bit_width(a.low));
}

struct Division {
    std::uint64_t quotient = 0;
    Wide remainder;
};

// a / b and a % b, for b > 0 and a quotient below 2^63: long division, one
// bit of the quotient at a time, from b shifted up to the highest bit of a.
Division divided(Wide a, Wide b) {
    Division result{0, a};
    for (int bit = bitWidth(a) - bitWidth(b); bit >= 0; --bit) {
        const Wide part = shiftedLeft(b, bit);
        result.quotient <<= 1;
        if (part <= result.remainder) {
            result.remainder = result.remainder - part;
            result.quotient |= 1;
        }
    }
    return result;
}

// A number in decimal floating notation: significand x 10^exponent.
struct DecimalFloat {
    bool negative = false;
    Wide significand;
    long digitCount = 0;  // digits of the significand, leading zeros left out
    long exponent = 0;
};

// The longest beginning of text in decimal floating notation: optional white
// space, an optional sign, digits with an optional fraction, and an optional
// exponent. The significand is 0 when there is no digit.
DecimalFloat readDecimalFloat(std::string_view text) {
    DecimalFloat value;
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) value.negative = text[i++] == '-';

    const auto takeDigit = [&value](char c) {
        if (value.significand != Wide{} || c != '0') {
            value.significand = timesTenPlus(value.significand, static_cast<unsigned>(c - '0'));
            ++value.digitCount;
        }
    };
    for (; i < text.size() && isDigit(text[i]); ++i) takeDigit(text[i]);
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            takeDigit(text[i]);
            --value.exponent;
        }
    }
    value.exponent += readExponent(text.substr(i));
    return value;
}

// The longest beginning of text in decimal floating notation, taken as the
// nearest double and rounded to an integer with ties to even. The value
// D x 10^e is kept exact: D has at most 22 digits, and only values from 0.1
// to 10^10 need a close look, so every quantity fits in 128 bits.
std::int32_t fractionDecimal(std::string_view text) {
    const DecimalFloat value = readDecimalFloat(text);
    if (value.significand == Wide{}) return 0;
    const long exponent = value.exponent;

    // The value lies in [10^(places - 1), 10^places).
    const long places = value.digitCount + exponent;
    if (places > 10) return OutOfRange;
    if (places < 0) return 0;

    const Wide numerator = timesPowerOfTen(value.significand, exponent > 0 ? exponent : 0);
    const Wide denominator = timesPowerOfTen(Wide{0, 1}, exponent < 0 ? -exponent : 0);
    const Division parts = divided(numerator, denominator);
    const std::uint64_t whole = parts.quotient;
    const Wide twiceRest = shiftedLeft(parts.remainder, 1);

    // The double nearest the value is whole + 1/2 exactly when the value
    // lies within half a unit in the last place of it; that double then goes
    // to the even neighbour. Elsewhere the double falls on the same side of
    // the half as the value.
    const bool above = twiceRest >= denominator;
    const Wide distance = above ? twiceRest - denominator : denominator - twiceRest;
    int shift = 53 - static_cast<int>(
                         std::bit_width(whole));  // distance / (2 x denominator) <= 2^-(shift + 1)
    if (whole == 0) shift = above ? 53 : 54;
    std::uint64_t rounded = whole;
    if (shiftedLeft(distance, shift) <= denominator) {
        rounded += whole & 1;
    } else if (above) {
        rounded += 1;
    }

    constexpr std::uint64_t lowest = std::uint64_t{1} << 31;
    if (value.negative) return rounded <= lowest ? low32(0 - rounded) : OutOfRange;
    return rounded < lowest ? static_cast<std::int32_t>(rounded) : OutOfRange;
}

}  // namespace

// The conversion is the program's own, not the C library's strtol and strtod:
// with it every build, on Windows with its C runtime, natively on POSIX and
// in the tests, gives the same number for the same reply.
std::int32_t itemToInteger(std::string_view item, bool fractionSeen) {
    // Items are cut at their limit before they get here; a longer text is
    // read as its first NumericItemLimit characters all the same.
    item = item.substr(0, NumericItemLimit);
    const bool longItem = item.size() > 11;
    std::size_t blanks = 0;
    while (blanks < item.size() && item[blanks] == ' ') ++blanks;
    std::string_view rest = item.substr(blanks);
    if (rest.empty()) return 0;
    const int base = rest.size() >= 2 && rest[0] == '&' ? radixOf(rest[1]) : 0;
    if (base != 0) {
        rest.remove_prefix(2);
        return longItem && !fractionSeen ? foldRadixDigits(rest, base)
                                         : readRadixDigits(rest, base);
    }
    if (fractionSeen) return fractionDecimal(rest);
    return longItem ? longDecimal(rest) : shortDecimal(rest);
}

bool readIntegerReplyByRule(std::int32_t& destination) {
    const NumericItemBytes item = readNumericItem();
    destination = itemToInteger(item.text(), item.fractionSeen);
    return true;
}
