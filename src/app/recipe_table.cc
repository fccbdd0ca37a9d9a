#include "app/recipe_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/short_copy.h"

namespace {

using packed_recipe::NewRecipe;
using packed_recipe::Reader;

// Packed recipes live in blocks of this size (or of one recipe, were a recipe
// ever larger); a recipe never spans two blocks, so no block ever grows past
// what it was made for and none is ever moved.
constexpr std::size_t BlockSize = std::size_t{1} << 20;

// Copies the fields into a recipe, reusing the storage of its texts and of
// the ingredients it held.
struct FillRecipe {
    Recipe& recipe;
    std::size_t next = 0;

    void name(std::string_view text) { recipe.name.assign(text); }
    void ingredient(std::string_view name, std::int32_t amount, std::string_view units) {
        if (next == recipe.ingredients.size()) recipe.ingredients.emplace_back();
        Ingredient& ingredient = recipe.ingredients[next++];
        ingredient.name.assign(name);
        ingredient.amount = amount;
        ingredient.units.assign(units);
    }
    void instructions(std::string_view text) { recipe.instructions.assign(text); }
};

}  // namespace

bool RecipeTable::recreate(std::int32_t upperBound) {
    groups_ = {};
    lastGroup_ = nullptr;
    buckets_ = std::vector<std::unique_ptr<Middle>>();
    blocks_ = std::vector<Block>();
    free_ = freeEnd_ = nullptr;
    groupStart_ = nullptr;
    groupLeft_ = 0;
    storedOver_ = {};
    lastId_ = -1;
    lastBucket_ = nullptr;
    bound_ = upperBound;
    return upperBound >= 0;
}

const char* RecipeTable::find(std::int32_t id) const {
    if (!storedOver_.empty()) {
        const auto over = storedOver_.find(id);
        if (over != storedOver_.end()) return over->second.data();
    }
    if (id < 0 || id > lastId_) return packed_recipe::NewRecipe;
    const Middle* const middle = buckets_[static_cast<std::size_t>(id >> 20)].get();
    const Leaf* const leaf = middle != nullptr ? (*middle)[(id >> 10) & 1023].get() : nullptr;
    if (leaf == nullptr) return packed_recipe::NewRecipe;
    // The groups that begin at or below id: those below its bucket, and those
    // of its bucket up to it. The last of them holds id, if any does.
    const Bucket& bucket = (*leaf)[(id >> 4) & 63];
    const unsigned upTo = (2u << (id & 15)) - 1;
    const auto begun = bucket.groupsBefore +
                       static_cast<std::uint32_t>(
                           std::popcount(static_cast<unsigned>(bucket.groupStartBits) & upTo));
    if (begun == 0) return packed_recipe::NewRecipe;
    const Group& group = groups_[begun - 1];
    const auto place = static_cast<std::uint32_t>(id - group.firstId);
    if (place >= group.count) return packed_recipe::NewRecipe;
    const std::uint32_t recipeOffset = place == 0 ? 0 : group.recipeOffsets[place - 1];
    return blocks_[group.block].get() + group.offset + recipeOffset;
}

RecipeTable::Bucket& RecipeTable::bucketMade(std::int32_t id) {
    if (buckets_.empty()) buckets_.resize(std::size_t{1} << 11);
    std::unique_ptr<Middle>& middle = buckets_[static_cast<std::size_t>(id >> 20)];
    if (middle == nullptr) middle = std::make_unique<Middle>();
    std::unique_ptr<Leaf>& leaf = (*middle)[(id >> 10) & 1023];
    if (leaf == nullptr) leaf = std::make_unique<Leaf>();
    return (*leaf)[(id >> 4) & 63];
}

Recipe RecipeTable::entry(std::int32_t id) const {
    Recipe recipe;
    readEntry(id, recipe);
    return recipe;
}

void RecipeTable::readEntry(std::int32_t id, Recipe& into) const {
    Reader in{find(id)};
    FillRecipe fill{into};
    into.ingredientCount = packed_recipe::unpackFields(in, fill).ingredientCount;
    into.ingredients.resize(fill.next);
}

void RecipeTable::store(std::int32_t id, const Recipe& recipe) {
    packing_.clear();
    packed_recipe::pack(packing_, recipe);
    store(id, packing_.finished());
}

void RecipeTable::storeElsewhere(std::int32_t id, std::string_view packed) {
    if (id < 0 || id > bound_) return;
    // Above the run's highest number the recipe joins the run, where a new
    // recipe is what an entry without storage reads as; below it, or at it,
    // the entry is packed on its own.
    const bool joinsRun = id > lastId_;
    if (joinsRun && packed == std::string_view(NewRecipe, sizeof NewRecipe)) return;
    const std::size_t size = packed.size();
    char* to = nullptr;
    if (joinsRun) {
        // A recipe packed elsewhere goes into a new block where the last has
        // no room for it; one packed in place has its room.
        if (freeEnd_ - free_ < static_cast<std::ptrdiff_t>(size)) newRoom(size);
        const bool newGroup = !joinsLastGroup(id);
        // The first recipe of a bucket makes it; the groups made so far all
        // begin below it.
        if (lastId_ < 0 || (id >> 4) != (lastId_ >> 4)) {
            lastBucket_ = &bucketMade(id);
            *lastBucket_ = Bucket{static_cast<std::uint32_t>(groups_.size()), 0};
        }
        std::uint32_t count = 1;
        if (newGroup) {
            Bucket& bucket = *lastBucket_;
            bucket.groupStartBits =
                static_cast<std::uint16_t>(bucket.groupStartBits | (1u << (id & 15)));
            lastGroup_ = &groups_.emplace_back(
                Group{id,
                      static_cast<std::uint32_t>(blocks_.size() - 1),
                      static_cast<std::uint32_t>(free_ - blocks_.back().get()),
                      1,
                      {}});
            groupStart_ = free_;
        } else {
            Group& group = *lastGroup_;
            group.recipeOffsets[group.count - 1u] = static_cast<std::uint8_t>(free_ - groupStart_);
            count = ++group.count;
        }
        groupLeft_ =
            std::min<std::uint32_t>(GroupSize - count, 15 - static_cast<std::uint32_t>(id & 15));
        lastId_ = id;
        to = free_;
        free_ += size;
    } else {
        std::vector<char>& bytes = storedOver_[id];
        bytes.resize(size);
        to = bytes.data();
    }
    if (to != packed.data()) platform::copyShort(to, packed.data(), size);
}

std::span<char> RecipeTable::newRoom(std::size_t size) {
    const std::size_t room = std::max(BlockSize, size);
    // new char[] leaves the bytes as they are: no page of the block is
    // touched before a recipe is packed into it.
    blocks_.push_back(Block(new char[room]));
    free_ = blocks_.back().get();
    freeEnd_ = free_ + room;
    // The last group lies in the block before: no recipe joins it now.
    groupStart_ = nullptr;
    groupLeft_ = 0;
    return {free_, room};
}
