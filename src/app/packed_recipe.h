// The packed form of a recipe, as the recipe table keeps it: how a recipe is
// packed, field by field, and how its fields are read back. The table's
// readFields reads them where it is called, so that a card is printed from
// them without a call per field; the dialogue packs each reply the moment it
// is read, a text reply read straight into its place.
//
// A packed recipe: the name, a head number, the ingredients (name, amount,
// units) and the instructions, the order in which the dialogue asks for
// them. Numbers are packed seven bits to a byte, low bits first, the top bit
// saying that more follow; signed ones first zig-zag, so that small negative
// numbers stay short too; a text is its length, then its bytes. The head
// holds the zig-zagged ingredient count, then a bit saying that a number of
// ingredients follows (only when it is not the number the count uses).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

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

/// Reads the fields in their order and hands each to fields; gives the head.
template <typename Fields>
Head unpackFields(Reader& in, Fields& fields) {
    fields.name(in.text());
    const Head head = readHead(in);
    for (std::size_t j = 0; j < head.ingredients; ++j) {
        const std::string_view name = in.text();
        const std::int32_t amount = in.signedNumber();
        fields.ingredient(name, amount, in.text());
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
    void signedNumber(std::int32_t value) { number(zigZag(value)); }
    /// The head: the count and, where they differ from what the count uses,
    /// the number of ingredients that follow.
    void head(std::int32_t ingredientCount, std::size_t ingredients) {
        const bool counted = ingredients != usedIngredients(ingredientCount);
        number((zigZag(ingredientCount) << 1) | (counted ? 1u : 0u));
        if (counted) number(ingredients);
    }
    void text(std::string_view text) {
        std::memcpy(textRoom(text.size()), text.data(), text.size());
        textWritten(text.size());
    }
    /// Room for a text of up to most bytes, written in place; textWritten
    /// then packs it.
    char* textRoom(std::size_t most) {
        makeRoom(MostNumberBytes + most);
        return bytes_.get() + size_ + 1;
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
};

}  // namespace packed_recipe
