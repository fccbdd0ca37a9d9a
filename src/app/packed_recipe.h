// The packed form of a recipe, the recipe table's own: how a recipe is
// packed, field by field, and how its fields are read back. Only the table
// includes it: its readFields reads the fields where it is called, so that a
// card is printed from them without a call per field, and its entry writer
// packs each field the moment the dialogue has it, a text straight into its
// place.
//
// A packed recipe: the name, a head number, the ingredients and the
// instructions, the order in which the dialogue asks for them. An ingredient
// is its name, then the front of its card line: the amount's decimal text, a
// blank, the units and a blank, so that a card prints the line as the front
// and the name, and no number is turned into text at every look-up. Numbers
// are packed seven bits to a byte, low bits first, the top bit saying that
// more follow; signed ones first zig-zag, so that small negative numbers
// stay short too; a text is its length, then its bytes. The head holds the
// zig-zagged ingredient count, then a bit saying that a number of
// ingredients follows (only when it is not the number the count uses).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "app/recipe.h"
#include "dialogue/number.h"

namespace packed_recipe {

inline std::uint64_t zigZag(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return (bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}

inline std::int32_t unZigZag(std::uint64_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>((bits >> 1) ^ (0u - (bits & 1)));
}

/// A new recipe, packed: an empty name, its head (a count of 0, the
/// ingredients it uses) and empty instructions.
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
    std::string_view text() {
        const auto length = static_cast<std::size_t>(number());
        const std::string_view value(at, length);
        at += length;
        return value;
    }
};

/// The head of a packed recipe: the ingredient count as it was given, and how
/// many ingredients are packed behind it.
struct Head {
    std::int32_t ingredientCount;
    std::size_t packedIngredients;
};

inline Head readHead(Reader& in) {
    const std::uint64_t head = in.number();
    const std::int32_t count = unZigZag(head >> 1);
    return {count,
            (head & 1) != 0 ? static_cast<std::size_t>(in.number()) : usedIngredients(count)};
}

/// The amount and the units of an ingredient, read back from the front of
/// its card line. The amount is the decimal text DecimalText wrote, at most
/// 11 characters, which the program's one conversion of a numeric reply
/// reads back exactly.
inline std::int32_t frontAmount(std::string_view front) {
    return itemToInteger(front.substr(0, front.find(' ')), false);
}
inline std::string_view frontUnits(std::string_view front) {
    const std::size_t start = front.find(' ') + 1;
    return front.substr(start, front.size() - 1 - start);
}

/// Takes an ingredient as its card line, the front and then the name.
template <typename Fields>
concept TakesIngredientLines = requires(Fields& fields, std::string_view text) {
    fields.ingredientLine(text, text);
};

/// Reads the fields in their order and hands each to fields, an ingredient as
/// its card line where fields takes that; gives the head.
template <typename Fields>
Head unpackFields(Reader& in, Fields& fields) {
    fields.name(in.text());
    const Head head = readHead(in);
    for (std::size_t j = 0; j < head.packedIngredients; ++j) {
        const std::string_view name = in.text();
        const std::string_view front = in.text();
        if constexpr (TakesIngredientLines<Fields>) {
            fields.ingredientLine(front, name);
        } else {
            fields.ingredient(name, frontAmount(front), frontUnits(front));
        }
    }
    fields.instructions(in.text());
    return head;
}

/// Packs the fields of one recipe one after another, each as it comes, into
/// bytes that grow as they need; the caller gives the fields in their order.
class Packer {
public:
    /// Empties the packed recipe, keeping its storage.
    void clear() { size_ = 0; }
    std::string_view bytes() const { return {bytes_.get(), size_}; }

    void number(std::uint64_t value) {
        makeRoom(MostNumberBytes);
        char* at = bytes_.get() + size_;
        do {
            const auto low = static_cast<unsigned char>(value & 0x7F);
            value >>= 7;
            *at++ = static_cast<char>(value != 0 ? low | 0x80 : low);
        } while (value != 0);
        size_ = static_cast<std::size_t>(at - bytes_.get());
    }
    /// The head: the count and, where they differ from what the count uses,
    /// the number of ingredients that follow.
    void head(std::int32_t ingredientCount, std::size_t ingredients) {
        const bool counted = ingredients != usedIngredients(ingredientCount);
        number((zigZag(ingredientCount) << 1) | (counted ? 1u : 0u));
        if (counted) number(ingredients);
    }
    void text(std::string_view text) {
        number(text.size());
        makeRoom(text.size());
        std::memcpy(bytes_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }
    /// The front of an ingredient's card line: the amount's decimal text, a
    /// blank, the units and a blank.
    void front(std::int32_t amount, std::string_view units) {
        std::memcpy(unitsRoom(amount, units.size()), units.data(), units.size());
        frontWritten(units.size());
    }
    /// front, the units written in place: the room for up to Most bytes of
    /// them, behind the amount; frontWritten then packs the front.
    template <std::size_t Most>
    std::span<char, Most> frontRoom(std::int32_t amount) {
        return std::span<char, Most>(unitsRoom(amount, Most), Most);
    }
    void frontWritten(std::size_t unitsLength) {
        bytes_[size_ + 1 + frontUnits_ + unitsLength] = ' ';
        textWritten(frontUnits_ + unitsLength + 1);
    }
    /// Room for a text of up to Most bytes, written in place; textWritten
    /// then packs it.
    template <std::size_t Most>
    std::span<char, Most> textRoom() {
        return std::span<char, Most>(room(Most), Most);
    }
    /// Packs the length bytes written at textRoom. Its length goes in front,
    /// where one byte was left for it; a longer length moves the text up.
    void textWritten(std::size_t length) {
        char* const at = bytes_.get() + size_;
        if (length < 0x80) {
            at[0] = static_cast<char>(length);
            size_ += 1 + length;
            return;
        }
        std::size_t lengthBytes = 1;
        for (std::size_t rest = length >> 7; rest != 0; rest >>= 7) ++lengthBytes;
        std::memmove(at + lengthBytes, at + 1, length);
        number(length);
        size_ += length;
    }

private:
    static constexpr std::size_t MostNumberBytes = 10;

    // Where a text of up to most bytes is written, room left in front of it
    // for its length.
    char* room(std::size_t most) {
        makeRoom(MostNumberBytes + most);
        return bytes_.get() + size_ + 1;
    }
    // Where the units of a front are written, the amount's decimal text and
    // its blank in front of them.
    char* unitsRoom(std::int32_t amount, std::size_t mostUnits) {
        const DecimalText digits(amount);
        const std::string_view text = digits.text();
        char* const at = room(text.size() + mostUnits + 2);
        std::memcpy(at, text.data(), text.size());
        at[text.size()] = ' ';
        frontUnits_ = text.size() + 1;
        return at + frontUnits_;
    }

    void makeRoom(std::size_t more) {
        if (room_ - size_ >= more) return;
        const std::size_t room = std::max(2 * room_, size_ + more);
        std::unique_ptr<char[]> bytes(new char[room]);
        if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        room_ = room;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
    std::size_t frontUnits_ = 0;  // where the units begin in the front being written
};

/// Packs the fields of recipe in their order.
inline void pack(Packer& out, const Recipe& recipe) {
    out.text(recipe.name);
    out.head(recipe.ingredientCount, recipe.ingredients.size());
    for (const Ingredient& ingredient : recipe.ingredients) {
        out.text(ingredient.name);
        out.front(ingredient.amount, ingredient.units);
    }
    out.text(recipe.instructions);
}

}  // namespace packed_recipe
