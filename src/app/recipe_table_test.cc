#include "app/recipe_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "support/recipe_fields.h"

namespace {

constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Smallest = std::numeric_limits<std::int32_t>::min();

// A recipe of a few bytes packed: sixteen of them fill a group.
Recipe tiny(std::int32_t id) {
    Recipe recipe;
    recipe.name = std::to_string(id);
    return recipe;
}

// A recipe of about forty bytes packed: a group ends after the fourth.
Recipe medium(std::int32_t id) {
    Recipe recipe;
    recipe.name = "Recipe " + std::to_string(id);
    recipe.ingredientCount = 2;
    recipe.ingredients = {Ingredient{"flour", id, "g"}, Ingredient{"salt", -id, "pinch"}};
    recipe.instructions = "Stir " + std::to_string(id) + " times.";
    return recipe;
}

// A recipe as large as the dialogue makes them: every text 4096 characters,
// 30 ingredients, every byte value and extreme numbers among them.
Recipe largest(std::int32_t id) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    const std::int32_t amounts[] = {0, -1, 1, 127, 128, -64, -65, Largest, Smallest};
    Recipe recipe;
    recipe.name =
        (everyByte + std::to_string(id)).append(4096 - 256 - std::to_string(id).size(), 'n');
    recipe.ingredientCount = MaxIngredients;
    for (int j = 0; j < MaxIngredients; ++j) {
        recipe.ingredients.push_back(
            Ingredient{std::string(4096, static_cast<char>('a' + j)),
                       amounts[static_cast<std::size_t>(j + id) % std::size(amounts)],
                       j == 3 ? std::string() : everyByte});
    }
    recipe.instructions = std::string(4096, static_cast<char>(id));
    return recipe;
}

// A recipe that held more than any entry read into it: what a read leaves of
// it shows.
Recipe clutter() {
    Recipe recipe = medium(999);
    recipe.ingredientCount = 7;
    recipe.ingredients.resize(5, Ingredient{"old", 5, "old"});
    return recipe;
}

// A table beside what it should hold: every operation goes to both, and the
// table is read back through each of its three ways.
class RecipeTableTest : public ::testing::Test {
protected:
    void recreate(std::int32_t upperBound) {
        EXPECT_EQ(table.recreate(upperBound), upperBound >= 0);
        EXPECT_EQ(table.upperBound(), upperBound);
        stored.clear();
        bound = upperBound;
    }

    void store(std::int32_t id, const Recipe& recipe) {
        table.store(id, recipe);
        noteStored(id, recipe);
    }

    // recipe written into entry id through the table's entry writer, field
    // by field as the dialogue writes them, each text copied into its room.
    void write(RecipeTable::EntryWriter& entry, std::int32_t id, const Recipe& recipe) {
        const auto copied = [](const std::string& text, std::span<char, 4096> room) {
            return static_cast<std::size_t>(std::copy(text.begin(), text.end(), room.begin()) -
                                            room.begin());
        };
        entry.begin(id);
        entry.name(copied(recipe.name, entry.nameRoom<4096>()));
        entry.ingredientCount(recipe.ingredientCount);
        for (const Ingredient& ingredient : recipe.ingredients) {
            entry.ingredientName(copied(ingredient.name, entry.ingredientNameRoom<4096>()));
            entry.amount(ingredient.amount);
            entry.units(copied(ingredient.units, entry.unitsRoom<4096>()));
        }
        entry.instructions(copied(recipe.instructions, entry.instructionsRoom<4096>()));
        entry.commit();
        noteStored(id, recipe);
    }

    // recipe made entry id, written through entry where byWriter is set,
    // else stored whole.
    void put(RecipeTable::EntryWriter& entry, bool byWriter, std::int32_t id,
             const Recipe& recipe) {
        if (byWriter) {
            write(entry, id, recipe);
        } else {
            store(id, recipe);
        }
    }

    void noteStored(std::int32_t id, const Recipe& recipe) {
        if (id >= 0 && id <= bound) stored[id] = recipe;
        everStored.insert(id);
    }

    // Entry id read as a recipe, into a recipe that held another, and as
    // fields, each against what was stored there last.
    ::testing::AssertionResult readsAsStored(std::int32_t id) const {
        const auto it = stored.find(id);
        const Recipe expected = it != stored.end() ? it->second : Recipe{};
        if (!sameRecipe(table.entry(id), expected)) {
            return ::testing::AssertionFailure() << "entry(" << id << ")";
        }
        Recipe reused = clutter();
        table.readEntry(id, reused);
        if (!sameRecipe(reused, expected)) {
            return ::testing::AssertionFailure() << "readEntry(" << id << ")";
        }
        GatheredFields fields;
        table.readFields(id, fields);
        if (!sameRecipe(fields.recipe, expected, false)) {
            return ::testing::AssertionFailure() << "readFields(" << id << ")";
        }
        return ::testing::AssertionSuccess();
    }

    // Every number ever stored, before the last re-creation too, and the
    // numbers on either side of it; the bound's edges and the ends of the
    // number range.
    void expectEveryEntryAsStored() const {
        const std::int64_t top = bound;
        std::set<std::int64_t> ids = {Smallest, -1, 0, 1, top, top + 1, Largest};
        for (const std::int64_t id : everStored) ids.insert({id - 1, id, id + 1});
        for (const std::int64_t id : ids) {
            if (id < Smallest || id > Largest) continue;
            EXPECT_TRUE(readsAsStored(static_cast<std::int32_t>(id)));
        }
    }

    RecipeTable table;
    std::map<std::int32_t, Recipe> stored;  // since the last re-creation
    std::set<std::int32_t> everStored;
    std::int32_t bound = -1;
};

TEST_F(RecipeTableTest, RecipesStoredInRisingOrderShareGroupsAndAreEachFoundInTheirGroup) {
    // The dialogue's order. Each recipe is found through the bucket of its
    // number and the group that begins last at or below it; the numbers
    // skipped between and after the recipes read as new ones.
    const auto fromTo = [](std::int32_t first, std::int32_t last) {
        std::vector<std::int32_t> ids;
        for (std::int32_t id = first; id <= last; ++id) ids.push_back(id);
        return ids;
    };
    struct Layout {
        const char* what;
        std::int32_t bound;
        std::vector<std::int32_t> ids;
        Recipe (*recipe)(std::int32_t);
    };
    const Layout layouts[] = {
        {"forty tiny recipes, sixteen to a group", 100, fromTo(1, 40), tiny},
        {"recipes of forty bytes, a group ending after 128 bytes", 100, fromTo(1, 30), medium},
        {"numbers skipped within a group, by one to billions",
         Largest,
         {1, 2, 4, 7, 8, 9, 300, 301, 70000, 70002, 1000000, 2000000000, Largest - 1, Largest},
         tiny},
        {"entry 0 first", 20, fromTo(0, 20), tiny},
        // Groups that begin inside one bucket of sixteen numbers and end in
        // the next, several groups begun in one bucket, and the edges of the
        // index's leaves (1024 numbers) and middle nodes (2^20).
        {"groups across the edges of buckets, leaves and middle nodes", Largest,
         [] {
             std::vector<std::int32_t> ids;
             for (const std::int32_t first : {5, 1000, 1048560, Largest - 40}) {
                 for (std::int32_t id = first; id < first + 40; ++id) ids.push_back(id);
             }
             return ids;
         }(),
         [](std::int32_t id) { return id % 7 < 3 ? medium(id) : tiny(id); }},
        {"a recipe longer than a group's bytes, each its own group", 100, fromTo(10, 50),
         [](std::int32_t id) { return id % 5 == 0 ? tiny(id) : largest(id); }},
        {"one recipe of each size after the other", 100, fromTo(1, 50),
         [](std::int32_t id) { return id % 3 == 0 ? medium(id) : tiny(id); }},
        // A new recipe takes no room: the next one stored skips its number.
        {"new recipes between stored ones", 60, fromTo(1, 60),
         [](std::int32_t id) { return id % 4 == 0 ? Recipe{} : tiny(id); }},
    };
    // Each stored whole, and written field by field, where each recipe is
    // packed in the table's own room and mostly joins its group inline.
    RecipeTable::EntryWriter entry(table);
    for (const bool byWriter : {false, true}) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(layout.what);
            SCOPED_TRACE(byWriter ? "written field by field" : "stored whole");
            recreate(layout.bound);
            for (const std::int32_t id : layout.ids) put(entry, byWriter, id, layout.recipe(id));
            expectEveryEntryAsStored();
        }
    }
}

TEST_F(RecipeTableTest, StoresOutOfOrderAndOverEarlierOnesAreReadAsStoredLast) {
    recreate(100);
    for (std::int32_t id = 10; id <= 40; ++id) store(id, id % 2 == 0 ? medium(id) : tiny(id));
    store(40, medium(140));  // over the last one
    store(25, medium(125));  // over one inside a group
    store(25, tiny(225));    // over that again, shorter
    store(10, Recipe{});     // over the first one, back to new
    store(5, medium(5));     // below the first one
    store(0, tiny(0));       // entry 0, out of order
    store(33, largest(33));  // over one, a recipe of the largest size
    expectEveryEntryAsStored();
    // The run goes on above its highest number.
    for (std::int32_t id = 41; id <= 60; id += 3) store(id, tiny(id));
    store(41, medium(41));
    expectEveryEntryAsStored();
}

TEST_F(RecipeTableTest, TheLargestRecipesComeBackWholeAcrossBlocks) {
    // About 250 KB each, so that a 1 MiB block holds four: tiny recipes
    // between them begin groups at the end of a block. Written field by
    // field, a recipe that outgrows the room left in a block moves on into a
    // new one while it is being packed.
    RecipeTable::EntryWriter entry(table);
    for (const bool byWriter : {false, true}) {
        SCOPED_TRACE(byWriter ? "written field by field" : "stored whole");
        recreate(60);
        for (std::int32_t id = 1; id <= 60; ++id) {
            put(entry, byWriter, id, id % 4 == 1 ? largest(id) : tiny(id));
        }
        expectEveryEntryAsStored();
    }
}

TEST_F(RecipeTableTest, CountsAndIngredientsComeBackAsStoredWhenTheyDisagree) {
    // The count is kept as it was given, and the ingredients as many as were
    // given, whether or not the count uses them. Four ingredients and more
    // have two bytes left for the length of their lines, which these short
    // ones fill with a length below 128.
    const std::int32_t counts[] = {0, 1, -1, 2, 30, 31, 40, Largest, Smallest};
    const std::size_t ingredients[] = {0, 1, 2, 4, 30, 40};
    recreate(1000);
    std::int32_t id = 1;
    for (const std::int32_t count : counts) {
        for (const std::size_t n : ingredients) {
            Recipe recipe = tiny(id);
            recipe.ingredientCount = count;
            for (std::size_t j = 0; j < n; ++j) {
                recipe.ingredients.push_back(
                    Ingredient{"i" + std::to_string(j), static_cast<std::int32_t>(j), "u"});
            }
            store(id++, recipe);
        }
    }
    expectEveryEntryAsStored();
}

TEST_F(RecipeTableTest, EntriesWrittenFieldByFieldReadAsTheRecipesTheyWere) {
    // One writer for every entry, its storage kept from one to the next: a
    // short entry after the largest leaves nothing of it behind. Texts of
    // 127 and 128 bytes take one and two bytes of length, units and amounts
    // as long as they come.
    std::vector<Recipe> recipes = {medium(1), largest(2), tiny(3), Recipe{}, medium(-5)};
    Recipe edges = tiny(6);
    edges.name.assign(127, 'n');
    edges.ingredientCount = 3;
    edges.ingredients = {Ingredient{std::string(128, 'i'), Smallest, std::string(127, 'u')},
                         Ingredient{"", Largest, std::string(128, 'v')}, Ingredient{"", 0, ""}};
    edges.instructions.assign(128, 'x');
    recipes.push_back(edges);
    Recipe none = tiny(7);
    none.ingredientCount = -3;  // kept as it was given, with no ingredient
    recipes.push_back(none);
    recreate(100);
    RecipeTable::EntryWriter entry(table);
    std::int32_t id = 1;
    for (const Recipe& recipe : recipes) write(entry, id++, recipe);
    // Over an earlier entry, and beyond the bound, where nothing is kept.
    write(entry, 2, medium(22));
    write(entry, 101, tiny(101));
    expectEveryEntryAsStored();
}

TEST_F(RecipeTableTest, EachRecreationSetsTheBoundAndDiscardsEveryEntry) {
    recreate(Largest);
    EXPECT_TRUE(table.holds(Largest));
    EXPECT_TRUE(table.holds(1));
    // Entry 0 exists but is never shown.
    EXPECT_FALSE(table.holds(0));
    EXPECT_FALSE(table.holds(-1));
    store(7, medium(7));
    store(Largest, tiny(Largest));
    store(3, tiny(3));  // out of order
    expectEveryEntryAsStored();

    recreate(10);
    EXPECT_TRUE(table.holds(10));
    EXPECT_FALSE(table.holds(11));
    // Numbers beyond the bound are not stored.
    store(11, tiny(11));
    store(-1, tiny(-1));
    store(Smallest, tiny(Smallest));
    store(5, tiny(5));
    store(2, tiny(2));
    expectEveryEntryAsStored();

    // A negative bound holds no entries at all, not even entry 0.
    for (const std::int32_t negative : {-1, Smallest}) {
        recreate(negative);
        EXPECT_FALSE(table.holds(0));
        EXPECT_FALSE(table.holds(1));
        store(0, tiny(0));
        store(1, tiny(1));
        expectEveryEntryAsStored();
    }

    recreate(0);
    EXPECT_FALSE(table.holds(0));
    store(0, medium(0));
    store(1, medium(1));
    expectEveryEntryAsStored();
}

}  // namespace
