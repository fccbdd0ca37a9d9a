// The packed form of a recipe, as the recipe table keeps it, and how its
// fields are read back. The table's readFields reads them where it is called,
// so that a card is printed from them without a call per field; the packing
// itself is recipe_table.cc's.
//
// A packed recipe: a head number, then the name, the ingredients (name,
// amount, units) and the instructions. Numbers are packed seven bits to a
// byte, low bits first, the top bit saying that more follow; signed ones
// first zig-zag, so that small negative numbers stay short too; a text is its
// length, then its bytes. The head holds the zig-zagged ingredient count,
// then a bit saying that a number of ingredients follows (only when it is not
// the number the count uses).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/recipe.h"

namespace packed_recipe {

inline std::uint64_t zigZag(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return (bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}

inline std::int32_t unZigZag(std::uint64_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>((bits >> 1) ^ (0u - (bits & 1)));
}

/// A new recipe, packed: its head (a count of 0, the ingredients it uses),
/// an empty name and empty instructions.
inline constexpr char NewRecipe[] = {0, 0, 0};

/// Reads the numbers and texts of a packed recipe one after another.
struct Reader {
    const char* at;

    std::uint64_t number() {
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*at++);
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0) return value;
        }
    }
    std::int32_t signedNumber() { return unZigZag(number()); }
    std::string_view text() {
        const auto length = static_cast<std::size_t>(number());
        const std::string_view value(at, length);
        at += length;
        return value;
    }
};

struct Head {
    std::int32_t ingredientCount;
    std::size_t ingredients;
};

inline Head readHead(Reader& in) {
    const std::uint64_t head = in.number();
    const std::int32_t count = unZigZag(head >> 1);
    return {count,
            (head & 1) != 0 ? static_cast<std::size_t>(in.number()) : usedIngredients(count)};
}

/// Reads the fields after the head in their order and hands each to fields.
template <typename Fields>
void unpackFields(Reader& in, const Head& head, Fields& fields) {
    fields.name(in.text());
    for (std::size_t j = 0; j < head.ingredients; ++j) {
        const std::string_view name = in.text();
        const std::int32_t amount = in.signedNumber();
        fields.ingredient(name, amount, in.text());
    }
    fields.instructions(in.text());
}

}  // namespace packed_recipe
