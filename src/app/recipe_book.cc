#include "app/recipe_book.h"

#include <algorithm>
#include <charconv>

#include "dialogue/console_device.h"
#include "dialogue/number.h"
#include "dialogue/reply.h"

bool Recipe::isNew() const {
    return name.empty() && ingredients.empty() && ingredientCount == 0 && instructions.empty();
}

bool RecipeTable::recreate(std::int32_t upperBound) {
    filled.clear();
    filled.shrink_to_fit();
    bound = upperBound;
    return upperBound >= 0;
}

namespace {

template <typename Entries>
auto findEntry(Entries& filled, std::int32_t id) {
    return std::lower_bound(filled.begin(), filled.end(), id,
                            [](const auto& e, std::int32_t i) { return e.first < i; });
}

}  // namespace

const Recipe& RecipeTable::entry(std::int32_t id) const {
    static const Recipe newRecipe;
    const auto found = findEntry(filled, id);
    return found != filled.end() && found->first == id ? found->second : newRecipe;
}

void RecipeTable::store(std::int32_t id, Recipe recipe) {
    if (id < 0 || id > bound) return;
    const auto found = findEntry(filled, id);
    if (found != filled.end() && found->first == id) {
        found->second = std::move(recipe);
    } else if (!recipe.isNew()) {
        filled.emplace(found, id, std::move(recipe));
    }
}

std::string decimalText(std::int32_t value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::int32_t askInteger(std::string_view question) {
    printText(question, true);
    beginReply();
    std::int32_t value = 0;
    readIntegerReply(value);
    return value;
}

std::string askText(std::string_view question) {
    printText(question, true);
    beginReply();
    std::string text;
    readTextReply(text);
    return text;
}

namespace {

Ingredient askIngredient() {
    Ingredient ingredient;
    ingredient.name = askText("What is the ingredient?");
    ingredient.amount =
        askInteger("How much of the ingredient?  Do not include the units indicator.");
    ingredient.units = askText("What measurement units is this ingredient measured in?");
    return ingredient;
}

Recipe askRecipe() {
    Recipe recipe;
    recipe.name = askText("Recipe name?");
    recipe.ingredientCount = askInteger("How many ingredients in the ingredients list?");
    if (recipe.ingredientCount > MaxIngredients) {
        printText("Sorry, no more than 30 ingredients are allowed.", true);
        recipe.ingredientCount = MaxIngredients;
    }
    for (std::int32_t j = 1; j <= recipe.ingredientCount; ++j) {
        printText("Ingredient #" + decimalText(j), true);
        recipe.ingredients.push_back(askIngredient());
    }
    recipe.instructions =
        askText("Now enter preparation instructions.  Do not press Enter until you're done.");
    return recipe;
}

}  // namespace

void runEntryPhase(RecipeTable& table) {
    const std::int32_t count = askInteger("How many recipes do you wish to input?");
    table.recreate(count);
    // Counted in 64 bits: the bound may be the largest 32-bit number.
    for (std::int64_t i = 1; i <= count; ++i) {
        const auto id = static_cast<std::int32_t>(i);
        printText("Recipe #" + decimalText(id), true);
        table.store(id, askRecipe());
    }
}

void runViewerPhase(const RecipeTable& table) {
    for (;;) {
        const std::int32_t id =
            askInteger("Which recipe ID number would you like to see?  Press 0 to exit.");
        if (id == 0) return;
        // A number the table does not hold shows nothing; the question follows.
        if (table.holds(id)) printRecipeCard(table.entry(id));
    }
}

void printRecipeCard(const Recipe& recipe) {
    const std::string rule(64, '-');
    printText(rule, true);
    printText("", true);
    printText(recipe.name, true);
    printText("", true);
    for (const Ingredient& ingredient : recipe.ingredients) {
        printText(decimalText(ingredient.amount) + " " + ingredient.units + " " + ingredient.name,
                  true);
    }
    printText("", true);
    printText(recipe.instructions, true);
    printText("", true);
    printText(rule, true);
}

void runRecipeBook() {
    // The table lives until the program ends.
    static RecipeTable table;
    table.recreate(1);
    runEntryPhase(table);
    runViewerPhase(table);
}
