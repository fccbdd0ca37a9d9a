// A fuzz target for the recipe table: a series of re-creations, stores and
// reads, made on a table and, beside it, on a plain map of recipes that holds
// what the table should. The input is read as operations, each a byte that
// says which, then the bytes it takes (see Script):
//
//   recreate  a new bound, small or any 32-bit number;
//   store     a number near the last one stored, a small one or any, and a
//             recipe: texts from the input or 4096 characters long, any
//             ingredient count, and as many ingredients as the count uses or
//             any number up to 31; stored whole or, where its ingredients
//             are those its count uses, field by field through the table's
//             entry writer;
//   run       up to 64 recipes of one pattern stored at rising numbers, in
//             steps of 0 to 3, so that groups fill and blocks end;
//   read      one number.
//
// Every read, and at the end every number ever stored and its neighbours,
// compares the table with the map through each way of reading it: entry,
// readEntry into a recipe that still holds what the read before left in it,
// and readFields; upperBound and holds after every re-creation.
//
// A broken rule prints what it saw and traps.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "app/recipe_table.h"
#include "support/recipe_fields.h"

namespace {

[[noreturn]] void broken(const char* rule, std::int64_t value) {
    std::fprintf(stderr, "broken: %s (%lld)\n", rule, static_cast<long long>(value));
    __builtin_trap();
}

// The input's bytes, one after another; 0 once they are used up.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t any32() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
        std::int32_t value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A text: up to 63 bytes of the input, or 4096 of one byte.
    std::string text() {
        const std::uint8_t length = byte();
        if (length == 0xFF) return std::string(4096, static_cast<char>(byte()));
        std::string bytes;
        for (int i = 0; i < length % 64 && !done(); ++i) bytes += static_cast<char>(byte());
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Recipe recipeOf(Script& script) {
    const std::uint8_t shape = script.byte();
    Recipe recipe;
    if ((shape & 7) == 0) return recipe;  // a new recipe
    recipe.name = script.text();
    recipe.ingredientCount =
        (shape & 8) != 0 ? script.any32() : static_cast<std::int32_t>(script.byte() % 40) - 4;
    const std::size_t ingredients =
        (shape & 16) != 0 ? script.byte() % 32 : usedIngredients(recipe.ingredientCount);
    for (std::size_t j = 0; j < ingredients; ++j) {
        Ingredient ingredient;
        ingredient.name = script.text();
        ingredient.amount =
            (shape & 32) != 0 ? script.any32() : static_cast<std::int32_t>(script.byte()) - 128;
        ingredient.units = script.text();
        recipe.ingredients.push_back(std::move(ingredient));
    }
    recipe.instructions = script.text();
    return recipe;
}

// The table, the map beside it, and the numbers stored so far.
class Comparison {
public:
    void recreate(std::int32_t upperBound) {
        if (table_.recreate(upperBound) != (upperBound >= 0)) broken("recreate", upperBound);
        map_.clear();
        bound_ = upperBound;
        if (table_.upperBound() != bound_) broken("upperBound", table_.upperBound());
        for (const std::int64_t id : {std::int64_t{bound_} - 1, std::int64_t{bound_},
                                      std::int64_t{bound_} + 1, std::int64_t{0}, std::int64_t{1}}) {
            if (id < INT32_MIN || id > INT32_MAX) continue;
            const auto number = static_cast<std::int32_t>(id);
            if (table_.holds(number) != (number >= 1 && number <= bound_)) broken("holds", id);
        }
    }

    void store(std::int32_t id, const Recipe& recipe, bool byFields) {
        // The stores of one input keep within a budget of texts, which
        // bounds its memory and its time: past it, stores are left out.
        std::size_t bytes = recipe.name.size() + recipe.instructions.size();
        for (const Ingredient& ingredient : recipe.ingredients) {
            bytes += ingredient.name.size() + ingredient.units.size();
        }
        if (bytes > TextBudget - stored_) return;
        stored_ += bytes;
        if (byFields && recipe.ingredients.size() == usedIngredients(recipe.ingredientCount)) {
            write(id, recipe);
        } else {
            table_.store(id, recipe);
        }
        if (id >= 0 && id <= bound_) map_[id] = recipe;
        ids_.insert(id);
        last_ = id;
    }

    // recipe written into entry id as the dialogue writes one, each text
    // copied into its room.
    void write(std::int32_t id, const Recipe& recipe) {
        const auto copied = [](const std::string& text, std::span<char, 4096> room) {
            std::memcpy(room.data(), text.data(), text.size());
            return text.size();
        };
        entry_.begin(id);
        entry_.name(copied(recipe.name, entry_.nameRoom<4096>()));
        entry_.ingredientCount(recipe.ingredientCount);
        for (const Ingredient& ingredient : recipe.ingredients) {
            entry_.ingredientName(copied(ingredient.name, entry_.ingredientNameRoom<4096>()));
            entry_.amount(ingredient.amount);
            entry_.units(copied(ingredient.units, entry_.unitsRoom<4096>()));
        }
        entry_.instructions(copied(recipe.instructions, entry_.instructionsRoom<4096>()));
        entry_.commit();
    }

    void read(std::int32_t id) {
        const auto it = map_.find(id);
        const Recipe expected = it != map_.end() ? it->second : Recipe{};
        if (!sameRecipe(table_.entry(id), expected)) broken("entry", id);
        table_.readEntry(id, reused_);
        if (!sameRecipe(reused_, expected)) broken("readEntry", id);
        GatheredFields fields;
        table_.readFields(id, fields);
        if (!sameRecipe(fields.recipe, expected, false)) broken("readFields", id);
    }

    // Every number ever stored, and its neighbours.
    void readAll() {
        for (const std::int64_t id : ids_) {
            for (std::int64_t next = id - 1; next <= id + 1; ++next) {
                if (next >= INT32_MIN && next <= INT32_MAX) read(static_cast<std::int32_t>(next));
            }
        }
    }

    // A number to store at or read: near the last one stored (mostly above
    // it, sometimes at it or below), a small one, or any.
    std::int32_t idOf(Script& script) const {
        const std::uint8_t kind = script.byte();
        if (kind < 0xA0) {
            const std::int64_t id = std::int64_t{last_} + kind % 8 - 2;
            return id >= INT32_MIN && id <= INT32_MAX ? static_cast<std::int32_t>(id) : 1;
        }
        if (kind < 0xF0) return static_cast<std::int32_t>(kind % 0x40) - 4;
        return script.any32();
    }

private:
    static constexpr std::size_t TextBudget = std::size_t{64} << 20;

    RecipeTable table_;
    RecipeTable::EntryWriter entry_{table_};  // one for the run, its storage kept
    std::map<std::int32_t, Recipe> map_;
    std::int32_t bound_ = -1;
    std::set<std::int32_t> ids_;
    std::int32_t last_ = 0;
    std::size_t stored_ = 0;  // the bytes of the texts stored so far
    Recipe reused_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Script script(data, size);
    Comparison comparison;
    while (!script.done()) {
        const std::uint8_t operation = script.byte();
        switch (operation % 4) {
            case 0: {
                const std::uint8_t kind = script.byte();
                comparison.recreate(kind < 0x80   ? static_cast<std::int32_t>(kind) - 8
                                    : kind < 0xF0 ? (kind - 0x80) * 1000
                                                  : script.any32());
                break;
            }
            case 1: {
                const std::int32_t id = comparison.idOf(script);
                comparison.store(id, recipeOf(script), (operation & 4) != 0);
                break;
            }
            case 2: {
                const int count = 1 + script.byte() % 64;
                const int step = operation / 4 % 4;
                std::int64_t id = comparison.idOf(script);
                const Recipe pattern = recipeOf(script);
                for (int i = 0; i < count && id <= INT32_MAX; ++i, id += step) {
                    Recipe recipe = pattern;
                    recipe.name += std::to_string(i);
                    comparison.store(static_cast<std::int32_t>(id), recipe, (operation & 16) != 0);
                }
                break;
            }
            default: comparison.read(comparison.idOf(script)); break;
        }
    }
    comparison.readAll();
    return 0;
}
