// The packed form of a recipe, the recipe table's own: how a recipe is
// packed, field by field, and how its fields are read back. Only the table
// includes it: its readFields reads the fields where it is called, so that a
// card is printed from them without a call per field, and its entry writer
// packs each field the moment the dialogue has it, a text straight into its
// place.
//
// A packed recipe: the name, a head number, the ingredients' card lines, the
// instructions, then the lengths of each ingredient's units and name. The
// card lines are one text: for each ingredient the amount's decimal text, a
// blank, the units, a blank, the name and CR LF, just as the card prints
// them, so that a card prints all of them in one copy and turns no number
// into text; a recipe without ingredients has no such text, nor lengths.
// Numbers are packed seven bits to a byte, low bits first, the top bit
// saying that more follow; signed ones first zig-zag, so that small negative
// numbers stay short too; a text is its length, then its bytes. The head holds the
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

/// One ingredient read back from its card line.
struct IngredientLine {
    std::string_view line;  // the whole line, its line end CR LF included
    std::string_view amount;
    std::string_view units;
    std::string_view name;
};

/// The card lines of a recipe's ingredients, one after another, each ended by
/// CR LF: all of them as one text, and each read back through the lengths of
/// its units and name, which follow the instructions.
class IngredientLines {
public:
    IngredientLines(std::string_view bytes, const char* lengths, std::size_t count)
        : bytes_(bytes), lengths_(lengths), count_(count) {}

    std::string_view bytes() const { return bytes_; }

    /// Hands each ingredient to take in turn.
    template <typename Take>
    void forEach(Take&& take) const {
        Reader lengths{lengths_};
        std::size_t at = 0;
        for (std::size_t j = 0; j < count_; ++j) {
            const auto units = static_cast<std::size_t>(lengths.number());
            const auto name = static_cast<std::size_t>(lengths.number());
            // The amount's decimal text holds no blank.
            const std::size_t amount = bytes_.find(' ', at) - at;
            const std::size_t size = amount + 1 + units + 1 + name + 2;
            take(IngredientLine{bytes_.substr(at, size), bytes_.substr(at, amount),
                                bytes_.substr(at + amount + 1, units),
                                bytes_.substr(at + amount + 1 + units + 1, name)});
            at += size;
        }
    }

private:
    std::string_view bytes_;
    const char* lengths_;
    std::size_t count_;
};

/// Takes the ingredients as their card lines.
template <typename Fields>
concept TakesIngredientLines = requires(Fields& fields, const IngredientLines& lines) {
    fields.ingredientLines(lines);
};

/// Reads the fields in their order and hands each to fields, the
/// ingredients as their card lines where fields takes those; gives the head.
template <typename Fields>
Head unpackFields(Reader& in, Fields& fields) {
    fields.name(in.text());
    const Head head = readHead(in);
    const std::string_view lines = head.packedIngredients != 0 ? in.text() : std::string_view();
    const std::string_view instructions = in.text();
    const IngredientLines ingredients(lines, in.at, head.packedIngredients);
    if constexpr (TakesIngredientLines<Fields>) {
        fields.ingredientLines(ingredients);
    } else {
        ingredients.forEach([&fields](const IngredientLine& ingredient) {
            // The amount is the decimal text DecimalText wrote, at most 11
            // characters, which the program's one conversion of a numeric
            // reply reads back exactly.
            fields.ingredient(ingredient.name, itemToInteger(ingredient.amount, false),
                              ingredient.units);
        });
    }
    fields.instructions(instructions);
    return head;
}

/// Storage that lends a packer its room, so that a recipe is packed where
/// it is kept: more room, when the room lent runs out, is new room that the
/// packer moves what it has packed into.
class Storage {
public:
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    /// Room for at least size bytes, never moved while the packer uses it.
    virtual std::span<char> newRoom(std::size_t size) = 0;

protected:
    ~Storage() = default;
};

/// Packs the fields of one recipe one after another, each as it comes, into
/// bytes that grow as they need: its own, or room lent by a storage. The
/// caller gives the fields in their order: the name, the head, each
/// ingredient's name, then its amount and units, the instructions. A text is
/// written in place, into the room asked for first.
class Packer {
public:
    /// Empties the packed recipe, keeping its own storage.
    void clear() {
        if (storage_ != nullptr) {
            storage_ = nullptr;
            bytes_ = own_.get();
            room_ = ownRoom_;
        }
        restart();
    }
    /// Empties the packed recipe, to be packed into room lent by storage,
    /// which gives more when it runs out.
    void clear(std::span<char> room, Storage& storage) {
        storage_ = &storage;
        bytes_ = room.data();
        room_ = room.size();
        restart();
    }
    /// The packed recipe, once its instructions are packed: the lengths of
    /// each ingredient's units and name go behind them.
    std::string_view finished() {
        if (lengthsSize_ != 0) addLengths();
        return {bytes_, size_};
    }

    /// The head: the count and, where they differ from what the count uses,
    /// the number of ingredients that follow. Their card lines begin behind
    /// it, one byte left for the length of them all.
    void head(std::int32_t ingredientCount, std::size_t ingredients) {
        const bool counted = ingredients != usedIngredients(ingredientCount);
        number((zigZag(ingredientCount) << 1) | (counted ? 1u : 0u));
        if (counted) number(ingredients);
        if (ingredients != 0) {
            // Two bytes where the lines will likely need them: a length
            // below 128 then takes both, its high bits 0.
            linesAt_ = size_;
            linesLengthBytes_ = ingredients >= 4 ? 2 : 1;
            makeRoom(linesLengthBytes_);
            size_ += linesLengthBytes_;
        }
    }
    /// Room for the name, of up to Most bytes; textWritten then packs the
    /// text.
    template <std::size_t Most>
    std::span<char, Most> textRoom() {
        return std::span<char, Most>(textPlace(Most), Most);
    }
    /// textRoom for the instructions, which end the ingredients' card lines.
    template <std::size_t Most>
    std::span<char, Most> instructionsRoom() {
        if (linesAt_ != NoLines) endLines();
        return textRoom<Most>();
    }
    /// Packs the length bytes written at textRoom. Its length goes in front,
    /// where one byte was left for it; a longer length moves the text up.
    void textWritten(std::size_t length) {
        placeLength(size_, length);
        size_ += length;
    }
    /// A whole text: the name or the instructions.
    void text(std::string_view text) {
        if (linesAt_ != NoLines) endLines();
        number(text.size());
        makeRoom(text.size());
        if (!text.empty()) std::memcpy(bytes_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    /// A whole ingredient: its name, amount and units.
    void ingredient(std::string_view name, std::int32_t amount, std::string_view units) {
        std::copy(name.begin(), name.end(), namePlace(name.size()));
        nameWritten(name.size());
        std::copy(units.begin(), units.end(), unitsPlace(amount, units.size()));
        unitsWritten(units.size());
    }
    /// Room for an ingredient's name, of up to Most bytes, kept aside until
    /// its card line is written behind the units.
    template <std::size_t Most>
    std::span<char, Most> nameRoom() {
        return std::span<char, Most>(namePlace(Most), Most);
    }
    void nameWritten(std::size_t length) { nameLength_ = length; }
    /// Room for the units of the ingredient whose name came last, of up to
    /// Most bytes, behind the amount's decimal text and a blank; unitsWritten
    /// then ends the card line with a blank, the name and CR LF.
    template <std::size_t Most>
    std::span<char, Most> unitsRoom(std::int32_t amount) {
        return std::span<char, Most>(unitsPlace(amount, Most), Most);
    }
    void unitsWritten(std::size_t length) {
        char* at = bytes_ + size_ + length;
        *at++ = ' ';
        // In moves of a fixed size: both sides have the room for the last.
        for (std::size_t i = 0; i < nameLength_; i += CopyStep) {
            std::memcpy(at + i, name_.get() + i, CopyStep);
        }
        at += nameLength_;
        *at++ = '\r';
        *at++ = '\n';
        size_ = static_cast<std::size_t>(at - bytes_);
        if (lengthsRoom_ - lengthsSize_ < 2 * MostNumberBytes) growLengths();
        char* const lengths = lengths_.get();
        lengthsSize_ =
            writeNumber(lengths, writeNumber(lengths, lengthsSize_, length), nameLength_);
    }

private:
    static constexpr std::size_t MostNumberBytes = 10;
    static constexpr std::size_t NoLines = ~std::size_t{0};
    static constexpr std::size_t CopyStep = 16;

    void number(std::uint64_t value) {
        makeRoom(MostNumberBytes);
        char* at = bytes_ + size_;
        do {
            const auto low = static_cast<unsigned char>(value & 0x7F);
            value >>= 7;
            *at++ = static_cast<char>(value != 0 ? low | 0x80 : low);
        } while (value != 0);
        size_ = static_cast<std::size_t>(at - bytes_);
    }

    // Writes the length of the text at start + 1 into the byte left for it
    // at start; a length of more than one byte moves the text up. size_ is
    // then where the text begins.
    // The room made for the text holds the length bytes beyond the first.
    void placeLength(std::size_t start, std::size_t length) {
        char* const at = bytes_ + start;
        if (length < 0x80) {
            at[0] = static_cast<char>(length);
            size_ = start + 1;
            return;
        }
        std::size_t lengthBytes = 1;
        for (std::size_t rest = length >> 7; rest != 0; rest >>= 7) ++lengthBytes;
        std::memmove(at + lengthBytes, at + 1, length);
        size_ = start;
        number(length);
    }

    // Where a text of up to most bytes is written, room left in front of it
    // for its length.
    char* textPlace(std::size_t most) {
        makeRoom(MostNumberBytes + most);
        return bytes_ + size_ + 1;
    }
    // The card lines end where the instructions begin: their length goes in
    // front of them.
    // The slower ends of a recipe with ingredients: out of line, so that
    // the dialogue's packing of each field stays short. In packed_recipe.cc.
    void endLines();
    void addLengths();
    void growLengths();
    // Writes value as a packed number at at[size]; gives the size after it.
    static std::size_t writeNumber(char* at, std::size_t size, std::size_t value) {
        for (; value >= 0x80; value >>= 7) at[size++] = static_cast<char>((value & 0x7F) | 0x80);
        at[size++] = static_cast<char>(value);
        return size;
    }
    char* namePlace(std::size_t most) {
        if (nameRoom_ < most) {
            name_ = std::make_unique<char[]>(most + CopyStep);
            nameRoom_ = most;
        }
        return name_.get();
    }
    char* unitsPlace(std::int32_t amount, std::size_t most) {
        makeRoom(DecimalText::CopySize + 1 + most + 1 + nameLength_ + CopyStep + 2);
        char* const at = bytes_ + size_;
        const std::size_t digits = DecimalText(amount).writeTo(at);
        at[digits] = ' ';
        size_ += digits + 1;
        return at + digits + 1;
    }

    void restart() {
        size_ = 0;
        linesAt_ = NoLines;
        lengthsSize_ = 0;
    }
    void makeRoom(std::size_t more) {
        if (room_ - size_ < more) moreRoom(more);
    }
    // Out of line, in packed_recipe.cc: moves what is packed into room of at
    // least more bytes beyond it.
    void moreRoom(std::size_t more);

    char* bytes_ = nullptr;  // where the recipe is packed: own_ or lent room
    std::size_t size_ = 0;
    std::size_t room_ = 0;
    Storage* storage_ = nullptr;  // the lender of bytes_; null for own_
    std::unique_ptr<char[]> own_;
    std::size_t ownRoom_ = 0;
    std::size_t linesAt_ = NoLines;
    std::size_t linesLengthBytes_ = 1;  // left at linesAt_ for the lines' length  // where the card
                                        // lines' length goes, while they are written
    std::unique_ptr<char[]> name_;      // the name of the ingredient being written
    std::size_t nameRoom_ = 0;
    std::size_t nameLength_ = 0;
    // The lengths of each ingredient's units and name, in turn, packed as
    // numbers until they go behind the instructions.
    std::unique_ptr<char[]> lengths_;
    std::size_t lengthsSize_ = 0;
    std::size_t lengthsRoom_ = 0;
};

/// Packs the fields of recipe in their order.
inline void pack(Packer& out, const Recipe& recipe) {
    out.text(recipe.name);
    out.head(recipe.ingredientCount, recipe.ingredients.size());
    for (const Ingredient& ingredient : recipe.ingredients) {
        out.ingredient(ingredient.name, ingredient.amount, ingredient.units);
    }
    out.text(recipe.instructions);
}

}  // namespace packed_recipe
