// The records of the recipe book: a recipe and its ingredients, as the
// dialogue asks for them and the recipe table keeps them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

constexpr int MaxIngredients = 30;

struct Ingredient {
    std::string name;
    std::int32_t amount = 0;
    std::string units;
};

/// One recipe. Ingredients are numbered from 1; ingredient j is
/// ingredients[j - 1], and only those the recipe uses are kept.
struct Recipe {
    std::string name;
    std::vector<Ingredient> ingredients;
    std::int32_t ingredientCount = 0;
    std::string instructions;
};

/// The ingredients a recipe of ingredientCount uses: none for a count below
/// 1, and never more than MaxIngredients.
constexpr std::size_t usedIngredients(std::int32_t ingredientCount) {
    return ingredientCount > 0 ? static_cast<std::size_t>(std::min(ingredientCount, MaxIngredients))
                               : 0;
}

/// The two digits of every number from 00 to 99, one after another.
struct DigitPairs {
    char digits[200]{};
    constexpr DigitPairs() {
        for (std::size_t n = 0; n < 100; ++n) {
            digits[2 * n] = static_cast<char>('0' + n / 10);
            digits[2 * n + 1] = static_cast<char>('0' + n % 10);
        }
    }
};
inline constexpr DigitPairs Pairs{};

/// The decimal text of an integer, as the dialogue shows it (a minus sign for
/// negative numbers, no blank or leading zero), kept in the object itself.
class DecimalText {
public:
    explicit DecimalText(std::int32_t value) {
        // The magnitude in 32 unsigned bits, where the smallest value has one
        // too; its digits from the last one back, two at a time.
        const auto bits = static_cast<std::uint32_t>(value);
        std::uint32_t magnitude = value < 0 ? 0u - bits : bits;
        while (magnitude >= 100) {
            const std::size_t pair = 2 * std::size_t{magnitude % 100};
            magnitude /= 100;
            first_ -= 2;
            digits_[first_] = Pairs.digits[pair];
            digits_[first_ + 1] = Pairs.digits[pair + 1];
        }
        if (magnitude >= 10) {
            const std::size_t pair = 2 * std::size_t{magnitude};
            first_ -= 2;
            digits_[first_] = Pairs.digits[pair];
            digits_[first_ + 1] = Pairs.digits[pair + 1];
        } else {
            digits_[--first_] = static_cast<char>('0' + magnitude);
        }
        if (value < 0) digits_[--first_] = '-';
    }
    std::string_view text() const { return {digits_ + first_, TextEnd - first_}; }
    /// Writes the text at to, where CopySize bytes have room, in one move of
    /// that size; gives the text's length.
    static constexpr std::size_t CopySize = 16;
    std::size_t writeTo(char* to) const {
        std::memcpy(to, digits_ + first_, CopySize);
        return TextEnd - first_;
    }

private:
    // Room for "-2147483648", the text ending at TextEnd, and for a move of
    // CopySize bytes from wherever it begins; the bytes not written are
    // never read as text.
    static constexpr std::size_t TextEnd = 11;
    char digits_[TextEnd + CopySize - 1];
    std::size_t first_ = TextEnd;
};
