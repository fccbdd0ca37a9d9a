#include "dialogue/number.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dialogue/console_device.h"
#include "dialogue/reply.h"
#include "support/program_fixture.h"

namespace {

using namespace std::string_literals;

// Reached by subtraction because 2147483648 does not fit a 32-bit int. It is both a real result,
// the low 32 bits of 2147483648, and the fraction path's answer for a value out of range.
constexpr std::int32_t Lowest = -2147483647 - 1;

struct Conversion {
    std::string item;
    std::int32_t value;
};

// Runs a whole table even after a mismatch, with the item in the trace to tell the rows apart. A
// full stop anywhere sets the flag, even after an exponent: "1e3" gives 1 as a plain decimal,
// while "1e3." takes the fraction path and gives 1000.
void expectConversions(const std::vector<Conversion>& cases) {
    for (const Conversion& row : cases) {
        // The full stop flag as the reading rules set it.
        const bool fractionSeen = row.item.find('.') != std::string::npos;
        SCOPED_TRACE("item \"" + shown(row.item) + "\"");
        EXPECT_EQ(itemToInteger(row.item, fractionSeen), row.value);
    }
}

TEST(ItemToInteger, ShortDecimal) {
    expectConversions({
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"+5", 5},
        {"-7", -7},
        {"1e3", 1},
        {"0012", 12},
        {"-0", 0},
        {"- 7", 0},
        {"+-5", 0},
        {"12 34", 12},
        {"   ", 0},
        {"  -7", -7},
        {"\t12", 12},
        {"\v12", 12},
        {"\r12", 12},
        {"&", 0},
        {"&X1", 0},
        {"-&H10", 0},
        {"\xFF"
         "1",
         0},
        {"2147483647", 2147483647},
        {"-2147483648", Lowest},
        // Outside the 32-bit range: the low 32 bits of the exact value.
        {"2147483648", Lowest},
        {"-2147483649", 2147483647},
        {"4294967295", -1},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-4294967296", 0},
        {"99999999999", 1215752191},
        {"-99999999999", -1215752191},
        {"+9999999999", 1410065407},
    });
}

TEST(ItemToInteger, ShortRadix) {
    expectConversions({
        {"&HFFFFFFFF", -1},
        {"&H7FFFFFFF", 2147483647},
        {"&H80000000", Lowest},
        {"&H100000000", 0},
        {"&H123456789", 591751049},
        {"&h1f", 31},
        {"&HaB", 171},
        {"&HA", 10},
        {"&O17", 15},
        {"&o777", 511},
        {"&O18", 1},
        {"&B101", 5},
        {"&b11", 3},
        {"&B12", 1},
        {"&H", 0},
        {"&O", 0},
        {"&H-1", 0},
        {"&H+1", 0},
        {"&HG1", 0},
        {"&H 1", 0},
        {"   &H10", 16},
        // A tab is not skipped in front of the prefix, so no prefix is seen.
        {"\t&H10", 0},
    });
}

TEST(ItemToInteger, LongDecimal) {
    expectConversions({
        {"123456789012", -1097262572},
        {"-123456789012", 1097262572},
        {"004294967297", 1},
        {"+00000000000012", 12},
        {"    12345678", 12345678},
        {"9223372036854775807", -1},
        {"-9223372036854775808", 0},
        // Exact up to the cap: no digit is taken for one beyond it early.
        {"9223372036854775806", -2},
        // Saturated, not wrapped: 2^64 + 1 would otherwise give 1 and -1.
        {"9223372036854775808", -1},
        {"18446744073709551617", -1},
        {"-9223372036854775809", 0},
        {"-18446744073709551617", 0},
        {std::string(20, '9'), -1},
        {"-" + std::string(20, '9'), 0},
        {"123456789012abc", -1097262572},
        {"abcdefghijkl", 0},
        // & and a letter of no base is no prefix: no number at all.
        {"&X123456789012", 0},
    });
}

TEST(ItemToInteger, LongRadixFoldsEveryCharacter) {
    expectConversions({
        {"&HFFFFFFFFFF", -1},
        {"&H12345678ZZ", 878082099},
        {"&H0000000000a", 10},
        {"&H0000000000g", 16},
        {"&H0000000000G", 16},
        {"&H0000000000-1", -47},
        {"&H0000000000\xFF", -49},
        {"&H0000000000\x80", -176},
        // Either side of the edges of the formulas: 9 and the byte after
        // it, G and the letter after it.
        {"&H00000000009", 9},
        {"&H0000000000:", 3},
        {"&H0000000000H", -15},
        {"&O00000000008", 8},
        {"&O777777777777", -1},
        {"&B" + std::string(20, '1'), 1048575},
        // Blanks in front count toward the length that picks the path.
        {"       &H1Z", 1},
        {"        &H1Z", 19},
    });
}

TEST(ItemToInteger, FractionRoundsHalfToEven) {
    expectConversions({
        {"1.5e3", 1500},
        {"3.5", 4},
        {"2.5", 2},
        {"-2.5", -2},
        {"1.5", 2},
        {"-1.5", -2},
        {"4.5", 4},
        {"5.5", 6},
        {"0.5", 0},
        {"-0.5", 0},
        {"-0.4", 0},
        {".", 0},
        {"-.", 0},
        {".5", 0},
        {".6", 1},
        {"1.", 1},
        {"0.0", 0},
        {"+2.5", 2},
        {"12.5abc", 12},
        {"1.5.7", 2},
        {"1.5e", 2},
        {"1.5e+", 2},
        {"2.5e+1", 25},
        {"1.e3", 1000},
        {"1e3.", 1000},
        {"15e-1.", 2},
        {"5.e-1", 0},
        {"25E-1.", 2},
        {" 1.5", 2},
        {"\t1.5", 2},
        {"abc.", 0},
        {"123456789012345678e-9.", 123456789},
        {"0.00000000000000001e17", 1},
        {"2147483647.4", 2147483647},
        {"2147483646.5", 2147483646},
        {"2147483646.6", 2147483647},
        {"-2147483648.4", Lowest},
        {"-2147483648.5", Lowest},
    });
}

// Above 0.5 the tie reaches up to 2^-54, about 0.0000000000000000555: an excess of 3 in the 17th
// decimal still gives 0, an excess of 6 gives 1. Near the upper limit, "2147483647.4999999"
// becomes a tie, goes to the even 2147483648 and so leaves the range.
TEST(ItemToInteger, FractionRoundsTheNearestDouble) {
    // The text is first taken as the nearest double; a value that lies
    // closer to a half than half a unit in the last place is that half.
    expectConversions({
        {"0.50000000000000001", 0},
        {"0.50000000000000003", 0},
        {"0.50000000000000006", 1},
        {"0.5000000000000001", 1},
        {"0.49999999999999999", 0},
        {"1.49999999999999999", 2},
        {"1.4999999999999999", 2},
        {"1.499999999999999", 1},
        {"2.50000000000000001", 2},
        {"2147483646.5000001", 2147483646},
        {"2147483646.500001", 2147483647},
        {"2147483647.499999", 2147483647},
        {"2147483647.4999999", Lowest},
        {"2147483647.49999999", Lowest},
    });
}

// The first three significands are 2^64 - 1, 2^64 and 2^64 + 1, the step where a carry must reach
// the high half.
TEST(ItemToInteger, FractionStaysExactBeyond64Bits) {
    // Significands and powers of ten above 2^64, carried between the two
    // halves of the arithmetic.
    expectConversions({
        {"1844674407.3709551615", 1844674407},
        {"1844674407.3709551616", 1844674407},
        {"1844674407.3709551617", 1844674407},
        {"0.18446744073709551616", 0},
        {".999999999999999999999", 1},
        {"1234567890.12345678901", 1234567890},
        // Exact halves of 21 and 22 digits go to the even neighbour.
        {"2147483646.50000000000", 2147483646},
        {"2147483645.50000000000", 2147483646},
        {"-2147483646.5000000000", -2147483646},
        {"-2147483647.5000000000", Lowest},
        {"1234567891.5000000000", 1234567892},
        {"1.50000000000000000000", 2},
        // Either side of half a unit in the last place, at 0.5 (2^-54),
        // 1.5 (2^-53), 2.5 (2^-52) and 2^30 (2^-24).
        {"0.50000000000000005551", 0},
        {"0.50000000000000005552", 1},
        {"1.49999999999999988898", 2},
        {"1.49999999999999988897", 1},
        {"2.50000000000000022204", 2},
        {"2.50000000000000022205", 3},
        {"1073741822.50000005960", 1073741822},
        {"1073741822.50000005961", 1073741823},
        {"-1073741822.5000000596", -1073741822},
        {"-1073741822.5000000597", -1073741823},
        {"0.49999999999999999999", 0},
        {"1.49999999999999999999", 2},
        // The largest values of the longest items.
        {"2147483647.49999999999", Lowest},
        {"9999999999.99999999999", Lowest},
    });
}

// Huge exponents are settled by the count of places before any power of ten is built: "1e10." has
// 11 places and is out of range, "1e-400." has fewer than 0 and gives 0. A zero significand
// returns earlier still, so "0e999." is 0.
TEST(ItemToInteger, FractionOutsideTheRange) {
    expectConversions({
        {"2147483647.5", Lowest},
        {"2147483648.0", Lowest},
        {"-2147483649.5", Lowest},
        {"-2147483649.0", Lowest},
        {"1e10.", Lowest},
        {"-1e10.", Lowest},
        {"9.9999999999999999e9.", Lowest},
        {"1234567890123.5", Lowest},
        {"1e400.", Lowest},
        {"-1e400.", Lowest},
        {"1e99999999999.", Lowest},
        {"1e-400.", 0},
        {"1e-99999999999.", 0},
        {"0e999.", 0},
    });
}

// The C library's strtod accepts hexadecimal, infinity and NaN spellings; here reading stops at
// the x after the 0, or finds no digit at all.
TEST(ItemToInteger, FractionReadsPlainDecimalNotationOnly) {
    expectConversions({
        {"0x1p3.", 0},
        {"0x10.", 0},
        {"inf.", 0},
        {"-inf.", 0},
        {"infinity.", 0},
        {"nan.", 0},
        {"NAN.", 0},
    });
}

// The prefix is tested before the fraction path, and the full stop also turns off folding for long
// items: "&H0000000010.5" has 14 characters yet stops at the stop and gives 16.
TEST(ItemToInteger, FractionWithRadixReadsDigitsUpToTheFullStop) {
    expectConversions({
        {"&HFFFFFFFF.5", -1},
        {"&H10.9", 16},
        {"&HZ.1", 0},
        {"&B11.1", 3},
        {"&H0000000010.5", 16},
        {"&H00000000FFFFFFFF.5", -1},
        {"&H123456789.", 591751049},
    });
}

// The cut keeps the significand within 128 bits. What remains is 1234.5 with 16 more zeros, a tie
// that goes to 1234, and 20 nines after the point, which round to 1.
TEST(ItemToInteger, OnlyTheFirst22CharactersCount) {
    EXPECT_EQ(itemToInteger("1234.5" + std::string(40, '0') + "1", true), 1234);
    EXPECT_EQ(itemToInteger("0." + std::string(60, '9'), true), 1);
}

class ReadIntegerReplyTest : public ProgramTest {};

TEST_F(ReadIntegerReplyTest, ConvertsTheItemAsCut) {
    struct Line {
        std::string input;
        // One expected value per question, in order; a question asked after the input has run out
        // expects 0.
        std::vector<std::int32_t> values;
    };
    const std::vector<Line> cases = {
        {"12,34\r\n", {12, 34, 0}},
        {"3.5,2.5\r\n", {4, 2}},
        {"\"1.5\"\r\n", {2}},
        {"\"1 2\"\r\n", {1}},
        {"\"12\"3\r\n", {123}},
        // Blanks in front are skipped unless quoted; quoted ones count
        // toward the length.
        {"        &H1Z\r\n", {1}},
        {"\"       &H1Z\"\r\n", {1}},
        {"\"        &H1Z\"\r\n", {19}},
        // Cut at 22 characters: the rest answers the next question.
        {"123456789012345678901234567890\r\n", {-1, 34567890}},
        {"abc\r\n7\r\n", {0, 7}},
        {"", {0, 0}},
    };
    for (const Line& row : cases) {
        SCOPED_TRACE("input \"" + shown(row.input) + "\"");
        // Nothing an earlier row left unread may answer this row's questions, so the state and the
        // input position start afresh.
        resetProgramState();
        console.standardInput = row.input;
        console.inputPosition = 0;
        for (const std::int32_t expected : row.values) {
            // No row expects 99, so a read that leaves the destination untouched fails.
            std::int32_t value = 99;
            // Printing discards pushed-back bytes but not the unread rest of the last read, so the
            // 34 of "12,34" must still answer the second question.
            printLine("Question");
            beginReply();
            EXPECT_TRUE(readIntegerReply(value));
            EXPECT_EQ(value, expected);
        }
    }
}

}  // namespace
