#include "app/recipe_book.h"

#include "dialogue/console_device.h"
#include "dialogue/number.h"
#include "dialogue/reply.h"

DecimalText::DecimalText(std::int32_t value) {
    // The magnitude in 32 unsigned bits, where the smallest value has one
    // too; its digits from the last one back.
    const auto bits = static_cast<std::uint32_t>(value);
    std::uint32_t magnitude = value < 0 ? 0u - bits : bits;
    do {
        digits_[--first_] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits_[--first_] = '-';
}

std::string decimalText(std::int32_t value) {
    return std::string(DecimalText(value).text());
}

std::int32_t askInteger(std::string_view question) {
    printLine(question);
    beginReply();
    std::int32_t value = 0;
    readIntegerReply(value);
    return value;
}

std::string askText(std::string_view question) {
    std::string text;
    askText(question, text);
    return text;
}

void askText(std::string_view question, std::string& into) {
    printLine(question);
    beginReply();
    readTextReply(into);
}

namespace {

void askIngredient(Ingredient& ingredient) {
    askText("What is the ingredient?", ingredient.name);
    ingredient.amount =
        askInteger("How much of the ingredient?  Do not include the units indicator.");
    askText("What measurement units is this ingredient measured in?", ingredient.units);
}

// Asks for every field of recipe in turn; its storage is kept from recipe to
// recipe.
void askRecipe(Recipe& recipe) {
    askText("Recipe name?", recipe.name);
    recipe.ingredientCount = askInteger("How many ingredients in the ingredients list?");
    if (recipe.ingredientCount > MaxIngredients) {
        printLine("Sorry, no more than 30 ingredients are allowed.");
        recipe.ingredientCount = MaxIngredients;
    }
    recipe.ingredients.resize(usedIngredients(recipe.ingredientCount));
    for (std::int32_t j = 1; j <= recipe.ingredientCount; ++j) {
        printLine({"Ingredient #", DecimalText(j).text()});
        askIngredient(recipe.ingredients[static_cast<std::size_t>(j - 1)]);
    }
    askText("Now enter preparation instructions.  Do not press Enter until you're done.",
            recipe.instructions);
}

}  // namespace

void runEntryPhase(RecipeTable& table) {
    const std::int32_t count = askInteger("How many recipes do you wish to input?");
    table.recreate(count);
    Recipe recipe;
    // Counted in 64 bits: the bound may be the largest 32-bit number.
    for (std::int64_t i = 1; i <= count; ++i) {
        const auto id = static_cast<std::int32_t>(i);
        printLine({"Recipe #", DecimalText(id).text()});
        askRecipe(recipe);
        table.store(id, recipe);
    }
}

namespace {

// Prints the fields handed to it as a recipe card.
class CardPrinter {
public:
    static void name(std::string_view text) {
        printLine(Rule);
        printLine("");
        printLine(text);
        printLine("");
    }
    static void ingredient(std::string_view name, std::int32_t amount, std::string_view units) {
        printLine({DecimalText(amount).text(), " ", units, " ", name});
    }
    static void instructions(std::string_view text) {
        printLine("");
        printLine(text);
        printLine("");
        printLine(Rule);
    }

private:
    static constexpr std::string_view Rule =
        "----------------------------------------------------------------";
    static_assert(Rule.size() == 64);
};

}  // namespace

void runViewerPhase(const RecipeTable& table) {
    CardPrinter card;
    for (;;) {
        const std::int32_t id =
            askInteger("Which recipe ID number would you like to see?  Press 0 to exit.");
        if (id == 0) return;
        // A number the table does not hold shows nothing; the question follows.
        if (!table.holds(id)) continue;
        // The card is printed from the stored fields as they are.
        table.readFields(id, card);
    }
}

void printRecipeCard(const Recipe& recipe) {
    CardPrinter::name(recipe.name);
    for (const Ingredient& ingredient : recipe.ingredients) {
        CardPrinter::ingredient(ingredient.name, ingredient.amount, ingredient.units);
    }
    CardPrinter::instructions(recipe.instructions);
}

void runRecipeBook() {
    // The table lives until the program ends.
    static RecipeTable table;
    table.recreate(1);
    runEntryPhase(table);
    runViewerPhase(table);
}
