// The table of one run's recipes, kept packed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "app/packed_recipe.h"
#include "app/recipe.h"

/// Takes the name and the instructions of a recipe.
template <typename Fields>
concept TakesRecipeTexts = requires(Fields& fields, std::string_view text) {
    fields.name(text);
    fields.instructions(text);
};

/// Takes an ingredient as its name, amount and units.
template <typename Fields>
concept TakesIngredients = requires(Fields& fields, std::string_view text, std::int32_t amount) {
    fields.ingredient(text, amount, text);
};

/// Takes the fields of a recipe one after another in their order: the name,
/// each ingredient kept (its name, amount and units, or its card line), the
/// instructions.
template <typename Fields>
concept RecipeFields = TakesRecipeTexts<Fields> &&
    (TakesIngredients<Fields> || packed_recipe::TakesIngredientLines<Fields>);

/// The recipes of the run, numbered 1 to upperBound; entry 0 is never shown.
/// A table re-created with a negative bound holds no entries. Storage grows
/// with the recipes entered, not with the bound: recipes that are still new
/// take no room at all, so every bound a reply can give works. A stored
/// recipe is kept packed, its texts and numbers one after another, so that it
/// takes little more room than what was typed for it; the recipes stored in
/// rising order of number (as the dialogue stores them) lie one after another,
/// in groups of at most GroupSize recipes of consecutive numbers, a new one
/// begun after GroupBytes bytes. A group keeps where each of its recipes
/// begins, and the numbers, sixteen at a time, where each group begins, so
/// that a recipe is found in the same few steps wherever it lies. The entry
/// writer packs each recipe straight into the free room of the last block,
/// which the table lends it.
class RecipeTable final : private packed_recipe::Storage {
public:
    RecipeTable() = default;
    RecipeTable(const RecipeTable&) = delete;
    RecipeTable& operator=(const RecipeTable&) = delete;
    ~RecipeTable() = default;

    /// Discards every entry, then holds the new (empty) entries 0 to
    /// upperBound; false, with no entries, when upperBound is negative.
    bool recreate(std::int32_t upperBound);

    std::int32_t upperBound() const { return bound_; }
    /// True for a recipe number the table can show: 1 to upperBound.
    bool holds(std::int32_t id) const { return id >= 1 && id <= bound_; }
    /// Entry id, 0 to upperBound, as it was stored; a new recipe otherwise.
    Recipe entry(std::int32_t id) const;
    /// entry, into a recipe whose storage is reused.
    void readEntry(std::int32_t id, Recipe& into) const;
    /// Hands the fields of entry id to fields, as entry(id) would hold them,
    /// without making a recipe of them.
    template <RecipeFields Fields>
    void readFields(std::int32_t id, Fields& fields) const {
        packed_recipe::Reader in{find(id)};
        packed_recipe::unpackFields(in, fields);
    }
    /// Hands the fields of recipe to fields as a stored entry's are handed,
    /// without storing it.
    template <RecipeFields Fields>
    static void readFields(const Recipe& recipe, Fields& fields) {
        packed_recipe::Packer packed;
        packed_recipe::pack(packed, recipe);
        packed_recipe::Reader in{packed.finished().data()};
        packed_recipe::unpackFields(in, fields);
    }
    /// Makes recipe the entry id, 0 to upperBound.
    void store(std::int32_t id, const Recipe& recipe);

    /// The ingredients of a recipe as its card prints them, handed to fields
    /// that take them so.
    using IngredientLines = packed_recipe::IngredientLines;
    using IngredientLine = packed_recipe::IngredientLine;

    /// Writes entries field by field, as the dialogue has them (below).
    class EntryWriter;

    static constexpr std::size_t GroupSize = 16;
    static constexpr std::size_t GroupBytes = 128;

private:
    /// Where a run of up to GroupSize recipes of consecutive numbers begins:
    /// the number of its first recipe, its block and offset, and the offset
    /// of each recipe after the first, counted from the group's (below
    /// GroupBytes, since no recipe joins a group that long).
    struct Group {
        std::int32_t firstId;
        std::uint32_t block;
        std::uint32_t offset;
        std::uint8_t count;
        std::array<std::uint8_t, GroupSize - 1> recipeOffsets;
    };
    /// For the sixteen numbers from a multiple of sixteen on: how many groups
    /// begin below them, and which of them begin one (bit k set for the k-th).
    struct Bucket {
        std::uint32_t groupsBefore;
        std::uint16_t groupStartBits;
    };
    /// The buckets of the numbers stored in the run, in a tree of fixed depth
    /// over the 31 bits of a number: a middle node for every 2^20 numbers, a
    /// leaf of 64 buckets for every 2^10. A bucket without a recipe holds
    /// zeros.
    using Leaf = std::array<Bucket, 64>;
    /// Packed recipes one after another: bytes made without being filled in
    /// (each recipe's are written once, by its packing), never moved once
    /// made. Only the last block has room left.
    using Block = std::unique_ptr<char[]>;
    using Middle = std::array<std::unique_ptr<Leaf>, 1024>;

    /// Makes the packed recipe the entry id, 0 to upperBound. Packed in the
    /// free room of the last block, it stays where it is. The common case is
    /// here, so that it costs no call: a recipe packed in place that joins
    /// the last group within the bucket of the number before it.
    void store(std::int32_t id, std::string_view packed) {
        if (packed.data() == free_ && groupLeft_ != 0 && joinsLastGroup(id) && id <= bound_ &&
            packed.size() != sizeof packed_recipe::NewRecipe) {
            Group& group = *lastGroup_;
            group.recipeOffsets[group.count - 1u] = static_cast<std::uint8_t>(free_ - groupStart_);
            ++group.count;
            --groupLeft_;
            lastId_ = id;
            free_ += packed.size();
            return;
        }
        storeElsewhere(id, packed);
    }
    /// store of every other case.
    void storeElsewhere(std::int32_t id, std::string_view packed);
    /// A recipe joins the last group when it follows that group's last
    /// number and the group has room, in its count and its bytes, in the
    /// last block.
    bool joinsLastGroup(std::int32_t id) const {
        return groupStart_ != nullptr && id == lastId_ + 1 && lastGroup_->count != GroupSize &&
               free_ - groupStart_ < static_cast<std::ptrdiff_t>(GroupBytes);
    }
    /// The free room of the last block, which a recipe is packed into.
    std::span<char> freeRoom() const { return {free_, freeEnd_}; }
    /// A new last block, of room for at least size bytes.
    std::span<char> newRoom(std::size_t size) override;
    /// The packed entry id, stored over or in the run; a packed new recipe
    /// when it has no storage.
    const char* find(std::int32_t id) const;
    /// The bucket of id, a number 0 or above, made with its leaf if need be.
    Bucket& bucketMade(std::int32_t id);

    std::int32_t bound_ = -1;
    std::int32_t lastId_ = -1;    // the highest number stored in the run
    std::deque<Group> groups_;    // by rising firstId
    Group* lastGroup_ = nullptr;  // the last of them, which a deque keeps in place
    std::vector<std::unique_ptr<Middle>> buckets_;  // 2048 once the run holds a recipe
    Bucket* lastBucket_ = nullptr;                  // the bucket of lastId_
    std::vector<Block> blocks_;
    char* free_ = nullptr;  // the free room of the last block
    char* freeEnd_ = nullptr;
    // Where the last group begins while it lies in the last block, else null,
    // and how many recipes may yet join it without making a bucket.
    const char* groupStart_ = nullptr;
    std::uint32_t groupLeft_ = 0;
    /// Entries stored below the run's highest number, packed each on its
    /// own: over one stored before, or out of order. The dialogue never
    /// makes one.
    std::map<std::int32_t, std::vector<char>> storedOver_;
    packed_recipe::Packer packing_;  // a recipe given as fields, being packed
};

/// Writes entries of a table one at a time, each field the moment it is had,
/// in the order the dialogue asks for them: begin, the name, the ingredient
/// count, for each ingredient the count uses its name, amount and units, the
/// instructions, then commit, which makes it the entry. A text is written in
/// place: its room is asked for first, of up to Most bytes, and the field's
/// call then keeps the length written there. Nothing is allocated for a
/// field; the writer's storage is kept from one entry to the next. Between
/// begin and commit, nothing else may change the table.
class RecipeTable::EntryWriter {
public:
    explicit EntryWriter(RecipeTable& table) : table_(table) {}

    /// Begins entry id, empty, packed where the table keeps it.
    void begin(std::int32_t id) {
        id_ = id;
        packing_.clear(table_.freeRoom(), table_);
    }
    /// The room for each text, of up to Most bytes, and the call that keeps
    /// the length written there.
    template <std::size_t Most>
    std::span<char, Most> nameRoom() {
        return packing_.textRoom<Most>();
    }
    void name(std::size_t length) { packing_.textWritten(length); }
    /// The count as it was given; the ingredients it uses follow.
    void ingredientCount(std::int32_t count) { packing_.head(count, usedIngredients(count)); }
    template <std::size_t Most>
    std::span<char, Most> ingredientNameRoom() {
        return packing_.nameRoom<Most>();
    }
    void ingredientName(std::size_t length) { packing_.nameWritten(length); }
    void amount(std::int32_t amount) { amount_ = amount; }
    /// The units of the ingredient whose name and amount came last.
    template <std::size_t Most>
    std::span<char, Most> unitsRoom() {
        return packing_.unitsRoom<Most>(amount_);
    }
    void units(std::size_t length) { packing_.unitsWritten(length); }
    template <std::size_t Most>
    std::span<char, Most> instructionsRoom() {
        return packing_.instructionsRoom<Most>();
    }
    void instructions(std::size_t length) { packing_.textWritten(length); }
    /// Makes what was written the entry begun.
    void commit() { table_.store(id_, packing_.finished()); }

private:
    RecipeTable& table_;
    packed_recipe::Packer packing_;
    std::int32_t id_ = 0;
    std::int32_t amount_ = 0;
};
