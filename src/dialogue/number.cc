#include "dialogue/number.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "dialogue/reply.h"

namespace {

__extension__ using Wide = unsigned __int128;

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
        const int d = digitValue(c);
        if (d >= base) break;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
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
        int d = c - 48;
        if (base == 16) {
            if (d > 9) d = c - 55;
            if (d > 16) d -= 32;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    return low32(value);
}

struct Digits {
    bool negative = false;
    std::uint64_t magnitude = 0;
    bool saturated = false;
};

// Optional white space, an optional sign, then decimal digits up to the
// first other character; the magnitude stops growing at cap.
Digits readDecimal(std::string_view text, std::uint64_t cap) {
    Digits result;
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) result.negative = text[i++] == '-';
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const auto d = static_cast<std::uint64_t>(text[i] - '0');
        if (result.magnitude > (cap - d) / 10) {
            result.magnitude = cap;
            result.saturated = true;
        } else {
            result.magnitude = result.magnitude * 10 + d;
        }
    }
    return result;
}

std::int32_t shortDecimal(std::string_view text) {
    // At most 11 characters: the exact value always fits, and its low 32 bits
    // are the result.
    const Digits d = readDecimal(text, std::numeric_limits<std::uint64_t>::max());
    return low32(d.negative ? 0 - d.magnitude : d.magnitude);
}

std::int32_t longDecimal(std::string_view text) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    Digits d = readDecimal(text, largest + 1);
    if (!d.negative && d.magnitude > largest) d.magnitude = largest;
    return low32(d.negative ? 0 - d.magnitude : d.magnitude);
}

Wide powerOfTen(long exponent) {
    Wide p = 1;
    while (exponent-- > 0) p *= 10;
    return p;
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

// A number in decimal floating notation: significand x 10^exponent.
struct DecimalFloat {
    bool negative = false;
    Wide significand = 0;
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
        if (value.significand != 0 || c != '0') {
            value.significand = value.significand * 10 + static_cast<unsigned>(c - '0');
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
    if (value.significand == 0) return 0;
    const long exponent = value.exponent;

    // The value lies in [10^(places - 1), 10^places).
    const long places = value.digitCount + exponent;
    if (places > 10) return OutOfRange;
    if (places < 0) return 0;

    const Wide numerator = value.significand * powerOfTen(exponent > 0 ? exponent : 0);
    const Wide denominator = powerOfTen(exponent < 0 ? -exponent : 0);
    const auto whole = static_cast<std::uint64_t>(numerator / denominator);
    const Wide twiceRest = 2 * (numerator % denominator);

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
    if ((distance << shift) <= denominator) {
        rounded += whole & 1;
    } else if (above) {
        rounded += 1;
    }

    constexpr std::uint64_t lowest = std::uint64_t{1} << 31;
    if (value.negative) return rounded <= lowest ? low32(0 - rounded) : OutOfRange;
    return rounded < lowest ? static_cast<std::int32_t>(rounded) : OutOfRange;
}

}  // namespace

std::int32_t itemToInteger(std::string_view item, bool fractionSeen) {
    // Items are cut at their limit before they get here; a longer text is
    // read as its first NumericItemLimit characters all the same.
    item = item.substr(0, NumericItemLimit);
    const bool longItem = item.size() > 11;
    std::string_view rest = item.substr(std::min(item.find_first_not_of(' '), item.size()));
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

bool readIntegerReply(std::int32_t& destination) {
    const Item item = readItem(ItemKind::NumericItem);
    destination = itemToInteger(item.text(), item.fractionSeen);
    return true;
}
