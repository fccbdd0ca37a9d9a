#include "app/recipe_table.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

using packed_recipe::Head;
using packed_recipe::Reader;
using packed_recipe::zigZag;

// Packed recipes live in blocks of this size (or of one recipe, were a recipe
// ever larger); a recipe never spans two blocks, so no block ever grows past
// what it was made for and none is ever moved.
constexpr std::size_t BlockSize = std::size_t{1} << 20;

// Whether the head of a packed recipe says how many ingredients follow: only
// when they are not as many as its count uses.
bool countsIngredients(const Recipe& recipe) {
    return recipe.ingredients.size() != usedIngredients(recipe.ingredientCount);
}

// Packs one recipe into out, which counts the bytes (Size) or writes them
// (Writer), in the form packed_recipe.h reads: the same calls for both, so
// that the two cannot disagree.
template <typename Out>
void pack(Out& out, std::uint64_t skipped, bool countsIngredients, const Recipe& recipe) {
    out.number((zigZag(recipe.ingredientCount) << 2) | (countsIngredients ? 2u : 0u) |
               (skipped != 0 ? 1u : 0u));
    if (skipped != 0) out.number(skipped);
    if (countsIngredients) out.number(recipe.ingredients.size());
    out.text(recipe.name);
    for (const Ingredient& ingredient : recipe.ingredients) {
        out.text(ingredient.name);
        out.number(zigZag(ingredient.amount));
        out.text(ingredient.units);
    }
    out.text(recipe.instructions);
}

struct Size {
    std::size_t size = 0;

    void number(std::uint64_t value) {
        do {
            ++size;
            value >>= 7;
        } while (value != 0);
    }
    void text(std::string_view bytes) {
        number(bytes.size());
        size += bytes.size();
    }
};

struct Writer {
    char* at;

    void number(std::uint64_t value) {
        do {
            const auto low = static_cast<unsigned char>(value & 0x7F);
            value >>= 7;
            *at++ = static_cast<char>(value != 0 ? low | 0x80 : low);
        } while (value != 0);
    }
    void text(std::string_view bytes) {
        number(bytes.size());
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    }
};

// Copies the fields into a recipe that has room for as many ingredients as
// are packed, reusing the storage of its texts.
struct FillRecipe {
    Recipe& recipe;
    std::size_t next = 0;

    void name(std::string_view text) { recipe.name.assign(text); }
    void ingredient(std::string_view name, std::int32_t amount, std::string_view units) {
        Ingredient& ingredient = recipe.ingredients[next++];
        ingredient.name.assign(name);
        ingredient.amount = amount;
        ingredient.units.assign(units);
    }
    void instructions(std::string_view text) { recipe.instructions.assign(text); }
};

// Takes the fields of a recipe only to get past them, to the recipe after it.
struct PassOver {
    void name(std::string_view /*text*/) {}
    void ingredient(std::string_view /*name*/, std::int32_t /*amount*/,
                    std::string_view /*units*/) {}
    void instructions(std::string_view /*text*/) {}
};

}  // namespace

bool RecipeTable::recreate(std::int32_t upperBound) {
    groups_ = {};
    blocks_ = {};
    storedOver_ = {};
    lastId_ = -1;
    inGroup_ = 0;
    bound_ = upperBound;
    return upperBound >= 0;
}

const char* RecipeTable::find(std::int32_t id) const {
    if (!storedOver_.empty()) {
        const auto over = storedOver_.find(id);
        if (over != storedOver_.end()) return over->second.data();
    }
    if (groups_.empty() || id < groups_.front().firstId || id > lastId_) {
        return packed_recipe::NewRecipe;
    }
    const auto next =
        std::upper_bound(groups_.begin(), groups_.end(), id,
                         [](std::int32_t i, const Group& g) { return i < g.firstId; });
    const Group& group = *(next - 1);
    const std::vector<char>& block = blocks_[group.block];
    const char* at = block.data() + group.offset;
    const char* const end = next != groups_.end() && next->block == group.block
                                ? block.data() + next->offset
                                : block.data() + block.size();
    // The recipes of the group, one after another: each one's number follows
    // from the one before and the numbers it skips.
    std::int64_t number = group.firstId;
    for (bool first = true; at < end; first = false) {
        Reader in{at};
        const Head head = packed_recipe::readHead(in);
        if (!first) number += 1 + static_cast<std::int64_t>(head.skipped);
        if (number == id) return at;
        if (number > id) break;
        PassOver passOver;
        packed_recipe::unpackFields(in, head, passOver);
        at = in.at;
    }
    return packed_recipe::NewRecipe;
}

Recipe RecipeTable::entry(std::int32_t id) const {
    Recipe recipe;
    readEntry(id, recipe);
    return recipe;
}

void RecipeTable::readEntry(std::int32_t id, Recipe& into) const {
    Reader in{find(id)};
    const Head head = packed_recipe::readHead(in);
    into.ingredientCount = head.ingredientCount;
    into.ingredients.resize(head.ingredients);
    FillRecipe fill{into};
    packed_recipe::unpackFields(in, head, fill);
}

void RecipeTable::store(std::int32_t id, const Recipe& recipe) {
    if (id < 0 || id > bound_) return;
    // Above the run's highest number the recipe joins the run, where a new
    // recipe is what an entry without storage reads as; below it, or at it,
    // the entry is packed on its own.
    const bool joinsRun = id > lastId_;
    if (joinsRun && recipe.isNew()) return;
    const std::uint64_t skipped =
        joinsRun ? static_cast<std::uint64_t>(std::int64_t{id} - lastId_ - 1) : 0;
    const bool counted = countsIngredients(recipe);
    Size size;
    pack(size, skipped, counted, recipe);
    std::vector<char>* bytes = nullptr;
    if (joinsRun) {
        bool newGroup = groups_.empty() || inGroup_ == GroupSize ||
                        blocks_.back().size() - groups_.back().offset >= GroupBytes;
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size.size) {
            blocks_.emplace_back().reserve(std::max(BlockSize, size.size));
            newGroup = true;
        }
        if (newGroup) {
            groups_.push_back(Group{id, static_cast<std::uint32_t>(blocks_.size() - 1),
                                    static_cast<std::uint32_t>(blocks_.back().size())});
            inGroup_ = 0;
        }
        ++inGroup_;
        lastId_ = id;
        bytes = &blocks_.back();
    } else {
        bytes = &storedOver_[id];
        bytes->clear();
    }
    const std::size_t offset = bytes->size();
    bytes->resize(offset + size.size);
    Writer write{bytes->data() + offset};
    pack(write, skipped, counted, recipe);
}
